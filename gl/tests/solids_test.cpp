/*
 * Tests the immediate-mode solids by recording, through RecordDrawCalls, the GL calls that each
 * GlDraw function makes and splitting them into batches between glBegin and glEnd. The checks
 * cover primitive modes, vertex order, normals, texture coordinates, and line and point sizes.
 * Faces must run counter-clockwise when seen from outside, which the tests measure with the small
 * vector helpers and a cross product. A recording Plane shows where a parametric surface is
 * sampled, and SevenCornerMesh builds a polygon mesh with null faces, edges and vertices.
 */
#include "gl/solids.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/matrix.h"
#include "gl/matrix_builders.h"
#include "gl/tests/support/gl_draw_calls.h"
#include "gl/tests/support/gl_fixture.h"

namespace Nelo {
namespace {
namespace solids_test {

using namespace testing;
using V2 = Vector2<float>;
using V3 = Vector3<float>;

V3 Minus(const V3& a, const V3& b) { return V3(a.x - b.x, a.y - b.y, a.z - b.z); }
// This is the right-handed cross product. Its dot with a normal is positive when a turn runs
// counter-clockwise seen from the normal's tip.
V3 Cross(const V3& a, const V3& b) { return V3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); }
float Length(const V3& a) { return std::sqrt(Dot(a, a)); }

class SolidsTest : public GlFixture {};

// The expected wire cube is the loops of the z = -1 and z = 1 faces, then four lines joining
// matching corners.
TEST_F(SolidsTest, TheWireCubeWinsOverTheSolidOneAndNeitherFlagDrawsNothing) {
    const GlCalls wire = {
        Begin(GL_LINE_LOOP), Vertex(-1, -1, -1), Vertex(1, -1, -1), Vertex(1, 1, -1), Vertex(-1, 1, -1), End(),
        Begin(GL_LINE_LOOP), Vertex(-1, -1, 1),  Vertex(1, -1, 1),  Vertex(1, 1, 1),  Vertex(-1, 1, 1),  End(),
        Begin(GL_LINES),     Vertex(-1, -1, -1), Vertex(-1, -1, 1), Vertex(1, -1, -1), Vertex(1, -1, 1),
        Vertex(1, 1, -1),    Vertex(1, 1, 1),    Vertex(-1, 1, -1), Vertex(-1, 1, 1), End()};
    // Setting both flags gives the same calls as the first flag alone, so the first flag decides
    // the output.
    ExpectCalls(RecordDrawCalls([] { GlDrawCube(true, true); }), wire);
    ExpectCalls(RecordDrawCalls([] { GlDrawCube(true, false); }), wire);
    EXPECT_TRUE(RecordDrawCalls([] { GlDrawCube(false, false); }).empty());
}

TEST_F(SolidsTest, TheSolidCubesFacesRunCounterClockwiseSeenAlongTheirNormals) {
    const std::vector<GlBatch> batches = Batches(RecordDrawCalls([] { GlDrawCube(false, true); }));
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].mode, GLenum(GL_QUADS));
    const GlCalls& calls = batches[0].calls;
    // 30 calls is 6 faces, each a normal followed by its 4 corners.
    ASSERT_EQ(calls.size(), 30u);
    const V3 order[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(calls[5 * f].name, "glNormal3f");
        const V3 normal = PointOf(calls[5 * f]);
        EXPECT_EQ(normal, order[f]);
        V3 corners[4];
        for (int i = 0; i < 4; ++i) corners[i] = PointOf(calls[5 * f + 1 + i]);
        // Each corner lies one unit along its face's normal, which puts every face on the surface
        // of the -1..1 cube.
        for (const V3& corner : corners) EXPECT_EQ(Dot(corner, normal), 1.0f);
        for (int i = 0; i < 4; ++i) {
            // This crosses two consecutive edges; for example, edges (2, 0, 0) then (0, 2, 0) give
            // (0, 0, 4), which is positive along the normal (0, 0, 1).
            const V3 turn = Cross(Minus(corners[(i + 1) % 4], corners[i]), Minus(corners[(i + 2) % 4], corners[(i + 1) % 4]));
            EXPECT_GT(Dot(turn, normal), 0) << "corner " << i;
        }
    }
}

