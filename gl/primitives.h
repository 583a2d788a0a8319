#pragma once
// Immediate-mode drawing: lines, triangles and quads, boxes, boxes with
// rounded corners, circles, discs and rings. Every operation draws with the
// current GL state, sends its vertices in a fixed order and checks no GL
// error; wire and outline flags choose GL_LINE_LOOP with the same vertices.
// Angles 2 pi i / n are taken in double and rounded to float before the sine
// and cosine.

#include <vector>

#include "core/box.h"
#include "core/colour.h"
#include "core/vector.h"

namespace Nelo {

template <typename Point>
struct Segment {
    Point start, end;
};
using Segment2 = Segment<Vector2<float>>;
using Segment3 = Segment<Vector3<float>>;

// GL_LINES start, end.
void GlDrawLine(const Segment3& segment);
void GlDrawLine(const Segment2& segment);
void GlDrawLine(const Vector3<float>& a, const Vector3<float>& b);
void GlDrawLine(const Vector2<float>& a, const Vector2<float>& b);
void GlDrawLineStrip(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c);
void GlDrawLineStrip(const Vector2<float>& a, const Vector2<float>& b, const Vector2<float>& c);
void GlDrawLineStrip(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                     const Vector3<float>& d);
void GlDrawLineStrip(const Vector2<float>& a, const Vector2<float>& b, const Vector2<float>& c,
                     const Vector2<float>& d);
void GlDrawLineLoop(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c);
void GlDrawLineLoop(const Vector2<float>& a, const Vector2<float>& b, const Vector2<float>& c);
void GlDrawLineLoop(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                    const Vector3<float>& d);
void GlDrawLineLoop(const Vector2<float>& a, const Vector2<float>& b, const Vector2<float>& c,
                    const Vector2<float>& d);

// Points, normals and texture coordinates of three floats each; per vertex
// the texture coordinate, the normal, then the point.
void GlDrawTriangle(const float* p0, const float* n0, const float* p1, const float* n1, const float* p2,
                    const float* n2, bool wire);
void GlDrawTriangle(const float* p0, const float* n0, const float* t0, const float* p1, const float* n1,
                    const float* t1, const float* p2, const float* n2, const float* t2, bool wire);
void GlDrawQuad(const float* p0, const float* n0, const float* p1, const float* n1, const float* p2,
                const float* n2, const float* p3, const float* n3, bool wire);
void GlDrawQuad(const float* p0, const float* n0, const float* t0, const float* p1, const float* n1,
                const float* t1, const float* p2, const float* n2, const float* t2, const float* p3,
                const float* n3, const float* t3, bool wire);

// One face normal, not normalised, on the side from which the vertices run
// clockwise: (P2 - P0) x (P1 - P0) for the triangle, (P2 - P0) x (P1 - P3)
// for the quad; sent before the first vertex when the normal flag is set.
void GlDrawFlatTriangle(const Vector3<float>& p0, const Vector3<float>& p1, const Vector3<float>& p2, bool wire,
                        bool normal);
void GlDrawFlatQuad(const Vector3<float>& p0, const Vector3<float>& p1, const Vector3<float>& p2,
                    const Vector3<float>& p3, bool wire, bool normal);

// Corners (min x, min y), (max x, min y), (max x, max y), (min x, max y).
void GlFillBox(const Box2f& box);
void GlFillBox(const Box2i& box);
void GlDrawBox(const Box2f& box, bool outline);
// Each corner takes the texture box's matching corner.
void GlDrawTexturedBox(const Box2f& box, const Box2f& texture_box);
void GlDrawTexturedBox(const Box2i& box, const Box2f& texture_box);
// Many textured boxes in one batch, each drawn as GlDrawTexturedBox draws it.
struct GlTexturedBox {
    Box2f box;
    Box2f texture_box;
};
void GlDrawTexturedBoxes(const std::vector<GlTexturedBox>& boxes);

// Boxes with quarter-ellipse corners of n points each (n below 2 draws as 2);
// the radii are clamped to half the box. The outline is a GL_LINE_LOOP, the
// fill a GL_TRIANGLE_FAN from the box centre.
void GlDrawRoundedBox(const Box2f& box, const Vector2<float>& radius, int n);
void GlFillRoundedBox(const Box2f& box, const Vector2<float>& radius, int n);
// A strip between two rounded outlines, coloured from the first to the
// second, after the first box filled when asked. Leaves the second colour current.
void GlDrawRoundedBoxBlend(const Box2f& box1, const Vector2<float>& radius1, const Colour& colour1, const Box2f& box2,
                           const Vector2<float>& radius2, const Colour& colour2, int n, bool fill);

// Circles of n points in the XY, YZ and XZ planes through the centre.
void GlDrawCircle(const Vector3<float>& centre, float radius, int n);
void GlDrawCircleYZ(const Vector3<float>& centre, float radius, int n);
void GlDrawCircleXZ(const Vector3<float>& centre, float radius, int n);
// A fan of the centre and n + 1 rim points, the last on the first.
void GlFillCircle(const Vector2<float>& centre, float radius, int n);
// A strip from radius r1 in colour k1 to radius r2 in colour k2, after the disc
// of r1 filled in k1 when asked. Leaves k2 current.
void GlDrawRing(const Vector2<float>& centre, float r1, const Colour& k1, float r2, const Colour& k2, int n,
                bool fill);

// A grid of lines that has no lines yet: when enabled and the step is
// positive, one empty GL_LINES batch.
void GlDrawGrid(float start, float end, float step, bool enabled);

}  // namespace Nelo
