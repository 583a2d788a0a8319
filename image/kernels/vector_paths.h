#pragma once
// Vector paths for kernels that keep a scalar path beside them. The library
// is built for the plain x86-64 baseline, so each path that needs more is
// compiled for its instructions function by function (NELO_F16C_TARGET,
// NELO_AVX2_TARGET) and taken only when HasF16c or HasAvx2 says the processor
// runs them. The half conversions round as Imath's half does (to nearest,
// ties to even, infinities beyond the half range); not-a-numbers come out
// quiet, as every one does once it has passed through arithmetic.

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define NELO_HAVE_VECTOR_PATHS 1
#define NELO_F16C_TARGET __attribute__((target("f16c")))
#define NELO_AVX2_TARGET __attribute__((target("avx2")))
#else
#define NELO_HAVE_VECTOR_PATHS 0
#endif

namespace Nelo::detail {

// Whether the processor, and the system for the AVX state these instructions
// use, supports them; each asked once. The explicit initialisation lets a
// static constructor ask before the library's own has run.
inline bool HasF16c() {
#if NELO_HAVE_VECTOR_PATHS
    // CPUID leaf 1: ECX bit 27 OSXSAVE, bit 28 AVX, bit 29 F16C; the system
    // saves the SSE and AVX registers when XCR0 has bits 1 and 2 set.
    static const bool supported = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
        constexpr unsigned needed = (1u << 27) | (1u << 28) | (1u << 29);
        if ((ecx & needed) != needed) return false;
        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        return (low & 0x6u) == 0x6u;
    }();
    return supported;
#else
    return false;
#endif
}

inline bool HasAvx2() {
#if NELO_HAVE_VECTOR_PATHS
    static const bool supported = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return supported;
#else
    return false;
#endif
}

#if NELO_HAVE_VECTOR_PATHS
inline constexpr int HALF_ROUNDING = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

// The N halves at address as floats in the low lanes, zeros above.
template <int N>
NELO_F16C_TARGET inline __m128 LoadHalves(const unsigned char* address) {
    if constexpr (N == 4) {
        return _mm_cvtph_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(address)));
    } else {
        long long bits = 0;
        std::memcpy(&bits, address, 2 * N);
        return _mm_cvtph_ps(_mm_cvtsi64_si128(bits));
    }
}

// The low N lanes of halves (as _mm_cvtps_ph gives them) stored at address.
template <int N>
NELO_F16C_TARGET inline void StoreHalves(unsigned char* address, __m128i halves) {
    if constexpr (N == 4) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(address), halves);
    } else {
        const long long bits = _mm_cvtsi128_si64(halves);
        std::memcpy(address, &bits, 2 * N);
    }
}

// Each lane rounded to half and read back: what storing into a half and
// reading it again gives.
NELO_F16C_TARGET inline __m128 RoundToHalves(__m128 x) { return _mm_cvtph_ps(_mm_cvtps_ph(x, HALF_ROUNDING)); }
#endif

}  // namespace Nelo::detail