// The three batches are the top cap, the bottom cap and the side strip.
TEST_F(SolidsTest, ASolidCylinderOfSixteenHasTwoCapsAndAStripOfThirtyFour) {
    const std::vector<GlBatch> batches = Batches(RecordDrawCalls([] { GlDrawCylinder(16, true, false); }));
    ASSERT_EQ(batches.size(), 3u);
    for (int cap = 0; cap < 2; ++cap) {
        const float z = cap == 0 ? 1 : -1;
        EXPECT_EQ(batches[cap].mode, GLenum(GL_POLYGON));
        // 17 calls is the cap's normal followed by 16 rim points.
        ASSERT_EQ(batches[cap].calls.size(), 17u);
        EXPECT_EQ(PointOf(batches[cap].calls[0]), V3(0, 0, z));
        EXPECT_EQ(batches[cap].calls[0].name, "glNormal3f");
        // Counter-clockwise seen from outside: the bottom takes the circle backwards.
        const GlCalls rim = batches[cap].Vertices();
        ASSERT_EQ(rim.size(), 16u);
        for (int k = 0; k < 16; ++k) {
            // The bottom cap visits rim point 15 - k, reversing the circle so that it runs
            // counter-clockwise when seen from below.
            const int i = cap == 0 ? k : 15 - k;
            // For example, i = 4 gives a = π/2 and the point (0, 1, z) up to float rounding. The
            // comparison is exact, because the expected points use this same float angle.
            const float a = float(2 * 3.14159265358979323846 * i / 16);
            EXPECT_EQ(PointOf(rim[k]), V3(std::cos(a), std::sin(a), z)) << k;
        }
    }
    EXPECT_EQ(batches[2].mode, GLenum(GL_TRIANGLE_STRIP));
    const GlCalls& strip = batches[2].calls;
    // 17 columns (16 around the circle plus a repeat of the first to close the side), each with a
    // normal, a top point and a bottom point, give 51 calls and 34 vertices.
    ASSERT_EQ(strip.size(), 17u * 3);
    ASSERT_EQ(batches[2].Vertices().size(), 34u);
    // Top before bottom: counter-clockwise seen from outside.
    for (int i = 0; i <= 16; ++i) {
        const V3 normal = PointOf(strip[3 * i]), top = PointOf(strip[3 * i + 1]), bottom = PointOf(strip[3 * i + 2]);
        EXPECT_EQ(strip[3 * i].name, "glNormal3f");
        EXPECT_EQ(bottom, V3(normal.x, normal.y, -1)) << i;
        EXPECT_EQ(top, V3(normal.x, normal.y, 1)) << i;
        EXPECT_EQ(normal.z, 0);
    }
    // Calls 48 and 49 are the closing column's normal and top point, back at angle 0. They are
    // compared with a tolerance because 2π in float does not land exactly on (1, 0).
    EXPECT_NEAR(PointOf(strip[48]).x, 1, 1e-6);
    EXPECT_NEAR(PointOf(strip[49]).y, 0, 1e-6);
    // Without caps, only the side strip remains.
    EXPECT_EQ(Batches(RecordDrawCalls([] { GlDrawCylinder(16, false, false); })).size(), 1u);
}

TEST_F(SolidsTest, WireCylindersAndConesAreRimsAndTheirLines) {
    // The cylinder wire is the top rim, the bottom rim, then a line from each bottom point up to
    // the top point.
    ExpectCalls(RecordDrawCalls([] { GlDrawCylinder(4, true, true); }),
                {Begin(GL_LINE_LOOP), Vertex(1, 0, 1), Vertex(0, 1, 1), Vertex(-1, 0, 1), Vertex(0, -1, 1), End(),
                 Begin(GL_LINE_LOOP), Vertex(1, 0, -1), Vertex(0, 1, -1), Vertex(-1, 0, -1), Vertex(0, -1, -1), End(),
                 Begin(GL_LINES), Vertex(1, 0, -1), Vertex(1, 0, 1), Vertex(0, 1, -1), Vertex(0, 1, 1),
                 Vertex(-1, 0, -1), Vertex(-1, 0, 1), Vertex(0, -1, -1), Vertex(0, -1, 1), End()});
    // The cone wire is the base rim at z = -1, then a line from each base point to the apex (0, 0,
    // 1).
    ExpectCalls(RecordDrawCalls([] { GlDrawCone(4, true, true); }),
                {Begin(GL_LINE_LOOP), Vertex(1, 0, -1), Vertex(0, 1, -1), Vertex(-1, 0, -1), Vertex(0, -1, -1), End(),
                 Begin(GL_LINES), Vertex(1, 0, -1), Vertex(0, 0, 1), Vertex(0, 1, -1), Vertex(0, 0, 1),
                 Vertex(-1, 0, -1), Vertex(0, 0, 1), Vertex(0, -1, -1), Vertex(0, 0, 1), End()});
}

