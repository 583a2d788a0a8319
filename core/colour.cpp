/*
 * Colour parsing from "#rrggbb" text or preset names, plus HSV and RGB conversion. Preset names
 * are looked up through a name index built once from the preset table; Colour wraps the parsed
 * value with alpha 1.
 */
#include "core/colour.h"

#include <cmath>

#include "core/enumeration.h"
#include "core/errors.h"

namespace Nelo {

namespace {

// 0.003921569 is 1/255, mapping a byte to [0, 1].
constexpr float BYTE_TO_UNIT = 0.003921569f;  // 1 / 255

// Built on first use and kept for the life of the process.
const NameIndex* PresetIndex() {
    static const NameIndex* const index = [] {
        auto* built = new NameIndex;
        const ColourPreset* presets = ColourPresets();
        // Each preset name maps to its table position, which PresetColour then reads.
        for (int i = 0; i < COLOUR_PRESET_COUNT; ++i) NameIndexSet(built, presets[i].name, i);
        return built;
    }();
    return index;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The leading hexadecimal digits of the (at most) two characters at position;
// 0 when there are none.
int HexPair(const String& text, std::size_t position) {
    int value = 0;
    // Example: "#ff8000" gives 255, 128 and 0; "#f" gives 15 for red and 0 for the rest, and "#1x"
    // stops at the x, giving 1.
    for (std::size_t i = position; i < position + 2 && i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) break;
        value = value * 16 + digit;
    }
    return value;
}

Colour3<float> PresetColour(int index) {
    const ColourPreset& preset = ColourPresets()[index];
    return Colour3<float>(preset.red * BYTE_TO_UNIT, preset.green * BYTE_TO_UNIT, preset.blue * BYTE_TO_UNIT);
}

}  // namespace

Colour3<float> ColourFromText(const String& text, int preset_index) {
    if (!text.empty() && text[0] == '#')
        return Colour3<float>(HexPair(text, 1) * BYTE_TO_UNIT, HexPair(text, 3) * BYTE_TO_UNIT,
                              HexPair(text, 5) * BYTE_TO_UNIT);
    // Index -1 means look the text up by name; any other index outside the table is an error.
    if (preset_index == -1) {
        const int index = ColourIndex(text);
        if (index < 0) Error("%s", ("No such colour preset (" + text + ")").c_str());
        return PresetColour(index);
    }
    if (preset_index < 0 || preset_index >= COLOUR_PRESET_COUNT)
        Error("No such colour preset index (%d)", preset_index);
    return PresetColour(preset_index);
}

Colour::Colour(const String& text, int preset_index) {
    const Colour3<float> colour = ColourFromText(text, preset_index);
    red = colour.red;
    green = colour.green;
    blue = colour.blue;
    alpha = 1;
}

void HsvToRgb(Colour3<float>& colour, float hue, float saturation, float value) {
    // Only the fraction of the hue counts, times six; example: hue 0.5 gives x = 3, sector 3, f =
    // 0 and the colour (p, value, value).
    const double x = double(hue - std::floor(hue)) * 6;
    const float rounded = float(x);
    // When the product rounds to 6, or the hue is NaN, no case matches and the colour keeps what
    // it had, black in the returning overload.
    const int sector = rounded >= 0 && rounded < 6 ? int(rounded) : 6;  // 6 also for a hue that is no number
    const float f = float(x - sector);
    const float p = value * (1 - saturation);
    const float q = value * (1 - saturation * f);
    const float t = value * (1 - saturation * (1 - f));
    switch (sector) {
        case 0: colour = Colour3<float>(value, t, p); break;
        case 1: colour = Colour3<float>(q, value, p); break;
        case 2: colour = Colour3<float>(p, value, t); break;
        case 3: colour = Colour3<float>(p, q, value); break;
        case 4: colour = Colour3<float>(t, p, value); break;
        case 5: colour = Colour3<float>(value, p, q); break;
        default: break;  // the fraction rounded up to a whole turn
    }
}

Colour3<float> HsvToRgb(float hue, float saturation, float value) {
    Colour3<float> colour(0, 0, 0);
    HsvToRgb(colour, hue, saturation, value);
    return colour;
}

void RgbToHsv(const Colour3<float>& colour, float& hue, float& saturation, float& value) {
    const float largest = std::fmax(colour.red, std::fmax(colour.green, colour.blue));
    const float smallest = std::fmin(colour.red, std::fmin(colour.green, colour.blue));
    const float delta = largest - smallest;
    value = largest;
    hue = 0;
    saturation = 0;
    // Black has no saturation; a grey has none either, and both keep hue 0.
    if (largest == 0) return;
    saturation = delta / largest;
    if (saturation == 0) return;
    float sixths;
    if (colour.red == largest)
        sixths = (colour.green - colour.blue) / delta;
    else if (colour.green == largest)
        sixths = 2 + (colour.blue - colour.red) / delta;
    else
        sixths = 4 + (colour.red - colour.green) / delta;
    // Example: (1, 0, 0.5) gives sixths -0.5, turns about -0.083 and hue about 0.917.
    const float turns = sixths * 0.16666667f;
    hue = turns - std::floor(turns);
    if (hue >= 1) hue = 0;  // a tiny negative turn rounds up to a whole one
}

int ColourIndex(const String& name) { return NameIndexLookup(PresetIndex(), name); }

bool IsColourName(const String& name) { return ColourIndex(name) >= 0; }

Strings ColourNames() { return NameIndexNames(PresetIndex()); }

}  // namespace Nelo
