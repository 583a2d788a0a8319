#pragma once

#include <cmath>

namespace Nelo {

// Plain value types: no invariants, copied freely.
template <typename T>
struct Vector2 {
    T x{}, y{};
    constexpr Vector2() = default;
    constexpr Vector2(T x_, T y_) : x(x_), y(y_) {}
    friend constexpr bool operator==(const Vector2&, const Vector2&) = default;
};

template <typename T>
struct Vector3 {
    T x{}, y{}, z{};
    constexpr Vector3() = default;
    constexpr Vector3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    friend constexpr bool operator==(const Vector3&, const Vector3&) = default;

    // Scales the vector to length 1 in place, with one reciprocal of the
    // length and three multiplications. A vector whose length is 0 (or not a
    // number) becomes the zero vector, so a zero vector stays as it is.
    Vector3& Normalise() {
        // The sum of squares in double does not underflow for tiny floats.
        const double length = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
        if (!(length > 0)) {
            x = y = z = T(0);
            return *this;
        }
        const T reciprocal = T(1) / T(length);
        x *= reciprocal;
        y *= reciprocal;
        z *= reciprocal;
        return *this;
    }
};

template <typename T>
struct Colour3 {
    T red{}, green{}, blue{};
    constexpr Colour3() = default;
    constexpr Colour3(T r, T g, T b) : red(r), green(g), blue(b) {}
    friend constexpr bool operator==(const Colour3&, const Colour3&) = default;
};

using Vector2f = Vector2<float>;
using Vector = Vector3<float>;

// The vector scaled to length 1; the zero vector when its length is 0.
inline Vector3<float> Normalised(Vector3<float> vector) { return vector.Normalise(); }

}  // namespace Nelo
