#include "gl/stroke.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "gl/tests/support/gl_draw_calls.h"
#include "gl/tests/support/gl_fixture.h"

namespace Nelo {
namespace {
namespace stroke_test {

using namespace testing;
using V2 = Vector2<float>;

constexpr double PI = 3.14159265358979323846;

class StrokeTest : public GlFixture {
protected:
    GlCalls Stroke(const std::vector<V2>& points, float width, const StrokeStyle& style) {
        GlJournal journal;
        GlDrawStroke(points, width, style);
        return DrawCalls(journal);
    }
    // The vertices between glBegin and glEnd as points.
    std::vector<V2> StrokeVertices(const std::vector<V2>& points, float width, const StrokeStyle& style) {
        std::vector<V2> vertices;
        for (const GlCall& call : Only(Stroke(points, width, style), "glVertex2f"))
            vertices.push_back(V2(float(call.arguments[0]), float(call.arguments[1])));
        return vertices;
    }
};

GlCalls Strip(std::initializer_list<std::pair<double, double>> points) {
    GlCalls calls{Begin(GL_TRIANGLE_STRIP)};
    for (const auto& [x, y] : points) calls.push_back(Vertex(x, y));
    calls.push_back(End());
    return calls;
}

double Distance(const V2& a, const V2& b) { return std::hypot(double(a.x) - b.x, double(a.y) - b.y); }

TEST_F(StrokeTest, StraightStrokesWithFlatAndSquareCaps) {
    const std::vector<V2> line = {{0, 0}, {10, 0}};
    ExpectCalls(Stroke(line, 2, StrokeStyle(StrokeStyle::BEVEL, StrokeStyle::FLAT)),
                Strip({{0, 1}, {0, -1}, {10, 1}, {10, -1}, {10, 1}, {10, -1}, {10, 1}, {10, -1}}));
    ExpectCalls(Stroke(line, 2, StrokeStyle(StrokeStyle::BEVEL, StrokeStyle::SQUARE)),
                Strip({{-1, 1}, {-1, -1}, {10, 1}, {10, -1}, {10, 1}, {10, -1}, {11, 1}, {11, -1}}));
    ExpectCalls(Stroke(line, 2, StrokeStyle(StrokeStyle::MITRE, StrokeStyle::FLAT)),
                Strip({{0, 1}, {0, -1}, {10, 1}, {10, -1}, {10, 1}, {10, -1}}));
}

TEST_F(StrokeTest, ALeftTurnOfNinetyDegreesMitresAtItsCorner) {
    ExpectCalls(Stroke({{0, 0}, {10, 0}, {10, 10}}, 2, StrokeStyle(StrokeStyle::MITRE, StrokeStyle::FLAT)),
                Strip({{0, 1}, {0, -1}, {9, 1}, {11, -1}, {9, 10}, {11, 10}, {9, 10}, {11, 10}}), 1e-5);
    // Turning right, the corners change sides.
    ExpectCalls(Stroke({{0, 0}, {10, 0}, {10, -10}}, 2, StrokeStyle(StrokeStyle::MITRE, StrokeStyle::FLAT)),
                Strip({{0, 1}, {0, -1}, {11, 1}, {9, -1}, {11, -10}, {9, -10}, {11, -10}, {9, -10}}), 1e-5);
}

TEST_F(StrokeTest, BevelsFillTheOuterCornerFromTheInnerOne) {
    // Left turn: I, P - hw N, I, P - hw n.
    ExpectCalls(Stroke({{0, 0}, {10, 0}, {10, 10}}, 2, StrokeStyle(StrokeStyle::BEVEL, StrokeStyle::FLAT)),
                Strip({{0, 1}, {0, -1}, {9, 1}, {10, -1}, {9, 1}, {11, 0}, {9, 10}, {11, 10}, {9, 10}, {11, 10},
                       {9, 10}, {11, 10}}),
                1e-5);
    // Right turn: P + hw N, J, P + hw n, J.
    ExpectCalls(Stroke({{0, 0}, {10, 0}, {10, -10}}, 2, StrokeStyle(StrokeStyle::BEVEL, StrokeStyle::FLAT)),
                Strip({{0, 1}, {0, -1}, {10, 1}, {9, -1}, {11, 0}, {9, -1}, {11, -10}, {9, -10}, {11, -10},
                       {9, -10}, {11, -10}, {9, -10}}),
                1e-5);
}

TEST_F(StrokeTest, ASharpMitreIsClippedAtTheLimitAlongBothOuterEdges) {
    const double a = 170 * PI / 180;
    const V2 turn(float(10 + 10 * std::cos(a)), float(10 * std::sin(a)));
    const std::vector<V2> v = StrokeVertices({{0, 0}, {10, 0}, turn}, 2, StrokeStyle(StrokeStyle::MITRE, StrokeStyle::FLAT));
    ASSERT_GE(v.size(), 6u);
    // tan(85 degrees) = 11.4 is beyond the limit 4: I, P - hw N + 4 hw D, I, P - hw n - 4 hw u.
    // The inner corner would lie 11.4 hw along segments 10 hw long: it stops at 10.
    const V2 u(float(std::cos(a)), float(std::sin(a)));
    const double t = 10;
    EXPECT_NEAR(v[2].x, 10 + (-u.y + t * u.x), 1e-4);
    EXPECT_NEAR(v[2].y, 0 + (u.x + t * u.y), 1e-4);
    EXPECT_EQ(v[2], v[4]);
    EXPECT_NEAR(v[3].x, 14, 1e-5);
    EXPECT_NEAR(v[3].y, -1, 1e-5);
    EXPECT_NEAR(v[5].x, 10 + u.y - 4 * u.x, 1e-5);
    EXPECT_NEAR(v[5].y, -u.x - 4 * u.y, 1e-5);
    // Both cut points lie 4 hw along the outer edges from the corner's edge points.
    EXPECT_NEAR(Distance(v[3], V2(10, -1)), 4, 1e-5);
    EXPECT_NEAR(Distance(v[5], V2(10 + u.y, -u.x)), 4, 1e-5);
}

// Near a reversal the edges of the two segments meet far behind the corner:
// the stroke still covers only its own neighbourhood.
TEST_F(StrokeTest, ReversalsAndNearReversalsStayNearTheirPoints) {
    struct Path {
        const char* name;
        std::vector<V2> points;
    };
    const Path paths[] = {
        {"reversal", {{1800, 100}, {1900, 100}, {1800, 100}}},
        {"near reversal to the left", {{1800, 100}, {1900, 100}, {1800, 101}}},
        {"near reversal to the right", {{1800, 100}, {1900, 100}, {1800, 99}}},
        {"short way back", {{1800, 100}, {1900, 100}, {1890, 100.5f}}},
        {"short way out", {{1890, 100}, {1900, 100}, {1800, 99.5f}}},
    };
    const float hw = 8;
    for (int join : {StrokeStyle::BEVEL, StrokeStyle::MITRE, StrokeStyle::ROUND})
        for (const Path& path : paths) {
            SCOPED_TRACE(std::string(path.name) + ", join " + std::to_string(join));
            const std::vector<V2> v = StrokeVertices(path.points, 2 * hw, StrokeStyle(join, StrokeStyle::SQUARE));
            ASSERT_FALSE(v.empty());
            float low_x = v[0].x, high_x = v[0].x, low_y = v[0].y, high_y = v[0].y;
            for (const V2& p : v) {
                low_x = std::min(low_x, p.x), high_x = std::max(high_x, p.x);
                low_y = std::min(low_y, p.y), high_y = std::max(high_y, p.y);
            }
            float points_low_x = 1e9f, points_high_x = -1e9f, points_low_y = 1e9f, points_high_y = -1e9f;
            for (const V2& p : path.points) {
                points_low_x = std::min(points_low_x, p.x), points_high_x = std::max(points_high_x, p.x);
                points_low_y = std::min(points_low_y, p.y), points_high_y = std::max(points_high_y, p.y);
            }
            // A square cap's corner lies hw sqrt(2) from its end point, a
            // clipped mitre's hw sqrt(1 + 4 x 4) from its corner.
            const float reach = std::sqrt(join == StrokeStyle::MITRE ? 17.0f : 2.0f) * hw + 0.01f;
            EXPECT_GE(low_x, points_low_x - reach);
            EXPECT_LE(high_x, points_high_x + reach);
            EXPECT_GE(low_y, points_low_y - reach);
            EXPECT_LE(high_y, points_high_y + reach);
            // And it covers its points with the caps' hw beyond the start.
            EXPECT_LE(low_x, 1792.01f);
            EXPECT_GE(high_x, 1900);
        }
}

TEST_F(StrokeTest, ARoundJoinOfNinetyDegreesHasTenPairs) {
    const std::vector<V2> v = StrokeVertices({{0, 0}, {10, 0}, {10, 10}}, 2, StrokeStyle(StrokeStyle::ROUND, StrokeStyle::FLAT));
    // Start cap 2, join 20, straight join at the end 2 (a round join of turn 0
    // has m = 2: 3 pairs), end cap 2.
    ASSERT_EQ(v.size(), 2u + 20 + 6 + 2);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(v[2 + 2 * i].x, 9, 1e-5);  // the inner corner I
        EXPECT_NEAR(v[2 + 2 * i].y, 1, 1e-5);
        EXPECT_NEAR(Distance(v[3 + 2 * i], V2(10, 0)), 1, 1e-5) << i;  // the outer arc
    }
    EXPECT_NEAR(v[3].x, 10, 1e-5);  // from the previous segment's edge
    EXPECT_NEAR(v[3].y, -1, 1e-5);
    EXPECT_NEAR(v[21].x, 11, 1e-5);  // to the new segment's edge
    EXPECT_NEAR(v[21].y, 0, 1e-5);
    // Pair 4 at f = 5/9 of the turn: P - hw (n cos f + u sin f).
    EXPECT_NEAR(v[11].x, 10 + std::cos(PI * 5 / 18), 1e-5);
    EXPECT_NEAR(v[11].y, -std::sin(PI * 5 / 18), 1e-5);
}

TEST_F(StrokeTest, RoundCapsOpenFromTheirTipInTenPairs) {
    const std::vector<V2> v = StrokeVertices({{0, 0}, {10, 0}}, 2, StrokeStyle(StrokeStyle::BEVEL, StrokeStyle::ROUND));
    ASSERT_EQ(v.size(), 20u + 4 + 20);
    EXPECT_EQ(v[0], v[1]);
    EXPECT_NEAR(v[0].x, -1, 1e-6);
    EXPECT_NEAR(v[0].y, 0, 1e-6);
    EXPECT_NEAR(v[18].x, 0, 1e-6);
    EXPECT_NEAR(v[18].y, 1, 1e-6);
    EXPECT_NEAR(v[19].y, -1, 1e-6);
    for (int i = 0; i < 20; ++i) EXPECT_NEAR(Distance(v[std::size_t(i)], V2(0, 0)), 1, 1e-5) << i;
    // The end cap runs from the edges to the tip (11, 0).
    EXPECT_NEAR(v[24].y, 1, 1e-6);
    EXPECT_NEAR(v[25].y, -1, 1e-6);
    EXPECT_NEAR(v[42].x, 11, 1e-6);
    EXPECT_NEAR(v[43].x, 11, 1e-6);
    EXPECT_NEAR(v[42].y, 0, 1e-6);
    EXPECT_NEAR(v[43].y, 0, 1e-6);
}

TEST_F(StrokeTest, PointsTakeThePendingColourAndTheEndCapTheLastOne) {
    GlJournal journal;
    GlStrokeBegin(2, StrokeStyle(StrokeStyle::MITRE, StrokeStyle::FLAT));
    GlStrokeColour(Colour3<float>(1, 0, 0));
    GlStrokePoint(V2(0, 0));
    GlStrokeColour(Vector3<float>(0, 1, 0));
    GlStrokePoint(V2(10, 0));
    GlStrokeColour(Colour3<float>(0, 0, 1));
    GlStrokeEnd();
    ExpectCalls(DrawCalls(journal), {Begin(GL_TRIANGLE_STRIP), ColourCall(1, 0, 0), Vertex(0, 1), Vertex(0, -1),
                                     ColourCall(0, 1, 0), Vertex(10, 1), Vertex(10, -1), ColourCall(0, 0, 1),
                                     Vertex(10, 1), Vertex(10, -1), End()});
}

TEST_F(StrokeTest, StrokesOfNoPointOrOnePointDrawNothing) {
    const StrokeStyle style(StrokeStyle::BEVEL, StrokeStyle::SQUARE);
    ExpectCalls(Stroke({}, 2, style), {Begin(GL_TRIANGLE_STRIP), End()});
    // An earlier stroke leaves a direction behind; it does not carry over.
    Stroke({{0, 0}, {0, 10}}, 2, style);
    ExpectCalls(Stroke({{5, 5}}, 2, style), {Begin(GL_TRIANGLE_STRIP), End()});
    ExpectCalls(Stroke({{5, 5}, {5.0005f, 5}, {5, 5.0005f}}, 2, style), {Begin(GL_TRIANGLE_STRIP), End()});
}

TEST_F(StrokeTest, APointWithinAThousandthReplacesTheLastAndTheFirstSegmentStillGetsItsCap) {
    const StrokeStyle style(StrokeStyle::BEVEL, StrokeStyle::FLAT);
    Stroke({{0, 0}, {0, 10}}, 2, style);  // leaves the direction (0, 1)
    ExpectCalls(Stroke({{0, 0}, {0.0005f, 0}, {10, 0}}, 2, style),
                Strip({{0.0005, 1}, {0.0005, -1}, {10, 1}, {10, -1}, {10, 1}, {10, -1}, {10, 1}, {10, -1}}), 1e-6);
    // The same within a stroke: the repeated corner adds no join.
    ExpectCalls(Stroke({{0, 0}, {10, 0}, {10, 0}, {10, 10}}, 2, StrokeStyle(StrokeStyle::MITRE, StrokeStyle::FLAT)),
                Strip({{0, 1}, {0, -1}, {9, 1}, {11, -1}, {9, 10}, {11, 10}, {9, 10}, {11, 10}}), 1e-5);
}

TEST_F(StrokeTest, StylesCheckTheirKinds) {
    const StrokeStyle round(StrokeStyle::ROUND, StrokeStyle::ROUND);
    EXPECT_EQ(round._join_style, StrokeStyle::ROUND);
    EXPECT_EQ(round._cap_style, StrokeStyle::ROUND);
    EXPECT_EQ(round._mitre_limit, 4.0f);
    EXPECT_EQ(round._round_step, 10.0f);
    const std::string join = "Assert failed: _join_style==BEVEL || _join_style==MITRE || _join_style==ROUND";
    const std::string cap = "Assert failed: _cap_style==FLAT || _cap_style==SQUARE || _cap_style==ROUND";
    EXPECT_EQ(MessageOf([] { StrokeStyle(StrokeStyle::FLAT, StrokeStyle::FLAT); }), join);
    EXPECT_EQ(MessageOf([] { StrokeStyle(StrokeStyle::BEVEL, 3); }), cap);
    EXPECT_EQ(MessageOf([] { StrokeStyle(-1, StrokeStyle::FLAT); }), join);
    EXPECT_EQ(MessageOf([] { StrokeStyle(5, StrokeStyle::FLAT); }), join);
    EXPECT_EQ(MessageOf([] { StrokeStyle(StrokeStyle::MITRE, -1); }), cap);
    StrokeStyle style(StrokeStyle::MITRE, StrokeStyle::SQUARE);
    EXPECT_EQ(MessageOf([&] { style.SetJoinStyle(StrokeStyle::SQUARE); }), join);
    EXPECT_EQ(MessageOf([&] { style.SetCapStyle(StrokeStyle::BEVEL); }), cap);
    EXPECT_EQ(style._join_style, StrokeStyle::MITRE);
    EXPECT_EQ(style._cap_style, StrokeStyle::SQUARE);
    style.SetJoinStyle(StrokeStyle::BEVEL);
    style.SetCapStyle(StrokeStyle::FLAT);
    style.SetMitreLimit(-2);
    style.SetRoundStep(0.5f);
    EXPECT_EQ(style._join_style, StrokeStyle::BEVEL);
    EXPECT_EQ(style._cap_style, StrokeStyle::FLAT);
    EXPECT_EQ(style._mitre_limit, -2);
    EXPECT_EQ(style._round_step, 0.5f);
}

}  // namespace stroke_test
}  // namespace
}  // namespace Nelo
