/*
 * Tests for the standard shape drawing code, checked at two levels: the GL commands each call
 * issues, and the pixels those commands leave in the fixture's buffer. Call streams are captured
 * either with RecordDrawCalls around the uncached geometry function or with a GlJournal that logs
 * every GL call made while it lives. The cached entry points compile one display list per shape,
 * wire and flag combination and replay it afterwards. The picture helpers near the end render a
 * shape under fixed rotations so that culling, lighting and GLU quadric comparisons can be judged
 * by coverage and depth. The last tests check matrix placement, drawing at point lists, and the
 * errors raised for bad input.
 */
#include "gl/standard_shapes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <OpenEXR/IexMathExc.h>
#include <gtest/gtest.h>
#include <GL/glu.h>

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
    // Draws through detail::DrawStandardShapeGeometry and so bypasses the list cache: it can be
    // called any number of times for the same variant without compiling or calling a display list.
    GlCalls Geometry(int shape, bool wire, bool flag) {
        return RecordDrawCalls([&] { detail::DrawStandardShapeGeometry(shape, wire, flag); });
    }
    // Reads the modelview stack depth. Tests compare it before and after a draw to show that each
    // push has a matching pop, including when the draw throws.
    static int MatrixDepth() {
        int depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        return depth;
    }
};

// Shape 15 drawn solid with flag false must match the library sphere of four rows drawn with
// normals. The list name is read from element 1 of the glGenLists record and must be the value
// later passed to both glNewList and glCallList.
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
    // With GL_COMPILE, building the list draws nothing by itself, so the closing glCallList is
    // what puts the sphere on screen the first time.
    EXPECT_EQ(journal.CallsTo("glNewList")[0].arguments, (std::vector<double>{list, double(GL_COMPILE)}));
    EXPECT_EQ(names.front(), "glGenLists");
    EXPECT_EQ(names[1], "glNewList");
    EXPECT_EQ(names[names.size() - 2], "glEndList");
    EXPECT_EQ(names.back(), "glCallList");
    EXPECT_EQ(journal.Calls().back().arguments, std::vector<double>{list});
    ExpectCalls(compiled, sphere);

    // GlDrawStandardShape shares the cache filled by GlDrawShape above, so the same variant now
    // costs exactly one glCallList and no compilation.
    journal.Clear();
    GlDrawStandardShape(15, false, false);
    ASSERT_EQ(journal.Calls().size(), 1u);
    EXPECT_EQ(journal.Calls()[0].name, "glCallList");
    EXPECT_EQ(journal.Calls()[0].arguments, std::vector<double>{list});
}

// Only the flag changes between the first two draws, yet a second list is generated. The third
// draw reuses the first list's name, which shows that the flag is part of the cache key.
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
    // DrawCalls gives the drawn content of both compilations one after the other, so its two
    // halves must be identical and each must equal the library cube.
    const GlCalls both = DrawCalls(journal);
    ASSERT_EQ(both.size() % 2, 0u);
    ExpectCalls(GlCalls(both.begin(), both.begin() + GlCalls::difference_type(both.size() / 2)),
                GlCalls(both.begin() + GlCalls::difference_type(both.size() / 2), both.end()));
    ExpectCalls(GlCalls(both.begin(), both.begin() + GlCalls::difference_type(both.size() / 2)),
                cube);
}

