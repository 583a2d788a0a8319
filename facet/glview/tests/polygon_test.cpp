// The 2-D polygon: points added by distance, triangles from a triangulation
// (none of our own: supplied here through the seam), bounds and inside tests.

#include <gtest/gtest.h>

#include "core/errors.h"
#include "facet/glview/polygon.h"

namespace Nelo {
namespace {

// The unit square as two triangles sharing the diagonal (0, 0)-(1, 1), and a
// count of the triangulations asked for.
int triangulations = 0;
TriangleList SquareTriangles(const std::vector<Vector2f>&) {
    ++triangulations;
    return TriangleList{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 0, 2, 3}};
}
// One triangle of the square's lower right half.
TriangleList HalfSquare(const std::vector<Vector2f>&) { return TriangleList{{{0, 0}, {1, 0}, {1, 1}}, {0, 1, 2}}; }
// Three vertices on one line.
TriangleList Collinear(const std::vector<Vector2f>&) { return TriangleList{{{0, 0}, {1, 1}, {2, 2}}, {0, 1, 2}}; }

// Puts a triangulation in place for one test.
class TriangulatorSwap {
public:
    explicit TriangulatorSwap(Triangulator triangulator) : previous_(SetTriangulator(triangulator)) {
        triangulations = 0;
    }
    ~TriangulatorSwap() { SetTriangulator(previous_); }

private:
    Triangulator previous_;
};

Polygon SquareOutline() {
    Polygon polygon;
    for (Vector2f point : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)}) polygon.AddPoint(point, 0);
    return polygon;
}

TEST(Polygon, FewerThanThreePointsHaveNothingInside) {
    const std::vector<std::vector<Vector2f>> cases = {{}, {{0, 0}}, {{0, 0}, {5, 5}}};
    for (const auto& points : cases) {
        SCOPED_TRACE(points.size());
        Polygon polygon;
        for (const Vector2f& point : points) polygon.AddPoint(point, 0);
        EXPECT_TRUE(polygon.Triangles().vertices.empty());
        EXPECT_TRUE(polygon.Triangles().indices.empty());
        polygon.Update();
        EXPECT_EQ(polygon.Bounds(), Box2f());
        EXPECT_EQ(polygon.Bounds().min.x, 3.40282347e38f);
        EXPECT_EQ(polygon.Bounds().max.y, -3.40282347e38f);
        EXPECT_FALSE(polygon.Contains(Vector2f(0, 0)));
        EXPECT_FALSE(polygon.Contains(Box2f(0, 0, 1, 1)));
        EXPECT_TRUE(polygon.TriangleRecords().empty());
    }
}

TEST(Polygon, AddPointKeepsDistinctPointsFurtherThanTheMinimumDistance) {
    struct Case {
        const char* name;
        Vector2f point;
        float min_distance;
        std::size_t points_after;
    };
    // Each row adds to the outline (0, 0), (10, 0).
    const Case cases[] = {
        {"far enough", {10, 5}, 4, 3},
        {"exactly the minimum distance from the last", {10, 4}, 4, 2},
        {"within the minimum distance of the last", {10, 1}, 4, 2},
        {"equal to an earlier point", {0, 0}, 0, 2},
        {"near the first, far from the last", {0, 1}, 4, 3},
        {"any other point with minimum distance 0", {10, 0.001f}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Polygon polygon;
        polygon.AddPoint({0, 0}, 0);
        polygon.AddPoint({10, 0}, 0);
        polygon.AddPoint(c.point, c.min_distance);
        EXPECT_EQ(polygon.Outline().points.size(), c.points_after);
        if (c.points_after == 3) {
            EXPECT_EQ(polygon.Outline().points.back(), c.point);
        }
    }
}

TEST(Polygon, ARefusedPointInvalidatesTheTrianglesUnlessItWasADuplicate) {
    TriangulatorSwap swap(SquareTriangles);
    Polygon polygon = SquareOutline();
    polygon.Triangles();
    polygon.Triangles();
    EXPECT_EQ(triangulations, 1);
    // A duplicate changes nothing, not even the flags.
    polygon.AddPoint({1, 0}, 0);
    polygon.Triangles();
    EXPECT_EQ(triangulations, 1);
    // Too close to the last: not appended, but the triangles are made again.
    polygon.AddPoint({0, 1.5f}, 1);
    EXPECT_EQ(polygon.Outline().points.size(), 4u);
    polygon.Triangles();
    EXPECT_EQ(triangulations, 2);
}

TEST(Polygon, ClearKeepsTheClosedFlag) {
    for (bool closed : {false, true}) {
        Polygon polygon = SquareOutline();
        polygon.SetClosed(closed);
        polygon.Clear();
        EXPECT_TRUE(polygon.Outline().points.empty());
        EXPECT_EQ(polygon.Outline().closed, closed);
        EXPECT_TRUE(polygon.Triangles().vertices.empty());
    }
}

TEST(Polygon, ThreePointsRaiseUnimplementedOnceUntilTheOutlineChanges) {
    Polygon polygon = SquareOutline();
    try {
        polygon.Triangles();
        FAIL() << "no error";
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.Message(), "Unimplemented");
    }
    // The failed triangulation left the flags set: the list stays as it was.
    EXPECT_TRUE(polygon.Triangles().indices.empty());
    EXPECT_FALSE(polygon.Contains(Vector2f(0.5f, 0.5f)));
    polygon.AddPoint({2, 2}, 0);
    EXPECT_THROW(polygon.Contains(Vector2f(0.5f, 0.5f)), Exception);
    EXPECT_FALSE(polygon.Contains(Vector2f(0.5f, 0.5f)));
    EXPECT_THROW(Triangulate({{0, 0}, {1, 0}, {0, 1}}), Exception);
}