// The apex first, then base points and the apex in turn: the side runs
// counter-clockwise seen from outside, and the apex of each triangle takes
// the normal of the triangle's first base point.
TEST_F(SolidsTest, TheConeStripAlternatesBaseAndApexWithTheBaseNormal) {
    // The side runs from (1, 0, -1) to (0, 0, 1), along (-1, 0, 2). The outward perpendicular is
    // (2, 0, 1), whose length is √5, giving (2s, 0, s).
    const double s = 1 / std::sqrt(5.0);
    ExpectCalls(RecordDrawCalls([] { GlDrawCone(4, false, false); }),
                {Begin(GL_TRIANGLE_STRIP), Normal(2 * s, 0, s), Vertex(0, 0, 1), Vertex(1, 0, -1), Vertex(0, 0, 1),
                 Normal(0, 2 * s, s), Vertex(0, 1, -1), Vertex(0, 0, 1), Normal(-2 * s, 0, s), Vertex(-1, 0, -1),
                 Vertex(0, 0, 1), Normal(0, -2 * s, s), Vertex(0, -1, -1), Vertex(0, 0, 1), Normal(2 * s, 0, s),
                 Vertex(1, 0, -1), Vertex(0, 0, 1), End()});
    const std::vector<GlBatch> capped = Batches(RecordDrawCalls([] { GlDrawCone(4, true, false); }));
    ASSERT_EQ(capped.size(), 2u);
    EXPECT_EQ(capped[0].mode, GLenum(GL_POLYGON));
    // The base faces down, so its points run in reverse order, counter-clockwise when seen from
    // below.
    ExpectCalls(capped[0].calls,
                {Normal(0, 0, -1), Vertex(0, -1, -1), Vertex(-1, 0, -1), Vertex(0, 1, -1), Vertex(1, 0, -1)});
}

TEST_F(SolidsTest, ASphereOfOneRowIsOneTrianglePerOctant) {
    GlCalls expected;
    // For each orientation, the single triangle is the three unit axes transformed. On the unit
    // sphere each normal equals its point.
    for (const Matrix& m : SQUARE_ORIENTATIONS) {
        expected.push_back(Begin(GL_TRIANGLE_STRIP));
        for (const V3& corner : {V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1)}) {
            const V3 p = TransformPoint(corner, m);
            expected.push_back(Normal(p.x, p.y, p.z));
            expected.push_back(Vertex(p.x, p.y, p.z));
        }
        expected.push_back(End());
    }
    ExpectCalls(RecordDrawCalls([] { GlDrawSphere(1, false, true); }), expected);
    // With the last flag false, the sphere makes no glNormal3f calls.
    EXPECT_TRUE(Only(RecordDrawCalls([] { GlDrawSphere(1, false, false); }), "glNormal3f").empty());
}

// A triangle as its corners in one order, whichever way it runs.
std::array<std::tuple<float, float, float>, 3> Corners(const V3& a, const V3& b, const V3& c) {
    // Sorting the corners makes the same triangle compare equal whatever its starting corner or
    // direction.
    std::array<std::tuple<float, float, float>, 3> corners = {std::tuple{a.x, a.y, a.z}, std::tuple{b.x, b.y, b.z},
                                                              std::tuple{c.x, c.y, c.z}};
    std::sort(corners.begin(), corners.end());
    return corners;
}