// Shapes 0 to 5 are flat markers in the z = 0 plane. Solid polygons carry a +z normal; outlines
// and crosses carry no normal, and shape 0 is the same cross whether wire or not.
TEST_F(StandardShapesTest, FlatMarkersAreOutlinesOrPolygonsFacingUp) {
    // The expected triangle coordinates come from the same float cosines the drawing code is
    // expected to use. The comparison tolerance of 1e-6 then covers the small residue of the
    // cosine in place of an exact zero.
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
    // 35 calls: the +z normal, the Begin, 32 circle vertices and the End. Vertex i sits at i times
    // a fixed angle step, computed in double and cast to float, and is compared exactly.
    const GlCalls circle = Geometry(2, false, false);
    ASSERT_EQ(circle.size(), 35u);
    EXPECT_EQ(Describe(circle[0]), Describe(Normal(0, 0, 1)));
    for (int i = 0; i < 32; ++i) {
        const float a = float(i * 0.19634954084936207);
        EXPECT_EQ(circle[2 + i].arguments, (std::vector<double>{std::cos(a), std::sin(a)})) << i;
    }
    // The wire circle keeps the same vertices but closes them with GL_LINE_LOOP instead of a
    // filled polygon.
    EXPECT_EQ(Batches(Geometry(2, true, false))[0].mode, GLenum(GL_LINE_LOOP));
}

// Shapes 6 to 13 are axis gizmos: arrows with arrowheads, optional axis letters, an optional third
// axis, and axes starting at 0 or -1. The flag only adds colour commands.
TEST_F(StandardShapesTest, AxisGizmosAreOneBatchOfLines) {
    ExpectCalls(Geometry(6, false, false),
                {Begin(GL_LINES), Vertex(0, 0), Vertex(1, 0), Vertex(0.9, -0.1), Vertex(1, 0), Vertex(0.9, 0.1),
                 Vertex(1, 0), Vertex(0, 0), Vertex(0, 1), Vertex(-0.1, 0.9), Vertex(0, 1), Vertex(0.1, 0.9),
                 Vertex(0, 1), End()},
                1e-7);
    // Shape 13 has every option. Red, green and blue are set before the x, y and z axes, each axis
    // runs from -1 to 1, and the letter strokes follow each arrowhead. That makes 34 vertices,
    // matching vertices[7].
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
    // Worked example: shape 7 gives 22 vertices, the 12 of shape 6 plus 10 for letters. Shape 10
    // gives 18, which is 12 plus 6 for the third axis with its arrowhead.
    for (int shape = 6; shape <= 13; ++shape) {
        SCOPED_TRACE(shape);
        const GlCalls plain = Geometry(shape, false, false), coloured = Geometry(shape, false, true);
        ASSERT_EQ(Batches(plain).size(), 1u);
        EXPECT_EQ(Batches(plain)[0].Vertices().size(), vertices[shape - 6]);
        EXPECT_TRUE(Only(plain, "glColor3f").empty());
        // There is one colour per axis: three once a third axis is present (shapes 10 to 13), two
        // otherwise.
        EXPECT_EQ(Only(coloured, "glColor3f").size(), shape >= 10 ? 3u : 2u);
        // Shapes 8, 9, 12 and 13 draw axes through the origin from -1; the others start their
        // arrows at the origin.
        const float start = (shape == 8 || shape == 9 || shape >= 12) ? -1 : 0;
        EXPECT_EQ(PointOf(Batches(plain)[0].Vertices()[0]), V3(start, 0, 0));
    }
}

// Drawn with the flag and then without it, shape 11 compiles two lists. Only the first contains
// the three colour commands.
TEST_F(StandardShapesTest, ShapeElevenHasColourCommandsOnlyWithTheFlag) {
    GlJournal journal;
    GlDrawShape(11, false, true);
    GlDrawShape(11, false, false);
    const GlCalls colours = Only(DrawCalls(journal), "glColor3f");
    ExpectCalls(colours, {ColourCall(1, 0, 0), ColourCall(0, 1, 0), ColourCall(0, 0, 1)});
    EXPECT_EQ(journal.Count("glNewList"), 2);
    // The list leaves blue as the current colour.
    float current[4];
    // The unflagged list sets no colour, so the blue left by the flagged list is still current
    // after both calls.
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_EQ(current[2], 1);
}