TEST(Polygon, InsideTestsOnSuppliedTriangles) {
    TriangulatorSwap swap(SquareTriangles);
    Polygon polygon = SquareOutline();
    polygon.Update();
    EXPECT_EQ(polygon.Bounds(), Box2f(0, 0, 1, 1));
    ASSERT_EQ(polygon.TriangleRecords().size(), 2u);
    EXPECT_EQ(polygon.TriangleRecords()[0].bounds, Box2f(0, 0, 1, 1));

    struct Case {
        Vector2f point;
        bool inside;
    };
    const Case points[] = {
        {{0.5f, 0.5f}, true},     // on the shared edge
        {{0.25f, 0.25f}, true},   // on the shared edge, nearer a corner
        {{0.75f, 0.25f}, true},   // inside the first triangle
        {{0.25f, 0.75f}, true},   // inside the second
        {{0, 0}, true},           // a corner
        {{1, 0.5f}, true},        // an outer edge
        {{1.01f, 0.5f}, false},   // right of the bounds
        {{0.5f, -0.01f}, false},  // below them
    };
    for (const Case& c : points) {
        SCOPED_TRACE(::testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(polygon.Contains(c.point), c.inside);
    }

    struct BoxCase {
        Box2f box;
        bool inside;
    };
    const BoxCase boxes[] = {
        {{0.1f, 0.1f, 0.9f, 0.9f}, true},
        {{0, 0, 1, 1}, true},
        {{0.5f, 0.5f, 1.5f, 0.9f}, false},  // two corners outside, on the right
        {{-0.1f, 0.1f, 0.9f, 0.9f}, false},
        {{0.1f, 0.1f, 0.9f, 1.2f}, false},  // only the top corners outside
    };
    for (const BoxCase& c : boxes) {
        SCOPED_TRACE(::testing::Message() << c.box.min.x << " " << c.box.min.y << " " << c.box.max.x << " " << c.box.max.y);
        EXPECT_EQ(polygon.Contains(c.box), c.inside);
    }
}

TEST(Polygon, PointsWithinTheBoundsButOutsideEveryTriangleAreOutside) {
    TriangulatorSwap swap(HalfSquare);
    Polygon polygon = SquareOutline();
    EXPECT_TRUE(polygon.Contains(Vector2f(0.75f, 0.25f)));
    EXPECT_FALSE(polygon.Contains(Vector2f(0.25f, 0.75f)));
    EXPECT_FALSE(polygon.Contains(Box2f(0.6f, 0.1f, 0.9f, 0.9f)));
}

TEST(Polygon, CollinearVerticesInvertToTheIdentity) {
    TriangulatorSwap swap(Collinear);
    Polygon polygon = SquareOutline();
    polygon.Update();
    ASSERT_EQ(polygon.TriangleRecords().size(), 1u);
    EXPECT_EQ(polygon.TriangleRecords()[0].inverse, Matrix());
    EXPECT_EQ(polygon.Bounds(), Box2f(0, 0, 2, 2));
}

}  // namespace
}  // namespace Nelo
