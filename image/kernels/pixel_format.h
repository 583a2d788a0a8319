#pragma once
// The layout of one pixel: a channel count and a component type.

#include <cstdint>

#include "core/string.h"

namespace Nelo {

// How each channel of a pixel is stored. The values are part of the line
// kernels' interface: dispatchers receive them as plain integers.
enum ComponentType : std::int32_t {
    BYTE_COMPONENT = 0,   // unsigned 8-bit, 255 is 1.0
    SHORT_COMPONENT = 1,  // unsigned 16-bit, 65535 is 1.0
    HALF_COMPONENT = 2,   // 16-bit float (Imath half)
    FLOAT_COMPONENT = 3,  // IEEE single precision
};

// Channels: 1 grey, 2 grey and alpha, 3 red green blue, 4 red green blue alpha.
// Nothing enforces the ranges; any other component value reads as byte below.
struct PixelFormat {
    std::int32_t channels = 4;
    ComponentType component = BYTE_COMPONENT;

    constexpr PixelFormat() = default;
    constexpr PixelFormat(int channels_, ComponentType component_) : channels(channels_), component(component_) {}

    constexpr int Components() const { return channels; }
    constexpr int ComponentSize() const {
        return component == FLOAT_COMPONENT ? 4 : (component == SHORT_COMPONENT || component == HALF_COMPONENT) ? 2 : 1;
    }
    constexpr int PixelSize() const { return channels * ComponentSize(); }
    // "byte", "short", "half" or "float".
    String ComponentName() const;
    // The component name followed by the channel count in brackets: "float[4]".
    String Text() const;

    friend constexpr bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

// Reads the text form; raises "Unknown pixel format component type: " or
// "Unsupported pixel format components: " and leaves the format unchanged.
void ParsePixelFormat(const String& text, PixelFormat& format);

}  // namespace Nelo
