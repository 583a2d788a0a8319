#pragma once
// Small helpers of the immediate-mode drawing sources: vertices and normals
// from the vector types, batches, the angles of regular polygons and the few
// vector sums they need.

#include <numbers>

#include <GL/gl.h>

#include "core/vector.h"

namespace Nelo::gl_immediate {

inline void Vertex(const Vector2<float>& p) { glVertex2f(p.x, p.y); }
inline void Vertex(const Vector3<float>& p) { glVertex3fv(&p.x); }
inline void Normal(const Vector3<float>& n) { glNormal3fv(&n.x); }

template <typename... Points>
void Vertices(const Points&... points) {
    (Vertex(points), ...);
}

// One glBegin/glEnd batch of the points in order.
template <typename... Points>
void Batch(GLenum mode, const Points&... points) {
    glBegin(mode);
    Vertices(points...);
    glEnd();
}

// 2 pi i / n, the product and quotient in double, rounded to float.
inline float CircleAngle(int i, int n) { return float(2 * std::numbers::pi * i / n); }

inline Vector3<float> Sum(const Vector3<float>& a, const Vector3<float>& b) {
    return Vector3<float>(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3<float> Difference(const Vector3<float>& a, const Vector3<float>& b) {
    return Vector3<float>(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3<float> Scaled(const Vector3<float>& a, float s) { return Vector3<float>(a.x * s, a.y * s, a.z * s); }
inline Vector3<float> Cross(const Vector3<float>& a, const Vector3<float>& b) {
    return Vector3<float>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

}  // namespace Nelo::gl_immediate
