/*
 * Draws numbered standard shapes: flat markers in z = 0, axis gizmos and unit solids.
 * GlDrawStandardShape checks the number and compiles each shape, wire and flag combination into a
 * display list on first use, then calls that list. The placed variants multiply a placement matrix
 * around that call. The geometry dispatch in detail draws in immediate mode, and it is what the
 * lists record.
 */
#include "gl/standard_shapes.h"

#include <array>
#include <cmath>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/owned.h"
#include "gl/drawable.h"
#include "gl/gl_checks.h"
#include "gl/gl_immediate.h"
#include "gl/matrix_builders.h"
#include "gl/primitives.h"
#include "gl/solids.h"

namespace Nelo {

using namespace gl_immediate;

namespace {

using V2 = Vector2<float>;
using V3 = Vector3<float>;

// A flat marker in the plane z = 0: its outline, or a polygon facing +z.
template <typename Points>
void Marker(bool wire, const Points& points) {
    // The normal is set once before the polygon, so it applies to every corner. Outlines leave the
    // current normal as it was.
    if (!wire) glNormal3f(0, 0, 1);
    glBegin(wire ? GL_LINE_LOOP : GL_POLYGON);
    for (const V2& p : points) Vertex(p);
    glEnd();
}

void Circle(bool wire) {
    // Each point is a fixed angle step from the previous one, so the 32 points are evenly spaced
    // on the unit circle in counter-clockwise order.
    std::array<V2, 32> points;
    for (int i = 0; i < 32; ++i) {
        const float a = float(i * 0.19634954084936207);
        points[std::size_t(i)] = V2(std::cos(a), std::sin(a));
    }
    Marker(wire, points);
}

void Triangle(bool wire) {
    std::array<V2, 3> points;
    // The angles increase, so the three corners run counter-clockwise seen from +z, as the solid
    // polygon needs.
    const double angles[3] = {1.5707963267948966, 3.6651914291880923, 5.759586531581287};
    for (int i = 0; i < 3; ++i) {
        const float a = float(angles[i]);
        points[std::size_t(i)] = V2(std::cos(a), std::sin(a));
    }
    Marker(wire, points);
}

// Axes with arrow heads (shapes 6 to 13) as one batch of lines.
void AxisGizmo(int shape, bool colours) {
    // Shapes 8, 9, 12 and 13 run each axis from -1, and the others from the origin. Odd shapes add
    // strokes past each tip, and 10 to 13 add the z axis. For example, shape 12 gives three full
    // axes with no extra strokes.
    const float s = (shape == 8 || shape == 9 || shape == 12 || shape == 13) ? -1.0f : 0.0f;
    const bool letters = shape % 2 == 1;
    const bool three_axes = shape >= 10;
    glBegin(GL_LINES);
    // With colours set, the axes are red, green and blue, and the last colour stays current after
    // the batch.
    if (colours) glColor3f(1, 0, 0);
    // Each axis is its shaft followed by two head strokes, and every segment ends at the tip.
    Vertices(V2(s, 0), V2(1, 0), V2(0.9f, -0.1f), V2(1, 0), V2(0.9f, 0.1f), V2(1, 0));
    if (letters) Vertices(V2(1.2f, 0.2f), V2(1.6f, -0.2f), V2(1.2f, -0.2f), V2(1.6f, 0.2f));
    if (colours) glColor3f(0, 1, 0);
    Vertices(V2(0, s), V2(0, 1), V2(-0.1f, 0.9f), V2(0, 1), V2(0.1f, 0.9f), V2(0, 1));
    if (letters) Vertices(V2(-0.2f, 1.6f), V2(0, 1.4f), V2(0.2f, 1.6f), V2(0, 1.4f), V2(0, 1.2f), V2(0, 1.4f));
    if (three_axes) {
        if (colours) glColor3f(0, 0, 1);
        // The z axis's head strokes lie in the plane x = 0, offset along y.
        Vertices(V3(0, 0, s), V3(0, 0, 1), V3(0, -0.1f, 0.9f), V3(0, 0, 1), V3(0, 0.1f, 0.9f), V3(0, 0, 1));
        if (letters)
            Vertices(V3(0, -0.2f, 1.6f), V3(0, 0.2f, 1.6f), V3(0, -0.2f, 1.2f), V3(0, 0.2f, 1.6f),
                      V3(0, -0.2f, 1.2f), V3(0, 0.2f, 1.2f));
    }
    glEnd();
}

void Tetrahedron(bool wire) {
    const V3 a(-1, 1, -1), b(-1, -1, 1), c(1, -1, -1), d(1, 1, 1);
    if (wire) {
        // The strip covers ab, bc, ca, ad and dc, and the single line adds bd, which gives all six
        // edges.
        Batch(GL_LINE_STRIP, a, b, c, a, d, c);
        Batch(GL_LINES, b, d);
        return;
    }
    // Each face counter-clockwise seen from outside, with its outward unit
    // normal.
    for (const auto& [p0, p1, p2] : {std::array{a, c, b}, std::array{a, d, c}, std::array{a, b, d}, std::array{b, c, d}}) {
        glBegin(GL_TRIANGLES);
        // For face a, c, b the cross product is (-4, -4, -4). That points away from d, so it is
        // outward.
        Normal(Normalised(Cross(Difference(p1, p0), Difference(p2, p0))));
        Vertices(p0, p1, p2);
        glEnd();
    }
}

// The normal of the corner of octant matrix m, or of face matrix m.
V3 OctantNormal(const Matrix& m) { return Normalised(TransformPoint(V3(1, 1, 1), m)); }
// The image of +z through a face matrix, normalised.
V3 FaceNormal(const Matrix& m) { return Normalised(TransformPoint(V3(0, 0, 1), m)); }

void Octahedron(bool wire) {
    const V3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    if (wire) {
        for (const Matrix& m : SQUARE_ORIENTATIONS)
            Batch(GL_LINE_LOOP, TransformPoint(x, m), TransformPoint(y, m), TransformPoint(z, m));
        return;
    }
    glBegin(GL_TRIANGLES);
    for (const Matrix& m : SQUARE_ORIENTATIONS) {
        // The triangle x, y, z faces along (1, 1, 1), so its image through m is the face's normal.
        Normal(OctantNormal(m));
        Vertices(TransformPoint(x, m), TransformPoint(y, m), TransformPoint(z, m));
    }
    glEnd();
}

// One float step below the float nearest to 0.4.
constexpr float CUT = 0.39999998f;

// The face octagon; the solid face takes it backwards, counter-clockwise
// seen from outside.
void CutFace(bool wire, const Matrix& f) {
    static constexpr V3 OCTAGON[8] = {{-CUT, 1, 1}, {CUT, 1, 1},   {1, CUT, 1},   {1, -CUT, 1},
                                      {CUT, -1, 1}, {-CUT, -1, 1}, {-1, -CUT, 1}, {-1, CUT, 1}};
    glBegin(wire ? GL_LINE_LOOP : GL_POLYGON);
    Normal(FaceNormal(f));
    // The outline runs forwards and the solid polygon backwards (7 - k).
    for (int k = 0; k < 8; ++k) Vertex(TransformPoint(OCTAGON[wire ? k : 7 - k], f));
    glEnd();
}

void CutCube(bool wire) {
    if (!wire) {
        // The solid cut cube adds one corner triangle per orientation, facing its corner's
        // direction. In wire mode these are skipped: each triangle edge, such as (CUT, 1, 1) to
        // (1, CUT, 1), is already an edge of an octagon.
        glBegin(GL_TRIANGLES);
        for (const Matrix& m : SQUARE_ORIENTATIONS) {
            Normal(OctantNormal(m));
            Vertices(TransformPoint(V3(CUT, 1, 1), m), TransformPoint(V3(1, CUT, 1), m),
                      TransformPoint(V3(1, 1, CUT), m));
        }
        glEnd();
    }
    for (const Matrix& f : AXIS_ORIENTATIONS) CutFace(wire, f);
}

void SquareTube(bool wire) {
    if (wire) {
        // Wire mode draws the whole cube wireframe, because wire takes precedence in GlDrawCube.
        GlDrawCube(true, true);
        return;
    }
    // Only the first four face matrices get a quad, and the remaining faces stay open.
    for (int j = 0; j < 4; ++j) {
        const Matrix& f = AXIS_ORIENTATIONS[j];
        glBegin(GL_QUADS);
        Normal(FaceNormal(f));
        Vertices(TransformPoint(V3(-1, -1, 1), f), TransformPoint(V3(1, -1, 1), f), TransformPoint(V3(1, 1, 1), f),
                  TransformPoint(V3(-1, 1, 1), f));
        glEnd();
    }
}

// The assertion message is fixed text and does not follow the count.
void CheckShape(int shape) { Assert(shape >= 0 && shape < STANDARD_SHAPE_COUNT, "Assert failed: shape>=0 && shape<24"); }

}  // namespace

namespace detail {

// The flag is read only by the axis gizmos, where it turns colours on.
void DrawStandardShapeGeometry(int shape, bool wire, bool flag) {
    CheckShape(shape);
    switch (shape) {
    // Shapes 0 and 1 are line crosses and ignore wire.
    case 0:
        Batch(GL_LINES, V2(-1, 0), V2(1, 0), V2(0, -1), V2(0, 1));
        break;
    case 1:
        Batch(GL_LINES, V2(-1, -1), V2(1, 1), V2(1, -1), V2(-1, 1));
        break;
    case 2:
        Circle(wire);
        break;
    case 3:
        Marker(wire, std::array{V2(-1, -1), V2(1, -1), V2(1, 1), V2(-1, 1)});
        break;
    case 4:
        Marker(wire, std::array{V2(0, -1), V2(1, 0), V2(0, 1), V2(-1, 0)});
        break;
    case 5:
        Triangle(wire);
        break;
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
        AxisGizmo(shape, flag);
        break;
    case 14:
        GlDrawCube(wire, true);
        break;
    case 15:
        // Four rows per octant, with unit-sphere normals.
        GlDrawSphere(4, wire, true);
        break;
    case 16:
        Tetrahedron(wire);
        break;
    case 17:
        Octahedron(wire);
        break;
    case 18:
        CutCube(wire);
        break;
    case 19: case 20:
        // Shape 19 has caps and 20 does not; among the cones, 22 is capped and 21 is open.
        GlDrawCylinder(16, shape == 19, wire);
        break;
    case 21: case 22:
        GlDrawCone(16, shape == 22, wire);
        break;
    default:
        // Every shape past 22 that passes the check draws the square tube.
        SquareTube(wire);
        break;
    }
}

}  // namespace detail

void GlDrawStandardShape(int shape, bool wire, bool flag) {
    // The check comes first because the number indexes the table below.
    CheckShape(shape);
    // Entries are deleted in reverse order at program end, each with its list.
    static std::array<OwnedPointer<GlDisplayList>, STANDARD_SHAPE_COUNT * 4> table;
    // The slot is shape * 4 + wire * 2 + flag. For example, shape 5 in wire mode without flag uses
    // slot 22.
    OwnedPointer<GlDisplayList>& entry = table[std::size_t(shape * 4 + int(wire) * 2 + int(flag))];
    if (entry.IsNull()) {
        // Lists do not nest: while the caller compiles a list of its own,
        // the shape goes into that list and is cached at a later draw.
        GLint compiling = 0;
        glGetIntegerv(GL_LIST_INDEX, &compiling);
        // The geometry is emitted straight into the caller's list, and the slot stays empty so a
        // later draw outside any list compiles it.
        if (compiling != 0) return detail::DrawStandardShapeGeometry(shape, wire, flag);
        entry.Set(new GlDisplayList, true);
        entry->NewList();
        detail::DrawStandardShapeGeometry(shape, wire, flag);
        entry->EndList();
    }
    // The list is called on every draw, including the one that compiled it, because compiling
    // alone does not draw.
    entry->CallList();
}

void GlDrawShape(int shape, bool wire, bool flag) { GlDrawStandardShape(shape, wire, flag); }

void GlDrawShapeAt(int shape, bool wire, bool flag, const Vector3<float>& position, float size, float degrees) {
    // The placement is built from the position, size and one angle in degrees, and multiplied in
    // while placed exists.
    GlPushMultMatrix placed(PlacementMatrix2D(position, size, degrees));
    GlDrawStandardShape(shape, wire, flag);
}

void GlDrawShapeAt(int shape, bool wire, bool flag, const Vector3<float>& position, float size,
                   const Vector3<float>& degrees) {
    GlPushMultMatrix placed(PlacementMatrix(position, size, degrees));
    GlDrawStandardShape(shape, wire, flag);
}

void GlDrawShapesAt(int shape, bool wire, bool flag, std::span<const Vector2<float>> points, float size,
                    float degrees) {
    // Each 2-D point is placed at z = 0.
    for (const V2& p : points) GlDrawShapeAt(shape, wire, flag, V3(p.x, p.y, 0), size, degrees);
}

void GlDrawShapesAt(int shape, bool wire, bool flag, std::span<const Vector3<float>> points, float size,
                    float degrees) {
    for (const V3& p : points) GlDrawShapeAt(shape, wire, flag, p, size, degrees);
}

}  // namespace Nelo
