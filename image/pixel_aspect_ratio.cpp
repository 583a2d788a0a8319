#include "image/pixel_aspect_ratio.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "core/errors.h"

namespace Nelo {

namespace {

// The "C" numeric locale, whatever the process has selected with setlocale.
locale_t CLocale() {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c_locale;
}

// The smallest double that rounds to infinity as a float.
constexpr double FLOAT_ROUNDING_LIMIT = 0x1.ffffffp+127;

bool StartsNumber(char c) { return (c >= '0' && c <= '9') || c == '.'; }

}  // namespace

PixelAspectRatio PixelAspectRatio::ForSize(const Vector2<int>& size) {
    return size == Vector2<int>(720, 576) ? PixelAspectRatio(PIXEL_ASPECT_RATIOS[1].value) : PixelAspectRatio(1.0f);
}

String PixelAspectRatio::Text() const {
    // to_chars with a precision prints as printf's "%.9g" does, but never
    // with the locale's decimal separator.
    char digits[20];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(value_), std::chars_format::general, 9);
    return String(digits, result.ptr);
}

void ParsePixelAspectRatio(const String& text, PixelAspectRatio& out) {
    for (const NamedPixelAspectRatio& named : PIXEL_ASPECT_RATIOS)
        if (text == named.name) {
            out = named.value;
            return;
        }
    if (text.empty() || !StartsNumber(text[0])) Error("Unknown pixel aspect ratio name: %s", text.c_str());
    // No sign can come first, so the number is not negative. Beyond the float
    // range it rounds as the processor would round it, to the largest float
    // or to infinity, not through an undefined conversion.
    const double value = strtod_l(text.c_str(), nullptr, CLocale());
    if (value >= FLOAT_ROUNDING_LIMIT)
        out = std::numeric_limits<float>::infinity();
    else if (value > std::numeric_limits<float>::max())
        out = std::numeric_limits<float>::max();
    else
        out = static_cast<float>(value);
}

}  // namespace Nelo
