#pragma once
// The reference model of the filtering line kernels: the weighted sum of a
// list of source taps, each pixel read as a colour, weighted and summed in
// single precision in tap order, then stored in the destination format.
// The store follows the pixel operators: the grey of a sum is
// ((red + green) + blue) times 1/3 in single precision, so a grey result may
// be one unit in the last place away from one formed in wider precision.

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "image/kernels/tests/pixel_reference.h"

namespace Reference {

struct Tap {
    int pixel;
    float weight;
};

inline const Format FLOAT_RGBA{4, 3};

// The colour of one pixel: grey into red, green and blue, a missing alpha 1.
inline std::array<float, 4> ColourOf(const Format& f, const unsigned char* p) {
    const int size = f.ComponentSize();
    std::array<float, 4> colour;
    for (int c = 0; c < 3; ++c) colour[c] = Load(f.component, p + (f.IsGrey() ? 0 : c * size));
    colour[3] = f.HasAlpha() ? Load(f.component, p + (f.channels - 1) * size) : 1.0f;
    return colour;
}

// Source pixel i of a logical line lies at line + i * stride.
inline void WeightedPixel(const Format& s, const unsigned char* line, std::ptrdiff_t stride,
                          const std::vector<Tap>& taps, const Format& d, unsigned char* out) {
    std::array<float, 4> sum{0, 0, 0, 0};
    for (const Tap& tap : taps) {
        const std::array<float, 4> colour = ColourOf(s, line + tap.pixel * stride);
        for (int c = 0; c < 4; ++c) sum[c] = Single(double(sum[c]) + double(Single(double(colour[c]) * tap.weight)));
    }
    ConvertPixel(FLOAT_RGBA, reinterpret_cast<const unsigned char*>(sum.data()), d, out);
}

// A line of pixels addressed three ways: packed, with a gap after every
// pixel, and backwards from the last pixel with a negative stride.
struct TestLayout {
    const char* name;
    int gap;
    bool backwards;
};

inline constexpr TestLayout LAYOUTS[] = {{"packed", 0, false}, {"strided", 3, false}, {"backwards", 2, true}};

// Logical pixels laid out in memory: pixel i at First() + i * Stride().
struct LaidOutLine {
    Format format;
    int count;
    int stride;  // positive distance between neighbouring pixels in memory
    bool backwards;
    std::vector<unsigned char> bytes;

    LaidOutLine(const Format& f, int count_, const TestLayout& layout, unsigned char fill)
        : format(f), count(count_), stride(f.PixelSize() + layout.gap), backwards(layout.backwards),
          bytes(std::size_t(count_ > 0 ? count_ : 1) * stride, fill) {}

    // Pixels from Reference::TestLine with the given seed; the gaps keep their fill.
    void FillWithTestValues(unsigned seed) {
        const std::vector<unsigned char> values = TestLine(format, count, format.PixelSize(), seed);
        for (int i = 0; i < count; ++i)
            std::memcpy(Pixel(i), values.data() + std::size_t(i) * format.PixelSize(), format.PixelSize());
    }

    unsigned char* First() { return bytes.data() + (backwards ? std::size_t(count - 1) * stride : 0); }
    int Stride() const { return backwards ? -stride : stride; }
    unsigned char* Pixel(int i) { return First() + std::ptrdiff_t(i) * Stride(); }
};

}  // namespace Reference
