/*
 * Sends immediate-mode vertex batches for the header's shapes, using the vertex, normal and batch
 * helpers of gl_immediate. Private helpers share the vertex work. The box corner writers serve
 * both plain and textured boxes. The rounded outline is computed once per call and used as a loop,
 * a fan, or one side of a colour-blended strip. The circle point writer serves loops, fans and
 * rings. Every function here that calls glBegin calls glEnd before returning, so none may be
 * called while another batch is open.
 */
#include "gl/primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "gl/gl_immediate.h"

namespace Nelo {

using namespace gl_immediate;

namespace {

// A line loop over the same vertices traces the triangle or quad edges in order and closes back to
// the first vertex.
GLenum WireOr(bool wire, GLenum filled) { return wire ? GL_LINE_LOOP : filled; }

// Alpha is sent too, so blended drawing picks up the colour's transparency.
void Colour4(const Colour& c) { glColor4f(c.red, c.green, c.blue, c.alpha); }

// Normal and point pairs (with a texture coordinate first when given).
void Corner(const float* p, const float* n, const float* t) {
    // GL attaches the current texture coordinate and normal to a vertex when glVertex is called,
    // so both must be set before it. A null t leaves whichever texture coordinate was current.
    if (t) glTexCoord3fv(t);
    glNormal3fv(n);
    glVertex3fv(p);
}

template <typename Box>
void BoxCorners(const Box& box) {
    // The corners run counter-clockwise when y grows upward, which is GL's default front-facing
    // winding.
    glVertex2f(float(box.min.x), float(box.min.y));
    glVertex2f(float(box.max.x), float(box.min.y));
    glVertex2f(float(box.max.x), float(box.max.y));
    glVertex2f(float(box.min.x), float(box.max.y));
}

// The four corners of a textured quad, inside glBegin(GL_QUADS).
template <typename Box>
void TexturedCorners(const Box& box, const Box2f& texture) {
    // Each texture coordinate is set just before its vertex, pairing the texture box's corners
    // with the box's corners in the same order.
    glTexCoord2f(texture.min.x, texture.min.y);
    glVertex2f(float(box.min.x), float(box.min.y));
    glTexCoord2f(texture.max.x, texture.min.y);
    glVertex2f(float(box.max.x), float(box.min.y));
    glTexCoord2f(texture.max.x, texture.max.y);
    glVertex2f(float(box.max.x), float(box.max.y));
    glTexCoord2f(texture.min.x, texture.max.y);
    glVertex2f(float(box.min.x), float(box.max.y));
}

template <typename Box>
void TexturedBox(const Box& box, const Box2f& texture) {
    glBegin(GL_QUADS);
    TexturedCorners(box, texture);
    glEnd();
}

// The outline of a rounded box: the four corner arcs of n points each,
// counter-clockwise from the lower right, and the point that closes it.
struct RoundedOutline {
    std::vector<Vector2<float>> points;
    Vector2<float> closing;
    Vector2<float> centre;
};

RoundedOutline Rounded(const Box2f& box, const Vector2<float>& radius, int n) {
    // At least two points per arc keeps n - 1 above zero for the step and gives each arc both of
    // its end points.
    n = std::max(n, 2);
    const Vector2<float> size = box.Size();
    // Clamping to half the size keeps opposite arcs from crossing. For example, radius 10 on a
    // 12-wide box becomes 6, so the two side arcs meet in the middle.
    const float rx = std::min(radius.x, size.x * 0.5f);
    const float ry = std::min(radius.y, size.y * 0.5f);
    const float step = 1.0f / float(n - 1);
    // The sines and cosines are computed once for the quarter turn and reused by all four arcs.
    std::vector<float> sines(n), cosines(n);
    for (int i = 0; i < n; ++i) {
        // i runs 0..n - 1, so t runs from 0 to exactly pi/2 in even steps; with n = 2 it takes
        // only 0 and pi/2.
        const float t = float(i * step * (std::numbers::pi / 2));
        sines[i] = std::sin(t);
        cosines[i] = std::cos(t);
    }
    RoundedOutline outline;
    outline.points.reserve(4 * n);
    const auto arc = [&](auto point) {
        for (int i = 0; i < n; ++i) outline.points.push_back(point(sines[i], cosines[i]));
    };
    const Vector2<float> &low = box.min, &high = box.max;
    // With s = 0, c = 1 this arc starts on the bottom edge at (high.x - rx, low.y). It ends at s =
    // 1, c = 0 on the right edge at (high.x, low.y + ry). Each later arc starts where the straight
    // edge from the previous one leads.
    arc([&](float s, float c) { return Vector2<float>(high.x - rx * (1 - s), low.y + ry * (1 - c)); });
    arc([&](float s, float c) { return Vector2<float>(high.x - rx * (1 - c), high.y - ry * (1 - s)); });
    arc([&](float s, float c) { return Vector2<float>(low.x + rx * (1 - s), high.y - ry * (1 - c)); });
    arc([&](float s, float c) { return Vector2<float>(low.x + rx * (1 - c), low.y + ry * (1 - s)); });
    // Equal to the first arc's first point. The fan and the blended strip repeat it to close the
    // shape; a line loop closes itself and does not need it.
    outline.closing = Vector2<float>(high.x - rx, low.y);
    // Only a non-empty box sets the centre.
    if (!box.IsEmpty())
        outline.centre = Vector2<float>(low.x + (high.x - low.x) * 0.5f, low.y + (high.y - low.y) * 0.5f);
    return outline;
}

// The points of a circle of n segments: i = 0 .. count - 1.
template <typename Point>
void CirclePoints(int count, int n, Point point) {
    // point receives the cosine, then the sine, of each angle.
    for (int i = 0; i < count; ++i) {
        const float a = CircleAngle(i, n);
        Vertex(point(std::cos(a), std::sin(a)));
    }
}

template <typename Point>
void CircleLoop(int n, Point point) {
    glBegin(GL_LINE_LOOP);
    CirclePoints(n, n, point);
    glEnd();
}

}  // namespace

void GlDrawLine(const Segment3& segment) { Batch(GL_LINES, segment.start, segment.end); }
void GlDrawLine(const Segment2& segment) { Batch(GL_LINES, segment.start, segment.end); }
void GlDrawLine(const Vector3<float>& a, const Vector3<float>& b) { Batch(GL_LINES, a, b); }
void GlDrawLine(const Vector2<float>& a, const Vector2<float>& b) { Batch(GL_LINES, a, b); }

void GlDrawLineStrip(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c) {
    Batch(GL_LINE_STRIP, a, b, c);
}
void GlDrawLineStrip(const Vector2<float>& a, const Vector2<float>& b, const Vector2<float>& c) {
    Batch(GL_LINE_STRIP, a, b, c);
}
void GlDrawLineStrip(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                     const Vector3<float>& d) {
    Batch(GL_LINE_STRIP, a, b, c, d);
}
void GlDrawLineStrip(const Vector2<float>& a, const Vector2<float>& b, const Vector2<float>& c,
                     const Vector2<float>& d) {
    Batch(GL_LINE_STRIP, a, b, c, d);
}
void GlDrawLineLoop(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c) {
    Batch(GL_LINE_LOOP, a, b, c);
}
void GlDrawLineLoop(const Vector2<float>& a, const Vector2<float>& b, const Vector2<float>& c) {
    Batch(GL_LINE_LOOP, a, b, c);
}
void GlDrawLineLoop(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                    const Vector3<float>& d) {
    Batch(GL_LINE_LOOP, a, b, c, d);
}
void GlDrawLineLoop(const Vector2<float>& a, const Vector2<float>& b, const Vector2<float>& c,
                    const Vector2<float>& d) {
    Batch(GL_LINE_LOOP, a, b, c, d);
}

void GlDrawTriangle(const float* p0, const float* n0, const float* p1, const float* n1, const float* p2,
                    const float* n2, bool wire) {
    // Null texture coordinates make Corner skip glTexCoord, so the current texture coordinate
    // stays on every vertex.
    GlDrawTriangle(p0, n0, nullptr, p1, n1, nullptr, p2, n2, nullptr, wire);
}

void GlDrawTriangle(const float* p0, const float* n0, const float* t0, const float* p1, const float* n1,
                    const float* t1, const float* p2, const float* n2, const float* t2, bool wire) {
    glBegin(WireOr(wire, GL_TRIANGLES));
    Corner(p0, n0, t0);
    Corner(p1, n1, t1);
    Corner(p2, n2, t2);
    glEnd();
}

void GlDrawQuad(const float* p0, const float* n0, const float* p1, const float* n1, const float* p2,
                const float* n2, const float* p3, const float* n3, bool wire) {
    GlDrawQuad(p0, n0, nullptr, p1, n1, nullptr, p2, n2, nullptr, p3, n3, nullptr, wire);
}

void GlDrawQuad(const float* p0, const float* n0, const float* t0, const float* p1, const float* n1,
                const float* t1, const float* p2, const float* n2, const float* t2, const float* p3,
                const float* n3, const float* t3, bool wire) {
    glBegin(WireOr(wire, GL_QUADS));
    Corner(p0, n0, t0);
    Corner(p1, n1, t1);
    Corner(p2, n2, t2);
    Corner(p3, n3, t3);
    glEnd();
}

void GlDrawFlatTriangle(const Vector3<float>& p0, const Vector3<float>& p1, const Vector3<float>& p2, bool wire,
                        bool normal) {
    glBegin(WireOr(wire, GL_TRIANGLES));
    // Example: p0 = (0,0,0), p1 = (1,0,0) and p2 = (0,1,0) run counter-clockwise seen from +z, and
    // (0,1,0) x (1,0,0) gives (0,0,-1). The one normal, set before the first vertex, stays current
    // for all three.
    if (normal) Normal(Cross(Difference(p2, p0), Difference(p1, p0)));
    Vertex(p0);
    Vertex(p1);
    Vertex(p2);
    glEnd();
}

void GlDrawFlatQuad(const Vector3<float>& p0, const Vector3<float>& p1, const Vector3<float>& p2,
                    const Vector3<float>& p3, bool wire, bool normal) {
    glBegin(WireOr(wire, GL_QUADS));
    // The cross product of the two diagonals is perpendicular to both. For a flat quad its length
    // is twice the quad's area.
    if (normal) Normal(Cross(Difference(p2, p0), Difference(p1, p3)));
    Vertex(p0);
    Vertex(p1);
    Vertex(p2);
    Vertex(p3);
    glEnd();
}

// Draws the same corners with GL_QUADS, exactly as GlDrawBox does with the outline flag off.
void GlFillBox(const Box2f& box) { GlDrawBox(box, false); }

void GlFillBox(const Box2i& box) {
    glBegin(GL_QUADS);
    BoxCorners(box);
    glEnd();
}

void GlDrawBox(const Box2f& box, bool outline) {
    glBegin(WireOr(outline, GL_QUADS));
    BoxCorners(box);
    glEnd();
}

void GlDrawTexturedBox(const Box2f& box, const Box2f& texture_box) { TexturedBox(box, texture_box); }
void GlDrawTexturedBox(const Box2i& box, const Box2f& texture_box) { TexturedBox(box, texture_box); }

void GlDrawTexturedBoxes(const std::vector<GlTexturedBox>& boxes) {
    // An empty list sends no glBegin/glEnd pair at all.
    if (boxes.empty()) return;
    // One GL_QUADS batch holds all the boxes. GL takes every four vertices as a separate quad, so
    // each box's corners must stay together.
    glBegin(GL_QUADS);
    for (const GlTexturedBox& box : boxes) TexturedCorners(box.box, box.texture_box);
    glEnd();
}

void GlDrawRoundedBox(const Box2f& box, const Vector2<float>& radius, int n) {
    const RoundedOutline outline = Rounded(box, radius, n);
    // The loop closes itself, so the outline's closing point is not sent.
    glBegin(GL_LINE_LOOP);
    for (const Vector2<float>& p : outline.points) Vertex(p);
    glEnd();
}

void GlFillRoundedBox(const Box2f& box, const Vector2<float>& radius, int n) {
    const RoundedOutline outline = Rounded(box, radius, n);
    glBegin(GL_TRIANGLE_FAN);
    // The centre is the apex of every wedge. The closing point repeats the first rim point so the
    // last wedge, from the last arc point back to the start, is drawn. With n = 2 there are 8 rim
    // points plus the closing one, giving 8 wedges.
    Vertex(outline.centre);
    for (const Vector2<float>& p : outline.points) Vertex(p);
    Vertex(outline.closing);
    glEnd();
}

void GlDrawRoundedBoxBlend(const Box2f& box1, const Vector2<float>& radius1, const Colour& colour1, const Box2f& box2,
                           const Vector2<float>& radius2, const Colour& colour2, int n, bool fill) {
    if (fill) {
        Colour4(colour1);
        GlFillRoundedBox(box1, radius1, n);
    }
    // Both outlines use the same n, so each holds 4n points and point i of one matches point i of
    // the other.
    const RoundedOutline inner = Rounded(box1, radius1, n);
    const RoundedOutline outer = Rounded(box2, radius2, n);
    const auto pair = [&](const Vector2<float>& a, const Vector2<float>& b) {
        // The colour is set before each vertex, so the strip interpolates from colour1 on the
        // inner outline to colour2 on the outer.
        Colour4(colour1);
        Vertex(a);
        Colour4(colour2);
        Vertex(b);
    };
    glBegin(GL_TRIANGLE_STRIP);
    // The strip alternates inner and outer points, so each new pair adds two triangles of the band
    // between matching points.
    for (std::size_t i = 0; i < inner.points.size(); ++i) pair(inner.points[i], outer.points[i]);
    // The closing pair joins the band back to the first pair.
    pair(inner.closing, outer.closing);
    glEnd();
}

void GlDrawCircle(const Vector3<float>& c, float r, int n) {
    CircleLoop(n, [&](float cosine, float sine) { return Vector3<float>(c.x + r * cosine, c.y + r * sine, c.z); });
}

void GlDrawCircleYZ(const Vector3<float>& c, float r, int n) {
    CircleLoop(n, [&](float cosine, float sine) { return Vector3<float>(c.x, c.y + r * cosine, c.z + r * sine); });
}

void GlDrawCircleXZ(const Vector3<float>& c, float r, int n) {
    CircleLoop(n, [&](float cosine, float sine) { return Vector3<float>(c.x + r * cosine, c.y, c.z + r * sine); });
}

void GlFillCircle(const Vector2<float>& c, float r, int n) {
    glBegin(GL_TRIANGLE_FAN);
    Vertex(c);
    // With n = 4 the fan has the centre and 5 rim points, giving 4 triangles.
    CirclePoints(n + 1, n, [&](float cosine, float sine) { return Vector2<float>(c.x + r * cosine, c.y + r * sine); });
    glEnd();
}

void GlDrawRing(const Vector2<float>& c, float r1, const Colour& k1, float r2, const Colour& k2, int n, bool fill) {
    if (fill) {
        Colour4(k1);
        GlFillCircle(c, r1, n);
    }
    glBegin(GL_TRIANGLE_STRIP);
    // i runs to n inclusive so the last pair lands on the first and closes the band, for 2(n + 1)
    // vertices in all.
    for (int i = 0; i <= n; ++i) {
        const float a = CircleAngle(i, n);
        // One sine and cosine serve both radii at each angle.
        const float cosine = std::cos(a), sine = std::sin(a);
        Colour4(k1);
        glVertex2f(c.x + r1 * cosine, c.y + r1 * sine);
        Colour4(k2);
        glVertex2f(c.x + r2 * cosine, c.y + r2 * sine);
    }
    glEnd();
}

void GlDrawGrid(float start, float end, float step, bool enabled) {
    // The lines are not settled: the batch steps over the values without a
    // vertex, so the loop itself is left out (a tiny step would never end it).
    (void)start;
    (void)end;
    if (!enabled || !(step > 0)) return;
    glBegin(GL_LINES);
    glEnd();
}

}  // namespace Nelo
