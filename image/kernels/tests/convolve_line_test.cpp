/*
 * Tests ConvolveLine, which runs a kernel along a line, clamping taps to the end pixels, and
 * stores each channel sum in a destination format. ModelConvolvedPixel and ModelStoreSum form a
 * single-precision model, and every format pair, layout and kernel shape is held to it.
 * CheckExamples runs tables of worked lines that pin down clamping to the destination range, grey
 * and alpha handling, float summing of byte, short and half sources, and half storage of zero and
 * not a number. A further test checks that bad formats are refused without writing.
 */
#include "image/kernels/convolve_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "image/kernels/tests/filter_line_reference.h"

namespace Nelo {
namespace {

using Reference::Format;
using Reference::LaidOutLine;

// A sum in the source's own channels stored into d: grey spread to red, green
// and blue, the grey of a colour sum ((red + green) + blue) times 1/3, a
// missing alpha stored as 1; a half takes +0 for a sum equal to zero or not a
// number, and the nearest half otherwise.
void ModelStoreSum(int channels, const float* sum, const Format& d, unsigned char* out) {
    // Viewing the sum as a float line with the source's channel count lets Reference::Grey work on
    // it directly.
    const Format f{channels, 3};
    const auto store = [&](float x, unsigned char* p) {
        if (d.component == 2 && (x == 0 || std::isnan(x))) x = 0.0f;
        Reference::Store(d.component, x, p);
    };
    const int size = d.ComponentSize();
    // Into grey, a grey sum goes as it is and a colour sum goes through the reference grey; into
    // colour, a grey sum is copied to all three channels.
    if (d.IsGrey())
        store(f.IsGrey() ? sum[0] : Reference::Grey(f, reinterpret_cast<const unsigned char*>(sum)), out);
    else
        for (int c = 0; c < 3; ++c) store(sum[f.IsGrey() ? 0 : c], out + c * size);
    // Alpha comes from the sum's last channel when the source has one, and is 1 otherwise.
    if (d.HasAlpha()) store(f.HasAlpha() ? sum[channels - 1] : 1.0f, out + (d.channels - 1) * size);
}

// Output i of the clamped correlation: weight j meets source pixel
// i + j - n / 2, clamped to the line; each channel read as a float, every
// product and partial sum rounded to single precision, in weight order.
void ModelConvolvedPixel(LaidOutLine& source, int i, const std::vector<float>& kernel, const Format& d,
                         unsigned char* out) {
    const Format& s = source.format;
    float sum[4] = {0, 0, 0, 0};
    // half = n / 2 centres odd kernels and puts the extra tap of an even kernel on the left. For n
    // = 4, output i reads pixels i - 2 to i + 1; for n = 5, output 0 reads pixels -2 to 2, clamped
    // to 0, 0, 0, 1, 2.
    const int half = int(kernel.size()) / 2;
    for (int j = 0; j < int(kernel.size()); ++j) {
        int k = i + j - half;
        k = k < 0 ? 0 : k > source.count - 1 ? source.count - 1 : k;
        for (int c = 0; c < s.channels; ++c) {
            const float value = Reference::Load(s.component, source.Pixel(k) + c * s.ComponentSize());
            // The product is rounded to float, then added in double and rounded again, which gives
            // the same result as a float addition.
            sum[c] = Reference::Single(double(sum[c]) + double(Reference::Single(double(value) * double(kernel[j]))));
        }
    }
    ModelStoreSum(s.channels, sum, d, out);
}

TEST(ConvolveLine, EveryPairMatchesAClampedCorrelationInSinglePrecision) {
    struct Case {
        const char* what;
        int count;
        std::vector<float> kernel;
    };
    // A fixed seed makes the eleven weights repeat on every run, and the range -0.6 to 1.4 yields
    // some negative taps.
    std::mt19937 random(3);
    std::vector<float> randomWeights(11);
    for (float& w : randomWeights) w = std::uniform_real_distribution<float>(-0.6f, 1.4f)(random);
    const Case cases[] = {
        {"odd kernel with negative lobes", 37, {0.2f, -0.1f, 0.6f, 0.35f, -0.05f}},
        {"even kernel: one more tap to the left", 30, {0.5f, 0.25f, 0.25f, 0.125f}},
        {"eleven random weights", 40, randomWeights},
        {"kernel longer than the line", 4, {0.25f, 0.5f, 1.5f, -0.75f, 0.125f, 1.0f, 0.0625f, 2.0f, -0.5f}},
        {"one pixel: every tap on it", 1, {0.5f, 0.25f, 0.125f, 1.5f, -0.5f, 0.0625f, 2.0f}},
        {"no weights: every output the zero sum", 6, {}},
    };
    unsigned seed = 1;
    for (const Format& s : Reference::AllFormats()) {
        for (const Format& d : Reference::AllFormats()) {
            for (const Reference::TestLayout& layout : Reference::LAYOUTS) {
                for (const Case& c : cases) {
                    SCOPED_TRACE(::testing::Message() << "source " << s.channels << "x" << s.component << ", destination "
                                                    << d.channels << "x" << d.component << ", " << layout.name << ", "
                                                    << c.what);
                    LaidOutLine source(s, c.count, layout, 0x5a);
                    source.FillWithTestValues(++seed);
                    // One pixel more than is written: it must stay as it was.
                    LaidOutLine actual(d, c.count + 1, layout, 0xa5);
                    // The expectation starts as a copy of the untouched destination, so every byte
                    // the model does not write, the extra pixel included, must keep its old value.
                    LaidOutLine expected = actual;
                    for (int i = 0; i < c.count; ++i) ModelConvolvedPixel(source, i, c.kernel, d, expected.Pixel(i));
                    const std::vector<unsigned char> before = source.bytes;
                    ConvolveLine(c.count, source.First(), s.channels, s.component, source.Stride(), actual.First(),
                                 d.channels, d.component, actual.Stride(), c.kernel);
                    for (int i = 0; i < c.count; ++i) {
                        ASSERT_TRUE(Reference::SamePixel(d, actual.Pixel(i), expected.Pixel(i))) << "output " << i;
                        // Once a pixel matches by value, its bytes are copied over, so the byte
                        // comparison that follows judges only what lies outside the outputs.
                        std::memcpy(expected.Pixel(i), actual.Pixel(i), d.PixelSize());  // NaN payloads may differ
                    }
                    ASSERT_EQ(actual.bytes, expected.bytes) << "bytes outside the outputs changed";
                    // ConvolveLine must only read its source.
                    ASSERT_EQ(source.bytes, before) << "the source changed";
                }
            }
        }
    }
}

// The integer value of each component (byte, short), or its float value
// (half, float), of count pixels of format f.
std::vector<double> ComponentValues(const Format& f, const std::vector<unsigned char>& bytes, int count) {
    // Bytes and shorts come back as integers; a byte component stored from 100/255, for instance,
    // loads, scales by 255 and rounds to 100. Halves and floats keep their values.
    std::vector<double> values;
    for (int i = 0; i < count * f.channels; ++i) {
        const unsigned char* p = bytes.data() + std::size_t(i) * f.ComponentSize();
        const double scale = f.component == 0 ? 255.0 : f.component == 1 ? 65535.0 : 1.0;
        values.push_back(f.component <= 1 ? std::round(Reference::Load(f.component, p) * scale)
                                          : Reference::Load(f.component, p));
    }
    return values;
}

struct Example {
    const char* what;
    Format source;
    std::vector<float> components;  // the source line, given as floats and stored in its format
    std::vector<float> kernel;
    Format destination;
    std::vector<double> expected;  // every component of every output pixel
};

// The pixel count is the number of components over the source channels. The source is packed in
// its format. The destination is packed and prefilled with 0x5a, then compared component by
// component, so every expected list holds count times destination channels values.
void CheckExamples(const std::vector<Example>& examples) {
    for (const Example& e : examples) {
        SCOPED_TRACE(e.what);
        const int count = int(e.components.size()) / e.source.channels;
        std::vector<unsigned char> source(std::size_t(count) * e.source.PixelSize());
        for (std::size_t i = 0; i < e.components.size(); ++i)
            Reference::Store(e.source.component, e.components[i], source.data() + i * e.source.ComponentSize());
        std::vector<unsigned char> destination(std::size_t(count) * e.destination.PixelSize(), 0x5a);
        ConvolveLine(count, source.data(), e.source.channels, e.source.component, e.source.PixelSize(),
                     destination.data(), e.destination.channels, e.destination.component,
                     e.destination.PixelSize(), e.kernel);
        EXPECT_EQ(ComponentValues(e.destination, destination, count), e.expected);
    }
}

// Each format is {channels, component}, with component 0 byte, 1 short, 2 half and 3 float.
const Format FLOAT_GREY{1, 3}, FLOAT_RGB{3, 3}, FLOAT_RGBA{4, 3}, BYTE_GREY{1, 0}, BYTE_GREY_ALPHA{2, 0},
    BYTE_RGBA{4, 0}, SHORT_GREY{1, 1}, SHORT_GREY_ALPHA{2, 1}, SHORT_RGBA{4, 1}, HALF_GREY{1, 2};

TEST(ConvolveLine, FloatSourceExamples) {
    // The grey of 0.3, 0.6, 0.9 is 1.8 / 3 = 0.6, which is 153 as a byte. One pixel of 0.5 under
    // weights summing to 2.875 gives 1.4375. Nine taps on 1, 2, 3 read pixels 0,0,0,0,0,1,2,2,2
    // for output 0, giving 16. The even kernel's output 0 reads 1, 1, 1, 10, giving 1 + 2 + 4 + 80
    // = 87, and its output 3 reads 10, 100, 1000, 1000, giving 12210.
    CheckExamples({
        {"negative lobes survive", FLOAT_GREY, {0.5f, 0.5f, 0.5f}, {-0.25f, 1.5f, -0.25f}, FLOAT_GREY,
         {0.5, 0.5, 0.5}},
        {"a sum above 1, as float", FLOAT_GREY, {0.8f, 0.8f}, {1, 1}, FLOAT_GREY, {0.8f + 0.8f, 0.8f + 0.8f}},
        {"a sum above 1, as byte", FLOAT_GREY, {0.8f, 0.8f}, {1, 1}, BYTE_GREY, {255, 255}},
        {"a sum above 1, as short", FLOAT_GREY, {0.8f, 0.8f}, {1, 1}, SHORT_GREY, {65535, 65535}},
        {"a negative sum, as float", FLOAT_GREY, {0.5f}, {-1}, FLOAT_GREY, {-0.5}},
        {"a negative sum, as byte", FLOAT_GREY, {0.5f}, {-1}, BYTE_GREY, {0}},
        {"a negative sum, as short", FLOAT_GREY, {0.5f}, {-1}, SHORT_GREY, {0}},
        {"grey of a colour sum", FLOAT_RGB, {0.3f, 0.6f, 0.9f}, {1}, BYTE_GREY, {153}},
        {"grey of a colour sum with full alpha", FLOAT_RGB, {0.3f, 0.6f, 0.9f}, {1}, BYTE_GREY_ALPHA, {153, 255}},
        {"no weights into grey and alpha", FLOAT_GREY, {0.7f}, {}, BYTE_GREY_ALPHA, {0, 255}},
        {"no weights, alpha added", FLOAT_RGB, {0.7f, 0.2f, 0.1f}, {}, FLOAT_RGBA, {0, 0, 0, 1}},
        {"no weights, alpha summed too", FLOAT_RGBA, {0.7f, 0.2f, 0.1f, 1}, {}, FLOAT_RGBA, {0, 0, 0, 0}},
        {"one pixel: the pixel times each weight", FLOAT_GREY, {0.5f}, {0.25f, 0.5f, 0.125f, 2}, FLOAT_GREY,
         {1.4375}},
        {"nine weights on three pixels read the end pixels", FLOAT_GREY, {1, 2, 3}, std::vector<float>(9, 1.0f),
         FLOAT_GREY, {16, 18, 20}},
        {"even kernel: pixels i - 2 to i + 1", FLOAT_GREY, {1, 10, 100, 1000}, {1, 2, 4, 8}, FLOAT_GREY,
         {87, 843, 8421, 12210}},
        {"alpha is convolved like colour, nothing premultiplied", FLOAT_RGBA,
         {1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1}, {0.5f, 0.5f}, FLOAT_RGBA,
         {1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0.5, 1, 1, 1, 1}},
    });
}

// Byte, short and half sources are read as floats and summed as float
// sources are: no tap is rounded or clamped in the source format, and the sum
// reaches the destination's format once.
TEST(ConvolveLine, IntegerAndHalfSourcesSumInFloat) {
    // Output 0 of the short line under negative lobes reads 1000, 1000, 2000 and sums to -500,
    // which is stored as 0; output 2 reads 2000, 3000, 3000 and gives 500. The half sum 2048 + 0.5
    // = 2048.5, which a half cannot hold, survives into float. The sum 40000 + 40000 - 40000
    // passes 80000, beyond the largest half, on its way back to 40000.
    CheckExamples({
        {"negative lobes of a byte line are kept", BYTE_GREY, {100 / 255.0f, 100 / 255.0f, 100 / 255.0f},
         {-0.5f, 2, -0.5f}, BYTE_GREY, {100, 100, 100}},
        {"byte colour and alpha to short", BYTE_RGBA, {100 / 255.0f, 100 / 255.0f, 100 / 255.0f, 1}, {-0.5f, 2, -0.5f},
         SHORT_RGBA, {25700, 25700, 25700, 65535}},
        {"a flat short line stays flat", SHORT_GREY, {2 / 65535.0f, 2 / 65535.0f, 2 / 65535.0f}, {0.25f, 0.5f, 0.25f},
         SHORT_GREY, {2, 2, 2}},
        {"a short line under negative lobes", SHORT_GREY, {1000 / 65535.0f, 2000 / 65535.0f, 3000 / 65535.0f},
         {-0.5f, 1, -0.5f}, SHORT_GREY, {0, 0, 500}},
        {"short grey and alpha halved", SHORT_GREY_ALPHA, {40000 / 65535.0f, 60000 / 65535.0f}, {0.25f, 0.25f},
         SHORT_GREY_ALPHA, {20000, 30000}},
        {"a half sum keeps its small taps", HALF_GREY, {2048, 1}, {1, 0.5f}, FLOAT_GREY, {3072, 2048.5}},
        {"a half sum beyond the half range comes back", HALF_GREY, {40000}, {1, 1, -1}, FLOAT_GREY, {40000}},
        {"and is stored as half when it fits", HALF_GREY, {40000}, {1, 1, -1}, HALF_GREY, {40000}},
    });
    // Many small weights: each tap alone rounds to nothing in 8 bits or in a
    // half beside the sum.
    const std::vector<unsigned char> white(4, 255);
    std::vector<float> grey(4, -1.0f);
    ConvolveLine(4, white.data(), 1, 0, 1, grey.data(), 1, 3, 4, std::vector<float>(1000, 0.001f));
    for (float g : grey) EXPECT_NEAR(g, 1.0f, 1e-4f);
    std::vector<unsigned char> bytes(4, 0);
    ConvolveLine(4, white.data(), 1, 0, 1, bytes.data(), 1, 0, 1, std::vector<float>(1000, 0.001f));
    // As bytes, the 1000 taps of 0.001 sum to nearly 1 and round back to 255.
    EXPECT_EQ(bytes, white);
    const std::vector<half> ones(3, half(1.0f));
    // Every product 1/4096 and every partial sum k/4096 is exact in float, so 4096 taps give
    // exactly 1.
    ConvolveLine(3, ones.data(), 1, 2, 2, grey.data(), 1, 3, 4, std::vector<float>(4096, 1.0f / 4096));
    EXPECT_EQ(grey[0], 1.0f);
}

// A half destination stores a sum that equals zero, or is not a number, as +0;
// any other sum, however small, by the nearest half with its sign.
TEST(ConvolveLine, HalfDestinationsStoreZeroAndNotANumberAsPositiveZero) {
    struct Case {
        const char* what;
        Format source;
        std::vector<float> pixel;
        std::vector<std::uint16_t> expected;
    };
    // A sum of -1e-10 rounds to a half of -0, bits 0x8000, and keeps its sign. Infinity plus minus
    // infinity in the grey sum is not a number and becomes +0. A byte 0 sums to zero and is stored
    // as +0.
    const Case cases[] = {
        {"negative zero", FLOAT_GREY, {-0.0f}, {0x0000}},
        {"not a number", FLOAT_GREY, {NAN}, {0x0000}},
        {"a tiny negative sum", FLOAT_GREY, {-1e-10f}, {0x8000}},
        {"infinities keep their signs", FLOAT_RGB, {INFINITY, -INFINITY, -0.0f}, {0x7c00, 0xfc00, 0x0000}},
        {"the grey of opposite infinities", FLOAT_RGB, {INFINITY, -INFINITY, 0.0f}, {0x0000}},
        {"from a byte line of 0", BYTE_GREY, {0}, {0x0000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The destination is a half format with one channel per expected value.
        const Format d{int(c.expected.size()), 2};
        std::vector<unsigned char> source(std::size_t(c.source.PixelSize()));
        for (std::size_t i = 0; i < c.pixel.size(); ++i)
            Reference::Store(c.source.component, c.pixel[i], source.data() + i * c.source.ComponentSize());
        // Prefilling with 0x1234 makes a channel left unwritten fail the comparison.
        std::vector<std::uint16_t> out(c.expected.size(), 0x1234);
        ConvolveLine(1, source.data(), c.source.channels, c.source.component, c.source.PixelSize(), out.data(),
                     d.channels, d.component, d.PixelSize(), {1.0f});
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ConvolveLine, RefusesUnknownFormatsAndEmptyCountsWithoutWriting) {
    struct Case {
        const char* what;
        int count, sourceChannels, sourceComponent, destinationChannels, destinationComponent;
    };
    // Counts of 0 or below, channels 0 or 5 and components -1 or 4 on either side must all be
    // refused.
    const Case cases[] = {
        {"count 0", 0, 4, 3, 4, 3},
        {"negative count", -8, 4, 3, 4, 3},
        {"source component 4", 8, 4, 4, 4, 3},
        {"source component -1", 8, 4, -1, 4, 3},
        {"source channels 0", 8, 0, 3, 4, 3},
        {"source channels 5", 8, 5, 3, 4, 3},
        {"destination component 4", 8, 4, 3, 4, 4},
        {"destination channels 0", 8, 4, 3, 0, 3},
        {"destination channels 5", 8, 4, 3, 5, 3},
    };
    const std::vector<float> line(32, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> out(32, -1.0f);
        // Strides of 16 bytes step four floats at a time, and the -1 fill must survive in every
        // element.
        ConvolveLine(c.count, line.data(), c.sourceChannels, c.sourceComponent, 16, out.data(),
                     c.destinationChannels, c.destinationComponent, 16, {0.25f, 0.5f, 0.25f});
        EXPECT_EQ(out, std::vector<float>(32, -1.0f));
    }
}

}  // namespace
}  // namespace Nelo
