#include "gl/standard_shapes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <OpenEXR/IexMathExc.h>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/tests/scratch_directory.h"
#include "gl/matrix_builders.h"
#include "gl/solids.h"
#include "gl/tests/support/gl_draw_calls.h"
#include "gl/tests/support/gl_fixture.h"

namespace Nelo {
namespace {
namespace standard_shapes_test {

using namespace testing;
using V2 = Vector2<float>;
using V3 = Vector3<float>;


// The shapes are cached per process: each test that watches a list being
// compiled uses variants that no other test draws through the cache.
class StandardShapesTest : public GlFixture {
protected:
    GlCalls Geometry(int shape, bool wire, bool flag) {
        return RecordDrawCalls([&] { detail::DrawStandardShapeGeometry(shape, wire, flag); });
    }
    static int MatrixDepth() {
        int depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        return depth;
    }
};

TEST_F(StandardShapesTest, TheFirstUseCompilesOneListAndLaterUsesOnlyCallIt) {
    // The solid sphere of four rows, with normals.
    const GlCalls sphere = RecordDrawCalls([] { GlDrawSphere(4, false, true); });
    GlJournal journal;
    GlDrawShape(15, false, false);
    const GlCalls compiled = DrawCalls(journal);
    const std::vector<std::string> names = journal.Names();
    ASSERT_EQ(journal.CallsTo("glGenLists").size(), 1u);
    const double list = journal.CallsTo("glGenLists")[0].arguments[1];
    ASSERT_EQ(journal.CallsTo("glNewList").size(), 1u);
    EXPECT_EQ(journal.CallsTo("glNewList")[0].arguments, (std::vector<double>{list, double(GL_COMPILE)}));
    EXPECT_EQ(names.front(), "glGenLists");
    EXPECT_EQ(names[1], "glNewList");
    EXPECT_EQ(names[names.size() - 2], "glEndList");
    EXPECT_EQ(names.back(), "glCallList");
    EXPECT_EQ(journal.Calls().back().arguments, std::vector<double>{list});
    ExpectCalls(compiled, sphere);

    journal.Clear();
    GlDrawStandardShape(15, false, false);
    ASSERT_EQ(journal.Calls().size(), 1u);
    EXPECT_EQ(journal.Calls()[0].name, "glCallList");
    EXPECT_EQ(journal.Calls()[0].arguments, std::vector<double>{list});
}

TEST_F(StandardShapesTest, TheFlagMakesADifferentListEvenWhenTheContentIsTheSame) {
    const GlCalls cube = RecordDrawCalls([] { GlDrawCube(false, true); });
    GlJournal journal;
    GlDrawShape(14, false, false);
    GlDrawShape(14, false, true);
    GlDrawShape(14, false, false);
    const std::vector<GlCall> lists = journal.CallsTo("glGenLists");
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_NE(lists[0].arguments[1], lists[1].arguments[1]);
    const std::vector<GlCall> calls = journal.CallsTo("glCallList");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].arguments[0], lists[0].arguments[1]);
    EXPECT_EQ(calls[1].arguments[0], lists[1].arguments[1]);
    EXPECT_EQ(calls[2].arguments[0], lists[0].arguments[1]);
    const GlCalls both = DrawCalls(journal);
    ASSERT_EQ(both.size() % 2, 0u);
    ExpectCalls(GlCalls(both.begin(), both.begin() + GlCalls::difference_type(both.size() / 2)),
                GlCalls(both.begin() + GlCalls::difference_type(both.size() / 2), both.end()));
    ExpectCalls(GlCalls(both.begin(), both.begin() + GlCalls::difference_type(both.size() / 2)),
                cube);
}

TEST_F(StandardShapesTest, FlatMarkersAreOutlinesOrPolygonsFacingUp) {
    const float c = std::cos(float(1.5707963267948966));
    struct Case {
        int shape;
        bool wire;
        GlCalls expected;
    } cases[] = {
        {0, false, {Begin(GL_LINES), Vertex(-1, 0), Vertex(1, 0), Vertex(0, -1), Vertex(0, 1), End()}},
        {0, true, {Begin(GL_LINES), Vertex(-1, 0), Vertex(1, 0), Vertex(0, -1), Vertex(0, 1), End()}},
        {1, true, {Begin(GL_LINES), Vertex(-1, -1), Vertex(1, 1), Vertex(1, -1), Vertex(-1, 1), End()}},
        {3, true, {Begin(GL_LINE_LOOP), Vertex(-1, -1), Vertex(1, -1), Vertex(1, 1), Vertex(-1, 1), End()}},
        {3, false,
         {Normal(0, 0, 1), Begin(GL_POLYGON), Vertex(-1, -1), Vertex(1, -1), Vertex(1, 1), Vertex(-1, 1), End()}},
        {4, false, {Normal(0, 0, 1), Begin(GL_POLYGON), Vertex(0, -1), Vertex(1, 0), Vertex(0, 1), Vertex(-1, 0), End()}},
        {5, false,
         {Normal(0, 0, 1), Begin(GL_POLYGON), Vertex(c, 1), Vertex(std::cos(float(3.6651914291880923)), -0.5),
          Vertex(std::cos(float(5.759586531581287)), -0.5), End()}},
        {5, true,
         {Begin(GL_LINE_LOOP), Vertex(c, 1), Vertex(-0.8660254, -0.5), Vertex(0.8660254, -0.5), End()}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::to_string(test.shape) + (test.wire ? " wire" : " solid"));
        ExpectCalls(Geometry(test.shape, test.wire, false), test.expected, 1e-6);
    }
    const GlCalls circle = Geometry(2, false, false);
    ASSERT_EQ(circle.size(), 35u);
    EXPECT_EQ(Describe(circle[0]), Describe(Normal(0, 0, 1)));
    for (int i = 0; i < 32; ++i) {
        const float a = float(i * 0.19634954084936207);
        EXPECT_EQ(circle[2 + i].arguments, (std::vector<double>{std::cos(a), std::sin(a)})) << i;
    }
    EXPECT_EQ(Batches(Geometry(2, true, false))[0].mode, GLenum(GL_LINE_LOOP));
}

TEST_F(StandardShapesTest, AxisGizmosAreOneBatchOfLines) {
    ExpectCalls(Geometry(6, false, false),
                {Begin(GL_LINES), Vertex(0, 0), Vertex(1, 0), Vertex(0.9, -0.1), Vertex(1, 0), Vertex(0.9, 0.1),
                 Vertex(1, 0), Vertex(0, 0), Vertex(0, 1), Vertex(-0.1, 0.9), Vertex(0, 1), Vertex(0.1, 0.9),
                 Vertex(0, 1), End()},
                1e-7);
    ExpectCalls(Geometry(13, true, true),
                {Begin(GL_LINES),        ColourCall(1, 0, 0),         Vertex(-1, 0),          Vertex(1, 0),
                 Vertex(0.9, -0.1),      Vertex(1, 0),            Vertex(0.9, 0.1),       Vertex(1, 0),
                 Vertex(1.2, 0.2),       Vertex(1.6, -0.2),       Vertex(1.2, -0.2),      Vertex(1.6, 0.2),
                 ColourCall(0, 1, 0),        Vertex(0, -1),           Vertex(0, 1),           Vertex(-0.1, 0.9),
                 Vertex(0, 1),           Vertex(0.1, 0.9),        Vertex(0, 1),           Vertex(-0.2, 1.6),
                 Vertex(0, 1.4),         Vertex(0.2, 1.6),        Vertex(0, 1.4),         Vertex(0, 1.2),
                 Vertex(0, 1.4),         ColourCall(0, 0, 1),         Vertex(0, 0, -1),       Vertex(0, 0, 1),
                 Vertex(0, -0.1, 0.9),   Vertex(0, 0, 1),         Vertex(0, 0.1, 0.9),    Vertex(0, 0, 1),
                 Vertex(0, -0.2, 1.6),   Vertex(0, 0.2, 1.6),     Vertex(0, -0.2, 1.2),   Vertex(0, 0.2, 1.6),
                 Vertex(0, -0.2, 1.2),   Vertex(0, 0.2, 1.2),     End()},
                1e-7);
    // Each gizmo: its start, letters and third axis.
    const std::size_t vertices[8] = {12, 22, 12, 22, 18, 34, 18, 34};
    for (int shape = 6; shape <= 13; ++shape) {
        SCOPED_TRACE(shape);
        const GlCalls plain = Geometry(shape, false, false), coloured = Geometry(shape, false, true);
        ASSERT_EQ(Batches(plain).size(), 1u);
        EXPECT_EQ(Batches(plain)[0].Vertices().size(), vertices[shape - 6]);
        EXPECT_TRUE(Only(plain, "glColor3f").empty());
        EXPECT_EQ(Only(coloured, "glColor3f").size(), shape >= 10 ? 3u : 2u);
        const float start = (shape == 8 || shape == 9 || shape >= 12) ? -1 : 0;
        EXPECT_EQ(PointOf(Batches(plain)[0].Vertices()[0]), V3(start, 0, 0));
    }
}

TEST_F(StandardShapesTest, ShapeElevenHasColourCommandsOnlyWithTheFlag) {
    GlJournal journal;
    GlDrawShape(11, false, true);
    GlDrawShape(11, false, false);
    const GlCalls colours = Only(DrawCalls(journal), "glColor3f");
    ExpectCalls(colours, {ColourCall(1, 0, 0), ColourCall(0, 1, 0), ColourCall(0, 0, 1)});
    EXPECT_EQ(journal.Count("glNewList"), 2);
    // The list leaves blue as the current colour.
    float current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_EQ(current[2], 1);
}

TEST_F(StandardShapesTest, TheSquareTubeIsTheWholeWireCubeOrItsFourSides) {
    ExpectCalls(Geometry(23, true, false), RecordDrawCalls([] { GlDrawCube(true, true); }));
    ExpectCalls(Geometry(14, true, true), RecordDrawCalls([] { GlDrawCube(true, true); }));
    const std::vector<GlBatch> sides = Batches(Geometry(23, false, false));
    ASSERT_EQ(sides.size(), 4u);
    const V3 normals[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(sides[j].mode, GLenum(GL_QUADS));
        ASSERT_EQ(sides[j].calls.size(), 5u);
        EXPECT_EQ(sides[j].calls[0].name, "glNormal3f");
        EXPECT_EQ(PointOf(sides[j].calls[0]), normals[j]);
        for (const GlCall& corner : sides[j].Vertices()) EXPECT_EQ(Dot(PointOf(corner), normals[j]), 1);
    }
}

TEST_F(StandardShapesTest, SolidsAreTheLibrarysCubeSphereCylindersAndCones) {
    const struct {
        int shape;
        std::function<void(bool)> draw;
    } cases[] = {
        {14, [](bool wire) { GlDrawCube(wire, true); }},
        {15, [](bool wire) { GlDrawSphere(4, wire, true); }},
        {19, [](bool wire) { GlDrawCylinder(16, true, wire); }},
        {20, [](bool wire) { GlDrawCylinder(16, false, wire); }},
        {21, [](bool wire) { GlDrawCone(16, false, wire); }},
        {22, [](bool wire) { GlDrawCone(16, true, wire); }},
    };
    for (const auto& test : cases)
        for (bool wire : {false, true}) {
            SCOPED_TRACE(std::to_string(test.shape) + (wire ? " wire" : " solid"));
            ExpectCalls(Geometry(test.shape, wire, true), RecordDrawCalls([&] { test.draw(wire); }));
        }
}

TEST_F(StandardShapesTest, TheTetrahedronIsSixEdgesOrFourFlatTriangles) {
    ExpectCalls(Geometry(16, true, false),
                {Begin(GL_LINE_STRIP), Vertex(-1, 1, -1), Vertex(-1, -1, 1), Vertex(1, -1, -1), Vertex(-1, 1, -1),
                 Vertex(1, 1, 1), Vertex(1, -1, -1), End(), Begin(GL_LINES), Vertex(-1, -1, 1), Vertex(1, 1, 1), End()});
    // Faces (A, C, B), (A, D, C), (A, B, D), (B, C, D): each run
    // counter-clockwise seen from outside, so the flat triangle's normal, on
    // the clockwise side and not normalised, points inwards.
    const std::vector<GlBatch> faces = Batches(Geometry(16, false, false));
    ASSERT_EQ(faces.size(), 4u);
    const V3 first[4] = {{-1, 1, -1}, {-1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(faces[f].mode, GLenum(GL_TRIANGLES));
        ASSERT_EQ(faces[f].calls.size(), 4u);
        EXPECT_EQ(faces[f].calls[0].name, "glNormal3f");
        const V3 normal = PointOf(faces[f].calls[0]);
        EXPECT_NEAR(std::sqrt(Dot(normal, normal)), 4 * std::sqrt(3.0), 1e-5);
        EXPECT_EQ(PointOf(faces[f].calls[1]), first[f]);
        for (const GlCall& corner : faces[f].Vertices()) EXPECT_EQ(Dot(normal, PointOf(corner)), -4);
    }
}

TEST_F(StandardShapesTest, TheOctahedronHasOneFacePerOctant) {
    const std::vector<GlBatch> wire = Batches(Geometry(17, true, false));
    ASSERT_EQ(wire.size(), 8u);
    for (const GlBatch& loop : wire) EXPECT_EQ(loop.mode, GLenum(GL_LINE_LOOP));
    const std::vector<GlBatch> solid = Batches(Geometry(17, false, false));
    ASSERT_EQ(solid.size(), 1u);
    ASSERT_EQ(solid[0].calls.size(), 32u);
    for (int k = 0; k < 8; ++k) {
        const V3 normal = PointOf(solid[0].calls[4 * k]);
        const V3 expected = Normalised(TransformPoint(V3(1, 1, 1), SQUARE_ORIENTATIONS[k]));
        EXPECT_EQ(normal, expected) << k;
        for (int i = 1; i <= 3; ++i) {
            const V3 corner = PointOf(solid[0].calls[4 * k + i]);
            EXPECT_EQ(Dot(corner, corner), 1) << k;
            EXPECT_GT(Dot(corner, normal), 0) << k;
        }
    }
}

TEST_F(StandardShapesTest, TheCutCubeHasEightCornerTrianglesAndSixOctagons) {
    const float cut = 0.39999998f;
    EXPECT_EQ(cut, std::nextafter(0.4f, 0.0f));
    const std::vector<GlBatch> solid = Batches(Geometry(18, false, false));
    ASSERT_EQ(solid.size(), 7u);
    EXPECT_EQ(solid[0].mode, GLenum(GL_TRIANGLES));
    ASSERT_EQ(solid[0].calls.size(), 32u);
    ExpectCalls(GlCalls(solid[0].calls.begin(), solid[0].calls.begin() + 4),
                {Normal(1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)), Vertex(cut, 1, 1),
                 Vertex(1, cut, 1), Vertex(1, 1, cut)});
    const V3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const std::vector<GlBatch> wire = Batches(Geometry(18, true, false));
    ASSERT_EQ(wire.size(), 6u);
    for (int j = 0; j < 6; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(solid[1 + j].mode, GLenum(GL_POLYGON));
        EXPECT_EQ(wire[j].mode, GLenum(GL_LINE_LOOP));
        ExpectCalls(wire[j].calls, solid[1 + j].calls);
        ASSERT_EQ(wire[j].calls.size(), 9u);
        EXPECT_EQ(PointOf(wire[j].calls[0]), normals[j]);
        for (const GlCall& corner : wire[j].Vertices()) EXPECT_EQ(Dot(PointOf(corner), normals[j]), 1);
    }
    // Face z = 1 (entry 4) is the octagon itself.
    EXPECT_EQ(PointOf(wire[4].calls[1]), V3(-cut, 1, 1));
    EXPECT_EQ(PointOf(wire[4].calls[8]), V3(-1, cut, 1));
}

TEST_F(StandardShapesTest, APlacedShapeMultipliesItsPlacementInsideAPushedMatrix) {
    const int depth = MatrixDepth();
    GlJournal journal;
    GlDrawShapeAt(0, true, true, V3(1, 2, 3), 1, 0);
    EXPECT_EQ(MatrixDepth(), depth);
    const std::vector<std::string> names = journal.Names();
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("glPushMatrix"), at("glMultMatrixf"));
    EXPECT_LT(at("glMultMatrixf"), at("glCallList"));
    EXPECT_EQ(names.back(), "glPopMatrix");
    const Matrix translation = TranslationMatrix(1, 2, 3);
    EXPECT_EQ(journal.CallsTo("glMultMatrixf")[0].arguments,
              std::vector<double>(translation.getValue(), translation.getValue() + 16));

