#pragma once

namespace Nelo {

// The RGBA colour that pixel reads, writes and point operations exchange.
struct Colour {
    float red = 0, green = 0, blue = 0, alpha = 0;
    constexpr Colour() = default;
    constexpr Colour(float r, float g, float b, float a = 1.0f) : red(r), green(g), blue(b), alpha(a) {}
    friend constexpr bool operator==(const Colour&, const Colour&) = default;
};

}  // namespace Nelo
