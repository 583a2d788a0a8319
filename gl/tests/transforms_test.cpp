/*
 * Tests the matrix builders and GlTransforms by mapping points with TransformPoint and comparing
 * them to hand-worked results, mostly from tables of named rows that ExpectPoints checks one by
 * one. The product tests set the five transforms to scales and moves that do not commute, so the
 * order in which a product applies them shows in the mapped point. TransformPoint treats the point
 * as a row vector: mapping through A * B applies A first, then B. Some checks are bit for bit, so
 * a builder must skip identity steps and use exactly the sine and cosine the test computes.
 */
#include "gl/transforms.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "gl/matrix_builders.h"

namespace Nelo {
namespace {
namespace transforms_test {

using V2 = Vector2<float>;
using V3 = Vector3<float>;

// Each component is compared within an absolute tolerance, not a relative one.
void ExpectNear(const V3& actual, const V3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectNear(const Matrix& actual, const Matrix& expected, float tolerance = 1e-6f) {
    // The flat index i walks row i / 4 and column i % 4, so "element 6" in a failure is row 1,
    // column 2.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i / 4][i % 4], expected[i / 4][i % 4], tolerance) << "element " << i;
}

// Each row maps one point through one matrix.
struct PointCase {
    const char* name;
    Matrix m;
    V3 in, out;
};

// SCOPED_TRACE adds the row's name to every failure raised inside this pass of the loop.
void ExpectPoints(const PointCase* begin, const PointCase* end) {
    for (const PointCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        ExpectNear(TransformPoint(c->in, c->m), c->out);
    }
}

TEST(MatrixBuildersTest, MapPointsAsTheirBoxesSay) {
    const V3 p(5, -2, 7);
    // Worked rows: unit to clip is 2u - 1, so (0.5, 0.25, 0.75) goes to (0, -0.5, 0.5). Clip to
    // box (10, 20)-(30, 60) takes x -1 to 10 and y 1 to 60. An inverted or empty box sends any
    // point to its min corner. Twice and 90 degrees: (1, 0, 0) scales to (2, 0, 0), turns to (0,
    // 2, 0), then moves by p to (5, 0, 7). Scale 3 then move: (3, 3, 3) + p = (8, 1, 10).
    const PointCase cases[] = {
        {"unit to clip, low corner", UnitToClipMatrix(), V3(0, 0, 0), V3(-1, -1, -1)},
        {"unit to clip, high corner", UnitToClipMatrix(), V3(1, 1, 1), V3(1, 1, 1)},
        {"unit to clip, centre", UnitToClipMatrix(), V3(0.5f, 0.25f, 0.75f), V3(0, -0.5f, 0.5f)},
        {"clip to unit, low corner", ClipToUnitMatrix(), V3(-1, -1, -1), V3(0, 0, 0)},
        {"clip to unit, high corner", ClipToUnitMatrix(), V3(1, 1, 1), V3(1, 1, 1)},
        {"clip to box keeps depth", ClipToBoxMatrix(Box2f(10, 20, 30, 60)), V3(-1, 1, 0.3f), V3(10, 60, 0.3f)},
        {"inverted box: min corner", ClipToBoxMatrix(Box2f(5, 6, 1, 2)), V3(0.7f, -0.2f, 0.4f), V3(5, 6, 0.4f)},
        {"box to box", BoxToBoxMatrix(Box2f(10, 10, 20, 30), Box2f(0, 0, 1, 1)), V3(15, 20, 3), V3(0.5f, 0.5f, 3)},
        {"empty target: min corner", BoxToBoxMatrix(Box2f(0, 0, 1, 1), Box2f(4, 4, 3, 3)), V3(0.5f, 0.9f, 2),
         V3(4, 4, 2)},
        {"2-D placement, neutral", PlacementMatrix2D(p, 1, 0), V3(1, 0, 0), V3(6, -2, 7)},
        {"2-D placement, twice and 90 degrees", PlacementMatrix2D(p, 2, 90), V3(1, 0, 0), V3(5, 0, 7)},
        {"placement about X", PlacementMatrix(p, 1, V3(90, 0, 0)), V3(0, 1, 0), V3(5, -2, 8)},
        {"placement about Z", PlacementMatrix(p, 1, V3(0, 0, 90)), V3(1, 0, 0), V3(5, -1, 7)},
        {"placement about Y", PlacementMatrix(p, 1, V3(0, 90, 0)), V3(0, 0, 1), V3(6, -2, 7)},
        {"placement scales before it moves", PlacementMatrix(p, 3, V3(0, 0, 0)), V3(1, 1, 1), V3(8, 1, 10)},
        // Z first, then X: (1, 0, 0) goes to (0, 1, 0), then to (0, 0, 1).
        {"placement rotates about Z, then X", PlacementMatrix(V3(0, 0, 0), 1, V3(90, 0, 90)), V3(1, 0, 0),
         V3(0, 0, 1)},
        // X first, then Y: (0, 1, 0) goes to (0, 0, 1), then to (1, 0, 0).
        {"placement rotates about X, then Y", PlacementMatrix(V3(0, 0, 0), 1, V3(90, 90, 0)), V3(0, 1, 0),
         V3(1, 0, 0)},
    };
    ExpectPoints(std::begin(cases), std::end(cases));
}

TEST(MatrixBuildersTest, NeutralPlacementStepsAreLeftOut) {
    // A pure translation: bit for bit, no products with identities.
    const V3 p(0.1f, 0.2f, 0.3f);
    // EXPECT_EQ, not a tolerance: a neutral scale and angle must give exactly the translation.
    EXPECT_EQ(PlacementMatrix2D(p, 1, 0), PositionMatrix(p));
    EXPECT_EQ(PlacementMatrix(p, 1, V3(0, 0, 0)), PositionMatrix(p));
    // The rotation elements are sincosf's of the angle in radians, bit for bit.
    for (float degrees : {30.0f, 45.0f, 90.0f, 123.4f, -77.7f, 1e-3f}) {
        float s, c;
        // Degrees become radians through a double constant and are narrowed to float before
        // sincosf; the builders must produce these exact values.
        sincosf(float(degrees * 0.017453292519943295), &s, &c);
        const Matrix m = PlacementMatrix2D(V3(0, 0, 0), 1, degrees);
        const Matrix about_x = PlacementMatrix(V3(0, 0, 0), 1, V3(degrees, 0, 0));
        const Matrix about_y = PlacementMatrix(V3(0, 0, 0), 1, V3(0, degrees, 0));
        // Each row takes one axis's 2-by-2 rotation block as cos, sin, -sin, cos; about Y the
        // positive sine sits at [2][0] and the negative one at [0][2], the other way round from X
        // and Z.
        const float expected[][4] = {
            {m[0][0], m[0][1], m[1][0], m[1][1]},
            {about_x[1][1], about_x[1][2], about_x[2][1], about_x[2][2]},
            {about_y[0][0], about_y[2][0], about_y[0][2], about_y[2][2]},  // elements 0, 8, 2, 10
        };
        for (const auto& row : expected) {
            EXPECT_EQ(row[0], c) << degrees;
            EXPECT_EQ(row[1], s) << degrees;
            EXPECT_EQ(row[2], -s) << degrees;
            EXPECT_EQ(row[3], c) << degrees;
        }
    }
}

TEST(MatrixBuildersTest, TransformPointDividesByW) {
    // Matrix starts as the identity, so with (x, y, z, 1) as a row vector w is 2 and (1, 2, 3)
    // maps to (0.5, 1, 1.5).
    Matrix halving;  // w = 2 for every point
    halving[3][3] = 2;
    Matrix projective;  // w = z
    // Column 3 now takes z alone: w = z. For (2, 4, 4), w = 4 and the result is (0.5, 1, 1).
    projective[2][3] = 1;
    projective[3][3] = 0;
    const PointCase cases[] = {
        {"identity", IdentityMatrix(), V3(1, 2, 3), V3(1, 2, 3)},
        {"translation", TranslationMatrix(10, 20, 30), V3(1, 2, 3), V3(11, 22, 33)},
        {"w = 2", halving, V3(1, 2, 3), V3(0.5f, 1, 1.5f)},
        {"w = z", projective, V3(2, 4, 4), V3(0.5f, 1, 1)},
    };
    ExpectPoints(std::begin(cases), std::end(cases));
    // w = 0 reports nothing: the coordinates are simply not finite.
    const V3 far = TransformPoint(V3(1, 1, 0), projective);
    EXPECT_FALSE(std::isfinite(far.x));
    EXPECT_FALSE(std::isfinite(far.y));
}

TEST(MatrixBuildersTest, NormalisedTwoDimensional) {
    const struct {
        V2 in, out;
    } cases[] = {
        {V2(0, 0), V2(0, 0)},
        {V2(3, 4), V2(0.6f, 0.8f)},
        {V2(0, -2), V2(0, -1)},
        {V2(NAN, 1), V2(0, 0)},
        {V2(1e-30f, 0), V2(1, 0)},  // the squares would underflow in single precision
    };
    // A NaN input gives zero. 1e-30 must still come out as (1, 0), even though its square
    // underflows to zero in float.
    for (const auto& c : cases) {
        const V2 out = Normalised(c.in);
        EXPECT_NEAR(out.x, c.out.x, 1e-6f) << c.in.x << ", " << c.in.y;
        EXPECT_NEAR(out.y, c.out.y, 1e-6f) << c.in.x << ", " << c.in.y;
    }
}

TEST(GlTransformsTest, StartAsIdentitiesAndStoreEachField) {
    // A fresh GlTransforms must give the identity for every field and for the full product.
    GlTransforms t;
    for (const Matrix& m : {t.Object(), t.View(), t.CameraProjection(), t.Region(), t.Viewport(), t.ObjectToWindow()})
        EXPECT_EQ(m, IdentityMatrix());

    const struct {
        // SetProjection pairs with CameraProjection, not Projection, because Projection also
        // multiplies in the region.
        void (GlTransforms::*set)(const Matrix&);
        Matrix (GlTransforms::*get)() const;
    } fields[] = {
        {&GlTransforms::SetObject, &GlTransforms::Object},
        {&GlTransforms::SetView, &GlTransforms::View},
        {&GlTransforms::SetProjection, &GlTransforms::CameraProjection},
        {&GlTransforms::SetRegionMatrix, &GlTransforms::Region},
        {&GlTransforms::SetViewportMatrix, &GlTransforms::Viewport},
    };
    // Each field gets its own translation, 1 to 5 along x, so a setter that writes the wrong field
    // fails the matching getter.
    for (int i = 0; i < 5; ++i) (t.*fields[i].set)(TranslationMatrix(float(i + 1), 0, 0));
    for (int i = 0; i < 5; ++i) EXPECT_EQ((t.*fields[i].get)(), TranslationMatrix(float(i + 1), 0, 0)) << i;
}

TEST(GlTransformsTest, ProductsApplyTheirFieldsInOrder) {
    // Scales and moves that do not commute, so any other order gives another point.
    const Matrix fields[5] = {ScaleMatrix(2, 3, 4), TranslationMatrix(1, -2, 3), ScaleMatrix(0.5f, -1, 2),
                              TranslationMatrix(-3, 5, 0.5f), ScaleMatrix(7, 0.25f, -1)};
    GlTransforms t;
    t.SetObject(fields[0]);
    t.SetView(fields[1]);
    t.SetProjection(fields[2]);
    t.SetRegionMatrix(fields[3]);
    t.SetViewportMatrix(fields[4]);

    const struct {
        const char* name;
        Matrix (GlTransforms::*product)() const;
        // The order lists the field indices in the order they apply; ObjectToViewport leaves out
        // 3, the region.
        std::initializer_list<int> order;
    } cases[] = {
        {"ModelView", &GlTransforms::ModelView, {0, 1}},
        {"Projection", &GlTransforms::Projection, {2, 3}},
        {"ObjectToCameraClip", &GlTransforms::ObjectToCameraClip, {0, 1, 2}},
        {"ObjectToClip", &GlTransforms::ObjectToClip, {0, 1, 2, 3}},
        {"ObjectToWindow", &GlTransforms::ObjectToWindow, {0, 1, 2, 3, 4}},
        {"ObjectToViewport", &GlTransforms::ObjectToViewport, {0, 1, 2, 4}},
    };
    const V3 p(1, 1, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        V3 expected = p;
        // Applying the fields to the point one at a time gives the result the product matrix must
        // match.
        for (int field : c.order) expected = TransformPoint(expected, fields[field]);
        ExpectNear(TransformPoint(p, (t.*c.product)()), expected);
    }
}

TEST(GlTransformsTest, RegionAndViewport) {
    GlTransforms whole;
    whole.SetRegion(Box2f(0, 0, 1, 1));
    // The whole view as the region must give the identity, within 1e-6.
    ExpectNear(whole.Region(), IdentityMatrix());

    GlTransforms quarter;
    // The quarter's clip x and y of -1 to 0 widen onto -1 to 1, so the clip centre (0, 0) maps to
    // (1, 1). For the upper quarter it maps to (-1, -1). Depth passes through unchanged.
    quarter.SetRegion(Box2f(0, 0, 0.5f, 0.5f));
    GlTransforms upper;
    upper.SetRegion(Box2f(0.5f, 0.5f, 1, 1));
    GlTransforms viewport;
    // 640 by 480: x' = (x + 1) * 320 and y' = (y + 1) * 240, so (0, 0) maps to (320, 240); depth
    // is kept.
    viewport.SetViewport(640, 480);
    const PointCase cases[] = {
        {"lower left quarter: centre", quarter.Region(), V3(0, 0, 0.25f), V3(1, 1, 0.25f)},
        {"lower left quarter: corner", quarter.Region(), V3(-1, -1, -0.5f), V3(-1, -1, -0.5f)},
        {"upper right quarter: centre", upper.Region(), V3(0, 0, 1), V3(-1, -1, 1)},
        {"upper right quarter: corner", upper.Region(), V3(1, 1, 0), V3(1, 1, 0)},
        {"viewport low", viewport.Viewport(), V3(-1, -1, 0.3f), V3(0, 0, 0.3f)},
        {"viewport high", viewport.Viewport(), V3(1, 1, -0.7f), V3(640, 480, -0.7f)},
        {"viewport centre", viewport.Viewport(), V3(0, 0, 0), V3(320, 240, 0)},
    };
    ExpectPoints(std::begin(cases), std::end(cases));
}

}  // namespace transforms_test
}  // namespace
}  // namespace Nelo
