#pragma once
// The definition of ConvolveLine<S, D>, included only where it is instantiated.

#include <cstring>
#include <type_traits>

#include "image/kernels/convolve_line.h"
#include "image/kernels/filter_line_kernel.h"
#include "image/kernels/vector_paths.h"

namespace Nelo {

namespace detail {
// sum += the S pixel at address times w, in S's own channels: each component
// read as a float, one single-precision product and one sum.
template <PixelType S>
inline void AddWeightedPixel(Pixel<float, S::channels>& sum, const unsigned char* address, float w) {
    const S pixel = LoadPixel<S>(address);
    for (int c = 0; c < S::channels; ++c) sum.c[c] = sum.c[c] + ComponentToFloat(pixel.c[c]) * w;
}

#if NELO_HAVE_VECTOR_PATHS
// The sum of a four-channel source held in a register.
struct FourChannelSum {
    __m128 v;
};

// The four components of a pixel of S as floats, each ComponentToFloat of it.
template <PixelType S>
    requires(S::channels == 4)
inline __m128 LoadAsFloats(const unsigned char* address) {
    using C = typename S::Component;
    if constexpr (std::is_same_v<C, Byte>) {
        int bits;
        std::memcpy(&bits, address, 4);
        const __m128i zero = _mm_setzero_si128();
        const __m128i values = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero);
        return _mm_mul_ps(_mm_cvtepi32_ps(values), _mm_set1_ps(BYTE_RECIPROCAL));
    } else if constexpr (std::is_same_v<C, Short>) {
        long long bits;
        std::memcpy(&bits, address, 8);
        const __m128i values = _mm_unpacklo_epi16(_mm_cvtsi64_si128(bits), _mm_setzero_si128());
        return _mm_mul_ps(_mm_cvtepi32_ps(values), _mm_set1_ps(SHORT_RECIPROCAL));
    } else if constexpr (std::is_same_v<C, half>) {
        const S p = LoadPixel<S>(address);
        return _mm_setr_ps(float(p.c[0]), float(p.c[1]), float(p.c[2]), float(p.c[3]));
    } else {
        return _mm_loadu_ps(reinterpret_cast<const float*>(address));
    }
}
#endif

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
#if NELO_HAVE_VECTOR_PATHS
    if constexpr (S::channels == 4) {
        // The same products and sums, the four channels at once.
        using Sum = detail::FourChannelSum;
        detail::CorrelateLine<S, D, Sum>(
            count, count, 1, source, sourceStride, destination, destinationStride, kernel,
            [](Sum& sum, const unsigned char* address, float w) {
                sum.v = _mm_add_ps(sum.v, _mm_mul_ps(detail::LoadAsFloats<S>(address), _mm_set1_ps(w)));
            },
            [](unsigned char* address, const Sum& sum) {
                FloatRgba pixel;
                _mm_storeu_ps(pixel.c, sum.v);
                detail::StoreSum<D>(address, pixel);
            });
        return;
    }
#endif
    using Sum = Pixel<float, S::channels>;
    detail::CorrelateLine<S, D, Sum>(
        count, count, 1, source, sourceStride, destination, destinationStride, kernel,
        [](Sum& sum, const unsigned char* address, float w) { detail::AddWeightedPixel<S>(sum, address, w); },
        [](unsigned char* address, const Sum& sum) { detail::StoreSum<D>(address, sum); });
}

}  // namespace Nelo

#define NELO_INSTANTIATE_CONVOLVE_LINE(S, D) \
    template void ConvolveLine<S, D>(int, const S*, int, D*, int, const std::vector<float>&);
