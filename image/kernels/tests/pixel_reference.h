#pragma once
// An independent scalar model of the pixel arithmetic for the tests: formats
// chosen at run time, values carried in double and rounded to single precision
// by hand exactly where the kernels round, and its own half encoder and
// decoder. It shares no code with the kernels.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace Reference {

struct Format {
    int channels;
    int component;  // 0 byte, 1 short, 2 half, 3 float
    int ComponentSize() const { return component == 3 ? 4 : component == 0 ? 1 : 2; }
    int PixelSize() const { return channels * ComponentSize(); }
    bool HasAlpha() const { return channels == 2 || channels == 4; }
    bool IsGrey() const { return channels <= 2; }
};

inline std::vector<Format> AllFormats() {
    std::vector<Format> formats;
    for (int component = 0; component < 4; ++component)
        for (int channels = 1; channels <= 4; ++channels) formats.push_back({channels, component});
    return formats;
}

inline float Single(double x) { return static_cast<float>(x); }

// Half bits to their value, from the IEEE 754 binary16 layout.
inline float HalfValue(std::uint16_t bits) {
    const int sign = bits >> 15, exponent = (bits >> 10) & 0x1f, mantissa = bits & 0x3ff;
    double value;
    if (exponent == 0x1f) value = mantissa ? NAN : INFINITY;
    else if (exponent == 0) value = std::ldexp(double(mantissa), -24);
    else value = std::ldexp(double(mantissa + 1024), exponent - 25);
    return Single(sign ? -value : value);
}

// Rounds a non-negative double to an integer, ties to even.
inline double RoundHalfEven(double q) {
    const double whole = std::floor(q);
    const double fraction = q - whole;
    if (fraction > 0.5) return whole + 1;
    if (fraction < 0.5) return whole;
    return std::fmod(whole, 2.0) == 0 ? whole : whole + 1;
}

// A float to the nearest half, ties to even; beyond 65504 by half a step or
// more becomes infinity.
inline std::uint16_t HalfBits(float x) {
    const std::uint16_t sign = std::signbit(x) ? 0x8000 : 0;
    if (std::isnan(x)) return 0x7e00;
    const double a = std::fabs(double(x));
    if (a >= 65520.0) return sign | 0x7c00;
    int exponent;
    std::frexp(a, &exponent);  // a = m * 2^exponent, m in [0.5, 1)
    if (a == 0 || exponent - 1 < -14) {
        const double q = RoundHalfEven(a / std::ldexp(1.0, -24));
        return std::uint16_t(sign | std::uint16_t(q));  // 1024 is the smallest normal: the bits run on
    }
    const double q = RoundHalfEven(a / std::ldexp(1.0, exponent - 1 - 10));  // 1024..2048
    int biased = exponent - 1 + 15;
    double mantissa = q - 1024;
    if (q == 2048) {
        ++biased;
        mantissa = 0;
    }
    return std::uint16_t(sign | (biased << 10) | int(mantissa));
}

inline float Load(int component, const unsigned char* p) {
    switch (component) {
    case 0: return Single(double(p[0]) * double(0.003921569f));
    case 1: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return Single(double(v) * double(0.000015259022f));
    }
    case 2: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return HalfValue(v);
    }
    default: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// roundf of the single-precision product x times maximum, halves away from
// zero, clamped to 0..maximum; not a number gives the maximum.
inline unsigned RoundClamp(float x, double maximum) {
    const float scaled = Single(double(x) * maximum);
    if (std::isnan(scaled)) return unsigned(maximum);
    const double rounded = std::copysign(std::floor(std::fabs(double(scaled)) + 0.5), double(scaled));
    if (rounded <= 0) return 0;
    if (rounded >= maximum) return unsigned(maximum);
    return unsigned(rounded);
}

inline void Store(int component, float x, unsigned char* p) {
    switch (component) {
    case 0: p[0] = static_cast<unsigned char>(RoundClamp(x, 255)); break;
    case 1: {
        const std::uint16_t v = static_cast<std::uint16_t>(RoundClamp(x, 65535));
        std::memcpy(p, &v, 2);
        break;
    }
    case 2: {
        const std::uint16_t v = HalfBits(x);
        std::memcpy(p, &v, 2);
        break;
    }
    default: std::memcpy(p, &x, 4);
    }
}

// ((red + green) + blue) / 3 as the kernels round it: integer sums are exact,
// then times the reciprocal and times one third, each rounded to single.
inline float Grey(const Format& f, const unsigned char* p) {
    const int size = f.ComponentSize();
    if (f.component <= 1) {
        double sum = 0;
        for (int i = 0; i < 3; ++i) {
            if (f.component == 0) sum += p[i];
            else {
                std::uint16_t v;
                std::memcpy(&v, p + 2 * i, 2);
                sum += v;
            }
        }
        const double reciprocal = f.component == 0 ? double(0.003921569f) : double(0.000015259022f);
        return Single(double(Single(sum * reciprocal)) * double(0.33333334f));
    }
    const float r = Load(f.component, p), g = Load(f.component, p + size), b = Load(f.component, p + 2 * size);
    const float sum = Single(double(Single(double(r) + double(g))) + double(b));
    return Single(double(sum) * double(0.33333334f));
}

