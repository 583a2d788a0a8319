/*
 * Sets pixel aspect ratios from a frame size, from one of the named video ratios, or from a
 * leading number in text.
 */
#include "image/pixel_aspect_ratio.h"

#include "base/resources.h"
#include "core/errors.h"

namespace Nelo {

PixelAspectRatio PixelAspectRatio::ForSize(const Vector2<int>& size) {
    // Only an exact 720 x 576 size gets entry 1 of the table ("pal_4_3"). Every other size,
    // including 720 x 480, gets 1.
    return size == Vector2<int>(720, 576) ? PixelAspectRatio(PIXEL_ASPECT_RATIOS[1].value) : PixelAspectRatio(1.0f);
}

String PixelAspectRatio::Text() const { return FloatText(value_); }

void ParsePixelAspectRatio(const String& text, PixelAspectRatio& out) {
    // Names are matched first, so a name like "pal" never reaches the numeric parse.
    for (const NamedPixelAspectRatio& named : PIXEL_ASPECT_RATIOS)
        if (text == named.name) {
            out = named.value;
            return;
        }
    // Only a digit or a point may come first: no sign, no blank.
    if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.'))
        Error("Unknown pixel aspect ratio name: %s", text.c_str());
    out = FloatFromText(text);
}

}  // namespace Nelo