// Wire shape 23 is the whole wire cube, the same as wire shape 14 with its flag. Solid 23 is only
// the four side quads facing ±x and ±y, with no faces at z = ±1.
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
        // Every corner lies on its side's plane, at distance 1 from the origin along the normal.
        for (const GlCall& corner : sides[j].Vertices()) EXPECT_EQ(Dot(PointOf(corner), normals[j]), 1);
    }
}

// These shapes hand off to the solids library with fixed parameters. Shapes 19 and 22 pass true
// where 20 and 21 pass false; the quadric test below shows 19 and 22 are the ones drawn with end
// disks.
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
            // The flag is true here, but the expected stream is recorded straight from the library
            // call, so the flag must not add anything to these shapes.
            ExpectCalls(Geometry(test.shape, wire, true), RecordDrawCalls([&] { test.draw(wire); }));
        }
}

TEST_F(StandardShapesTest, TheTetrahedronIsSixEdgesOrFourFlatTriangles) {
    // Wire: the strip A B C A D C traces five edges and the single segment B D adds the sixth,
    // where A = (-1,1,-1), B = (-1,-1,1), C = (1,-1,-1) and D = (1,1,1).
    ExpectCalls(Geometry(16, true, false),
                {Begin(GL_LINE_STRIP), Vertex(-1, 1, -1), Vertex(-1, -1, 1), Vertex(1, -1, -1), Vertex(-1, 1, -1),
                 Vertex(1, 1, 1), Vertex(1, -1, -1), End(), Begin(GL_LINES), Vertex(-1, -1, 1), Vertex(1, 1, 1), End()});
    // Faces (A, C, B), (A, D, C), (A, B, D), (B, C, D): each runs
    // counter-clockwise seen from outside, with its outward unit normal.
    const std::vector<GlBatch> faces = Batches(Geometry(16, false, false));
    ASSERT_EQ(faces.size(), 4u);
    const V3 first[4] = {{-1, 1, -1}, {-1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(faces[f].mode, GLenum(GL_TRIANGLES));
        ASSERT_EQ(faces[f].calls.size(), 4u);
        EXPECT_EQ(faces[f].calls[0].name, "glNormal3f");
        const V3 normal = PointOf(faces[f].calls[0]);
        EXPECT_NEAR(std::sqrt(Dot(normal, normal)), 1, 1e-6);
        EXPECT_EQ(PointOf(faces[f].calls[1]), first[f]);
        // Worked example: the face without D has outward normal (-1,-1,-1)/√3, so corner A gives
        // (1-1+1)/√3 = 1/√3, the same for all three of its corners.
        for (const GlCall& corner : faces[f].Vertices()) EXPECT_NEAR(Dot(normal, PointOf(corner)), 1 / std::sqrt(3.0), 1e-6);
    }
}

TEST_F(StandardShapesTest, TheOctahedronHasOneFacePerOctant) {
    // Wire: one closed triangle per face, eight in all. Solid: a single batch of 32 calls, made of
    // a normal and three corners for each of the eight faces.
    const std::vector<GlBatch> wire = Batches(Geometry(17, true, false));
    ASSERT_EQ(wire.size(), 8u);
    for (const GlBatch& loop : wire) EXPECT_EQ(loop.mode, GLenum(GL_LINE_LOOP));
    const std::vector<GlBatch> solid = Batches(Geometry(17, false, false));
    ASSERT_EQ(solid.size(), 1u);
    ASSERT_EQ(solid[0].calls.size(), 32u);
    for (int k = 0; k < 8; ++k) {
        const V3 normal = PointOf(solid[0].calls[4 * k]);
        // Face k's normal is (1,1,1) carried into its octant by the k-th entry of
        // SQUARE_ORIENTATIONS and normalised. Its corners are unit axis points on the normal's
        // side.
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
    // The cut is checked to be the float just below 0.4, so the corner coordinates below compare
    // exactly.
    EXPECT_EQ(cut, std::nextafter(0.4f, 0.0f));
    const std::vector<GlBatch> solid = Batches(Geometry(18, false, false));
    // Solid: one GL_TRIANGLES batch holding eight corner triangles of four calls each, then one
    // octagon polygon per cube face.
    ASSERT_EQ(solid.size(), 7u);
    EXPECT_EQ(solid[0].mode, GLenum(GL_TRIANGLES));
    ASSERT_EQ(solid[0].calls.size(), 32u);
    // The first corner triangle sits at corner (1,1,1), with its vertices cut back along each edge
    // and the diagonal unit normal.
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
        // The solid face takes the octagon backwards.
        ASSERT_EQ(wire[j].calls.size(), 9u);
        ASSERT_EQ(solid[1 + j].calls.size(), 9u);
        ExpectCalls({solid[1 + j].calls[0]}, {wire[j].calls[0]});
        // Both hold a normal and eight vertices. Solid call k matches wire call 9 - k, for example
        // solid 1 with wire 8, so the two run in opposite directions.
        for (int k = 1; k <= 8; ++k) ExpectCalls({solid[1 + j].calls[std::size_t(k)]}, {wire[j].calls[std::size_t(9 - k)]});
        EXPECT_EQ(PointOf(wire[j].calls[0]), normals[j]);
        for (const GlCall& corner : wire[j].Vertices()) EXPECT_EQ(Dot(PointOf(corner), normals[j]), 1);
    }
    // Face z = 1 (entry 4) is the octagon itself.
    EXPECT_EQ(PointOf(wire[4].calls[1]), V3(-cut, 1, 1));
    // On face z = 1 the octagon starts at (-cut, 1, 1) and ends at (-1, cut, 1).
    EXPECT_EQ(PointOf(wire[4].calls[8]), V3(-1, cut, 1));
}

// What a shape leaves in the buffer, seen from one direction with the depth
// test on: covered pixels and their depth.
struct Picture {
    // Set where the read depth is below 1, the cleared value, so it marks pixels some fragment
    // reached.
    std::vector<bool> covered;
    std::vector<float> depth;
    // First colour channel as bytes. Used by the lighting test, where zero means the pixel was
    // drawn but left unlit.
    std::vector<unsigned char> red;
};

// Rotation angle in degrees and the axis passed to glRotatef before drawing.
struct View {
    float degrees, x, y, z;
};
// The sides, both ends and the corners of the solids in turn.
constexpr View VIEWS[] = {{60, 1, 0.3f, 0}, {130, 0.4f, 1, 0.2f}, {-35, 0.2f, -0.6f, 1}};

// Renders one view through an orthographic box of ±1.8 across and ±10 in depth, large enough for
// the unit solids at any rotation, then reads back depth and red for the whole FIXTURE_BUFFER_SIZE
// square.
Picture Draw(const View& view, bool cull, bool lit, const std::function<void()>& draw) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.8, 1.8, -1.8, 1.8, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    if (cull) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
    }
    // Ambient is black for both the model and the light, so a pixel's colour comes from the
    // diffuse term alone, which is zero when the normal faces away from the light.
    if (lit) {
        // A white light from the viewer, nothing else: a face lights only
        // when its normal points towards the viewer.
        const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1}, towards_viewer[4] = {0, 0, 1, 0};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
        glLightfv(GL_LIGHT0, GL_AMBIENT, black);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_POSITION, towards_viewer);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
    }
    // White, so unlit pictures have red 255 wherever they are drawn.
    glColor3f(1, 1, 1);
    glRotatef(view.degrees, view.x, view.y, view.z);
    draw();
    // Turns off everything this function may have enabled, so the next Draw or test starts without
    // lighting, culling or depth testing.
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    constexpr int SIZE = FIXTURE_BUFFER_SIZE;
    Picture picture;
    picture.depth.resize(SIZE * SIZE);
    picture.red.resize(SIZE * SIZE);
    glReadPixels(0, 0, SIZE, SIZE, GL_DEPTH_COMPONENT, GL_FLOAT, picture.depth.data());
    glReadPixels(0, 0, SIZE, SIZE, GL_RED, GL_UNSIGNED_BYTE, picture.red.data());
    for (float depth : picture.depth) picture.covered.push_back(depth < 1);
    return picture;
}