// Moves one component: the stored bytes when the types agree, else through float.
inline void Move(const Format& s, const unsigned char* from, const Format& d, unsigned char* to) {
    if (s.component == d.component) std::memcpy(to, from, s.ComponentSize());
    else Store(d.component, Load(s.component, from), to);
}

// One pixel of s into d by the channel map. Alpha as given when s has none
// and d has one (1 for conversion).
inline void ConvertPixel(const Format& s, const unsigned char* from, const Format& d, unsigned char* to,
                         float missingAlpha = 1.0f) {
    const int ss = s.ComponentSize(), ds = d.ComponentSize();
    if (d.IsGrey()) {
        if (s.IsGrey()) Move(s, from, d, to);
        else Store(d.component, Grey(s, from), to);
    } else {
        for (int i = 0; i < 3; ++i) Move(s, from + (s.IsGrey() ? 0 : i * ss), d, to + i * ds);
    }
    if (d.HasAlpha()) {
        unsigned char* alpha = to + (d.channels - 1) * ds;
        if (s.HasAlpha()) Move(s, from + (s.channels - 1) * ss, d, alpha);
        else Store(d.component, missingAlpha, alpha);
    }
}

// Component i of a pixel scaled by k, stored back.
inline void ScaleComponent(int component, unsigned char* p, float k) {
    Store(component, Single(double(Load(component, p)) * double(k)), p);
}

// Equal values, any two not-a-numbers of a half or float component counting as equal.
inline bool SameComponent(int component, const unsigned char* a, const unsigned char* b) {
    if (component >= 2) {
        const float x = Load(component, a), y = Load(component, b);
        if (std::isnan(x) && std::isnan(y)) return true;
    }
    return std::memcmp(a, b, component == 3 ? 4 : component == 0 ? 1 : 2) == 0;
}

inline bool SamePixel(const Format& f, const unsigned char* a, const unsigned char* b) {
    for (int i = 0; i < f.channels; ++i)
        if (!SameComponent(f.component, a + i * f.ComponentSize(), b + i * f.ComponentSize())) return false;
    return true;
}

// Component values that probe every rule: limits, halfway cases, values
// beyond the half range, infinities and not-a-number, plus random ones.
inline std::vector<unsigned char> TestComponents(int component, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes;
    auto push = [&](const void* value, int size) {
        const auto* p = static_cast<const unsigned char*>(value);
        bytes.insert(bytes.end(), p, p + size);
    };
    std::vector<float> floats = {0.0f, -0.0f, 1.0f, 0.5f, -0.25f, 1.5f, 2.0f, -1.0f, 0.7f, 1.2f, -0.1f,
                                 65504.0f, 65519.0f, 65520.0f, 70000.0f, 1e10f, -1e10f, INFINITY, -INFINITY, NAN,
                                 -NAN, 0.49999997f / 255.0f, 128.5f / 255.0f, 127.5f / 255.0f, 0.5f / 65535.0f,
                                 1e-8f, 6e-8f, 3e-8f, 1.0f + 1.0f / 2048.0f, 1.0f + 3.0f / 2048.0f};
    std::uniform_real_distribution<float> spread(-0.5f, 1.5f);
    for (int i = 0; i < count; ++i) {
        switch (component) {
        case 0: {
            const unsigned char v = static_cast<unsigned char>(i < 256 ? (i + seed * 37) & 0xff : random() & 0xff);
            push(&v, 1);
            break;
        }
        case 1: {
            static const std::uint16_t special[] = {0, 1, 128, 129, 257, 32768, 32767, 65534, 65535, 40000};
            const std::uint16_t v = static_cast<std::uint16_t>(i < 10 ? special[i] : random() & 0xffff);
            push(&v, 2);
            break;
        }
        case 2: {
            std::uint16_t v;
            if (i < int(floats.size())) v = HalfBits(floats[i]);
            else if (i % 3 == 0) v = static_cast<std::uint16_t>(random() & 0xffff);  // NaN payloads and all
            else v = HalfBits(spread(random));
            if (i == int(floats.size())) v = 0x7c01;  // a signalling-style payload
            if (i == int(floats.size()) + 1) v = 0xfe37;
            push(&v, 2);
            break;
        }
        default: {
            float v = i < int(floats.size()) ? floats[i] : (i % 4 == 0 ? spread(random) * 100000.0f : spread(random));
            push(&v, 4);
        }
        }
    }
    return bytes;
}

// count pixels of format f at the given stride, filled from TestComponents;
// the bytes between pixels hold the fill value.
inline std::vector<unsigned char> TestLine(const Format& f, int count, int stride, unsigned seed,
                                           unsigned char fill = 0x5a) {
    const std::vector<unsigned char> components = TestComponents(f.component, count * f.channels, seed);
    std::vector<unsigned char> line(std::size_t(count) * stride, fill);
    for (int i = 0; i < count; ++i)
        std::memcpy(line.data() + std::size_t(i) * stride, components.data() + std::size_t(i) * f.PixelSize(),
                    f.PixelSize());
    return line;
}

}  // namespace Reference
