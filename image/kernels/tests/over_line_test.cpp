/*
 * Tests OverLine, which composites a line of over pixels onto a destination line scaled by a
 * factor k, converting between any two pixel formats. ModelOver restates the result per pixel with
 * the shared reference helpers. The kernel is compared with it across every pair of formats,
 * several k values and strides, including negative strides that walk the lines backwards.
 * Hand-worked rows pin down clamping, conversion and missing alpha. Other tests check that the
 * F16C half path matches the per-pixel path and that empty counts and out-of-range formats write
 * nothing.
 */
#include "image/kernels/over_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "image/kernels/over_line_kernel.h"
#include "image/kernels/tests/pixel_reference.h"

namespace Nelo {
namespace {
namespace over_line_test {

using Reference::Format;

// One destination pixel after compositing o over it, by the reference model:
// the destination scaled by 1 - alpha k, the over pixel brought into D (full
// alpha when it has none) scaled by k, the two rounded terms summed in D.
void ModelOver(const Format& s, const unsigned char* o, const Format& d, unsigned char* pixel, float k) {
    const int size = d.ComponentSize();
    // The factor is 1 − over alpha × k when the over format has alpha, read from its last channel,
    // and 1 − k when it does not. Reference::Single rounds to float after the product and again
    // after the subtraction.
    const float factor = s.HasAlpha() ? Reference::Single(
                                            1.0 - double(Reference::Single(
                                                      double(Reference::Load(s.component, o + (s.channels - 1) * s.ComponentSize())) *
                                                      double(k))))
                                      : Reference::Single(1.0 - double(k));
    // 16 bytes hold the widest pixel, four 4-byte floats; the over pixel is converted into D's
    // format here before scaling.
    unsigned char over[16];
    Reference::ConvertPixel(s, o, d, over, 1.0f);
    for (int i = 0; i < d.channels; ++i) {
        unsigned char* t = pixel + i * size;
        unsigned char* u = over + i * size;
        Reference::ScaleComponent(d.component, t, factor);
        Reference::ScaleComponent(d.component, u, k);
        // The two scaled terms are reloaded as floats, summed in double and rounded to float once,
        // then stored back in D's component type.
        const float sum = Reference::Single(double(Reference::Load(d.component, t)) + Reference::Load(d.component, u));
        Reference::Store(d.component, sum, t);
    }
}

// Composites a one-pixel over line given as values onto a one-pixel destination.
template <typename S, typename D>
std::vector<float> Over(int overChannels, std::vector<S> over, int channels, std::vector<D> destination, float k) {
    // Strides are packed, channels × sizeof. Both vectors are taken by value, so the composited
    // copy is returned widened to float.
    OverLine(1, over.data(), overChannels, ComponentTraits<S>::type, overChannels * int(sizeof(S)), destination.data(),
             channels, ComponentTraits<D>::type, channels * int(sizeof(D)), k);
    return std::vector<float>(destination.begin(), destination.end());
}

using Floats = std::vector<float>;
constexpr float INF = std::numeric_limits<float>::infinity();

// Trace of the first row: over alpha 0 makes the factor 1 − 0 × 1 = 1, so destination 100 stays.
// Over grey 0.5 becomes byte 128 and k 1 keeps it, giving 100 + 128 = 228. Over alpha 2 turns the
// factor to −1 and alpha −1 turns it to 2, and byte results clamp to 0..255.
TEST(OverLine, WorkedExamples) {
    struct Row {
        Floats got, expected;
    };
    // Grey 65535 over byte RGBA at k 0.5 has no alpha, so the factor is 0.5 and the over term is
    // 255 × 0.5 = 127.5 → 128. That gives 10 → 5 + 128 = 133, 20 → 138, 30 → 143 and alpha 0 →
    // 128. In the half row, 40000 + 40000 passes 65504, the largest finite half, and becomes
    // infinity. For float without alpha, k 2 gives 0.25 × (1 − 2) + 0.5 × 2 = 0.75.
    const Row rows[] = {
        {Over<float, Byte>(2, {0.5f, 0.0f}, 1, {100}, 1), {228}},
        {Over<float, Byte>(1, {2.0f}, 1, {0}, 0.5f), {128}},
        {Over<float, Byte>(2, {0.25f, 2.0f}, 1, {200}, 1), {64}},
        {Over<float, Byte>(2, {-0.5f, -1.0f}, 1, {200}, 1), {255}},
        {Over<float, Byte>(1, {-0.5f}, 1, {0}, 1), {0}},
        {Over<float, Byte>(1, {1.0f}, 1, {0}, 0.5f), {128}},
        {Over<float, Byte>(2, {0.5f, 0.5f}, 2, {200, 255}, 1), {228, 255}},
        {Over<Short, float>(1, {32768}, 1, {0.25f}, 0.5f), {0.3750038f}},
        {Over<Short, Byte>(4, {65535, 32768, 0, 32768}, 4, {100, 200, 255, 255}, 1), {255, 228, 127, 255}},
        {Over<Short, Byte>(1, {65535}, 4, {10, 20, 30, 0}, 0.5f), {133, 138, 143, 128}},
        {Over<half, half>(4, {half(40000.0f), half(0.25f), half(2.0f), half(0.0f)}, 4,
                          {half(40000.0f), half(0.5f), half(3.0f), half(1.0f)}, 1),
         {INF, 0.75f, 5, 1}},
        {Over<float, float>(1, {0.5f}, 1, {0.25f}, 2), {0.75f}},
        {Over<float, float>(1, {0.5f}, 1, {0.25f}, -1), {0}},
        {Over<Byte, Byte>(3, {30, 60, 90}, 1, {17}, 1), {60}},
        {Over<Byte, Byte>(1, {77}, 4, {1, 2, 3, 4}, 1), {77, 77, 77, 255}},
        {Over<Byte, Byte>(1, {3}, 1, {1}, 0.5f), {3}},
        // k = 0 leaves integer destinations alone whatever the over pixel.
        {Over<float, Short>(2, {7.0f, 0.9f}, 2, {1234, 4321}, 0), {1234, 4321}},
        {Over<float, float>(4, {7.0f, -3.0f, 0.5f, 0.9f}, 3, {0.1f, 0.2f, 0.3f}, 0), {0.1f, 0.2f, 0.3f}},
        // k = 1 with an opaque over pixel gives the over pixel in D.
        {Over<Byte, float>(4, {255, 0, 51, 255}, 4, {9, 9, 9, 9}, 1), {1, 0, 51 * 0.003921569f, 1}},
        {Over<half, Short>(3, {half(0.5f), half(1.0f), half(0.0f)}, 3, {1, 2, 3}, 1), {32768, 65535, 0}},
    };
    // Exact comparison: each row holds the kernel's output widened to float.
    for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(rows[i].got, rows[i].expected) << "row " << i;
    // The missing over alpha counts as full: destination alpha 0 becomes 128.
    const Floats greyAlpha = Over<float, Byte>(1, {0.3f}, 2, {17, 0}, 0.5f);
    EXPECT_EQ(greyAlpha[1], 128);
}

// Half over half of one format runs through F16C where the processor has it
// (what the reference test above checks); the pixel-operator path kept for
// other processors must give the same bits. Only when both terms of a sum are
// not numbers may the two keep different payloads: which one an addition
// keeps is the compiler's choice of operand order.
template <PixelType F>
void ExpectVectorPathMatchesPixelPath(unsigned seed) {
    // Component code 2 with F's channel count describes F's layout to the reference helpers.
    const Format f{F::channels, 2};
    // One stride is packed and one is 3 bytes longer, which moves pixels off their natural
    // alignment.
    for (int stride : {int(sizeof(F)), int(sizeof(F)) + 3}) {
        // The k values cover a fraction, 1, 0, a negative value, a value above 1, and
        // not-a-number.
        for (float k : {0.5f, 1.0f, 0.0f, -0.75f, 3.0f, NAN}) {
            const std::vector<unsigned char> over = Reference::TestLine(f, 300, stride, seed++);
            // vector and pixels start as the same bytes, so any difference comes from the two code
            // paths; the seed advances so the over and destination lines differ.
            std::vector<unsigned char> vector = Reference::TestLine(f, 300, stride, seed++, 0xa5), pixels = vector;
            OverLine<F, F>(300, reinterpret_cast<const F*>(over.data()), stride,
                           reinterpret_cast<F*>(vector.data()), stride, k);
            detail::OverLinePixels<F, F>(300, reinterpret_cast<const F*>(over.data()), stride,
                                         reinterpret_cast<F*>(pixels.data()), stride, k);
            for (int i = 0; i < 300; ++i)
                ASSERT_TRUE(Reference::SamePixel(f, &vector[std::size_t(i) * stride], &pixels[std::size_t(i) * stride]))
                    << F::channels << " channels, stride " << stride << ", k " << k << ", pixel " << i;
        }
    }
}

TEST(OverLine, HalfVectorPathGivesThePixelPathsResults) {
    if (!detail::HasF16c()) GTEST_SKIP() << "no F16C on this processor";
    ExpectVectorPathMatchesPixelPath<HalfGrey>(1);
    ExpectVectorPathMatchesPixelPath<HalfGreyAlpha>(2);
    ExpectVectorPathMatchesPixelPath<HalfRgb>(3);
    ExpectVectorPathMatchesPixelPath<HalfRgba>(4);
}

TEST(OverLine, LineOverItself) {
    std::vector<Byte> line = {200, 128, 200, 128};
    // Trace: grey-alpha byte pixels (200, 128) go over themselves at k 1, so the factor is 1 −
    // 128/255 ≈ 0.498. Grey becomes 200 × 0.498 + 200 ≈ 299.6, clamped to 255, and alpha becomes
    // 128 × 0.498 + 128 ≈ 191.7, rounded to 192. Each over value used is the pixel's value before
    // it is overwritten.
    OverLine(2, line.data(), 2, 0, 2, line.data(), 2, 0, 2, 1.0f);
    EXPECT_EQ(line, (std::vector<Byte>{255, 192, 255, 192}));
}

TEST(OverLine, EveryPairMatchesTheReferenceModel) {
    // COUNT pixels per line for each combination of over format, destination format, k and stride
    // padding.
    constexpr int COUNT = 120;
    unsigned seed = 300;
    for (const Format& s : Reference::AllFormats()) {
        for (const Format& d : Reference::AllFormats()) {
            for (float k : {1.0f, 0.37f, -0.5f}) {
                // Extra stride bytes for over and destination: none, 4 on each, and an uneven 3
                // and 1.
                for (const auto& extra : {std::pair{0, 0}, std::pair{4, 4}, std::pair{3, 1}}) {
                    const int overStride = s.PixelSize() + extra.first, stride = d.PixelSize() + extra.second;
                    const std::vector<unsigned char> over = Reference::TestLine(s, COUNT, overStride, seed++);
                    // The destination is made with 0xa5 as the last TestLine argument, the byte
                    // the gap check below expects beyond each pixel.
                    const std::vector<unsigned char> before = Reference::TestLine(d, COUNT, stride, seed++, 0xa5);
                    std::vector<unsigned char> expected = before;
                    int changed = 0;
                    for (int i = 0; i < COUNT; ++i) {
                        unsigned char* pixel = expected.data() + std::size_t(i) * stride;
                        ModelOver(s, over.data() + std::size_t(i) * overStride, d, pixel, k);
                        changed += !Reference::SamePixel(d, pixel, before.data() + std::size_t(i) * stride);
                    }
                    // More than half the modelled pixels must differ from the start, so a kernel
                    // that wrote nothing could not pass.
                    ASSERT_GT(changed, COUNT / 2);
                    std::vector<unsigned char> got = before;
                    OverLine(COUNT, over.data(), s.channels, s.component, overStride, got.data(), d.channels,
                             d.component, stride, k);
                    for (int i = 0; i < COUNT; ++i) {
                        const unsigned char* a = got.data() + std::size_t(i) * stride;
                        const unsigned char* b = expected.data() + std::size_t(i) * stride;
                        ASSERT_TRUE(Reference::SamePixel(d, a, b))
                            << s.channels << "x" << s.component << " over " << d.channels << "x" << d.component
                            << " k " << k << " stride " << stride << ", pixel " << i;
                        // Bytes between the end of a pixel and the next stride must keep 0xa5, so
                        // the kernel may write only pixel bytes.
                        for (int g = d.PixelSize(); g < stride; ++g) ASSERT_EQ(a[g], 0xa5);
                    }
                    // The same line walked backwards.
                    if (extra.first == 0) {
                        // This runs only for a packed over line. Both pointers start at the last
                        // pixel of their line and both strides are negated, and each result must
                        // match the forward run pixel for pixel.
                        std::vector<unsigned char> backwards = before;
                        OverLine(COUNT, over.data() + std::size_t(COUNT - 1) * overStride, s.channels, s.component,
                                 -overStride, backwards.data() + std::size_t(COUNT - 1) * stride, d.channels,
                                 d.component, -stride, k);
                        // Equal values; which not-a-number a sum of two of them keeps is the
                        // processor's choice and may differ between the two loops.
                        for (int i = 0; i < COUNT; ++i)
                            ASSERT_TRUE(Reference::SamePixel(d, backwards.data() + std::size_t(i) * stride,
                                                             got.data() + std::size_t(i) * stride))
                                << s.channels << "x" << s.component << " over " << d.channels << "x" << d.component
                                << " k " << k << ", pixel " << i;
                    }
                }
            }
        }
    }
}

// Counts 0 and −1 must leave a 64-byte row of 0x33 untouched for every format pair.
TEST(OverLine, NothingHappensForEmptyCountsOrUnknownFormats) {
    const std::vector<unsigned char> over(64, 0x80);
    for (int count : {0, -1}) {
        for (const Format& s : Reference::AllFormats()) {
            for (const Format& d : Reference::AllFormats()) {
                std::vector<unsigned char> row(64, 0x33);
                OverLine(count, over.data(), s.channels, s.component, s.PixelSize(), row.data(), d.channels,
                         d.component, d.PixelSize(), 0.5f);
                ASSERT_EQ(row, std::vector<unsigned char>(64, 0x33));
            }
        }
    }
    // Each row gives over channels, over component, destination channels and destination
    // component. One entry per row is out of range: channels 0 or 5, or component −1 or 4.
    const int outside[][4] = {{0, 0, 1, 0}, {5, 0, 1, 0}, {1, 4, 1, 0}, {1, -1, 1, 0},
                              {1, 0, 0, 0}, {1, 0, 5, 0}, {1, 0, 1, 4}, {1, 0, 1, -1}};
    for (const auto& f : outside) {
        std::vector<unsigned char> row(64, 0x33);
        OverLine(2, over.data(), f[0], f[1], 4, row.data(), f[2], f[3], 4, 0.5f);
        EXPECT_EQ(row, std::vector<unsigned char>(64, 0x33));
    }
}

}  // namespace over_line_test
}  // namespace
}  // namespace Nelo
