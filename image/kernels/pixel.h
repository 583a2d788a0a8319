#pragma once
// The pixel value type of the sixteen pixel formats and the per-pixel
// operators every line kernel is built from. All arithmetic is single
// precision: integer components are read as their value times the float
// reciprocal of their maximum and stored as roundf of the value times the
// maximum (halves away from zero), clamped; half goes through Imath's half;
// float is never clamped.

#include <Imath/half.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "core/colour.h"
#include "core/vector.h"
#include "image/kernels/pixel_format.h"

namespace Nelo {

using half = Imath::half;

// The four component types, as C++ types.
using Byte = std::uint8_t;
using Short = std::uint16_t;

// Single-precision constants; each is the float nearest the fraction it names.
inline constexpr float BYTE_RECIPROCAL = 0.003921569f;    // 1/255
inline constexpr float SHORT_RECIPROCAL = 0.000015259022f;  // 1/65535
inline constexpr float ONE_THIRD = 0.33333334f;           // 1/3
static_assert(BYTE_RECIPROCAL == static_cast<float>(1.0 / 255.0));
static_assert(SHORT_RECIPROCAL == static_cast<float>(1.0 / 65535.0));
static_assert(ONE_THIRD == static_cast<float>(1.0 / 3.0));

// What the kernels need to know about one component type.
template <typename C>
struct ComponentTraits;

template <>
struct ComponentTraits<Byte> {
    static constexpr ComponentType type = BYTE_COMPONENT;
    static constexpr bool integer = true;
    static constexpr float maximum = 255.0f;
    static constexpr float reciprocal = BYTE_RECIPROCAL;
    static constexpr Byte One() { return 255; }
};

template <>
struct ComponentTraits<Short> {
    static constexpr ComponentType type = SHORT_COMPONENT;
    static constexpr bool integer = true;
    static constexpr float maximum = 65535.0f;
    static constexpr float reciprocal = SHORT_RECIPROCAL;
    static constexpr Short One() { return 65535; }
};

template <>
struct ComponentTraits<half> {
    static constexpr ComponentType type = HALF_COMPONENT;
    static constexpr bool integer = false;
    static constexpr half One() { return half(half::FromBits, 0x3c00); }
};

template <>
struct ComponentTraits<float> {
    static constexpr ComponentType type = FLOAT_COMPONENT;
    static constexpr bool integer = false;
    static constexpr float One() { return 1.0f; }
};

template <typename C>
concept PixelComponent = requires { ComponentTraits<C>::type; };

// One pixel: its channels packed in the order grey (, alpha) or red, green,
// blue (, alpha), with nothing else, so it has the layout of a pixel in
// memory. Kernels move it in and out with LoadPixel and StorePixel, which
// need no alignment.
template <PixelComponent C, int N>
struct Pixel {
    static_assert(N >= 1 && N <= 4);
    using Component = C;
    static constexpr int channels = N;
    static constexpr bool hasAlpha = (N == 2 || N == 4);
    static constexpr bool isGrey = (N <= 2);
    static constexpr ComponentType componentType = ComponentTraits<C>::type;
    static constexpr PixelFormat format = PixelFormat(N, ComponentTraits<C>::type);

    C c[N];