// One strip per octant: its rows joined by repeated points, which make only
// empty triangles.
TEST_F(SolidsTest, ASphereOfFourRowsHasSixteenTrianglesPerOctantOnTheUnitSphere) {
    const std::vector<GlBatch> batches = Batches(RecordDrawCalls([] { GlDrawSphere(4, false, true); }));
    ASSERT_EQ(batches.size(), 8u);
    std::size_t triangles = 0;
    std::vector<std::array<std::tuple<float, float, float>, 3>> drawn;
    for (const GlBatch& batch : batches) {
        EXPECT_EQ(batch.mode, GLenum(GL_TRIANGLE_STRIP));
        const GlCalls vertices = batch.Vertices();
        // There is one normal for every vertex.
        EXPECT_EQ(Only(batch.calls, "glNormal3f").size(), vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const V3 p = PointOf(vertices[i]);
            EXPECT_NEAR(Length(p), 1, 1e-6);
            // The last two vertices start no triangle.
            if (i + 2 >= vertices.size()) continue;
            const V3 a = p, b = PointOf(vertices[i + 1]), c = PointOf(vertices[i + 2]);
            // The repeated points that join rows produce degenerate triangles, which are skipped.
            if (a == b || b == c || a == c) continue;
            ++triangles;
            // Every triangle runs counter-clockwise seen from outside (GL's
            // strips alternate the order of their triangles).
            const float facing = Dot(Cross(Minus(b, a), Minus(c, a)), V3(a.x + b.x + c.x, a.y + b.y + c.y, a.z + b.z + c.z));
            // GL reverses every odd triangle of a strip, so the sign is flipped at odd i.
            EXPECT_GT(i % 2 == 0 ? facing : -facing, 0);
            drawn.push_back(Corners(a, b, c));
        }
    }
    // Four rows give 7 + 5 + 3 + 1 = 16 triangles per octant.
    EXPECT_EQ(triangles, 8u * 16);
    // The same triangles as the rows' zigzags A_0, B_0, ..., A_(n-i), each
    // once.
    std::vector<std::array<std::tuple<float, float, float>, 3>> rows;
    for (const Matrix& m : SQUARE_ORIENTATIONS)
        for (int i = 0; i < 4; ++i) {
            std::vector<V3> zigzag;
            auto point = [&m](int a, int b) {
                // Grid point (a, b) is (a, b, 4 - a - b) / 4 normalised, then oriented; for
                // example, (0, 0) becomes the unit z axis before orientation.
                return TransformPoint(Normalised(V3(float(a) * 0.25f, float(b) * 0.25f, float(4 - a - b) * 0.25f)), m);
            };
            // Row i pairs the points of rows i and i + 1 and ends on the row's last point; for i =
            // 0 that is 9 points, which form 7 triangles.
            for (int j = 0; j < 4 - i; ++j) zigzag.push_back(point(j, i)), zigzag.push_back(point(j, i + 1));
            zigzag.push_back(point(4 - i, i));
            for (std::size_t k = 0; k + 2 < zigzag.size(); ++k)
                rows.push_back(Corners(zigzag[k], zigzag[k + 1], zigzag[k + 2]));
        }
    std::sort(drawn.begin(), drawn.end());
    std::sort(rows.begin(), rows.end());
    // Both lists are sorted, so this compares them as multisets: each expected triangle is drawn
    // exactly once and nothing else is drawn.
    EXPECT_TRUE(drawn == rows);
}

TEST_F(SolidsTest, AWireSphereDrawsZigzagsThenRowsWithoutNormals) {
    const GlCalls calls = RecordDrawCalls([] { GlDrawSphere(2, true, true); });
    EXPECT_TRUE(Only(calls, "glNormal3f").empty());
    const std::vector<GlBatch> batches = Batches(calls);
    // Each of the 8 octants gives 4 line strips.
    ASSERT_EQ(batches.size(), 8u * 4);
    const std::size_t sizes[4] = {5, 3, 3, 2};  // zigzags of rows 0 and 1, then the rows
    for (std::size_t i = 0; i < batches.size(); ++i) {
        EXPECT_EQ(batches[i].mode, GLenum(GL_LINE_STRIP));
        EXPECT_EQ(batches[i].Vertices().size(), sizes[i % 4]) << i;
    }
    // The first row of the first octant: g(0, 0), g(1, 0), g(2, 0).
    const double h = std::sqrt(0.5);
    ExpectCalls(batches[2].calls, {Vertex(0, 0, 1), Vertex(h, 0, h), Vertex(1, 0, 0)});
}

// The plane (2u, 3v, 1) with its derivatives, recording where it was asked.
class Plane : public ParametricSurface {
public:
    // Each sample is logged, including those reached through EvaluateFrame.
    V3 Evaluate(const V2& uv) override {
        asked.push_back(uv);
        return V3(2 * uv.x, 3 * uv.y, 1);
    }
    // The derivatives are constant, and du × dv = (0, 0, 6). The drawn normal checked below is (0,
    // 0, -1), the opposite direction.
    void EvaluateFrame(const V2& uv, V3& point, V3& du, V3& dv) override {
        point = Evaluate(uv);
        du = V3(2, 0, 0);
        dv = V3(0, 3, 0);
    }
    std::vector<V2> asked;
};

