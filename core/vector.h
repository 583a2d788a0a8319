#pragma once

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
};

template <typename T>
struct Colour3 {
    T red{}, green{}, blue{};
    constexpr Colour3() = default;
    constexpr Colour3(T r, T g, T b) : red(r), green(g), blue(b) {}
    friend constexpr bool operator==(const Colour3&, const Colour3&) = default;
};

}  // namespace Nelo