    C& Alpha() requires hasAlpha { return c[N - 1]; }
    const C& Alpha() const requires hasAlpha { return c[N - 1]; }
};

using ByteGrey = Pixel<Byte, 1>;
using ByteGreyAlpha = Pixel<Byte, 2>;
using ByteRgb = Pixel<Byte, 3>;
using ByteRgba = Pixel<Byte, 4>;
using ShortGrey = Pixel<Short, 1>;
using ShortGreyAlpha = Pixel<Short, 2>;
using ShortRgb = Pixel<Short, 3>;
using ShortRgba = Pixel<Short, 4>;
using HalfGrey = Pixel<half, 1>;
using HalfGreyAlpha = Pixel<half, 2>;
using HalfRgb = Pixel<half, 3>;
using HalfRgba = Pixel<half, 4>;
using FloatGrey = Pixel<float, 1>;
using FloatGreyAlpha = Pixel<float, 2>;
using FloatRgb = Pixel<float, 3>;
using FloatRgba = Pixel<float, 4>;

static_assert(sizeof(ByteRgb) == 3 && sizeof(ShortRgba) == 8 && sizeof(HalfRgb) == 6 && sizeof(FloatRgba) == 16);
static_assert(std::is_trivially_copyable_v<HalfRgba> && std::is_trivially_copyable_v<FloatRgba>);
static_assert(sizeof(FloatRgb) == sizeof(Colour3<float>) && sizeof(FloatRgba) == sizeof(Colour));

template <typename P>
concept PixelType = requires {
    typename P::Component;
    requires std::is_same_v<P, Pixel<typename P::Component, P::channels>>;
};

// FloatRgba and Colour share their layout; these move one into the other.
inline FloatRgba AsPixel(const Colour& colour) { return FloatRgba{{colour.red, colour.green, colour.blue, colour.alpha}}; }
inline Colour AsColour(const FloatRgba& pixel) { return Colour(pixel.c[0], pixel.c[1], pixel.c[2], pixel.c[3]); }

// Loads and stores a pixel at any address: strides need not keep pixels aligned.
template <PixelType P>
inline P LoadPixel(const void* address) {
    P pixel;
    std::memcpy(&pixel, address, sizeof pixel);
    return pixel;
}
template <PixelType P>
inline void StorePixel(void* address, const P& pixel) {
    std::memcpy(address, &pixel, sizeof pixel);
}

// ---- Components -------------------------------------------------------------

template <PixelComponent C>
inline float ComponentToFloat(const C& v) {
    if constexpr (ComponentTraits<C>::integer)
        return static_cast<float>(v) * ComponentTraits<C>::reciprocal;
    else
        return static_cast<float>(v);
}

namespace detail {
// roundf of x clamped to 0..maximum, NaN giving the maximum. The clamp is done
// in float before anything reaches an integer conversion; inside the range,
// truncation plus an exact test of the fraction is roundf for non-negative
// values. Written as selects, not branches: the fraction test is a coin toss
// on real pixels.
template <typename C>
inline C RoundToInteger(float x) {
    constexpr float maximum = ComponentTraits<C>::maximum;
#if defined(__SSE2__)
    // minss gives its second operand when the first is NaN; compilers turn
    // the portable form below into branches.
    const float clamped =
        _mm_cvtss_f32(_mm_max_ss(_mm_min_ss(_mm_set_ss(x), _mm_set_ss(maximum)), _mm_setzero_ps()));
#else
    float clamped = x < maximum ? x : maximum;  // NaN fails the test and takes the maximum
    clamped = clamped > 0.0f ? clamped : 0.0f;
#endif
    const int whole = static_cast<int>(clamped);
    return static_cast<C>(whole + ((clamped - static_cast<float>(whole)) >= 0.5f ? 1 : 0));
}
}  // namespace detail

template <PixelComponent C>
inline void ComponentFromFloat(C& out, float x) {
    if constexpr (ComponentTraits<C>::integer)
        out = detail::RoundToInteger<C>(x * ComponentTraits<C>::maximum);
    else
        out = C(x);
}

template <PixelComponent C>
inline C ComponentFromFloat(float x) {
    C out;
    ComponentFromFloat(out, x);
    return out;
}

// A copy when the types are equal, else through the float value.
template <PixelComponent S, PixelComponent D>
inline void ConvertComponent(D& d, const S& s) {
    if constexpr (std::is_same_v<S, D>)
        d = s;
    else
        ComponentFromFloat(d, ComponentToFloat(s));
}

template <PixelComponent C>
inline void MultiplyComponent(C& v, const float& k) {
    ComponentFromFloat(v, ComponentToFloat(v) * k);
}

template <PixelComponent C>
inline void AddComponent(C& v, const float& k) {
    ComponentFromFloat(v, ComponentToFloat(v) + k);
}

// ---- Pixels -----------------------------------------------------------------

// The grey of a colour pixel as a fraction: ((red + green) + blue) times 1/3;
// integer components sum their stored values and then take the reciprocal.
template <PixelType P>
    requires(!P::isGrey)
inline float GreyOf(const P& p) {
    using C = typename P::Component;
    const float sum = (static_cast<float>(p.c[0]) + static_cast<float>(p.c[1])) + static_cast<float>(p.c[2]);
    if constexpr (ComponentTraits<C>::integer)
        return sum * ComponentTraits<C>::reciprocal * ONE_THIRD;
    else
        return sum * ONE_THIRD;
}

namespace detail {
// Every channel of D but a missing alpha, from S by the channel map.
template <PixelType S, PixelType D>
inline void ConvertChannels(D& d, const S& s) {
    using DC = typename D::Component;
    if constexpr (D::isGrey) {
        if constexpr (S::isGrey)
            ConvertComponent(d.c[0], s.c[0]);
        else
            ComponentFromFloat(d.c[0], GreyOf(s));
    } else {
        if constexpr (S::isGrey) {
            DC grey;
            ConvertComponent(grey, s.c[0]);
            d.c[0] = d.c[1] = d.c[2] = grey;
        } else {
            ConvertComponent(d.c[0], s.c[0]);
            ConvertComponent(d.c[1], s.c[1]);
            ConvertComponent(d.c[2], s.c[2]);
        }
    }
    if constexpr (D::hasAlpha && S::hasAlpha) ConvertComponent(d.Alpha(), s.Alpha());
}
}  // namespace detail

// Any format into any other: channels to float, mapped, stored in D. A missing
// alpha is D's maximum; an alpha D cannot hold is dropped.
template <PixelType S, PixelType D>
inline void ConvertPixel(D& d, const S& s) {
    if constexpr (std::is_same_v<S, D>) {
        d = s;
    } else {
        detail::ConvertChannels(d, s);
        if constexpr (D::hasAlpha && !S::hasAlpha) d.Alpha() = ComponentTraits<typename D::Component>::One();
    }
}

// The over pixel brought into the destination's format; a source without alpha
// gives D the alpha argument.
template <PixelType S, PixelType D>
    requires(!S::hasAlpha && D::hasAlpha)
inline void OverSourcePixel(D& d, const S& s, float alpha) {
    detail::ConvertChannels(d, s);
    ComponentFromFloat(d.Alpha(), alpha);
}

template <PixelType S, PixelType D>
    requires(S::hasAlpha || !D::hasAlpha)
inline void OverSourcePixel(D& d, const S& s) {
    ConvertPixel(d, s);
}

template <PixelType F>
inline F& AssignPixel(F& d, const F& s) {
    d = s;
    return d;
}

// Channel-wise sums: integer components saturate at their maximum (exactly
// ComponentFromFloat of the sum of the two fractions), half rounds the float
// sum to half, float adds unclamped.
template <PixelType F>
inline F& AccumulatePixel(F& a, const F& b) {
    using C = typename F::Component;
    for (int i = 0; i < F::channels; ++i) {
        if constexpr (ComponentTraits<C>::integer) {
            const unsigned sum = unsigned(a.c[i]) + unsigned(b.c[i]);
            constexpr unsigned maximum = ComponentTraits<C>::One();
            a.c[i] = static_cast<C>(sum < maximum ? sum : maximum);
        } else {
            a.c[i] = C(static_cast<float>(a.c[i]) + static_cast<float>(b.c[i]));
        }
    }
    return a;
}

template <PixelType F>
inline F AddPixel(const F& a, const F& b) {
    F sum = a;
    AccumulatePixel(sum, b);
    return sum;
}

// Every channel, alpha included, times k: the fraction times k stored back.
template <PixelType F>
inline F ScalePixel(const F& p, float k) {
    F scaled;
    for (int i = 0; i < F::channels; ++i) ComponentFromFloat(scaled.c[i], ComponentToFloat(p.c[i]) * k);
    return scaled;
}

template <PixelType F>
    requires F::hasAlpha
inline float PixelAlpha(const F& p) {
    return ComponentToFloat(p.Alpha());
}

// The pixel as a colour: grey into red, green and blue. Formats without alpha
// take the given alpha as it would read after a round trip through the component.
template <PixelType F>
    requires F::hasAlpha
inline void PixelToColour(Colour& colour, const F& p) {
    const float first = ComponentToFloat(p.c[0]);
    if constexpr (F::isGrey) {
        colour.red = colour.green = colour.blue = first;
    } else {
        colour.red = first;
        colour.green = ComponentToFloat(p.c[1]);
        colour.blue = ComponentToFloat(p.c[2]);
    }
    colour.alpha = ComponentToFloat(p.Alpha());
}

template <PixelType F>
    requires(!F::hasAlpha)
inline void PixelToColour(Colour& colour, const F& p, float alpha) {
    using C = typename F::Component;
    const float first = ComponentToFloat(p.c[0]);
    if constexpr (F::isGrey) {
        colour.red = colour.green = colour.blue = first;
    } else {
        colour.red = first;
        colour.green = ComponentToFloat(p.c[1]);
        colour.blue = ComponentToFloat(p.c[2]);
    }
    colour.alpha = ComponentToFloat(ComponentFromFloat<C>(alpha));
}

// Red, green and blue of a colour pixel; alpha is ignored.
template <PixelType F>
    requires(!F::isGrey)
inline Colour3<float> PixelToColour3(const F& p) {
    return Colour3<float>(ComponentToFloat(p.c[0]), ComponentToFloat(p.c[1]), ComponentToFloat(p.c[2]));
}

template <PixelType F>
inline void ClearPixel(F& p) {
    std::memset(static_cast<void*>(&p), 0, sizeof p);
}

}  // namespace Nelo
