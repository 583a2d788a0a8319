#pragma once
// Axis-aligned boxes given by their minimum and maximum corner.

#include <algorithm>
#include <limits>

#include "core/vector.h"

namespace Nelo {

// A box is empty when its maximum is below its minimum on some axis; the
// default box is the empty box that takes in any point (minimum the largest
// value, maximum the lowest). Float boxes are closed; integer pixel boxes
// treat the maximum corner as exclusive, so the box of a size (w, h) is
// (0, 0)-(w, h) and a box with max = min on an axis is flat but not empty.
template <typename T>
struct Box2 {
    Vector2<T> min{std::numeric_limits<T>::max(), std::numeric_limits<T>::max()};
    Vector2<T> max{std::numeric_limits<T>::lowest(), std::numeric_limits<T>::lowest()};

    constexpr Box2() = default;
    constexpr Box2(const Vector2<T>& low, const Vector2<T>& high) : min(low), max(high) {}
    constexpr Box2(T min_x, T min_y, T max_x, T max_y) : min(min_x, min_y), max(max_x, max_y) {}
    // The box from the origin to the size.
    constexpr explicit Box2(const Vector2<T>& size) : min(T(0), T(0)), max(size) {}
    friend constexpr bool operator==(const Box2&, const Box2&) = default;

    constexpr bool IsEmpty() const { return max.x < min.x || max.y < min.y; }
    // max - min, or 0 on both axes for an empty box.
    constexpr Vector2<T> Size() const {
        if (IsEmpty()) return Vector2<T>(T(0), T(0));
        return Vector2<T>(max.x - min.x, max.y - min.y);
    }
    // Grows the box to take in the point.
    constexpr void ExtendBy(const Vector2<T>& point) {
        min.x = std::min(min.x, point.x);
        min.y = std::min(min.y, point.y);
        max.x = std::max(max.x, point.x);
        max.y = std::max(max.y, point.y);
    }
};

template <typename T>
struct Box3 {
    Vector3<T> min{std::numeric_limits<T>::max(), std::numeric_limits<T>::max(), std::numeric_limits<T>::max()};
    Vector3<T> max{std::numeric_limits<T>::lowest(), std::numeric_limits<T>::lowest(),
                   std::numeric_limits<T>::lowest()};

    constexpr Box3() = default;
    constexpr Box3(const Vector3<T>& low, const Vector3<T>& high) : min(low), max(high) {}
    friend constexpr bool operator==(const Box3&, const Box3&) = default;

    constexpr bool IsEmpty() const { return max.x < min.x || max.y < min.y || max.z < min.z; }
    constexpr Vector3<T> Size() const {
        if (IsEmpty()) return Vector3<T>(T(0), T(0), T(0));
        return Vector3<T>(max.x - min.x, max.y - min.y, max.z - min.z);
    }
    constexpr void ExtendBy(const Vector3<T>& point) {
        min.x = std::min(min.x, point.x);
        min.y = std::min(min.y, point.y);
        min.z = std::min(min.z, point.z);
        max.x = std::max(max.x, point.x);
        max.y = std::max(max.y, point.y);
        max.z = std::max(max.z, point.z);
    }
};

using Box2f = Box2<float>;
using Box2i = Box2<int>;
using Box3f = Box3<float>;

// The width and height of a pixel box, (0, 0) for an empty one.
constexpr Vector2<int> BoxSize(const Box2i& box) { return box.Size(); }

}  // namespace Nelo