// Pixels covered by one picture only, or covered by both at depths apart.
int Differences(const Picture& a, const Picture& b) {
    int differences = 0;
    for (std::size_t i = 0; i < a.covered.size(); ++i)
        if (a.covered[i] != b.covered[i] || std::abs(a.depth[i] - b.depth[i]) > 1e-3f) ++differences;
    return differences;
}

// Number of covered pixels in the picture.
int Covered(const Picture& picture) { return int(std::count(picture.covered.begin(), picture.covered.end(), true)); }

// Seen from outside every face runs counter-clockwise: with back faces culled
// a closed solid shows the same near surface as without culling.
TEST_F(StandardShapesTest, ClosedSolidsShowTheirNearSurfaceWithBackFacesCulled) {
    // Only closed solids are listed, so that culling should hide nothing the viewer can see. The
    // open cylinder, the open cone and the tube are left out.
    for (int shape : {14, 15, 16, 17, 18, 19, 22})
        for (const View& view : VIEWS) {
            SCOPED_TRACE("shape " + std::to_string(shape) + " turned " + std::to_string(view.degrees));
            auto draw = [shape] { detail::DrawStandardShapeGeometry(shape, false, false); };
            const Picture all = Draw(view, false, false, draw);
            // More than 400 covered pixels rules out a shape that passes by drawing nothing. The
            // culled picture may differ in at most 3 pixels.
            EXPECT_GT(Covered(all), 400);
            EXPECT_LE(Differences(Draw(view, true, false, draw), all), 3);
        }
}

