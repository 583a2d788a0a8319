/*
 * Tests the line converters, which turn count pixels of one format into another through byte
 * strides. The function pointer from FindLineConverter and the ConvertLine dispatcher are checked
 * against the Reference model for every format pair and stride layout, and they must agree byte
 * for byte. Further tests cover negative strides, empty counts, unknown formats, offsets beyond
 * int range, the float-to-byte inner loop at every length, and worked examples.
 */
#include "image/kernels/convert_line.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <climits>
#include <cstring>
#include <vector>

#include "image/kernels/convert_line_kernel.h"
#include "image/kernels/tests/pixel_reference.h"

namespace Nelo {
namespace {

using Reference::Format;

constexpr int COUNT = 300;

// The expected destination line for a source line, pixel by pixel from the
// reference model, on a destination pre-filled with fill.
std::vector<unsigned char> Expected(const Format& s, const std::vector<unsigned char>& source, int sourceStride,
                                    const Format& d, int destinationStride, unsigned char fill) {
    // The whole buffer starts as fill, so the gap bytes between pixels of a wide stride are
    // expected to keep it.
    std::vector<unsigned char> expected(std::size_t(COUNT) * destinationStride, fill);
    for (int i = 0; i < COUNT; ++i)
        Reference::ConvertPixel(s, source.data() + std::size_t(i) * sourceStride, d,
                                expected.data() + std::size_t(i) * destinationStride);
    return expected;
}

// Compares whole lines: converted pixels by value, the gaps byte for byte.
void ExpectSameLine(const Format& d, int stride, const std::vector<unsigned char>& got,
                    const std::vector<unsigned char>& expected, const char* what, const Format& s) {
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < COUNT; ++i) {
        const unsigned char* a = got.data() + std::size_t(i) * stride;
        const unsigned char* b = expected.data() + std::size_t(i) * stride;
        ASSERT_TRUE(Reference::SamePixel(d, a, b))
            << what << ": " << s.channels << "x" << s.component << " to " << d.channels << "x" << d.component
            << ", pixel " << i;
        // The bytes from the end of a pixel up to the next stride must match the expectation,
        // which means they still hold the fill.
        ASSERT_EQ(std::memcmp(a + d.PixelSize(), b + d.PixelSize(), stride - d.PixelSize()), 0)
            << what << ": gap after pixel " << i << " changed";
    }
}

TEST(ConvertLine, EveryPairMatchesTheReferenceModel) {
    // Packed lines, strides 4 bytes wider, and odd strides that leave
    // components unaligned; the destination prefilled two ways so that a
    // pair that writes nothing, or writes beside its pixels, shows.
    const int extras[][2] = {{0, 0}, {4, 4}, {0, 4}, {3, 0}, {1, 5}};
    unsigned seed = 1;
    for (const Format& s : Reference::AllFormats()) {
        for (const Format& d : Reference::AllFormats()) {
            const LineConverter converter = FindLineConverter(s.channels, s.component, d.channels, d.component);
            ASSERT_NE(converter, nullptr);
            for (const auto& extra : extras) {
                const int sourceStride = s.PixelSize() + extra[0], destinationStride = d.PixelSize() + extra[1];
                const std::vector<unsigned char> source = Reference::TestLine(s, COUNT, sourceStride, seed++);
                for (unsigned char fill : {0x00, 0xff}) {
                    const auto expected = Expected(s, source, sourceStride, d, destinationStride, fill);
                    // One output comes from the looked-up pointer and one from the dispatcher,
                    // each on a buffer filled like the expectation, and the two must be identical.
                    std::vector<unsigned char> viaLookup(expected.size(), fill), viaDispatch(expected.size(), fill);
                    converter(COUNT, source.data(), sourceStride, viaLookup.data(), destinationStride);
                    ConvertLine(COUNT, source.data(), s.channels, s.component, sourceStride, viaDispatch.data(),
                                d.channels, d.component, destinationStride);
                    ExpectSameLine(d, destinationStride, viaLookup, expected, "lookup", s);
                    ASSERT_EQ(viaLookup, viaDispatch) << "dispatcher and lookup differ";
                }
            }
        }
    }
}

// Starting at the last pixel with negative strides, step i reads source pixel COUNT-1-i and writes
// destination pixel COUNT-1-i. The buffer must therefore match the forward run exactly.
TEST(ConvertLine, NegativeStridesWalkBackwards) {
    unsigned seed = 99;
    for (const Format& s : Reference::AllFormats()) {
        for (const Format& d : Reference::AllFormats()) {
            const std::vector<unsigned char> source = Reference::TestLine(s, COUNT, s.PixelSize(), seed++);
            std::vector<unsigned char> forward(std::size_t(COUNT) * d.PixelSize(), 0x11);
            std::vector<unsigned char> backward(forward.size(), 0x11);
            ConvertLine(COUNT, source.data(), s.channels, s.component, s.PixelSize(), forward.data(), d.channels,
                        d.component, d.PixelSize());
            // Source read from its last pixel back, destination written from its last pixel back.
            ConvertLine(COUNT, source.data() + std::size_t(COUNT - 1) * s.PixelSize(), s.channels, s.component,
                        -s.PixelSize(), backward.data() + std::size_t(COUNT - 1) * d.PixelSize(), d.channels,
                        d.component, -d.PixelSize());
            ASSERT_EQ(forward, backward) << s.channels << "x" << s.component << " to " << d.channels << "x"
                                         << d.component;
        }
    }
}

TEST(ConvertLine, NothingHappensForEmptyCountsOrUnknownFormats) {
    const std::vector<unsigned char> source(64, 0x80);
    for (const Format& s : Reference::AllFormats()) {
        for (const Format& d : Reference::AllFormats()) {
            // Counts of 0 and below must write nothing, through the pointer and through the
            // dispatcher alike.
            for (int count : {0, -3}) {
                std::vector<unsigned char> destination(64, 0x33);
                FindLineConverter(s.channels, s.component, d.channels, d.component)(
                    count, source.data(), s.PixelSize(), destination.data(), d.PixelSize());
                ConvertLine(count, source.data(), s.channels, s.component, s.PixelSize(), destination.data(),
                            d.channels, d.component, d.PixelSize());
                ASSERT_EQ(destination, std::vector<unsigned char>(64, 0x33));
            }
        }
    }
    // Each row has one part out of range: source channels 5 or 0, source component 4, destination
    // channels 0, or destination component -1 or 4. The lookup returns nullptr and the dispatcher
    // leaves the destination alone.
    const int outside[][4] = {{5, 0, 1, 0}, {1, 4, 1, 0}, {1, 0, 0, 0}, {1, 0, 1, -1}, {0, 3, 4, 3}, {4, 3, 4, 4}};
    for (const auto& f : outside) {
        EXPECT_EQ(FindLineConverter(f[0], f[1], f[2], f[3]), nullptr);
        std::vector<unsigned char> destination(64, 0x33);
        ConvertLine(2, source.data(), f[0], f[1], 4, destination.data(), f[2], f[3], 4);
        EXPECT_EQ(destination, std::vector<unsigned char>(64, 0x33));
    }
}

TEST(ConvertLine, OffsetsBeyondIntRange) {
    // Pixel 2 of a line whose stride is INT_MAX lies 4 GB on: the offset must
    // not be computed in int. Only three pages of the reservation are touched.
    const std::size_t span = 2 * std::size_t(INT_MAX) + 64;
    void* memory = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) GTEST_SKIP() << "cannot reserve 4 GB of address space";
    unsigned char* line = static_cast<unsigned char*>(memory);
    const std::size_t far = 2 * std::size_t(INT_MAX);
    line[0] = 10;
    line[INT_MAX] = 20;
    line[far] = 30;
    const float expected[3] = {10 * 0.003921569f, 20 * 0.003921569f, 30 * 0.003921569f};
    float grey[3] = {0, 0, 0};
    // Byte grey is read with stride INT_MAX into packed float grey, so pixel 2 sits 2 x INT_MAX
    // bytes in; each value n becomes n times 0.003921569.
    ConvertLine(3, line, 1, 0, INT_MAX, grey, 1, 3, 4);
    EXPECT_EQ(std::vector<float>(grey, grey + 3), std::vector<float>(expected, expected + 3));
    // And backwards from the far end.
    ConvertLine(3, grey, 1, 3, 4, line + far, 1, 0, -INT_MAX);
    EXPECT_EQ(line[far], 10);
    EXPECT_EQ(line[INT_MAX], 20);
    EXPECT_EQ(line[0], 30);
    munmap(memory, span);
}