TEST_F(SolidsTest, ASurfaceOfTwoIsOneQuadStripThroughItsCorners) {
    Plane plane;
    // With two samples per side there is one strip: v alternates within each pair while u steps,
    // which the asked order below confirms.
    ExpectCalls(RecordDrawCalls([&] { GlDrawSurface(plane, 2); }),
                {Begin(GL_QUAD_STRIP), Normal(0, 0, -1), Vertex(0, 0, 1), Normal(0, 0, -1), Vertex(0, 3, 1),
                 Normal(0, 0, -1), Vertex(2, 0, 1), Normal(0, 0, -1), Vertex(2, 3, 1), End()});
    ASSERT_EQ(plane.asked.size(), 4u);
    EXPECT_EQ(plane.asked[1], V2(0, 1));
    EXPECT_EQ(plane.asked[2], V2(1, 0));
    // A single sample per side makes no quad and no calls.
    EXPECT_TRUE(RecordDrawCalls([&] { GlDrawSurface(plane, 1); }).empty());
    // Four samples per side give three strips, one for each gap between samples.
    EXPECT_EQ(Batches(RecordDrawCalls([&] { GlDrawSurface(plane, 4); })).size(), 3u);
}

TEST_F(SolidsTest, ATexturedSurfaceMixesItsCornerCoordinates) {
    Plane plane;
    const V2 t0(0, 0), t1(0, 10), t2(20, 10), t3(20, 0);
    // The coordinate comes before the normal and the point.
    const GlCalls first = RecordDrawCalls([&] { GlDrawTexturedSurface(plane, t0, t1, t2, t3, 2); });
    ExpectCalls(GlCalls(first.begin(), first.begin() + 4),
                {Begin(GL_QUAD_STRIP), TexCoord(0, 0), Normal(0, 0, -1), Vertex(0, 0, 1)});
    const GlCalls coordinates = Only(RecordDrawCalls([&] { GlDrawTexturedSurface(plane, t0, t1, t2, t3, 3); }), "glTexCoord2f");
    // Three samples give 2 strips, each of 3 columns times 2 rows, making 12 coordinates. The
    // first coordinate follows 20u and the second 10v; for example, (u, v) = (0.5, 0.5) gives (10,
    // 5).
    ASSERT_EQ(coordinates.size(), 12u);
    // Strip 0, columns 0, 1, 2, rows 0 and 1 of (u, v) in halves.
    ExpectCalls(GlCalls(coordinates.begin(), coordinates.begin() + 6),
                {TexCoord(0, 0), TexCoord(0, 5), TexCoord(10, 0), TexCoord(10, 5), TexCoord(20, 0), TexCoord(20, 5)});
}

TEST_F(SolidsTest, SurfaceLinesRunAlongBothParametersInSinglePrecisionSteps) {
    Plane plane;
    const GlCalls calls = RecordDrawCalls([&] { GlDrawSurfaceLines(plane, 2, 3); });
    const std::vector<GlBatch> batches = Batches(calls);
    ASSERT_EQ(batches.size(), 4u);
    // There are 2 lines in each direction, each of 3 points at steps of 0.5, alternating: u = 0
    // along v, v = 0 along u, then u = 1 and v = 1. The values compare exactly in float.
    const std::vector<V2> expected = {{0, 0}, {0, 0.5f}, {0, 1}, {0, 0}, {0.5f, 0}, {1, 0},
                                      {1, 0}, {1, 0.5f}, {1, 1}, {0, 1}, {0.5f, 1}, {1, 1}};
    EXPECT_EQ(plane.asked, expected);
    for (const GlBatch& batch : batches) EXPECT_EQ(batch.mode, GLenum(GL_LINE_STRIP));
}

TEST_F(SolidsTest, TheControlNetDrawsEachRowThenEachColumn) {
    V3 p[16];
    // Point i has z = i, so the z value names the index of each drawn vertex.
    for (int i = 0; i < 16; ++i) p[i] = V3(float(i % 4), float(i / 4), float(i));
    const std::vector<GlBatch> batches = Batches(RecordDrawCalls([&] { GlDrawControlNet(p); }));
    ASSERT_EQ(batches.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        const GlCalls row = batches[2 * i].Vertices(), column = batches[2 * i + 1].Vertices();
        ASSERT_EQ(row.size(), 4u);
        ASSERT_EQ(column.size(), 4u);
        for (int j = 0; j < 4; ++j) {
            // Row i visits indices 4i + j and column i visits i + 4j; for example, row 1 is 4..7
            // and column 1 is 1, 5, 9, 13.
            EXPECT_EQ(PointOf(row[j]).z, float(4 * i + j));
            EXPECT_EQ(PointOf(column[j]).z, float(i + 4 * j));
        }
    }
}

