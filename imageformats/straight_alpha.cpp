/*
 * Premultiplies 2- and 4-channel images in place. It picks the component type and runs one loop
 * per type over every pixel, with alpha taken from the last channel.
 */
#include "imageformats/straight_alpha.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "image/kernels/pixel.h"

namespace Nelo {

namespace {

template <typename Sample>
Sample Multiplied(Sample colour, Sample alpha) {
    if constexpr (std::is_integral_v<Sample>) {
        // For a byte, 200 by 128 gives (25600 + 127) / 255 = 100. For a short, the largest product
        // plus 32767 still fits in 32 bits.
        constexpr std::uint32_t FULL = std::numeric_limits<Sample>::max();
        return static_cast<Sample>((std::uint32_t(colour) * alpha + FULL / 2) / FULL);
    } else {
        return static_cast<Sample>(float(colour) * float(alpha));
    }
}

// Alpha is the last channel; samples are copied in and out, as a view's
// pixels need not be aligned for their component.
template <typename Sample>
void Premultiply(Image& image) {
    const int channels = image.GetPixelFormat().channels;
    const Vector2<int> size = image.Size();
    const std::ptrdiff_t stride = image.PixelStride();
    for (int y = 0; y < size.y; ++y) {
        unsigned char* pixel = image.PixelAddress({0, y});
        for (int x = 0; x < size.x; ++x, pixel += stride) {
            // Four slots cover the largest pixel; only the first channels slots are used.
            Sample samples[4];
            std::memcpy(samples, pixel, sizeof(Sample) * static_cast<std::size_t>(channels));
            // Alpha itself stays as it is.
            for (int c = 0; c < channels - 1; ++c) samples[c] = Multiplied(samples[c], samples[channels - 1]);
            std::memcpy(pixel, samples, sizeof(Sample) * static_cast<std::size_t>(channels));
        }
    }
}

}  // namespace

void PremultiplyStraightAlpha(Image& image) {
    const PixelFormat format = image.GetPixelFormat();
    // Only these counts carry an alpha channel.
    if (format.channels != 2 && format.channels != 4) return;
    switch (format.component) {
        case BYTE_COMPONENT: return Premultiply<Byte>(image);
        case SHORT_COMPONENT: return Premultiply<Short>(image);
        case HALF_COMPONENT: return Premultiply<half>(image);
        case FLOAT_COMPONENT: return Premultiply<float>(image);
    }
}

}  // namespace Nelo
