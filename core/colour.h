#pragma once
// Colours: the RGBA colour, HSV conversions and the named colour presets.

#include <cstdint>

#include "core/string.h"
#include "core/vector.h"

namespace Nelo {

// The RGBA colour that pixel reads, writes and point operations exchange.
struct Colour {
    float red = 0, green = 0, blue = 0, alpha = 0;
    constexpr Colour() = default;
    constexpr Colour(float r, float g, float b, float a = 1.0f) : red(r), green(g), blue(b), alpha(a) {}
    // A colour from "#rrggbb" (hexadecimal, either case, later characters
    // ignored), else from the preset at preset_index, else (preset_index -1)
    // from the preset named by the whole text. Alpha is 1. An unknown name
    // raises "No such colour preset (" + text + ")".
    Colour(const String& text, int preset_index);
    friend constexpr bool operator==(const Colour&, const Colour&) = default;

    static const Colour BLACK, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE;
};

inline constexpr Colour Colour::BLACK(0, 0, 0);
inline constexpr Colour Colour::RED(1, 0, 0);
inline constexpr Colour Colour::GREEN(0, 1, 0);
inline constexpr Colour Colour::YELLOW(1, 1, 0);
inline constexpr Colour Colour::BLUE(0, 0, 1);
inline constexpr Colour Colour::MAGENTA(1, 0, 1);
inline constexpr Colour Colour::CYAN(0, 1, 1);
inline constexpr Colour Colour::WHITE(1, 1, 1);

// Hue in turns (only its fraction counts), saturation and value. A hue a hair
// below a whole number, whose sixfold fraction rounds to 6, writes nothing.
void HsvToRgb(Colour3<float>& colour, float hue, float saturation, float value);
// The same starting from black.
Colour3<float> HsvToRgb(float hue, float saturation, float value);
// The hue is a fraction of a turn in [0, 1); greys have hue 0.
void RgbToHsv(const Colour3<float>& colour, float& hue, float& saturation, float& value);

// The red, green and blue of Colour (text, preset_index).
Colour3<float> ColourFromText(const String& text, int preset_index);

// A named colour of the X Window System's colour database, indexed from 0.
struct ColourPreset {
    const char* name;
    std::uint8_t red, green, blue;
};
inline constexpr int COLOUR_PRESET_COUNT = 751;
// The table of COLOUR_PRESET_COUNT presets.
const ColourPreset* ColourPresets();

// The preset index of a name (of several entries with one name, the last),
// or -1. Names compare exactly.
int ColourIndex(const String& name);
bool IsColourName(const String& name);
// The distinct preset names in text order.
Strings ColourNames();

}  // namespace Nelo