// A mesh with a seven-corner face, a triangle, an absent face and vertex, and
// two edges.
struct SevenCornerMesh {
    // The seven points run counter-clockwise around the origin in z = 0.
    std::vector<V3> points{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}};
    // Corners 5 and 6 of the seven-corner face come from these external arrays, because the face
    // holds only five corners inline.
    int more_vertices[2] = {5, 6};
    V2 more_texture[2] = {{0.5f, 0.5f}, {0.6f, 0.6f}};
    MeshFace seven;
    MeshFace triangle;
    MeshEdge edges[2] = {{{0, 1}}, {{2, 3}}};
    PolygonMesh mesh;

    SevenCornerMesh() {
        seven.count = 7;
        for (int i = 0; i < 5; ++i) {
            seven.vertices[i] = i;
            seven.texture[i] = V2(float(i) / 10, 0);
        }
        seven.more_vertices = more_vertices;
        seven.more_texture = more_texture;
        triangle.count = 3;
        triangle.vertices[0] = 0;
        triangle.vertices[1] = 2;
        triangle.vertices[2] = 1;
        // The mesh stores pointers into this object's own members, so a SevenCornerMesh must not
        // be copied or moved once built.
        for (const V3& p : points) mesh.vertices.push_back(&p);
        // Vertex 7 is absent.
        mesh.vertices.push_back(nullptr);
        // Face 1 and edge 1 are null.
        mesh.faces = {&seven, nullptr, &triangle};
        mesh.edges = {&edges[0], nullptr, &edges[1]};
    }
};

TEST_F(SolidsTest, AMeshFaceOfSevenCornersTakesTheLastTwoFromItsArrays) {
    SevenCornerMesh m;
    GlCalls expected{Begin(GL_POLYGON), Normal(0, 0, 1)};
    // Corners 0 to 4 take (i / 10, 0) from the inline array; corners 5 and 6 take the external
    // coordinates.
    const double texture[7][2] = {{0, 0}, {0.1, 0}, {0.2, 0}, {0.3, 0}, {0.4, 0}, {0.5, 0.5}, {0.6, 0.6}};
    for (int i = 0; i < 7; ++i) {
        expected.push_back(TexCoord(texture[i][0], texture[i][1]));
        expected.push_back(Vertex(m.points[i].x, m.points[i].y, m.points[i].z));
    }
    expected.push_back(End());
    ExpectCalls(RecordDrawCalls([&] { GlDrawMeshFace(m.mesh, 0); }), expected);
    // A null face draws nothing.
    EXPECT_TRUE(RecordDrawCalls([&] { GlDrawMeshFace(m.mesh, 1); }).empty());
    // Corners 0, 2, 1 run clockwise: the front normal points down.
    EXPECT_EQ(PointOf(Only(RecordDrawCalls([&] { GlDrawMeshFace(m.mesh, 2); }), "glNormal3f").at(0)), V3(0, 0, -1));
    // Drawing all faces skips the null one and leaves two polygons.
    EXPECT_EQ(Batches(RecordDrawCalls([&] { GlDrawMeshFaces(m.mesh); })).size(), 2u);
}