// GLU's quadrics face outwards: drawn the same way with back faces culled,
// the cylinders and cones cover what they cover.
TEST_F(StandardShapesTest, CylindersAndConesMatchGluQuadricsWithBackFacesCulled) {
    GLUquadric* quadric = gluNewQuadric();
    ASSERT_NE(quadric, nullptr);
    // The side runs from z = -1 to z = 1 (translated down by 1, height 2) with bottom radius 1 and
    // the given top radius; a top radius of 0 makes a cone.
    auto side = [quadric](double top_radius) {
        glPushMatrix();
        glTranslatef(0, 0, -1);
        gluCylinder(quadric, 1, top_radius, 2, 16, 1);
        glPopMatrix();
    };
    auto disk = [quadric](float z) {
        glPushMatrix();
        glTranslatef(0, 0, z);
        // The lower disk is turned half a turn about x so that it faces -z, outwards from a solid
        // ending at z = -1.
        if (z < 0) glRotatef(180, 1, 0, 0);
        gluDisk(quadric, 0, 1, 16, 1);
        glPopMatrix();
    };
    // Each lambda uses the comma operator to draw side and disks in order, matching shapes 19 to
    // 22 by which ends they close.
    const std::pair<int, std::function<void()>> shapes[] = {
        {19, [&] { side(1), disk(1), disk(-1); }},
        {20, [&] { side(1); }},
        {21, [&] { side(0); }},
        {22, [&] { side(0), disk(-1); }},
    };
    for (const auto& entry : shapes)
        for (const View& view : VIEWS) {
            const int shape = entry.first;
            SCOPED_TRACE("shape " + std::to_string(shape) + " turned " + std::to_string(view.degrees));
            const Picture ours = Draw(view, true, false, [shape] { detail::DrawStandardShapeGeometry(shape, false, false); });
            EXPECT_GT(Covered(ours), 150);
            EXPECT_LE(Differences(ours, Draw(view, true, false, entry.second)), 3);
        }
    gluDeleteQuadric(quadric);
}