// Float to byte runs thirty-two, sixteen and one component at a time: every
// length up to 100 puts the probing values into each of those steps, with
// and without the AVX2 step, and nothing past the line is written.
TEST(ConvertLine, FloatsToBytesAtEveryLengthAndStep) {
    const std::vector<unsigned char> values = Reference::TestComponents(3, 100, 7);
    // Without AVX2 both passes take the plain path; with it, the second pass uses the wide step.
    for (bool wide : {false, detail::HasAvx2()}) {
        for (int n = 0; n <= 100; ++n) {
            for (int shift : {0, 13, 29}) {
                // One leading spare byte puts the floats at an odd address. The shift rotates the
                // probing values so that they land in different steps.
                std::vector<unsigned char> floats(4 * std::size_t(n) + 1);
                for (int i = 0; i < n; ++i) std::memcpy(&floats[4 * i + 1], &values[4 * ((i + shift) % 100)], 4);
                // The eight 0x77 bytes past the line must survive untouched.
                std::vector<unsigned char> bytes(std::size_t(n) + 8, 0x77), expected = bytes;
                for (int i = 0; i < n; ++i) Reference::Store(0, Reference::Load(3, &floats[4 * i + 1]), &expected[i]);
                detail::ConvertFloatsToBytes(n, floats.data() + 1, bytes.data(), wide);  // floats unaligned
                ASSERT_EQ(bytes, expected) << "length " << n << ", shift " << shift << (wide ? ", AVX2" : "");
            }
        }
    }
}

