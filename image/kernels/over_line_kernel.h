#pragma once
// The definition of OverLine<S, D>, included only where it is instantiated.

#include <cstddef>
#include <type_traits>

#include "image/kernels/format_dispatch.h"
#include "image/kernels/vector_paths.h"
#include "image/kernels/over_line.h"

namespace Nelo {

namespace detail {
// The per-pixel over of the contract, one pixel at a time through the pixel
// operators.
template <PixelType S, PixelType D>
void OverLinePixels(int count, const S* over, int overStride, D* row, int stride, float k) {
    ForEachPixelPair<S, D>(count, over, overStride, row, stride, [k](const unsigned char* from, unsigned char* to) {
        // Both pixels are read before the result is stored: the lines may be one.
        const S o = LoadPixel<S>(from);
        const D d = LoadPixel<D>(to);
        float factor;
        if constexpr (S::hasAlpha)
            factor = 1.0f - PixelAlpha(o) * k;
        else
            factor = 1.0f - k;
        D s;
        if constexpr (!S::hasAlpha && D::hasAlpha)
            OverSourcePixel(s, o, 1.0f);
        else
            OverSourcePixel(s, o);
        D result = ScalePixel(d, factor);
        AccumulatePixel(result, ScalePixel(s, k));
        StorePixel(to, result);
    });
}

#if NELO_HAVE_VECTOR_PATHS
// A half line over a half line of the same format, a pixel's channels in one
// vector, with the same single-precision steps as OverLinePixels: each
// product rounded to half, their sum rounded to half.
template <PixelType F>
NELO_F16C_TARGET void OverHalfLineVectors(int count, const F* over, int overStride, F* row, int stride,
                                                 float k) {
    constexpr int N = F::channels;
    const auto* from = reinterpret_cast<const unsigned char*>(over);
    auto* to = reinterpret_cast<unsigned char*>(row);
    const __m128 weight = _mm_set1_ps(k);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 opaqueFactor = _mm_set1_ps(1.0f - k);
    for (int i = 0; i < count; ++i, from += overStride, to += stride) {
        const __m128 o = LoadHalves<N>(from);
        const __m128 d = LoadHalves<N>(to);
        __m128 factor = opaqueFactor;
        if constexpr (F::hasAlpha)
            factor = _mm_sub_ps(one, _mm_mul_ps(_mm_shuffle_ps(o, o, _MM_SHUFFLE(N - 1, N - 1, N - 1, N - 1)), weight));
        const __m128 sum = _mm_add_ps(RoundToHalves(_mm_mul_ps(d, factor)), RoundToHalves(_mm_mul_ps(o, weight)));
        StoreHalves<N>(to, _mm_cvtps_ph(sum, HALF_ROUNDING));
    }
}
#endif
}  // namespace detail

template <PixelType S, PixelType D>
void OverLine(int count, const S* over, int overStride, D* row, int stride, float k) {
#if NELO_HAVE_VECTOR_PATHS
    if constexpr (std::is_same_v<S, D> && S::componentType == HALF_COMPONENT) {
        if (detail::HasF16c()) {
            detail::OverHalfLineVectors<S>(count, over, overStride, row, stride, k);
            return;
        }
    }
#endif
    detail::OverLinePixels<S, D>(count, over, overStride, row, stride, k);
}

}  // namespace Nelo

#define NELO_INSTANTIATE_OVER_LINE(S, D) template void OverLine<S, D>(int, const S*, int, D*, int, float);
