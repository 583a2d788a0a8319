#pragma once
// A 2-D outline drawn over a GL window, with the triangles that fill it, their
// bounds and a per-triangle matrix for a quick inside test. Everything derived
// from the outline is rebuilt on demand after the outline changes.

#include <vector>

#include "core/box.h"
#include "core/matrix.h"
#include "core/vector.h"

namespace Nelo {

struct PolygonOutline {
    std::vector<Vector2f> points;
    bool closed = false;
};

// Triangles as index triples into a vertex list.
struct TriangleList {
    std::vector<Vector2f> vertices;
    std::vector<unsigned int> indices;
};

// The triangulation of an outline of three or more points. There is none:
// it raises "Unimplemented".
TriangleList Triangulate(const std::vector<Vector2f>& points);

// What Polygon::Triangles calls for three or more points: Triangulate unless
// replaced. Returns the function it replaces; null restores Triangulate.
using Triangulator = TriangleList (*)(const std::vector<Vector2f>& points);
Triangulator SetTriangulator(Triangulator triangulator);

class Polygon {
public:
    // A triangle's bounds, and the inverse of the frame that maps (u, v) to
    // P0 + u (P1 - P0) + v (P2 - P0): it gives a point's barycentric (u, v).
    struct Triangle {
        Box2f bounds;
        Matrix inverse;
    };

    Polygon() = default;

    // Appends the point unless it equals an existing point (then nothing at
    // all happens) or lies within min_distance of the last one; in both
    // cases that reach the distance test the derived data is invalidated.
    void AddPoint(const Vector2f& point, float min_distance);
    // Empties the points and triangles; the closed flag stays.
    void Clear();
    const PolygonOutline& Outline() const { return outline_; }
    // Set or clear the closed flag; the outline's shape is unchanged.
    void SetClosed(bool closed) { outline_.closed = closed; }

    // The triangle list, made valid first. A failed triangulation raises
    // once; until the outline changes, later calls return the list as it was.
    const TriangleList& Triangles();
    // Makes the bounds and the triangle records valid (the same once-only rule).
    void Update();
    // Points on a triangle's edge are inside.
    bool Contains(const Vector2f& point);
    // All four corners inside.
    bool Contains(const Box2f& box);

    const Box2f& Bounds() const { return bounds_; }
    const std::vector<Triangle>& TriangleRecords() const { return records_; }

private:
    PolygonOutline outline_;
    bool triangles_valid_ = false;
    TriangleList triangles_;
    Box2f bounds_;
    std::vector<Triangle> records_;
    bool cache_valid_ = false;
};

}  // namespace Nelo
