/*
 * Tests the immediate-mode drawing helpers by recording the GL calls each one makes and comparing
 * them with expected lists built from Begin, Vertex, Normal, TexCoord, ColourCall and End.
 * DrawCase pairs a drawing with its expected calls, and Check runs a list of them under a trace of
 * the case name, within a tolerance. RoundedCorners and Wrapped build the expected outline of a
 * rounded box with two points per arc, which several tests reuse. Some tests also read GL's
 * current colour after drawing, because the ring and blend helpers leave the last colour they set.
 */
#include "gl/primitives.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gl/tests/support/gl_draw_calls.h"
#include "gl/tests/support/gl_fixture.h"

namespace Nelo {
namespace {
namespace primitives_test {

using namespace testing;
using V2 = Vector2<float>;
using V3 = Vector3<float>;

// One named drawing and the calls it must produce, in exactly this order.
struct DrawCase {
    const char* name;
    std::function<void()> draw;
    GlCalls expected;
};

class PrimitivesTest : public GlFixture {
protected:
    // Each case is recorded on its own, so a failing case names itself under the trace and does
    // not disturb the others. The tolerance absorbs float rounding in computed vertices.
    void Check(const std::vector<DrawCase>& cases, double tolerance = 1e-6) {
        for (const DrawCase& c : cases) {
            SCOPED_TRACE(c.name);
            ExpectCalls(RecordDrawCalls(c.draw), c.expected, tolerance);
        }
    }
    // Reads the colour GL holds after a drawing, which the ring and blend tests check.
    static std::array<float, 4> CurrentColour() {
        std::array<float, 4> colour;
        glGetFloatv(GL_CURRENT_COLOR, colour.data());
        return colour;
    }
};

TEST_F(PrimitivesTest, LinesStripsAndLoopsSendTheirPointsInOrder) {
    const V3 a(1, 2, 3), b(4, 5, 6), c(7, 8, 9), d(10, 11, 12);
    const V2 p(1, 2), q(3, 4), r(5, 6), s(7, 8);
    // Segments and point pairs send their ends in argument order, and 2-D input sends
    // two-component vertices.
    Check({
        {"3-D segment", [&] { GlDrawLine(Segment3{a, b}); }, {Begin(GL_LINES), Vertex(1, 2, 3), Vertex(4, 5, 6), End()}},
        {"2-D segment", [&] { GlDrawLine(Segment2{p, q}); }, {Begin(GL_LINES), Vertex(1, 2), Vertex(3, 4), End()}},
        {"3-D points", [&] { GlDrawLine(b, a); }, {Begin(GL_LINES), Vertex(4, 5, 6), Vertex(1, 2, 3), End()}},
        {"2-D points", [&] { GlDrawLine(q, p); }, {Begin(GL_LINES), Vertex(3, 4), Vertex(1, 2), End()}},
        {"3-D strip of 3", [&] { GlDrawLineStrip(a, b, c); },
         {Begin(GL_LINE_STRIP), Vertex(1, 2, 3), Vertex(4, 5, 6), Vertex(7, 8, 9), End()}},
        {"2-D strip of 4", [&] { GlDrawLineStrip(p, q, r, s); },
         {Begin(GL_LINE_STRIP), Vertex(1, 2), Vertex(3, 4), Vertex(5, 6), Vertex(7, 8), End()}},
        {"3-D loop of 4", [&] { GlDrawLineLoop(a, b, c, d); },
         {Begin(GL_LINE_LOOP), Vertex(1, 2, 3), Vertex(4, 5, 6), Vertex(7, 8, 9), Vertex(10, 11, 12), End()}},
        {"2-D loop of 3", [&] { GlDrawLineLoop(p, q, r); },
         {Begin(GL_LINE_LOOP), Vertex(1, 2), Vertex(3, 4), Vertex(5, 6), End()}},
    });
}

TEST_F(PrimitivesTest, TrianglesAndQuadsSendTextureNormalAndPointPerVertex) {
    const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const float n[4][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    const float t[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
    // Each vertex sends its texture coordinate, then its normal, then its position. The last
    // argument switches filled faces to a line loop.
    Check({
        {"triangle", [&] { GlDrawTriangle(p[0], n[0], p[1], n[1], p[2], n[2], false); },
         {Begin(GL_TRIANGLES), Normal(0, 0, 1), Vertex(0, 0, 0), Normal(0, 1, 0), Vertex(1, 0, 0), Normal(1, 0, 0),
          Vertex(1, 1, 0), End()}},
        {"wire textured triangle", [&] { GlDrawTriangle(p[0], n[0], t[0], p[1], n[1], t[1], p[2], n[2], t[2], true); },
         {Begin(GL_LINE_LOOP), TexCoord(0, 0, 0), Normal(0, 0, 1), Vertex(0, 0, 0), TexCoord(1, 0, 0),
          Normal(0, 1, 0), Vertex(1, 0, 0), TexCoord(1, 1, 0), Normal(1, 0, 0), Vertex(1, 1, 0), End()}},
        {"wire quad", [&] { GlDrawQuad(p[0], n[0], p[1], n[1], p[2], n[2], p[3], n[3], true); },
         {Begin(GL_LINE_LOOP), Normal(0, 0, 1), Vertex(0, 0, 0), Normal(0, 1, 0), Vertex(1, 0, 0), Normal(1, 0, 0),
          Vertex(1, 1, 0), Normal(0, 0, -1), Vertex(0, 1, 0), End()}},
        {"textured quad",
         [&] { GlDrawQuad(p[0], n[0], t[0], p[1], n[1], t[1], p[2], n[2], t[2], p[3], n[3], t[3], false); },
         {Begin(GL_QUADS), TexCoord(0, 0, 0), Normal(0, 0, 1), Vertex(0, 0, 0), TexCoord(1, 0, 0), Normal(0, 1, 0),
          Vertex(1, 0, 0), TexCoord(1, 1, 0), Normal(1, 0, 0), Vertex(1, 1, 0), TexCoord(0, 1, 1), Normal(0, 0, -1),
          Vertex(0, 1, 0), End()}},
    });
}

TEST_F(PrimitivesTest, FlatFacesSendOneUnnormalisedNormalOnTheirClockwiseSide) {
    const V3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(2, 0, 0), e(2, 2, 0), f(0, 2, 0);
    // The points a, b, c turn counter-clockwise seen from +z, and their normal is (0, 0, -1).
    // Swapping b and c flips it to +1, and a false last argument sends no normal at all.
    Check({
        {"triangle with normal", [&] { GlDrawFlatTriangle(a, b, c, false, true); },
         {Begin(GL_TRIANGLES), Normal(0, 0, -1), Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0), End()}},
        {"triangle without normal", [&] { GlDrawFlatTriangle(a, b, c, false, false); },
         {Begin(GL_TRIANGLES), Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0), End()}},
        {"wire triangle the other way round", [&] { GlDrawFlatTriangle(a, c, b, true, true); },
         {Begin(GL_LINE_LOOP), Normal(0, 0, 1), Vertex(0, 0, 0), Vertex(0, 1, 0), Vertex(1, 0, 0), End()}},
        // (P2 - P0) x (P1 - P3) = (2, 2, 0) x (2, -2, 0): length 8, not normalised.
        {"quad", [&] { GlDrawFlatQuad(a, d, e, f, false, true); },
         {Begin(GL_QUADS), Normal(0, 0, -8), Vertex(0, 0, 0), Vertex(2, 0, 0), Vertex(2, 2, 0), Vertex(0, 2, 0),
          End()}},
    });
}

TEST_F(PrimitivesTest, BoxesRunFromTheLowerLeftCornerCounterClockwise) {
    // Box2f(1, 2, 3, 5) spans (1, 2) to (3, 5), and its corners are visited lower left, lower
    // right, upper right, upper left.
    const GlCalls corners = {Vertex(1, 2), Vertex(3, 2), Vertex(3, 5), Vertex(1, 5)};
    // Wraps the four corners in one batch of the given mode, so filled and outlined boxes differ
    // only in the mode.
    const auto batch = [&](GLenum mode) {
        GlCalls calls{Begin(mode)};
        calls.insert(calls.end(), corners.begin(), corners.end());
        calls.push_back(End());
        return calls;
    };
    const Box2f box(1, 2, 3, 5);
    // The texture box is mapped corner to corner in the same order, and an integer box draws the
    // same float vertices.
    Check({
        {"fill", [&] { GlFillBox(box); }, batch(GL_QUADS)},
        {"fill of an integer box", [&] { GlFillBox(Box2i(1, 2, 3, 5)); }, batch(GL_QUADS)},
        {"draw filled", [&] { GlDrawBox(box, false); }, batch(GL_QUADS)},
        {"outline", [&] { GlDrawBox(box, true); }, batch(GL_LINE_LOOP)},
        {"textured", [&] { GlDrawTexturedBox(box, Box2f(0, 0.25f, 0.5f, 1)); },
         {Begin(GL_QUADS), TexCoord(0, 0.25), Vertex(1, 2), TexCoord(0.5, 0.25), Vertex(3, 2), TexCoord(0.5, 1),
          Vertex(3, 5), TexCoord(0, 1), Vertex(1, 5), End()}},
        {"textured integer box", [&] { GlDrawTexturedBox(Box2i(1, 2, 3, 5), Box2f(0, 0, 1, 1)); },
         {Begin(GL_QUADS), TexCoord(0, 0), Vertex(1, 2), TexCoord(1, 0), Vertex(3, 2), TexCoord(1, 1), Vertex(3, 5),
          TexCoord(0, 1), Vertex(1, 5), End()}},
    });
}

TEST_F(PrimitivesTest, CirclesOfFourPointsLieOnTheAxes) {
    const V3 centre(0, 0, 5);
    // Four segments put points at 0, 90, 180 and 270 degrees. For the YZ circle of radius 2 about
    // (0, 0, 5), they are (0, 2, 5), (0, 0, 7), (0, -2, 5) and (0, 0, 3): y takes the cosine and z
    // the sine. Zero segments still open and close an empty loop. The filled circle fans from the
    // centre through segments + 1 rim points.
    Check(
        {
            {"XY", [&] { GlDrawCircle(centre, 1, 4); },
             {Begin(GL_LINE_LOOP), Vertex(1, 0, 5), Vertex(0, 1, 5), Vertex(-1, 0, 5), Vertex(0, -1, 5), End()}},
            {"YZ", [&] { GlDrawCircleYZ(centre, 2, 4); },
             {Begin(GL_LINE_LOOP), Vertex(0, 2, 5), Vertex(0, 0, 7), Vertex(0, -2, 5), Vertex(0, 0, 3), End()}},
            {"XZ", [&] { GlDrawCircleXZ(centre, 2, 4); },
             {Begin(GL_LINE_LOOP), Vertex(2, 0, 5), Vertex(0, 0, 7), Vertex(-2, 0, 5), Vertex(0, 0, 3), End()}},
            {"no segments", [&] { GlDrawCircle(centre, 1, 0); }, {Begin(GL_LINE_LOOP), End()}},
            {"filled: the centre and five rim points, the last on the first",
             [&] { GlFillCircle(V2(1, 1), 1, 4); },
             {Begin(GL_TRIANGLE_FAN), Vertex(1, 1), Vertex(2, 1), Vertex(1, 2), Vertex(0, 1), Vertex(1, 0),
              Vertex(2, 1), End()}},
        },
        1e-6);
}

TEST_F(PrimitivesTest, CircleAnglesAreRoundedToFloatBeforeTheSineAndCosine) {
    // With seven segments the angles are not exact in float, so rounding differences show up.
    const GlCalls calls = RecordDrawCalls([] { GlDrawCircle(V3(0, 0, 0), 1, 7); });
    const GlCalls vertices = Only(calls, "glVertex3f");
    ASSERT_EQ(vertices.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        // The angle is computed in double, rounded to float, and passed to the float overloads of
        // cos and sin. The comparison is exact, so the drawing must round at the same point.
        const float a = float(2 * 3.14159265358979323846 * i / 7);
        EXPECT_EQ(vertices[i].arguments[0], double(std::cos(a))) << i;
        EXPECT_EQ(vertices[i].arguments[1], double(std::sin(a))) << i;
    }
}

TEST_F(PrimitivesTest, RingsBlendFromTheInnerToTheOuterColour) {
    const Colour inner(1, 0, 0, 1), outer(0, 0, 1, 0.5f);
    // The open ring is one strip with a pair per rim point: the inner colour and a point at radius
    // 1, then the outer colour and a point at radius 3. Four segments give five pairs around (10,
    // 20), the last repeating the first.
    GlCalls strip{Begin(GL_TRIANGLE_STRIP)};
    const double rim[5][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    for (const auto& p : rim) {
        strip.push_back(ColourCall(1, 0, 0, 1));
        strip.push_back(Vertex(10 + p[0], 20 + p[1]));
        strip.push_back(ColourCall(0, 0, 1, 0.5));
        strip.push_back(Vertex(10 + 3 * p[0], 20 + 3 * p[1]));
    }
    strip.push_back(End());
    // The filled ring first fans the inner disc in the inner colour, then draws the same strip.
    GlCalls filled{ColourCall(1, 0, 0, 1), Begin(GL_TRIANGLE_FAN), Vertex(10, 20)};
    for (const auto& p : rim) filled.push_back(Vertex(10 + p[0], 20 + p[1]));
    filled.push_back(End());
    filled.insert(filled.end(), strip.begin(), strip.end());
    Check({{"open", [&] { GlDrawRing(V2(10, 20), 1, inner, 3, outer, 4, false); }, strip},
           {"filled", [&] { GlDrawRing(V2(10, 20), 1, inner, 3, outer, 4, true); }, filled}});
    // The outer colour, set last, stays current after the ring.
    EXPECT_EQ(CurrentColour(), (std::array<float, 4>{0, 0, 1, 0.5f}));
}

// The outline of a rounded box with two points per corner arc: each arc is
// just its two ends.
GlCalls RoundedCorners(float x0, float y0, float x1, float y1, float rx, float ry) {
    // The eight points go counter-clockwise from the bottom edge: arc A at lower right, B at upper
    // right, C at upper left and D at lower left.
    return {Vertex(x1 - rx, y0), Vertex(x1, y0 + ry), Vertex(x1, y1 - ry), Vertex(x1 - rx, y1),
            Vertex(x0 + rx, y1), Vertex(x0, y1 - ry), Vertex(x0, y0 + ry), Vertex(x0 + rx, y0)};
}

// Puts one Begin of the mode before the calls and one End after them.
GlCalls Wrapped(GLenum mode, GlCalls inside) {
    inside.insert(inside.begin(), Begin(mode));
    inside.push_back(End());
    return inside;
}

TEST_F(PrimitivesTest, RoundedBoxesClampTheirRadiiToHalfTheBox) {
    const Box2f box(0, 0, 4, 2);
    // The fan starts at the box centre (2, 1) and closes on (2, 0), the first rim point again.
    GlCalls fan = RoundedCorners(0, 0, 4, 2, 2, 1);
    fan.insert(fan.begin(), Vertex(2, 1));
    fan.push_back(Vertex(2, 0));
    // A count below two points per arc, including 0, draws the same two-point arcs as 2.
    Check({
        // Radius (3, 3) on 4 x 2 becomes (2, 1): arcs A and D meet at the
        // bottom middle, B and C at the top middle.
        {"outline", [&] { GlDrawRoundedBox(box, V2(3, 3), 2); },
         Wrapped(GL_LINE_LOOP, RoundedCorners(0, 0, 4, 2, 2, 1))},
        {"fill", [&] { GlFillRoundedBox(box, V2(3, 3), 2); }, Wrapped(GL_TRIANGLE_FAN, fan)},
        {"smaller radii stay", [&] { GlDrawRoundedBox(box, V2(0.5f, 0.25f), 2); },
         Wrapped(GL_LINE_LOOP, RoundedCorners(0, 0, 4, 2, 0.5f, 0.25f))},
        {"fewer than two points per arc draw as two", [&] { GlDrawRoundedBox(box, V2(3, 3), 1); },
         Wrapped(GL_LINE_LOOP, RoundedCorners(0, 0, 4, 2, 2, 1))},
        {"no points per arc", [&] { GlDrawRoundedBox(box, V2(3, 3), 0); },
         Wrapped(GL_LINE_LOOP, RoundedCorners(0, 0, 4, 2, 2, 1))},
    });
}

TEST_F(PrimitivesTest, AnEmptyRoundedBoxCollapsesOntoItsCornersAndFansFromTheOrigin) {
    const Box2f empty(5, 6, 4, 8);  // max x below min x
    // Both radii come out 0, so each arc collapses onto its corner: (5, 6, 4, 8) gives each corner
    // twice, from (4, 6) round to (5, 6).
    GlCalls fan = RoundedCorners(5, 6, 4, 8, 0, 0);
    // The fan centre is the origin (0, 0) rather than the middle of the box, and the fan closes on
    // the first rim point (4, 6).
    fan.insert(fan.begin(), Vertex(0, 0));
    fan.push_back(Vertex(4, 6));
    Check({{"fill", [&] { GlFillRoundedBox(empty, V2(1, 1), 2); }, Wrapped(GL_TRIANGLE_FAN, fan)},
           {"outline", [&] { GlDrawRoundedBox(empty, V2(1, 1), 2); },
            Wrapped(GL_LINE_LOOP, RoundedCorners(5, 6, 4, 8, 0, 0))}});
}

TEST_F(PrimitivesTest, RoundedArcsRunAQuarterTurnThroughEvenSteps) {
    // Three points per arc give four arcs of three points, 12 vertices. Vertices 1 and 7 are the
    // middles of arcs A and C.
    const GlCalls vertices = Only(RecordDrawCalls([] { GlDrawRoundedBox(Box2f(0, 0, 10, 10), V2(2, 2), 3); }), "glVertex2f");
    ASSERT_EQ(vertices.size(), 12u);
    // t is pi/4 rounded to float: the middle of three points over a quarter turn.
    const float t = float(0.5f * (3.14159265358979323846 / 2));
    // Arc A's middle point: (max x - rx (1 - sin t), min y + ry (1 - cos t)).
    EXPECT_FLOAT_EQ(float(vertices[1].arguments[0]), 10 - 2 * (1 - std::sin(t)));
    EXPECT_FLOAT_EQ(float(vertices[1].arguments[1]), 2 * (1 - std::cos(t)));
    // Arc C's middle point: (min x + rx (1 - sin t), max y - ry (1 - cos t)).
    EXPECT_FLOAT_EQ(float(vertices[7].arguments[0]), 2 * (1 - std::sin(t)));
    EXPECT_FLOAT_EQ(float(vertices[7].arguments[1]), 10 - 2 * (1 - std::cos(t)));
}

TEST_F(PrimitivesTest, ABlendStripPairsTheTwoOutlinesPointByPoint) {
    const Colour first(1, 1, 1, 1), second(0, 0, 0, 0);
    const GlCalls inner = RoundedCorners(1, 1, 3, 3, 0.5f, 0.5f);
    const GlCalls outer = RoundedCorners(0, 0, 4, 4, 1, 1);
    // Each inner outline point is paired with the outer point of the same index, inner colour
    // first. Eight points per outline plus the first pair repeated give nine pairs, 18 vertices.
    GlCalls strip{Begin(GL_TRIANGLE_STRIP)};
    for (std::size_t i = 0; i <= inner.size(); ++i) {
        const std::size_t k = i % inner.size();  // the closing pair repeats the first
        strip.insert(strip.end(), {ColourCall(1, 1, 1, 1), inner[k], ColourCall(0, 0, 0, 0), outer[k]});
    }
    strip.push_back(End());
    const GlCalls calls = RecordDrawCalls([&] {
        GlDrawRoundedBoxBlend(Box2f(1, 1, 3, 3), V2(0.5f, 0.5f), first, Box2f(0, 0, 4, 4), V2(1, 1), second, 2, false);
    });
    ExpectCalls(calls, strip);
    EXPECT_EQ(Only(calls, "glVertex2f").size(), 18u);
    // The second colour, set last, stays current.
    EXPECT_EQ(CurrentColour(), (std::array<float, 4>{0, 0, 0, 0}));

    // With the fill flag the first box is filled in the first colour first.
    const GlCalls filled = RecordDrawCalls([&] {
        GlDrawRoundedBoxBlend(Box2f(1, 1, 3, 3), V2(0.5f, 0.5f), first, Box2f(0, 0, 4, 4), V2(1, 1), second, 2, true);
    });
    ASSERT_GE(filled.size(), 2u);
    EXPECT_EQ(Describe(filled[0]), Describe(ColourCall(1, 1, 1, 1)));
    EXPECT_EQ(Describe(filled[1]), Describe(Begin(GL_TRIANGLE_FAN)));
    // The fill flag adds one fan of ten vertices before the strip: the centre, the eight outline
    // points and the first point again.
    ASSERT_EQ(Batches(filled).size(), 2u);
    EXPECT_EQ(Batches(filled)[0].Vertices().size(), 10u);
    // The strip at the end must be the same as in the open form.
    ExpectCalls(GlCalls(filled.end() - GlCalls::difference_type(strip.size()), filled.end()), strip);
}

TEST_F(PrimitivesTest, TheGridOpensOneEmptyBatchOnlyWhenEnabledWithAPositiveStep) {
    // Only an enabled grid with a positive step opens a batch, and from 0 to 10 by 1 that batch
    // holds no vertices. A disabled grid, or a step of zero, below zero or NaN, sends no call at
    // all.
    Check({
        {"enabled", [] { GlDrawGrid(0, 10, 1, true); }, {Begin(GL_LINES), End()}},
        {"disabled", [] { GlDrawGrid(0, 10, 1, false); }, {}},
        {"zero step", [] { GlDrawGrid(0, 10, 0, true); }, {}},
        {"negative step", [] { GlDrawGrid(0, 10, -1, true); }, {}},
        {"step not a number", [] { GlDrawGrid(0, 10, std::nanf(""), true); }, {}},
    });
}

}  // namespace primitives_test
}  // namespace
}  // namespace Nelo
