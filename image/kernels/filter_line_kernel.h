#pragma once
// What the decimation and resampling kernels share: a source pixel read as a
// colour and added with a weight, the sum stored in the destination format,
// and the choice between packed and strided addressing.

#include <cstddef>
#include <type_traits>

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

}  // namespace Nelo::detail
