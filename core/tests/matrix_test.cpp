/*
 * Exercises the matrix, vector, box and trackball helpers by building matrices, pushing points
 * through them and comparing the results with hand-worked values. The small helpers at the top are
 * shared by every test. Apply multiplies a point on the left of the matrix, so translation sits in
 * row 3 and a product A * B applies A first. Each test builds its own inputs and shares no state
 * with the others.
 */
#include "core/matrix.h"

#include <cfloat>
#include <cmath>

#include <gtest/gtest.h>

#include "core/range.h"

namespace Nelo {
namespace {
namespace matrix_test {

using V3 = Vector3<float>;

// Uses Imath's point-times-matrix product, which treats the point as having w = 1, adds row 3 as
// translation and divides by the resulting w.
V3 Apply(const V3& p, const Matrix& m) {
    const Imath::V3f q = Imath::V3f(p.x, p.y, p.z) * m;
    return V3(q.x, q.y, q.z);
}

void ExpectNear(const V3& actual, const V3& expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compares only the upper-left 3x3 rows, so translation in row 3 and the fourth column are not
// checked here.
void ExpectRows(const Matrix& m, const V3& x, const V3& y, const V3& z, float tolerance = 1e-6f) {
    ExpectNear(V3(m[0][0], m[0][1], m[0][2]), x, tolerance);
    ExpectNear(V3(m[1][0], m[1][1], m[1][2]), y, tolerance);
    ExpectNear(V3(m[2][0], m[2][1], m[2][2]), z, tolerance);
}

// The comparisons are exact, with no tolerance, so any builder tested with this must write exact
// zeros and an exact one into the last column.
bool IsAffine(const Matrix& m) { return m[0][3] == 0 && m[1][3] == 0 && m[2][3] == 0 && m[3][3] == 1; }

// Normalise must return a reference to the vector itself, which is checked by address. Zero and
// NaN inputs give the zero vector rather than NaN.
TEST(VectorTest, NormaliseScalesToUnitLengthAndKeepsZero) {
    V3 v(3, 0, 4);
    EXPECT_EQ(&v.Normalise(), &v);
    ExpectNear(v, V3(0.6f, 0, 0.8f));
    V3 zero;
    EXPECT_EQ(zero.Normalise(), V3(0, 0, 0));
    EXPECT_EQ(Normalised(V3(0, 0, 0)), V3(0, 0, 0));
    EXPECT_EQ(Normalised(V3(NAN, 1, 0)), V3(0, 0, 0));
    // A tiny vector whose squares underflow in single precision still has a direction.
    ExpectNear(Normalised(V3(1e-30f, 0, 0)), V3(1, 0, 0));
}

TEST(BoxTest, EmptyBoxesAndSizes) {
    const Box2f empty;
    EXPECT_EQ(empty.min.x, FLT_MAX);
    EXPECT_EQ(empty.max.y, -FLT_MAX);
    EXPECT_TRUE(empty.IsEmpty());
    // An empty box has min FLT_MAX and max -FLT_MAX, yet Size reports zero rather than a huge
    // negative difference.
    EXPECT_EQ(empty.Size(), Vector2f(0, 0));

    Box2f grown;
    grown.ExtendBy(Vector2f(2, 5));
    grown.ExtendBy(Vector2f(-1, 3));
    // ExtendBy on an empty box takes the first point as both corners. Adding (2,5) and then (-1,3)
    // gives min (-1,3) and max (2,5); the four-number constructor takes min x, min y, max x, max
    // y.
    EXPECT_EQ(grown, Box2f(-1, 3, 2, 5));
    EXPECT_EQ(grown.Size(), Vector2f(3, 2));

    // Integer boxes have an exclusive high corner: a flat box is not empty.
    EXPECT_EQ(Box2i(Vector2<int>(4, 3)), Box2i(0, 0, 4, 3));
    // Width 0 with height 3 is still not empty. Only max below min counts as empty, as on the next
    // lines, where max.x 1 is below min.x 2 and Size clamps to 0 instead of -1.
    EXPECT_FALSE(Box2i(2, 2, 2, 5).IsEmpty());
    EXPECT_EQ(Box2i(2, 2, 2, 5).Size(), Vector2<int>(0, 3));
    EXPECT_TRUE(Box2i(2, 2, 1, 5).IsEmpty());
    EXPECT_EQ(Box2i(2, 2, 1, 5).Size(), Vector2<int>(0, 0));

    const Range<float> range;
    EXPECT_EQ(range.min, FLT_MAX);
    EXPECT_EQ(range.max, -FLT_MAX);
    EXPECT_TRUE(range.IsEmpty());
}

// Each case turns one unit axis by 90 degrees onto the next axis in the order X to Y to Z to X.
// The negative angle turns the other way.
TEST(MatrixTest, RotationsFollowTheRightHandRule) {
    struct Case {
        Matrix m;
        V3 in, out;
    } cases[] = {
        {RotationZMatrix(90), V3(1, 0, 0), V3(0, 1, 0)},
        {RotationXMatrix(90), V3(0, 1, 0), V3(0, 0, 1)},
        {RotationYMatrix(90), V3(0, 0, 1), V3(1, 0, 0)},
        {RotationZMatrix(-90), V3(0, 1, 0), V3(1, 0, 0)},
    };
    for (const Case& c : cases) {
        ExpectNear(Apply(c.in, c.m), c.out);
        EXPECT_TRUE(IsAffine(c.m));
        EXPECT_FALSE(IsMirrored(c.m));
    }
    const Matrix z = RotationZMatrix(30);
    // The constant is pi/180, so the angle becomes radians in double before narrowing to float.
    // Row 0 holding (cos, sin) means X turns toward +Y.
    EXPECT_FLOAT_EQ(z[0][0], std::cos(float(30 * 0.017453292519943295)));
    EXPECT_FLOAT_EQ(z[0][1], std::sin(float(30 * 0.017453292519943295)));
    EXPECT_FLOAT_EQ(z[1][0], -z[0][1]);
}

TEST(MatrixTest, ScaleAndTranslationBuilders) {
    const Matrix t = TranslationMatrix(1, 2, 3);
    // Translation lands in row 3, which confirms the row-vector layout that Apply relies on.
    EXPECT_EQ(t[3][0], 1);
    EXPECT_EQ(t[3][1], 2);
    EXPECT_EQ(t[3][2], 3);
    ExpectNear(Apply(V3(0, 0, 0), t), V3(1, 2, 3));
    EXPECT_EQ(PositionMatrix(V3(1, 2, 3)), t);
    EXPECT_EQ(TranslationMatrix(Vector2f(4, 5)), TranslationMatrix(4, 5, 0));
    EXPECT_EQ(ScaleMatrix(V3(2, 3, 4)), ScaleMatrix(2, 3, 4));
    EXPECT_EQ(ScaleMatrix(Vector2f(2, 3)), ScaleMatrix(2, 3, 1));
    EXPECT_EQ(UniformScaleMatrix(2), ScaleMatrix(2, 2, 2));
    EXPECT_EQ(ScaleMatrix(2, 3, 4)[3][3], 1);
    // A x B applies A first.
    ExpectNear(Apply(V3(1, 0, 0), ScaleMatrix(2, 2, 2) * TranslationMatrix(1, 0, 0)), V3(3, 0, 0));
    EXPECT_EQ(IdentityMatrix(), Matrix());
    // Imath's scalar constructor fills every entry with the value, so Matrix(0.0f) is the all-zero
    // matrix.
    EXPECT_EQ(ZERO_MATRIX, Matrix(0.0f));
}

// Entries 0 to 3 of SQUARE_ORIENTATIONS are Z turns of 0, 90, 180 and 270 degrees. Entries 4 to 7
// are the same turns followed by a 180-degree X flip. The index is streamed into each failure
// message.
TEST(MatrixTest, OrientationTablesAreTheListedRotations) {
    for (int i = 0; i < 4; ++i) {
        const Matrix turned = RotationZMatrix(90.0f * i);
        const Matrix flipped = turned * RotationXMatrix(180);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(SQUARE_ORIENTATIONS[i][r][c], turned[r][c], 1e-6f) << i;
                EXPECT_NEAR(SQUARE_ORIENTATIONS[i + 4][r][c], flipped[r][c], 1e-6f) << i + 4;
            }
    }
    // AXIS_ORIENTATIONS[i] carries +Z onto axes[i], in the order +X, -X, +Y, -Y, +Z, -Z, and each
    // entry is a proper rotation with determinant 1.
    const V3 axes[6] = {V3(1, 0, 0), V3(-1, 0, 0), V3(0, 1, 0), V3(0, -1, 0), V3(0, 0, 1), V3(0, 0, -1)};
    for (int i = 0; i < 6; ++i) {
        ExpectNear(Apply(V3(0, 0, 1), AXIS_ORIENTATIONS[i]), axes[i]);
        EXPECT_NEAR(AXIS_ORIENTATIONS[i].determinant(), 1.0f, 1e-6f) << i;
        EXPECT_TRUE(IsAffine(AXIS_ORIENTATIONS[i]));
    }
    for (const Matrix& m : SQUARE_ORIENTATIONS) EXPECT_NEAR(m.determinant(), 1.0f, 1e-6f);
    // For +Y, the Z row is (0,1,0) and the X row is flipped to -X so that the determinant stays
    // +1: -1 * (0*0 - 1*1) = 1.
    ExpectRows(AXIS_ORIENTATIONS[2], V3(-1, 0, 0), V3(0, 0, 1), V3(0, 1, 0));
}

// The Z row of FrameMatrix is the normalised direction. Along +Z the frame is the identity; along
// +X the X row becomes +Z and the Y row becomes -Y.
TEST(MatrixTest, FramesFromDirections) {
    ExpectRows(FrameMatrix(V3(0, 0, 0), V3(0, 0, 5)), V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1));
    ExpectRows(FrameMatrix(V3(0, 0, 0), V3(1, 0, 0)), V3(0, 0, 1), V3(0, -1, 0), V3(1, 0, 0));
    // A tie between |z| and |x| takes the auxiliary vector (Dy, -Dx, 0).
    const float h = std::sqrt(0.5f);
    // The rows are orthogonal: X · Z = -h*h + h*h = 0, and Y is -Y.
    ExpectRows(FrameMatrix(V3(0, 0, 0), V3(1, 0, 1)), V3(-h, 0, h), V3(0, -1, 0), V3(h, 0, h));
    const Matrix frame = FrameMatrix(V3(1, 2, 3), V3(0.3f, -2, 0.7f));
    EXPECT_NEAR(frame.determinant(), 1.0f, 1e-5f);
    // The origin is copied into row 3 unchanged.
    EXPECT_EQ(frame[3][0], 1);
    EXPECT_EQ(frame[3][2], 3);
    // FrameMatrixPoint subtracts the origin from the target first: (1,1,3) - (1,1,1) gives the
    // direction (0,0,2).
    EXPECT_EQ(FrameMatrixPoint(V3(1, 1, 1), V3(1, 1, 3)), FrameMatrix(V3(1, 1, 1), V3(0, 0, 2)));
    // A zero direction yields zero rows instead of NaN.
    ExpectRows(FrameMatrix(V3(0, 0, 0), V3(0, 0, 0)), V3(0, 0, 0), V3(0, 0, 0), V3(0, 0, 0));
}

TEST(MatrixTest, AimMatricesPointZAtTheTarget) {
    // Z points from (1,0,0) toward (1,0,-5), which is -Z. Y points toward the up point, which is
    // +Y. X must then be -X to keep the frame right-handed.
    const Matrix up = AimMatrixUpPoint(V3(1, 0, 0), V3(1, 0, -5), V3(1, 3, 0));
    ExpectRows(up, V3(-1, 0, 0), V3(0, 1, 0), V3(0, 0, -1));
    EXPECT_EQ(up[3][0], 1);
    // Z points toward +Y and X toward the side point (+X), which leaves Y as (0,0,-1). The
    // determinant is 1 * (0*0 - (-1)*1) = 1.
    const Matrix side = AimMatrixSidePoint(V3(0, 0, 0), V3(0, 2, 0), V3(4, 0, 0));
    ExpectRows(side, V3(1, 0, 0), V3(0, 0, -1), V3(0, 1, 0));
    // AimMatrixUp takes an up direction rather than a point. Aiming at +Z with +Y up must
    // reproduce the identity exactly.
    EXPECT_EQ(AimMatrixUp(V3(0, 0, 0), V3(0, 0, 1), V3(0, 1, 0)), IDENTITY_MATRIX);
}

TEST(MatrixTest, BoxMapsCarryCornersOntoCorners) {
    const Box3f box(V3(0, 0, 0), V3(2, 4, 8));
    ExpectNear(Apply(box.min, BoxToClipMatrix(box)), V3(-1, -1, -1));
    ExpectNear(Apply(box.max, BoxToClipMatrix(box)), V3(1, 1, 1));
    ExpectNear(Apply(V3(-1, -1, -1), ClipToBoxMatrix(box)), box.min);
    ExpectNear(Apply(V3(1, 1, 1), ClipToBoxMatrix(box)), box.max);
    const Box3f shifted(V3(1, -2, 3), V3(2, 0, 7));
    ExpectNear(Apply(V3(1, 1, 1), UnitToBoxMatrix(shifted)), shifted.max);
    ExpectNear(Apply(shifted.max, BoxToUnitMatrix(shifted)), V3(1, 1, 1));
    ExpectNear(Apply(box.max, BoxToBoxMatrix(box, shifted)), shifted.max);
    // (1,2,4) is the centre of box, so it lands at shifted.min + 0.5 * size: (1 + 0.5, -2 + 1, 3 +
    // 2) = (1.5, -1, 5).
    ExpectNear(Apply(V3(1, 2, 4), BoxToBoxMatrix(box, shifted)), V3(1.5f, -1, 5));

    // An empty target collapses onto its minimum; an empty source scales infinitely.
    const Box3f empty(V3(5, 5, 5), V3(4, 6, 6));
    ExpectNear(Apply(V3(0.3f, 0.9f, 0.1f), UnitToBoxMatrix(empty)), V3(5, 5, 5));
    // Mapping from that box divides by its zero size, which gives infinity in the scale entry.
    EXPECT_TRUE(std::isinf(BoxToUnitMatrix(empty)[0][0]));
}

// Two-dimensional boxes map x and y and pass z through unchanged.
TEST(MatrixTest, TwoDimensionalBoxMapsKeepDepth) {
    const Box2f region(10, 10, 20, 30);
    ExpectNear(Apply(V3(15, 20, 7), BoxToBoxMatrix(region, Box2f(0, 0, 1, 1))), V3(0.5f, 0.5f, 7));
    ExpectNear(Apply(V3(10, 30, 7), BoxToClipMatrix(region)), V3(-1, 1, 7));
    ExpectNear(Apply(V3(1, -1, 7), ClipToBoxMatrix(Box2f(0, 0, 640, 480))), V3(640, 0, 7));
    // Box2f(3,4,1,1) has max below min, so every point collapses onto (3,4) while z is kept.
    ExpectNear(Apply(V3(0.5f, 0.25f, 2), ClipToBoxMatrix(Box2f(3, 4, 1, 1))), V3(3, 4, 2));
}

TEST(MatrixTest, Measurements) {
    EXPECT_NEAR(MeanScale(UniformScaleMatrix(2)), 2.0f, 1e-6f);
    // The row lengths average (1+2+3)/3 = 2, and the rotation does not change them.
    EXPECT_NEAR(MeanScale(ScaleMatrix(1, 2, 3) * RotationXMatrix(33)), 2.0f, 1e-6f);
    EXPECT_TRUE(IsMirrored(ScaleMatrix(1, 1, -1)));
    // Mirroring follows the sign of the determinant: one negative axis mirrors, while two cancel
    // out.
    EXPECT_FALSE(IsMirrored(ScaleMatrix(-1, -1, 1)));

    const Matrix rotation = RotationZMatrix(30) * RotationXMatrix(-20) * TranslationMatrix(4, 5, 6);
    // RemoveScale normalises the three axis rows and keeps the translation, which gives back the
    // unscaled rotation.
    const Matrix clean = RemoveScale(ScaleMatrix(2, 3, 4) * rotation);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(clean[r][c], rotation[r][c], 1e-6f);
    // A zero-length X row stays zero rather than becoming NaN. The 5 written into [0][3] must be
    // reset, so the result is affine.
    Matrix zero_axis = ScaleMatrix(0, 2, 2);
    zero_axis[0][3] = 5;
    ExpectRows(RemoveScale(zero_axis), V3(0, 0, 0), V3(0, 1, 0), V3(0, 0, 1));
    EXPECT_TRUE(IsAffine(RemoveScale(zero_axis)));

    // A default Matrix is the identity. CleanMatrix zeroes entries whose magnitude is below the
    // tolerance and turns NaN into 0. 0.001 equals the tolerance and survives, and the diagonal 1
    // stays.
    Matrix noisy;
    noisy[0][1] = 0.0005f;
    noisy[0][2] = -0.0005f;
    noisy[1][0] = 0.001f;
    noisy[2][1] = NAN;
    const Matrix cleaned = CleanMatrix(noisy, 0.001f);
    EXPECT_EQ(cleaned[0][1], 0);
    EXPECT_EQ(cleaned[0][2], 0);
    EXPECT_EQ(cleaned[1][0], 0.001f);
    EXPECT_EQ(cleaned[2][1], 0);
    EXPECT_EQ(cleaned[0][0], 1);
}

TEST(MatrixTest, EulerAnglesInDegrees) {
    // XYZ gives the angles of X, Y, Z rotations applied in that order; ZYX
    // gives the angles of Z, Y, X rotations in their order of application.
    ExpectNear(EulerAnglesXYZ(RotationXMatrix(30) * RotationYMatrix(20) * RotationZMatrix(10)), V3(30, 20, 10), 1e-3f);
    ExpectNear(EulerAnglesZYX(RotationZMatrix(10) * RotationYMatrix(20) * RotationXMatrix(30)), V3(10, 20, 30), 1e-3f);
    // Scale is removed before the angles are taken, and on the next line translation is ignored.
    ExpectNear(EulerAnglesXYZ(UniformScaleMatrix(3) * RotationYMatrix(45)), V3(0, 45, 0), 1e-3f);
    ExpectNear(EulerAnglesZYX(RotationZMatrix(-60) * TranslationMatrix(1, 2, 3)), V3(-60, 0, 0), 1e-3f);
}

TEST(MatrixTest, Trackball) {
    // Equal start and end points give the identity quaternion exactly.
    const Quaternion still = Trackball(0.8f, Vector2f(0.2f, 0.1f), Vector2f(0.2f, 0.1f));
    EXPECT_EQ(still.r, 1);
    EXPECT_EQ(still.v, Imath::V3f(0, 0, 0));

    // Near the centre a point is lifted onto the sphere, z = sqrt(r*r - d*d): 0.64 - 0.01 = 0.63.
    ExpectNear(TrackballProject(0.8f, Vector2f(0, 0)), V3(0, 0, 0.8f));
    ExpectNear(TrackballProject(0.8f, Vector2f(0.1f, 0)), V3(0.1f, 0, std::sqrt(0.63f)));
    EXPECT_FLOAT_EQ(TrackballProject(1, Vector2f(0, 0)).z, 1);
    // Both sheets meet at d = sqrt(0.5).
    const float edge = std::sqrt(0.5f);
    // For r = 1 at d = sqrt(0.5), the sphere gives sqrt(1 - 0.5) and the hyperbolic sheet r*r/(2d)
    // gives 1/(2*sqrt(0.5)). Both equal sqrt(0.5).
    EXPECT_NEAR(TrackballProject(1, Vector2f(edge * 0.99999f, 0)).z, TrackballProject(1, Vector2f(edge, 0)).z, 1e-4f);
    // Beyond the edge the hyperbolic sheet applies: 1/(2*2) = 0.25.
    EXPECT_NEAR(TrackballProject(1, Vector2f(2, 0)).z, 0.25f, 1e-6f);

    const Quaternion q = Trackball(0.8f, Vector2f(0, 0), Vector2f(0.1f, 0));
    EXPECT_NEAR(q.v.x, 0, 1e-7f);
    EXPECT_LT(q.v.y, 0);  // the axis P2 x P1 points along -Y
    EXPECT_NEAR(q.v.z, 0, 1e-7f);
    EXPECT_NEAR(q.length(), 1, 1e-6f);
    // chord is the distance between the two lifted points. asin(chord / 2r), with 2r = 1.6, is
    // half the turn angle, so the real part is its cosine.
    const float chord = std::sqrt(0.01f + (0.8f - std::sqrt(0.63f)) * (0.8f - std::sqrt(0.63f)));
    EXPECT_NEAR(q.r, std::cos(std::asin(chord / 1.6f)), 1e-6f);
    // The rotation carries the lifted end point onto the lifted start point.
    const Imath::V3f start(0, 0, 0.8f), end(0.1f, 0, std::sqrt(0.63f));
    const Imath::V3f turned = end * q.toMatrix44();
    EXPECT_NEAR(turned.x, start.x, 1e-5f);
    EXPECT_NEAR(turned.z, start.z, 1e-5f);
}

}  // namespace matrix_test
}  // namespace
}  // namespace Nelo
