#include "image/kernels/decimate_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "image/kernels/filter_kernel.h"
#include "image/kernels/tests/filter_line_reference.h"

namespace Nelo {
namespace {

using Reference::Format;
using Reference::LaidOutLine;
using Reference::Tap;

// The taps of output i: weight j on source pixel i d + j - n / 2, clamped to the line.
std::vector<Tap> DecimationTaps(int i, int count, int d, const std::vector<float>& kernel) {
    std::vector<Tap> taps;
    const int half = int(kernel.size()) / 2;
    for (int j = 0; j < int(kernel.size()); ++j) {
        int k = i * d + j - half;
        k = k < 0 ? 0 : k > count - 1 ? count - 1 : k;
        taps.push_back({k, kernel[j]});
    }
    return taps;
}

TEST(DecimateLine, EveryPairMatchesADirectCorrelationWithClampedEnds) {
    struct Case {
        int count, d;
        std::vector<float> kernel;
    };
    const Case cases[] = {
        {13, 2, {0.2f, -0.1f, 0.6f, 0.35f, -0.05f}},  // odd kernel, negative lobes, last pixel a tap only
        {12, 3, {0.5f, 0.25f, 0.25f, 0.125f}},         // even kernel: one more tap to the left
        {5, 1, {0.75f}},
        {9, 4, {}},  // no taps: every output is the zero colour
        {1, 1, {0.5f, 0.25f, 0.125f, 1.5f, -0.5f, 0.0625f, 2.0f}},  // every tap on the one pixel
    };
    unsigned seed = 1;
    for (const Format& s : Reference::AllFormats()) {
        for (const Format& f : Reference::AllFormats()) {
            for (const Reference::TestLayout& layout : Reference::LAYOUTS) {
                for (const Case& c : cases) {
                    SCOPED_TRACE(::testing::Message() << "source " << s.channels << "x" << s.component << ", destination "
                                                    << f.channels << "x" << f.component << ", " << layout.name
                                                    << ", count " << c.count << ", d " << c.d);
                    LaidOutLine source(s, c.count, layout, 0x5a);
                    source.FillWithTestValues(++seed);
                    const int outputs = c.count / c.d;
                    // One pixel more than is written: it must stay as it was.
                    LaidOutLine actual(f, outputs + 1, layout, 0xa5);
                    LaidOutLine expected = actual;
                    for (int i = 0; i < outputs; ++i)
                        Reference::WeightedPixel(s, source.First(), source.Stride(),
                                                 DecimationTaps(i, c.count, c.d, c.kernel), f, expected.Pixel(i));
                    DecimateLine(c.count, source.First(), s.channels, s.component, source.Stride(), actual.First(),
                                 f.channels, f.component, actual.Stride(), c.kernel, c.d);
                    for (int i = 0; i < outputs; ++i) {
                        ASSERT_TRUE(Reference::SamePixel(f, actual.Pixel(i), expected.Pixel(i))) << "output " << i;
                        std::memcpy(expected.Pixel(i), actual.Pixel(i), f.PixelSize());  // NaN payloads may differ
                    }
                    ASSERT_EQ(actual.bytes, expected.bytes) << "bytes outside the outputs changed";
                }
            }
        }
    }
}

// FloatRgba to FloatRgba, the pair the progressive buffer runs: each output
// is the plain single-precision correlation, pixel by weight in tap order.
TEST(DecimateLine, FloatRgbaOutputsAreTheCorrelationOfTheLine) {
    struct Case {
        const char* what;
        int count, d;
        std::vector<float> kernel;
        std::vector<FloatRgba> expected;
    };
    // Pixel k is (k, 10 k, -k, 0.5): small integers keep every sum exact.
    const Case cases[] = {
        {"count 7, d 2: centred on 0, 2 and 4, pixel 6 a tap of output 2", 7, 2, {1, 2, 4, 8, 16},
         {{{0 * 7 + 1 * 8 + 2 * 16, 10 * (1 * 8 + 2 * 16), -(1 * 8 + 2 * 16), 15.5f}},
          {{0 * 1 + 1 * 2 + 2 * 4 + 3 * 8 + 4 * 16, 10 * 98, -98, 15.5f}},
          {{2 * 1 + 3 * 2 + 4 * 4 + 5 * 8 + 6 * 16, 10 * 160, -160, 15.5f}}}},
        {"one pixel, d 1: the pixel times each weight, summed", 1, 1, {0.25f, 0.5f, -1, 3},
         {{{0, 0, 0, 0.5f * 2.75f}}}},
        {"kernel {1}: a copy of every d-th pixel", 7, 3, {1}, {{{0, 0, 0, 0.5f}}, {{3, 30, -3, 0.5f}}}},
        {"four taps read i d - 2 to i d + 1", 6, 2, {1, 2, 3, 4},
         {{{4, 40, -4, 5}}, {{0 + 2 + 6 + 12, 200, -20, 5}}, {{2 + 6 + 12 + 20, 400, -40, 5}}}},
        {"count below d: nothing written", 3, 4, {1}, {}},
        {"no weights: the zero colour, alpha included", 4, 2, {}, {{{0, 0, 0, 0}}, {{0, 0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FloatRgba> line;
        for (int k = 0; k < c.count; ++k) line.push_back({{float(k), float(10 * k), float(-k), 0.5f}});
        const FloatRgba untouched{{-7, -7, -7, -7}};
        std::vector<FloatRgba> out(c.expected.size() + 1, untouched);
        DecimateLine<FloatRgba, FloatRgba>(c.count, line.data(), 16, out.data(), 16, c.kernel, c.d);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(out[i].c[ch], c.expected[i].c[ch]) << "output " << i;
        EXPECT_EQ(std::memcmp(&out.back(), &untouched, sizeof untouched), 0);
    }
}

// Every source pixel is weighted as a colour and the sum converted once: no
// tap is rounded or clamped in the source format first.
TEST(DecimateLine, WeightsColoursNotSourcePixels) {
    struct Case {
        const char* what;
        std::vector<float> kernel;
        int d;
    };
    const Case cases[] = {
        {"negative lobes are not dropped", {-0.5f, 2.0f, -0.5f}, 1},
        {"the cubic kernel of scale 2", CubicFilterKernel(2).weights, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ByteGrey> line(8, ByteGrey{{100}});
        std::vector<ByteGrey> out(8, ByteGrey{{0}});
        DecimateLine<ByteGrey, ByteGrey>(8, line.data(), 1, out.data(), 1, c.kernel, c.d);
        for (int i = 0; i < 8 / c.d; ++i) EXPECT_EQ(out[i].c[0], 100) << "output " << i;
    }
}

// The cubic kernels of the factors the progressive buffer and the image's
// downsampling use, over a flat line of every value of the component.
std::vector<std::vector<float>> CubicKernels() {
    std::vector<std::vector<float>> kernels;
    for (int d : {2, 3, 4, 8}) kernels.push_back(CubicFilterKernel(float(d)).weights);
    return kernels;
}

TEST(DecimateLine, FlatIntegerLinesStayExactlyFlat) {
    const auto kernels = CubicKernels();
    for (std::size_t k = 0; k < kernels.size(); ++k) {
        const int d = int(kernels[k].size() / 2 + 1);
        for (int v = 0; v < 256; ++v) {
            const std::vector<ByteRgba> line(std::size_t(2 * d), ByteRgba{{Byte(v), Byte(v), Byte(v), Byte(255 - v)}});
            ByteRgba out[2];
            DecimateLine<ByteRgba, ByteRgba>(2 * d, line.data(), 4, out, 4, kernels[k], d);
            for (const ByteRgba& o : out)
                ASSERT_TRUE(o.c[0] == v && o.c[1] == v && o.c[2] == v && o.c[3] == 255 - v) << "byte " << v << ", d " << d;
        }
        for (int v = 0; v < 65536; v += (d == 2 ? 1 : 7)) {
            const std::vector<ShortGrey> line(std::size_t(d), ShortGrey{{Short(v)}});
            ShortGrey out;
            DecimateLine<ShortGrey, ShortGrey>(d, line.data(), 2, &out, 2, kernels[k], d);
            ASSERT_EQ(out.c[0], v) << "d " << d;
        }
    }
}

// A flat half line comes back exactly: the float sum is off by a few units in
// the float's last place at most, far below a half's. Float lines keep the
// plain single-precision correlation of the line (FloatRgba to FloatRgba
// must not change), whose products, sums and weights (summing to 1 only up
// to float rounding) leave a flat value up to four units in the last place
// off for the cubic kernels up to factor 8, not one.
TEST(DecimateLine, FlatHalfLinesStayFlatAndFloatLinesNearlySo) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-2.0f, 8.0f);
    for (const std::vector<float>& kernel : CubicKernels()) {
        const int d = int(kernel.size() / 2 + 1);
        for (int trial = 0; trial < 2000; ++trial) {
            const float v = spread(random);
            const std::vector<FloatGrey> line(std::size_t(d), FloatGrey{{v}});
            FloatGrey out;
            DecimateLine<FloatGrey, FloatGrey>(d, line.data(), 4, &out, 4, kernel, d);
            EXPECT_LE(std::fabs(out.c[0] - v), 4 * (std::nextafter(std::fabs(v), INFINITY) - std::fabs(v)))
                << v << " became " << out.c[0] << " at d " << d;
        }
        for (int bits = 0; bits < 0x7c00; bits += 3) {  // finite halves of both signs, subnormals included
            for (int sign : {0, 0x8000}) {
                const half v(half::FromBits, std::uint16_t(bits | sign));
                const std::vector<HalfGrey> line(std::size_t(d), HalfGrey{{v}});
                HalfGrey out;
                DecimateLine<HalfGrey, HalfGrey>(d, line.data(), 2, &out, 2, kernel, d);
                ASSERT_EQ(float(out.c[0]), float(v)) << "at d " << d;
            }
        }
    }
}

// A source without alpha reads with alpha 1, so the alpha written is the sum
// of the weights: clamped in integer destinations, kept in float ones.
TEST(DecimateLine, MissingAlphaBecomesTheSumOfTheWeights) {
    const std::vector<ByteGrey> bytes(4, ByteGrey{{102}});
    ByteGreyAlpha byteOut[2];
    DecimateLine<ByteGrey, ByteGreyAlpha>(4, bytes.data(), 1, byteOut, 2, {0.25f, 0.25f}, 2);
    EXPECT_EQ(byteOut[0].c[0], 51);
    EXPECT_EQ(byteOut[0].c[1], 128);
    DecimateLine<ByteGrey, ByteGreyAlpha>(4, bytes.data(), 1, byteOut, 2, {1.0f, 0.5f}, 2);
    EXPECT_EQ(byteOut[1].c[1], 255);

    const std::vector<FloatRgb> floats(2, FloatRgb{{0.5f, 1.0f, 2.0f}});
    FloatRgba floatOut[2];
    DecimateLine<FloatRgb, FloatRgba>(2, floats.data(), 12, floatOut, 16, {0.25f, 0.5f, 0.75f}, 1);
    EXPECT_EQ(floatOut[0].c[3], 1.5f);
    EXPECT_EQ(floatOut[1].c[0], 0.75f);
}

TEST(DecimateLine, RefusesBadFactorsAndFormatsWithoutWriting) {
    struct Case {
        const char* what;
        int count, sourceChannels, sourceComponent, destinationChannels, destinationComponent, d;
    };
    const Case cases[] = {
        {"factor 0", 8, 4, 3, 4, 3, 0},
        {"negative factor", 8, 4, 3, 4, 3, -2},
        {"smallest int factor", 8, 4, 3, 4, 3, std::numeric_limits<int>::min()},
        {"count below the factor", 3, 4, 3, 4, 3, 4},
        {"negative count", -8, 4, 3, 4, 3, 1},
        {"source component 4", 8, 4, 4, 4, 3, 1},
        {"source channels 0", 8, 0, 3, 4, 3, 1},
        {"source channels 5", 8, 5, 3, 4, 3, 1},
        {"destination component -1", 8, 4, 3, 4, -1, 1},
        {"destination channels 5", 8, 4, 3, 5, 3, 1},
    };
    const std::vector<float> line(32, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> out(32, -1.0f);
        DecimateLine(c.count, line.data(), c.sourceChannels, c.sourceComponent, 16, out.data(),
                     c.destinationChannels, c.destinationComponent, 16, {0.25f, 0.5f, 0.25f}, c.d);
        EXPECT_EQ(out, std::vector<float>(32, -1.0f));
    }
    std::vector<FloatRgba> out(2, FloatRgba{{-1, -1, -1, -1}});
    DecimateLine<FloatRgba, FloatRgba>(8, reinterpret_cast<const FloatRgba*>(line.data()), 16, out.data(), 16, {1}, 0);
    EXPECT_EQ(out[0].c[0], -1.0f);
}

}  // namespace
}  // namespace Nelo