TEST(ConvertLine, WorkedExamples) {
    const float source[4] = {0.5f, 1.2f, -0.1f, 0.25f};
    unsigned char rgb[3];
    const LineConverter converter = FindLineConverter(4, 3, 3, 0);
    // The lookup returns the address of the ConvertLine<FloatRgba, ByteRgb> instantiation itself.
    ASSERT_EQ(converter, &(ConvertLine<FloatRgba, ByteRgb>));
    // Float RGBA to byte RGB: 0.5 x 255 = 127.5 rounds up to 128, 1.2 clamps to 255, -0.1 clamps
    // to 0, and the alpha is dropped.
    converter(1, source, 16, rgb, 3);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{128, 255, 0}));

    // Missing alpha becomes the destination's maximum.
    const unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
    unsigned char rgba[8];
    ConvertLine(2, bytes, 3, 0, 3, rgba, 4, 0, 4);
    EXPECT_EQ(std::vector<int>(rgba, rgba + 8), (std::vector<int>{1, 2, 3, 255, 4, 5, 6, 255}));
    const Short shorts[3] = {1, 2, 3};
    Short shortRgba[4];
    // Short RGB with stride 6 goes into short RGBA, whose alpha becomes 65535.
    ConvertLine(1, shorts, 3, 1, 6, shortRgba, 4, 1, 8);
    EXPECT_EQ(shortRgba[3], 65535);
    const float grey = 0.25f;
    half halfRgba[4];
    // Float grey goes into half RGBA: the grey spreads to the colour channels, and alpha is the
    // half 1, whose bits are 0x3c00.
    ConvertLine(1, &grey, 1, 3, 4, halfRgba, 4, 2, 8);
    EXPECT_EQ(halfRgba[3].bits(), 0x3c00);
    EXPECT_EQ(float(halfRgba[1]), 0.25f);
}

}  // namespace
}  // namespace Nelo
