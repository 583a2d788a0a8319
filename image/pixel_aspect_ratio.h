#pragma once
// The width of a pixel relative to its height, with names for the video standards.

#include "core/string.h"
#include "core/vector.h"

namespace Nelo {

class PixelAspectRatio {
public:
    constexpr PixelAspectRatio(float value = 1.0f) : value_(value) {}
    PixelAspectRatio& operator=(float value) {
        value_ = value;
        return *this;
    }
    constexpr float Value() const { return value_; }
    constexpr operator float() const { return value_; }

    // The PAL 4:3 ratio for a frame of exactly 720 x 576, else 1.
    static PixelAspectRatio ForSize(const Vector2<int>& size);
    // "%.9g" of the value with a decimal point in every locale; parsing it
    // gives back the same float.
    String Text() const;

private:
    float value_;
};

// The named ratios, in the order names are looked up.
struct NamedPixelAspectRatio {
    const char* name;
    float value;
};
inline constexpr NamedPixelAspectRatio PIXEL_ASPECT_RATIOS[] = {
    {"pal", 1.06666672f},     {"pal_4_3", 1.06666672f},   {"pal_16_9", 1.89629638f},
    {"ntsc", 0.909090936f},   {"ntsc_4_3", 0.909090936f}, {"ntsc_16_9", 1.6161617f},
};

// A name of the table (exact case), or a number beginning with a digit or
// '.' (what follows the number is ignored; read as in the "C" locale). Any
// other text raises "Unknown pixel aspect ratio name: " + text and leaves out
// unchanged.
void ParsePixelAspectRatio(const String& text, PixelAspectRatio& out);

}  // namespace Nelo
