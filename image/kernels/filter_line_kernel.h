#pragma once
// What the decimation, resampling and convolution kernels share: a source
// pixel read as a colour and added with a weight, the sum stored in the
// destination format, the choice between packed and strided addressing, and
// the correlation loop with clamped ends.

#include <cstddef>
#include <type_traits>
#include <vector>

#include "image/kernels/format_dispatch.h"
#include "image/kernels/pixel.h"

namespace Nelo::detail {

// sum += the colour of the S pixel at address times w, every channel (alpha
// included) one single-precision product and one sum. A pixel without alpha
// reads with alpha 1, so the alpha of the sum is the sum of the weights.
template <PixelType S>
inline void AddWeightedColour(FloatRgba& sum, const unsigned char* address, float w) {
    const S pixel = LoadPixel<S>(address);
    Colour colour;
    if constexpr (S::hasAlpha)
        PixelToColour(colour, pixel);
    else
        PixelToColour(colour, pixel, 1.0f);
    AccumulatePixel(sum, ScalePixel(AsPixel(colour), w));
}

template <PixelType D>
inline void StoreColour(unsigned char* address, const FloatRgba& sum) {
    D pixel;
    ConvertPixel(pixel, sum);
    StorePixel(address, pixel);
}

// Calls body(source step, destination step) once: with the pixel sizes as
// compile-time constants when both lines are packed, else with the strides.
// Only the addressing differs between the two.
template <PixelType S, PixelType D, typename Body>
inline void WithLineSteps(int sourceStride, int destinationStride, Body&& body) {
    if (sourceStride == int(sizeof(S)) && destinationStride == int(sizeof(D)))
        body(std::integral_constant<std::ptrdiff_t, std::ptrdiff_t(sizeof(S))>(),
             std::integral_constant<std::ptrdiff_t, std::ptrdiff_t(sizeof(D))>());
    else
        body(std::ptrdiff_t(sourceStride), std::ptrdiff_t(destinationStride));
}

// Output i, for i from 0 to outputs - 1, of a correlation of a line of count
// S pixels centred on source pixel i d: weight j goes with source pixel
// i d + j - n / 2 for n weights, clamped to the line. Each output starts from
// a value-initialised (zero) Sum, adds its taps in weight order by add(sum, source pixel
// address, weight), and is written by store(destination pixel address, sum).
template <PixelType S, PixelType D, typename Sum, typename Add, typename Store>
inline void CorrelateLine(std::ptrdiff_t outputs, int count, std::ptrdiff_t d, const void* source, int sourceStride,
                          void* destination, int destinationStride, const std::vector<float>& kernel, Add&& add,
                          Store&& store) {
    const std::ptrdiff_t taps = std::ptrdiff_t(kernel.size());
    const std::ptrdiff_t half = taps / 2;
    const std::ptrdiff_t last = count - 1;
    const float* const weights = kernel.data();
    const auto* const from = static_cast<const unsigned char*>(source);
    auto* const to = static_cast<unsigned char*>(destination);
    WithLineSteps<S, D>(sourceStride, destinationStride, [&](auto sourceStep, auto destinationStep) {
        for (std::ptrdiff_t i = 0; i < outputs; ++i) {
            Sum sum{};
            const std::ptrdiff_t start = i * d - half;
            if (start >= 0 && start + taps - 1 <= last) {
                // Inside the line: no tap needs the end pixels repeated.
                const unsigned char* pixel = from + start * sourceStep;
                for (std::ptrdiff_t j = 0; j < taps; ++j) add(sum, pixel + j * sourceStep, weights[j]);
            } else {
                for (std::ptrdiff_t j = 0; j < taps; ++j) {
                    std::ptrdiff_t k = start + j;
                    k = k < 0 ? 0 : k > last ? last : k;
                    add(sum, from + k * sourceStep, weights[j]);
                }
            }
            store(to + i * destinationStep, sum);
        }
    });
}

}  // namespace Nelo::detail
