#pragma once
// The definition of ConvertLine<S, D>, included only where it is instantiated.

#include <cstddef>
#include <cstring>

#include "image/kernels/convert_line.h"
#include "image/kernels/format_dispatch.h"
#include "image/kernels/vector_paths.h"

namespace Nelo {

namespace detail {
#if defined(__SSE2__)
// Four floats as bytes, each exactly ComponentFromFloat<Byte>, in the four
// 32-bit lanes. On the clamped range truncating the value plus the float just
// below one half rounds halves away from zero as RoundToInteger does (checked
// for every float): the sum rounds up to the next integer exactly when the
// fraction is one half or more.
inline __m128i FloatsToByteValues(__m128 x) {
    const __m128 maximum = _mm_set1_ps(255.0f);
    // minps gives its second operand when the first is not a number.
    const __m128 clamped = _mm_max_ps(_mm_min_ps(_mm_mul_ps(x, maximum), maximum), _mm_setzero_ps());
    return _mm_cvttps_epi32(_mm_add_ps(clamped, _mm_set1_ps(0.49999997f)));
}

// n floats at from (any alignment) to n bytes at to, each as
// FloatsToByteValues gives it: sixteen at a time, or thirty-two when wide
// (the processor has AVX2).
#if NELO_HAVE_VECTOR_PATHS
// FloatsToByteValues for the eight floats at from.
NELO_AVX2_TARGET inline __m256i FloatsToByteValuesWide(const unsigned char* from) {
    const __m256 maximum = _mm256_set1_ps(255.0f);
    const __m256 x = _mm256_loadu_ps(reinterpret_cast<const float*>(from));
    const __m256 clamped = _mm256_max_ps(_mm256_min_ps(_mm256_mul_ps(x, maximum), maximum), _mm256_setzero_ps());
    return _mm256_cvttps_epi32(_mm256_add_ps(clamped, _mm256_set1_ps(0.49999997f)));
}

NELO_AVX2_TARGET inline std::ptrdiff_t ConvertFloatsToBytesWide(std::ptrdiff_t n, const unsigned char* from,
                                                                unsigned char* to) {
    // The packs work within 128-bit halves; the permutation puts the four
    // runs of four bytes of each half back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    std::ptrdiff_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const unsigned char* f = from + 4 * i;
        const __m256i low = _mm256_packs_epi32(FloatsToByteValuesWide(f), FloatsToByteValuesWide(f + 32));
        const __m256i high = _mm256_packs_epi32(FloatsToByteValuesWide(f + 64), FloatsToByteValuesWide(f + 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), order));
    }
    return i;
}
#endif

inline void ConvertFloatsToBytes(std::ptrdiff_t n, const unsigned char* from, unsigned char* to, bool wide) {
    std::ptrdiff_t i = 0;
#if NELO_HAVE_VECTOR_PATHS
    if (wide) i = ConvertFloatsToBytesWide(n, from, to);
#endif
    for (; i + 16 <= n; i += 16) {
        const auto* f = reinterpret_cast<const float*>(from + 4 * i);
        const __m128i low = _mm_packs_epi32(FloatsToByteValues(_mm_loadu_ps(f)), FloatsToByteValues(_mm_loadu_ps(f + 4)));
        const __m128i high =
            _mm_packs_epi32(FloatsToByteValues(_mm_loadu_ps(f + 8)), FloatsToByteValues(_mm_loadu_ps(f + 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(low, high));
    }
    for (; i < n; ++i) {
        float x;
        std::memcpy(&x, from + 4 * i, 4);
        ComponentFromFloat(to[i], x);
    }
}

// Float pixels of four channels to byte pixels of four, a pixel at a time.
inline void ConvertFloatRgbaToBytes(int count, const unsigned char* from, std::ptrdiff_t fromStride,
                                    unsigned char* to, std::ptrdiff_t toStride) {
    for (int i = 0; i < count; ++i, from += fromStride, to += toStride) {
        const __m128i values = FloatsToByteValues(_mm_loadu_ps(reinterpret_cast<const float*>(from)));
        const __m128i words = _mm_packs_epi32(values, values);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(to, &bytes, 4);
    }
}
#endif
}  // namespace detail

template <PixelType S, PixelType D>
void ConvertLine(int count, const void* source, int sourceStride, void* destination, int destinationStride) {
    if (count <= 0) return;
    const bool packed = sourceStride == int(sizeof(S)) && destinationStride == int(sizeof(D));
    if constexpr (std::is_same_v<S, D>) {
        if (packed) {
            std::memcpy(destination, source, std::size_t(count) * sizeof(S));
            return;
        }
    }
#if defined(__SSE2__)
    // Float to byte with the channels unchanged: every component alike, so a
    // packed line is one run of components.
    if constexpr (S::componentType == FLOAT_COMPONENT && D::componentType == BYTE_COMPONENT &&
                  S::channels == D::channels) {
        const auto* from = static_cast<const unsigned char*>(source);
        auto* to = static_cast<unsigned char*>(destination);
        if (packed) {
            detail::ConvertFloatsToBytes(std::ptrdiff_t(count) * S::channels, from, to, detail::HasAvx2());
            return;
        }
        if constexpr (S::channels == 4) {
            detail::ConvertFloatRgbaToBytes(count, from, sourceStride, to, destinationStride);
            return;
        }
    }
#endif
    ForEachPixelPair<S, D>(count, source, sourceStride, destination, destinationStride,
                           [](const unsigned char* from, unsigned char* to) {
                               D pixel;
                               ConvertPixel(pixel, LoadPixel<S>(from));
                               StorePixel(to, pixel);
                           });
}

}  // namespace Nelo

#define NELO_INSTANTIATE_CONVERT_LINE(S, D) \
    template void ConvertLine<S, D>(int, const void*, int, void*, int);
