/*
 * Converts a pixel format to and from its text form, a component name followed by the channel
 * count in brackets; parsing checks the name against the four names and the count against 1 to 4.
 */
#include "image/kernels/pixel_format.h"

#include <cstdlib>

#include "core/errors.h"

namespace Nelo {

String PixelFormat::ComponentName() const {
    switch (component) {
    case FLOAT_COMPONENT: return "float";
    case SHORT_COMPONENT: return "short";
    case HALF_COMPONENT: return "half";
    // Any other value reads as byte, as it does in ComponentSize.
    default: return "byte";
    }
}

String PixelFormat::Text() const {
    return ComponentName() + "[" + String(channels) + "]";
}

void ParsePixelFormat(const String& text, PixelFormat& format) {
    const std::size_t open = text.find('[');
    // Without a bracket the whole text is the name and the count stays empty, which strtol reads
    // as 0, so "float" alone is rejected as 0 components.
    const String name = text.substr(0, open);
    ComponentType component;
    if (name == "float") component = FLOAT_COMPONENT;
    else if (name == "short") component = SHORT_COMPONENT;
    else if (name == "half") component = HALF_COMPONENT;
    else if (name == "byte") component = BYTE_COMPONENT;
    else Error("Unknown pixel format component type: %s", name.c_str());

    String count;
    if (open != String::npos) {
        const std::size_t close = text.find(']', open + 1);
        count = text.substr(open + 1, close == String::npos ? String::npos : close - open - 1);
    }
    // strtol semantics: blanks and a sign first, stop at the first non-digit;
    // a value beyond long is clamped there and is rejected like any other.
    const long channels = std::strtol(count.c_str(), nullptr, 10);
    if (channels < 1 || channels > 4) Error("Unsupported pixel format components: %ld", channels);
    format = PixelFormat(static_cast<int>(channels), component);
}

}  // namespace Nelo