    journal.Clear();
    GlDrawShapeAt(0, true, true, V3(1, 2, 3), 2, V3(10, 20, 30));
    const Matrix placed = PlacementMatrix(V3(1, 2, 3), 2, V3(10, 20, 30));
    EXPECT_EQ(journal.CallsTo("glMultMatrixf").at(0).arguments,
              std::vector<double>(placed.getValue(), placed.getValue() + 16));
    EXPECT_EQ(journal.Count("glCallList"), 1);
}

TEST_F(StandardShapesTest, ShapesAtPointsDrawOncePerPointAndAnEmptyListDrawsNothing) {
    GlJournal journal;
    GlDrawShapesAt(1, true, true, std::span<const V2>(), 1, 0);
    GlDrawShapesAt(1, true, true, std::span<const V3>(), 1, 0);
    EXPECT_TRUE(journal.Calls().empty());
    const V2 flat[] = {{1, 2}, {3, 4}};
    GlDrawShapesAt(1, true, true, flat, 2, 45);
    const std::vector<GlCall> placed = journal.CallsTo("glMultMatrixf");
    ASSERT_EQ(placed.size(), 2u);
    const Matrix second = PlacementMatrix2D(V3(3, 4, 0), 2, 45);
    EXPECT_EQ(placed[1].arguments, std::vector<double>(second.getValue(), second.getValue() + 16));
    EXPECT_EQ(journal.Count("glCallList"), 2);
    journal.Clear();
    const V3 points[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    GlDrawShapesAt(1, true, true, points, 1, 0);
    EXPECT_EQ(journal.Count("glPushMatrix"), 3);
    EXPECT_EQ(journal.Count("glPopMatrix"), 3);
}

TEST_F(StandardShapesTest, AnOverflowingPlacementRaisesBeforeAnythingIsDrawn) {
    const int depth = MatrixDepth();
    GlJournal journal;
    EXPECT_THROW(GlDrawShapeAt(1, false, true, V3(INFINITY, 0, 0), 1, 0), Iex::OverflowExc);
    EXPECT_EQ(journal.Count("glCallList"), 0);
    EXPECT_EQ(journal.Count("glNewList"), 0);
    EXPECT_EQ(journal.Count("glPushMatrix"), 0);
    EXPECT_EQ(MatrixDepth(), depth);
}

TEST_F(StandardShapesTest, AShapeNumberOutsideTheTableRaisesAndThePlacedMatrixIsPopped) {
    for (int shape : {-1, 24, 1000}) {
        SCOPED_TRACE(shape);
        EXPECT_EQ(MessageOf([&] { GlDrawStandardShape(shape, false, false); }),
                  "Assert failed: shape>=0 && shape<24");
        const int depth = MatrixDepth();
        GlJournal journal;
        EXPECT_EQ(MessageOf([&] { GlDrawShapeAt(shape, true, false, V3(1, 1, 1), 1, 0); }),
                  "Assert failed: shape>=0 && shape<24");
        EXPECT_EQ(MatrixDepth(), depth);
        EXPECT_EQ(journal.Count("glPopMatrix"), 1);
        EXPECT_EQ(journal.Count("glGenLists"), 0);
    }
}

}  // namespace standard_shapes_test
}  // namespace
}  // namespace Nelo