TEST_F(SolidsTest, TheMeshWireframeIsOutlinesThenEdgesThenPresentVertices) {
    SevenCornerMesh m;
    const GlCalls calls = RecordDrawCalls([&] { GlDrawMeshWire(m.mesh); });
    const std::vector<GlBatch> batches = Batches(calls);
    // The batches are 2 face outlines, 2 edges and 7 points, the null vertex 7 being skipped.
    ASSERT_EQ(batches.size(), 2u + 2 + 7);
    EXPECT_EQ(batches[0].mode, GLenum(GL_LINE_LOOP));
    EXPECT_EQ(batches[0].Vertices().size(), 7u);
    EXPECT_TRUE(Only(batches[0].calls, "glTexCoord2f").empty());
    EXPECT_EQ(batches[1].Vertices().size(), 3u);
    ExpectCalls(batches[2].calls, {Vertex(1, 0, 0), Vertex(1, 1, 0)});
    ExpectCalls(batches[3].calls, {Vertex(0, 1, 0), Vertex(-1, 1, 0)});
    for (int i = 4; i < 11; ++i) EXPECT_EQ(batches[i].mode, GLenum(GL_POINTS));
    // Each edge sets its width and then restores it: 2 edges times 2 calls.
    EXPECT_EQ(Only(calls, "glLineWidth").size(), 4u);
    // Each of the 7 present vertices sets its point size and then restores it.
    EXPECT_EQ(Only(calls, "glPointSize").size(), 14u);
    ExpectCalls(RecordDrawCalls([&] { GlDrawMeshEdge(m.mesh, 2, 5); }),
                {{"glLineWidth", {5}}, Begin(GL_LINES), Vertex(0, 1, 0), Vertex(-1, 1, 0), End(), {"glLineWidth", {1}}});
    ExpectCalls(RecordDrawCalls([&] { GlDrawMeshVertex(m.mesh, 3); }),
                {{"glPointSize", {3}}, Begin(GL_POINTS), Vertex(-1, 1, 0), End(), {"glPointSize", {1}}});
    // The null vertex and the null edge both draw nothing, not even a size change.
    EXPECT_TRUE(RecordDrawCalls([&] { GlDrawMeshVertex(m.mesh, 7); }).empty());
    EXPECT_TRUE(RecordDrawCalls([&] { GlDrawMeshEdge(m.mesh, 1, 2); }).empty());
}

// The point indices of each strip, and the colour before each group.
std::vector<std::vector<int>> StripIndices(const GlCalls& calls, const std::vector<V3>& points) {
    std::vector<std::vector<int>> strips;
    for (const GlBatch& batch : Batches(calls)) {
        std::vector<int> indices;
        for (const GlCall& vertex : batch.Vertices())
            for (std::size_t i = 0; i < points.size(); ++i)
                if (PointOf(vertex) == points[i]) indices.push_back(int(i));
        strips.push_back(indices);
    }
    return strips;
}

TEST_F(SolidsTest, ThePointDiagramDrawsItsColouredStrips) {
    std::vector<V3> points;
    for (int i = 0; i < 16; ++i) points.push_back(V3(float(i), 0, 0));
    const GlCalls calls = RecordDrawCalls([&] { GlDrawPointDiagram(points); });
    // 16 points: K = 4, B = 8.
    const std::vector<std::vector<int>> expected = {{0, 3, 4, 5},  {0, 1, 2, 3},   {3, 14, 13, 4},
                                                    {4, 10, 11, 5}, {5, 6, 7, 0},   {2, 15, 14},
                                                    {13, 9, 10},    {11, 12, 6},    {7, 8, 1}};
    EXPECT_EQ(StripIndices(calls, points), expected);
    // The checks below cover only the number of glColor3f calls and the colour of the last one.
    const GlCalls colours = Only(calls, "glColor3f");
    ASSERT_EQ(colours.size(), 7u);
    EXPECT_EQ(Describe(colours.back()), Describe(ColourCall(1, 0, 1)));

    // 14 points: K = 3, so the blue strip turns back through point 1.
    std::vector<V3> fourteen(points.begin(), points.begin() + 14);
    EXPECT_EQ(StripIndices(RecordDrawCalls([&] { GlDrawPointDiagram(fourteen); }), fourteen)[4], (std::vector<int>{5, 6, 1, 0}));

    // 20 points: K = 6, magenta strips for j = 0 .. 2, joined back to point 0.
    for (int i = 16; i < 20; ++i) points.push_back(V3(float(i), 0, 0));
    const std::vector<std::vector<int>> twenty = StripIndices(RecordDrawCalls([&] { GlDrawPointDiagram(points); }), points);
    const std::vector<std::vector<int>> magenta(twenty.begin() + 8, twenty.end());
    EXPECT_EQ(magenta, (std::vector<std::vector<int>>{{7, 8, 9}, {9, 0}, {9, 10, 11}, {11, 0}, {11, 12, 1}}));

    std::vector<V3> seven(points.begin(), points.begin() + 7);
    // Seven points draw nothing.
    EXPECT_TRUE(RecordDrawCalls([&] { GlDrawPointDiagram(seven); }).empty());
}

}  // namespace solids_test
}  // namespace
}  // namespace Nelo
