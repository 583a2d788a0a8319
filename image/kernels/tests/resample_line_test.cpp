/*
 * Tests ResampleLine, which makes each output pixel a weighted sum over one span of source pixels
 * given by a ResampleTable, whose spans hold a first pixel and a count, and whose weights for all
 * spans lie end to end. The main test converts every source format into every destination format
 * under each layout. It compares against Reference::WeightedPixel and checks that no byte outside
 * the outputs changes. Other tests pin an exact float sum, small edge cases, and the inputs that
 * must write nothing.
 */
#include "image/kernels/resample_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/kernels/tests/filter_line_reference.h"

namespace Nelo {
namespace {

using Reference::Format;
using Reference::LaidOutLine;
using Reference::Tap;

// Spans of every shape a table can hold: single pixels, runs over the ends,
// an empty span that takes no weight, negative and zero weights.
ResampleTable MixedTable() {
    ResampleTable table;
    table.spans = {{0, 3}, {4, 1}, {2, 0}, {5, 4}, {8, 2}, {1, 8}};
    // The total is the sum of the span counts, 18. The weights cycle with k % 5 through -0.25,
    // 0.125, 0.5, 0.875 and 1.25, span {2, 0} takes none, and {1, 8} overlaps the others.
    for (std::size_t k = 0, total = 3 + 1 + 0 + 4 + 2 + 8; k < total; ++k)
        table.weights.push_back(float(int(k % 5) - 1) * 0.375f + 0.125f);
    return table;
}

TEST(ResampleLine, EveryPairMatchesTheWeightedSumOfItsSpans) {
    const ResampleTable table = MixedTable();
    const int count = 10;
    unsigned seed = 100;
    for (const Format& s : Reference::AllFormats()) {
        for (const Format& f : Reference::AllFormats()) {
            for (const Reference::TestLayout& layout : Reference::LAYOUTS) {
                SCOPED_TRACE(::testing::Message() << "source " << s.channels << "x" << s.component << ", destination "
                                                << f.channels << "x" << f.component << ", " << layout.name);
                // Source pixels sit in a buffer shaped by the layout, with 0x5a in every other
                // byte. Their values come from a packed TestLine, copied one pixel at a time.
                LaidOutLine source(s, count, layout, 0x5a);
                const std::vector<unsigned char> values = Reference::TestLine(s, count, s.PixelSize(), ++seed);
                for (int i = 0; i < count; ++i)
                    std::memcpy(source.Pixel(i), values.data() + std::size_t(i) * s.PixelSize(), s.PixelSize());
                const int outputs = int(table.spans.size());
                // One destination pixel more than there are outputs, together with the 0xa5 fill,
                // lets the final byte comparison catch writes past the last output or into gaps.
                LaidOutLine actual(f, outputs + 1, layout, 0xa5);
                LaidOutLine expected = actual;
                // The weights are consumed span after span in table order, each span taking
                // exactly its count, so the empty span takes none.
                const float* weight = table.weights.data();
                for (int k = 0; k < outputs; ++k) {
                    std::vector<Tap> taps;
                    for (int j = 0; j < table.spans[k].count; ++j) taps.push_back({table.spans[k].first + j, *weight++});
                    Reference::WeightedPixel(s, source.First(), source.Stride(), taps, f, expected.Pixel(k));
                }
                ResampleLine(source.First(), s.channels, s.component, source.Stride(), actual.First(), f.channels,
                             f.component, actual.Stride(), table);
                for (int k = 0; k < outputs; ++k) {
                    ASSERT_TRUE(Reference::SamePixel(f, actual.Pixel(k), expected.Pixel(k))) << "output " << k;
                    // Once a pixel passes SamePixel, where any two NaNs count as equal, its actual
                    // bytes go into expected so that differing NaN payloads cannot fail the
                    // whole-buffer check.
                    std::memcpy(expected.Pixel(k), actual.Pixel(k), f.PixelSize());  // NaN payloads may differ
                }
                ASSERT_EQ(actual.bytes, expected.bytes) << "bytes outside the outputs changed";
            }
        }
    }
}

TEST(ResampleLine, FloatRgbaWorkedExample) {
    const FloatRgba source[] = {{{1, 0, 0, 1}}, {{0, 1, 0, 0.5f}}, {{0, 0, 1, 0}}};
    ResampleTable table;
    table.spans = {{0, 2}, {1, 2}};
    table.weights = {0.25f, 0.75f, 0.5f, 0.5f};
    FloatRgba out[2];
    // The typed overload takes strides in bytes, and 16 is four floats. Output 0 is 0.25 * pixel 0
    // + 0.75 * pixel 1, with alpha 0.25 + 0.375 = 0.625. Output 1 is half of pixel 1 plus half of
    // pixel 2. Every value is exact in float, so == is used.
    ResampleLine<FloatRgba, FloatRgba>(source, 16, out, 16, table);
    const float expected[2][4] = {{0.25f, 0.75f, 0, 0.625f}, {0, 0.5f, 0.5f, 0.25f}};
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(out[k].c[c], expected[k][c]) << "output " << k << ", channel " << c;
}

TEST(ResampleLine, SmallCases) {
    struct Case {
        const char* what;
        Format source;
        // The source bytes are packed, so the stride passed is PixelSize.
        std::vector<unsigned char> pixels;  // source bytes, packed
        ResampleTable table;
        Format destination;
        std::vector<unsigned char> expected;  // destination bytes, packed
    };
    auto shortBytes = [](std::initializer_list<unsigned> values) {
        std::vector<unsigned char> bytes;
        for (unsigned v : values) {
            const Short s = Short(v);
            bytes.insert(bytes.end(), reinterpret_cast<const unsigned char*>(&s),
                         reinterpret_cast<const unsigned char*>(&s) + 2);
        }
        return bytes;
    };
    auto floatBytes = [](std::initializer_list<float> values) {
        std::vector<unsigned char> bytes;
        for (float v : values)
            bytes.insert(bytes.end(), reinterpret_cast<const unsigned char*>(&v),
                         reinterpret_cast<const unsigned char*>(&v) + 4);
        return bytes;
    };
    // Formats are {channels, component}. With a missing alpha, grey bytes 10 and 30 weighted 0.5
    // each give 20, and the weight sum 1 gives alpha 255. In the clamp case, output 0 is 1.5 * 1 -
    // 0.5 * 0 = 1.5, clamped to 255. Output 1 is -1 * 0 + 1 * 0.25 = 0.25, which becomes 63.75 and
    // rounds to 64.
    const Case cases[] = {
        {"an empty span writes zero, alpha included", {1, 1}, shortBytes({40000}), {{{0, 0}}, {}}, {2, 0}, {0, 0}},
        {"byte 255 reads as exactly 1", {1, 0}, {255}, {{{0, 1}}, {1.0f}}, {1, 0}, {255}},
        {"short 65535 reads as exactly 1", {1, 1}, shortBytes({65535}), {{{0, 1}}, {1.0f}}, {1, 1}, shortBytes({65535})},
        {"a missing alpha becomes the weight sum", {1, 0}, {10, 30}, {{{0, 2}}, {0.5f, 0.5f}}, {2, 0}, {20, 255}},
        {"float keeps what negative lobes make", {1, 3}, floatBytes({1, 0}), {{{0, 2}}, {1.5f, -0.5f}}, {1, 3},
         floatBytes({1.5f})},
        {"integers clamp it", {1, 3}, floatBytes({1, 0, 0.25f}), {{{0, 2}, {1, 2}}, {1.5f, -0.5f, -1, 1}}, {1, 0},
         {255, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Four 0x77 guard bytes past the expected output must survive.
        std::vector<unsigned char> out(c.expected.size() + 4, 0x77);
        ResampleLine(c.pixels.data(), c.source.channels, c.source.component, c.source.PixelSize(), out.data(),
                     c.destination.channels, c.destination.component, c.destination.PixelSize(), c.table);
        EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + std::ptrdiff_t(c.expected.size())), c.expected);
        EXPECT_EQ(std::vector<unsigned char>(out.end() - 4, out.end()), std::vector<unsigned char>(4, 0x77));
    }
}

TEST(ResampleLine, WritesNothingWithoutSpansOrForUnknownFormats) {
    ResampleTable table;
    table.spans = {{0, 1}};
    table.weights = {1.0f};
    const float source[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    // Each row is source channels, source type, destination channels, destination type, with
    // exactly one value out of range: channels 0 or 5, or type 4 or -1.
    const int formats[][4] = {{0, 3, 4, 3}, {5, 3, 4, 3}, {4, 4, 4, 3}, {4, 3, 0, 3}, {4, 3, 4, -1}, {4, 3, 5, 3}};
    for (const auto& f : formats) {
        float out[4] = {-1, -1, -1, -1};
        ResampleLine(source, f[0], f[1], 16, out, f[2], f[3], 16, table);
        EXPECT_EQ(out[0], -1.0f) << f[0] << " " << f[1] << " " << f[2] << " " << f[3];
    }
    float out[4] = {-1, -1, -1, -1};
    // A default table has no spans, so nothing is written, and the alpha slot is checked.
    ResampleLine(source, 4, 3, 16, out, 4, 3, 16, ResampleTable());
    EXPECT_EQ(out[3], -1.0f);
}

}  // namespace
}  // namespace Nelo
