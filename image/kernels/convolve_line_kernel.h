#pragma once
// The definition of ConvolveLine<S, D>, included only where it is instantiated.

#include <type_traits>

#include "image/kernels/convolve_line.h"
#include "image/kernels/filter_line_kernel.h"

namespace Nelo {

namespace detail {
// sum += the S pixel at address times w, in S's own channels: each component
// read as a float, one single-precision product and one sum.
template <PixelType S>
inline void AddWeightedPixel(Pixel<float, S::channels>& sum, const unsigned char* address, float w) {
    const S pixel = LoadPixel<S>(address);
    for (int c = 0; c < S::channels; ++c) sum.c[c] = sum.c[c] + ComponentToFloat(pixel.c[c]) * w;
}

// One value of a sum into a component: ComponentFromFloat, but a half takes
// +0 for a value equal to zero (either sign) or not a number.
template <PixelComponent C>
inline void StoreSumComponent(C& out, float x) {
    if constexpr (std::is_same_v<C, half>)
        out = (x == 0.0f || x != x) ? half(half::FromBits, 0) : half(x);
    else
        ComponentFromFloat(out, x);
}

// A sum in the channels of its source stored as a pixel of D by the channel
// map of ConvertPixel.
template <PixelType D, int N>
inline void StoreSum(unsigned char* address, const Pixel<float, N>& sum) {
    using Sum = Pixel<float, N>;
    D pixel;
    if constexpr (D::isGrey) {
        if constexpr (Sum::isGrey)
            StoreSumComponent(pixel.c[0], sum.c[0]);
        else
            StoreSumComponent(pixel.c[0], GreyOf(sum));
    } else {
        for (int c = 0; c < 3; ++c) StoreSumComponent(pixel.c[c], sum.c[Sum::isGrey ? 0 : c]);
    }
    if constexpr (D::hasAlpha) {
        if constexpr (Sum::hasAlpha)
            StoreSumComponent(pixel.Alpha(), sum.Alpha());
        else
            pixel.Alpha() = ComponentTraits<typename D::Component>::One();
    }
    StorePixel(address, pixel);
}
}  // namespace detail

template <PixelType S, PixelType D>
void ConvolveLine(int count, const S* source, int sourceStride, D* destination, int destinationStride,
                  const std::vector<float>& kernel) {
    if (count <= 0) return;
    using Sum = Pixel<float, S::channels>;
    detail::CorrelateLine<S, D, Sum>(
        count, count, 1, source, sourceStride, destination, destinationStride, kernel,
        [](Sum& sum, const unsigned char* address, float w) { detail::AddWeightedPixel<S>(sum, address, w); },
        [](unsigned char* address, const Sum& sum) { detail::StoreSum<D>(address, sum); });
}

}  // namespace Nelo

#define NELO_INSTANTIATE_CONVOLVE_LINE(S, D) \
    template void ConvolveLine<S, D>(int, const S*, int, D*, int, const std::vector<float>&);