// Lit from the viewer, a solid whose normals point outwards is lit wherever
// it is seen; normals pointing inwards leave it black.
TEST_F(StandardShapesTest, SolidNormalsPointOutwards) {
    // Open shapes are included here too. With back faces culled only front faces remain, and at
    // most one covered pixel in 20 may be black.
    for (int shape : {14, 15, 16, 17, 18, 19, 20, 21, 22, 23})
        for (const View& view : VIEWS) {
            SCOPED_TRACE("shape " + std::to_string(shape) + " turned " + std::to_string(view.degrees));
            const Picture lit = Draw(view, true, true, [shape] { detail::DrawStandardShapeGeometry(shape, false, false); });
            int dark = 0;
            for (std::size_t i = 0; i < lit.covered.size(); ++i)
                if (lit.covered[i] && lit.red[i] == 0) ++dark;
            EXPECT_GT(Covered(lit), 200);
            EXPECT_LE(dark, Covered(lit) / 20);
        }
}

// A caller compiling a display list of its own: the shape goes into that
// list, and the shape's own list is made at a later draw outside it.
TEST_F(StandardShapesTest, AShapeFirstDrawnInsideACallersListGoesIntoThatList) {
    const View view{60, 1, 0.3f, 0};
    // The reference is drawn through the uncached geometry function, so the shape's own list for
    // this variant does not exist yet.
    const Picture expected = Draw(view, false, false, [] { detail::DrawStandardShapeGeometry(22, false, true); });
    const GLuint caller = glGenLists(1);
    GlJournal journal;
    // The journal starts after glGenLists, so the single glNewList counted is the caller's own.
    // The shape does not open a list inside it, and nesting a glNewList would raise a GL error.
    glNewList(caller, GL_COMPILE);
    GlDrawShape(22, false, true);
    glEndList();
    EXPECT_EQ(journal.Count("glNewList"), 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(Differences(Draw(view, false, false, [caller] { glCallList(caller); }), expected), 0);

    journal.Clear();
    // The first draw outside the caller's list compiles the shape's own list. The second only
    // calls it, and every picture must match the reference pixel for pixel.
    EXPECT_EQ(Differences(Draw(view, false, false, [] { GlDrawShape(22, false, true); }), expected), 0);
    EXPECT_EQ(journal.Count("glNewList"), 1);
    journal.Clear();
    EXPECT_EQ(Differences(Draw(view, false, false, [] { GlDrawShape(22, false, true); }), expected), 0);
    EXPECT_EQ(journal.Count("glNewList"), 0);
    EXPECT_EQ(journal.Count("glCallList"), 1);
    glDeleteLists(caller, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(StandardShapesTest, APlacedShapeMultipliesItsPlacementInsideAPushedMatrix) {
    const int depth = MatrixDepth();
    GlJournal journal;
    // The placement is computed, pushed and multiplied before the cached list is called, then
    // popped as the very last call, leaving the stack depth as it was.
    GlDrawShapeAt(0, true, true, V3(1, 2, 3), 1, 0);
    EXPECT_EQ(MatrixDepth(), depth);
    const std::vector<std::string> names = journal.Names();
    auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("glPushMatrix"), at("glMultMatrixf"));
    EXPECT_LT(at("glMultMatrixf"), at("glCallList"));
    EXPECT_EQ(names.back(), "glPopMatrix");
    // With scale 1 and rotation 0 the multiplied matrix is exactly the translation to (1, 2, 3).
    const Matrix translation = TranslationMatrix(1, 2, 3);
    EXPECT_EQ(journal.CallsTo("glMultMatrixf")[0].arguments,
              std::vector<double>(translation.getValue(), translation.getValue() + 16));

    journal.Clear();
    // With scale 2 and a rotation vector, the multiplied matrix must equal PlacementMatrix for the
    // same arguments.
    GlDrawShapeAt(0, true, true, V3(1, 2, 3), 2, V3(10, 20, 30));
    const Matrix placed = PlacementMatrix(V3(1, 2, 3), 2, V3(10, 20, 30));
    EXPECT_EQ(journal.CallsTo("glMultMatrixf").at(0).arguments,
              std::vector<double>(placed.getValue(), placed.getValue() + 16));
    EXPECT_EQ(journal.Count("glCallList"), 1);
}

TEST_F(StandardShapesTest, ShapesAtPointsDrawOncePerPointAndAnEmptyListDrawsNothing) {
    GlJournal journal;
    // Empty spans of either point type issue no GL call at all, not even a list compilation.
    GlDrawShapesAt(1, true, true, std::span<const V2>(), 1, 0);
    GlDrawShapesAt(1, true, true, std::span<const V3>(), 1, 0);
    EXPECT_TRUE(journal.Calls().empty());
    const V2 flat[] = {{1, 2}, {3, 4}};
    // 2D points are placed with PlacementMatrix2D at z = 0 with a scalar angle. Each of the two
    // points gets its own matrix and glCallList.
    GlDrawShapesAt(1, true, true, flat, 2, 45);
    const std::vector<GlCall> placed = journal.CallsTo("glMultMatrixf");
    ASSERT_EQ(placed.size(), 2u);
    const Matrix second = PlacementMatrix2D(V3(3, 4, 0), 2, 45);
    EXPECT_EQ(placed[1].arguments, std::vector<double>(second.getValue(), second.getValue() + 16));
    EXPECT_EQ(journal.Count("glCallList"), 2);
    journal.Clear();
    const V3 points[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // Three 3D points give three balanced push and pop pairs.
    GlDrawShapesAt(1, true, true, points, 1, 0);
    EXPECT_EQ(journal.Count("glPushMatrix"), 3);
    EXPECT_EQ(journal.Count("glPopMatrix"), 3);
}

TEST_F(StandardShapesTest, AnOverflowingPlacementRaisesBeforeAnythingIsDrawn) {
    const int depth = MatrixDepth();
    GlJournal journal;
    // An infinite coordinate raises Iex::OverflowExc while the placement is computed, before any
    // push, list compilation or call, so the stack is untouched.
    EXPECT_THROW(GlDrawShapeAt(1, false, true, V3(INFINITY, 0, 0), 1, 0), Iex::OverflowExc);
    EXPECT_EQ(journal.Count("glCallList"), 0);
    EXPECT_EQ(journal.Count("glNewList"), 0);
    EXPECT_EQ(journal.Count("glPushMatrix"), 0);
    EXPECT_EQ(MatrixDepth(), depth);
}

TEST_F(StandardShapesTest, AShapeNumberOutsideTheTableRaisesAndThePlacedMatrixIsPopped) {
    // The values cover -1, 24 just past the last valid shape 23, and a large value. The plain draw
    // and the placed draw both fail the range assert with the same message.
    for (int shape : {-1, 24, 1000}) {
        SCOPED_TRACE(shape);
        EXPECT_EQ(MessageOf([&] { GlDrawStandardShape(shape, false, false); }),
                  "Assert failed: shape>=0 && shape<24");
        const int depth = MatrixDepth();
        GlJournal journal;
        EXPECT_EQ(MessageOf([&] { GlDrawShapeAt(shape, true, false, V3(1, 1, 1), 1, 0); }),
                  "Assert failed: shape>=0 && shape<24");
        // The placed draw has already pushed its matrix when the assert fires. Exactly one pop
        // restores the depth, and no list was generated.
        EXPECT_EQ(MatrixDepth(), depth);
        EXPECT_EQ(journal.Count("glPopMatrix"), 1);
        EXPECT_EQ(journal.Count("glGenLists"), 0);
    }
}

}  // namespace standard_shapes_test
}  // namespace
}  // namespace Nelo
