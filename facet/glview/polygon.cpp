/*
 * Keeps a polygon's outline and, on demand, its triangulation, bounds and per-triangle inverse
 * frames for the inside tests. AddPoint and Clear change the outline and mark both derived parts
 * stale. Triangles rebuilds the triangle list through a replaceable file-wide triangulator, and
 * Update rebuilds the bounds and records from that list. Each Contains calls Update first. Fewer
 * than three points give no triangles, so Contains is false for them.
 */
#include "facet/glview/polygon.h"

#include <cmath>

#include "core/errors.h"

namespace Nelo {

namespace {

// This pointer is shared by every Polygon; it starts as Triangulate, which raises.
Triangulator triangulator = Triangulate;

}  // namespace

TriangleList Triangulate(const std::vector<Vector2f>&) { Unimplemented(); }

Triangulator SetTriangulator(Triangulator replacement) {
    const Triangulator previous = triangulator;
    // Null restores the default, so triangulator is never null when Triangles calls it.
    triangulator = replacement ? replacement : Triangulate;
    return previous;
}

void Polygon::AddPoint(const Vector2f& point, float min_distance) {
    // An exact duplicate anywhere in the outline returns before the stale flags are set.
    for (const Vector2f& existing : outline_.points)
        if (existing == point) return;
    if (outline_.points.empty()) {
        outline_.points.push_back(point);
    } else {
        const Vector2f& last = outline_.points.back();
        const float dx = point.x - last.x, dy = point.y - last.y;
        // Example: with last point (0, 0) and min_distance 1, the point (0, 1) is exactly 1 away
        // and is dropped, while (0, 1.5) is added. Either way the flags below are cleared.
        if (std::sqrt(dx * dx + dy * dy) > min_distance) outline_.points.push_back(point);
    }
    triangles_valid_ = false;
    cache_valid_ = false;
}

void Polygon::Clear() {
    outline_.points.clear();
    triangles_.vertices.clear();
    triangles_.indices.clear();
    triangles_valid_ = false;
    cache_valid_ = false;
}

const TriangleList& Polygon::Triangles() {
    if (triangles_valid_) return triangles_;
    // Valid before the work: a triangulation that fails raises once only.
    triangles_valid_ = true;
    const std::vector<Vector2f> points = outline_.points;
    if (points.size() >= 3) {
        triangles_ = triangulator(points);
    } else {
        triangles_.vertices.clear();
        triangles_.indices.clear();
    }
    return triangles_;
}

void Polygon::Update() {
    if (cache_valid_) return;
    // This is set before Triangles runs, so a raising triangulation leaves the bounds and records
    // as they were until the outline changes.
    cache_valid_ = true;
    const TriangleList& triangles = Triangles();

    bounds_ = Box2f();
    for (const Vector2f& vertex : triangles.vertices) bounds_.ExtendBy(vertex);

    records_.clear();
    const std::size_t count = triangles.indices.size() / 3;
    records_.reserve(count);
    for (std::size_t t = 0; t < count; ++t) {
        // at() raises std::out_of_range if a triangulator returns an index past the end of its
        // vertex list.
        const Vector2f& p0 = triangles.vertices.at(triangles.indices[3 * t]);
        const Vector2f& p1 = triangles.vertices.at(triangles.indices[3 * t + 1]);
        const Vector2f& p2 = triangles.vertices.at(triangles.indices[3 * t + 2]);
        Triangle record;
        record.bounds.ExtendBy(p0);
        record.bounds.ExtendBy(p1);
        record.bounds.ExtendBy(p2);
        const Matrix frame(p1.x - p0.x, p1.y - p0.y, 0, 0,  //
                           p2.x - p0.x, p2.y - p0.y, 0, 0,  //
                           0, 0, 1, 0,                      //
                           p0.x, p0.y, 0, 1);
        // Collinear vertices make the frame singular: its inverse is the identity.
        record.inverse = frame.inverse();
        records_.push_back(record);
    }
}

bool Polygon::Contains(const Vector2f& point) {
    Update();
    const float x = point.x, y = point.y;
    // A point outside the overall bounds skips every triangle.
    if (x < bounds_.min.x || y < bounds_.min.y || x > bounds_.max.x || y > bounds_.max.y) return false;
    for (const Triangle& record : records_) {
        const Box2f& box = record.bounds;
        if (x < box.min.x || y < box.min.y || x > box.max.x || y > box.max.y) continue;
        const Matrix& m = record.inverse;
        // For the affine frame built in Update, the last column is (0, 0, 0, 1), so w is 1. The
        // point is multiplied as the row vector (x, y, 0, 1).
        const float w = 1 / (x * m[0][3] + y * m[1][3] + m[3][3]);
        const float u = (x * m[0][0] + y * m[1][0] + m[3][0]) * w;
        const float v = (x * m[0][1] + y * m[1][1] + m[3][1]) * w;
        // Example: for P0 (0, 0), P1 (2, 0) and P2 (0, 2), the point (1, 0.5) gives u 0.5 and v
        // 0.25, a sum of 0.75, so it is inside. The point (2, 1) passes the box test but gives a
        // sum of 1.5, so it is outside.
        if (u >= 0 && v >= 0 && u + v <= 1) return true;
    }
    return false;
}

bool Polygon::Contains(const Box2f& box) {
    Update();
    const Vector2f corners[] = {
        {box.min.x, box.min.y}, {box.max.x, box.min.y}, {box.min.x, box.max.y}, {box.max.x, box.max.y}};
    for (const Vector2f& corner : corners)
        if (!Contains(corner)) return false;
    return true;
}

}  // namespace Nelo
