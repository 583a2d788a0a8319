/*
 * Tests ReadColour and WriteColour, which move one pixel, named by channel count and component
 * code (0 byte, 1 short, 2 half, 3 float), to and from a four-float Colour. Worked examples fix
 * the scaling and rounding. A sweep of every format compares both directions with the Reference
 * conversion model through float RGBA, and unknown formats must leave pixel and colour untouched.
 */
#include "image/kernels/colour_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/kernels/pixel.h"
#include "image/kernels/tests/pixel_reference.h"

namespace Nelo {
namespace {

TEST(ColourAccess, ReadsWorkedExamples) {
    struct Row {
        std::vector<unsigned char> bytes;
        int channels, component;
        Colour expected;
    };
    const unsigned short shortGreyAlpha[2] = {65535, 0};
    std::vector<unsigned char> shortBytes(4);
    std::memcpy(shortBytes.data(), shortGreyAlpha, 4);
    // Grey spreads to red, green and blue, and a missing alpha reads as 1; byte 128 reads as 128
    // times 0.003921569, the float nearest 1/255. The short pair is copied in host byte order.
    const Row rows[] = {
        {{255}, 1, 0, Colour(1, 1, 1, 1)},
        {{0, 128, 255}, 3, 0, Colour(0, 128 * 0.003921569f, 1, 1)},
        {shortBytes, 2, 1, Colour(1, 1, 1, 0)},
    };
    for (const Row& row : rows) {
        // Every channel starts at 9, so a channel the read leaves unset fails the comparison.
        Colour colour(9, 9, 9, 9);
        ReadColour(row.bytes.data(), row.channels, row.component, colour);
        EXPECT_EQ(colour, row.expected);
    }
}

TEST(ColourAccess, WritesWorkedExamples) {
    struct Row {
        Colour colour;
        int channels, component;
        std::vector<float> expected;
    };
    // Grey is the mean of red, green and blue, so 1/3 of 255 gives 85. Bytes and shorts clamp and
    // round: 2 gives 255, -1 gives 0 and 0.5 gives 128, or 32768 as a short, with 0.25 giving
    // 16384. Floats keep 2 and -1 as they are, and an alpha the format lacks is dropped.
    const Row rows[] = {
        {Colour(1, 0, 0, 0.5f), 1, 0, {85}},
        {Colour(1, 0, 0, 0.5f), 2, 0, {85, 128}},
        {Colour(1, 0, 0, 0.5f), 3, 0, {255, 0, 0}},
        {Colour(2, -1, 0.5f, 1), 4, 0, {255, 0, 128, 255}},
        {Colour(2, -1, 0.5f, 1), 3, 3, {2, -1, 0.5f}},
        {Colour(0.25f, 0.5f, 2, 3), 4, 2, {0.25f, 0.5f, 2, 3}},
        {Colour(0.5f, 0.5f, 0.5f, 0.25f), 2, 1, {32768, 16384}},
    };
    for (const Row& row : rows) {
        unsigned char pixel[20];
        std::memset(pixel, 0xcc, sizeof pixel);
        WriteColour(pixel, row.channels, row.component, row.colour);
        const Reference::Format format{row.channels, row.component};
        std::vector<float> got;
        for (int i = 0; i < row.channels; ++i) {
            const unsigned char* p = pixel + i * format.ComponentSize();
            // Shorts are assembled low byte first.
            if (row.component == 0) got.push_back(p[0]);
            else if (row.component == 1) got.push_back(float(p[0] | p[1] << 8));
            else got.push_back(Reference::Load(row.component, p));
        }
        EXPECT_EQ(got, row.expected) << row.channels << "x" << row.component;
        // The 0xcc fill past the pixel shows any write beyond PixelSize.
        for (int i = format.PixelSize(); i < 20; ++i) EXPECT_EQ(pixel[i], 0xcc);
    }
}

TEST(ColourAccess, EveryFormatMatchesTheReferenceModel) {
    const Reference::Format rgba{4, 3};
    for (const Reference::Format& f : Reference::AllFormats()) {
        const std::vector<unsigned char> pixels = Reference::TestLine(f, 64, f.PixelSize(), 5);
        const std::vector<unsigned char> colours = Reference::TestLine(rgba, 64, 16, 6);
        for (int i = 0; i < 64; ++i) {
            // Reading is the conversion to FloatRgba.
            Colour colour(-7, -7, -7, -7);
            ReadColour(pixels.data() + i * f.PixelSize(), f.channels, f.component, colour);
            unsigned char expected[16];
            Reference::ConvertPixel(f, pixels.data() + i * f.PixelSize(), rgba, expected);
            ASSERT_TRUE(Reference::SamePixel(rgba, reinterpret_cast<unsigned char*>(&colour), expected));
            // Writing is the conversion from FloatRgba.
            Colour written;
            std::memcpy(&written, colours.data() + i * 16, 16);
            // Prefilling with 0x00 and again with 0xff catches a byte the write skips as well as
            // one it sets where it should not; bytes past the pixel must keep the fill.
            for (unsigned char fill : {0x00, 0xff}) {
                unsigned char got[16], wanted[16];
                std::memset(got, fill, 16);
                std::memset(wanted, fill, 16);
                WriteColour(got, f.channels, f.component, written);
                Reference::ConvertPixel(rgba, colours.data() + i * 16, f, wanted);
                ASSERT_TRUE(Reference::SamePixel(f, got, wanted));
                ASSERT_EQ(std::memcmp(got + f.PixelSize(), wanted + f.PixelSize(), 16 - f.PixelSize()), 0);
            }
        }
    }
}

// Channel counts 0 and 5 and component codes -1 and 4 are unknown: the 0x42 bytes and the colour
// 3, 4, 5, 6 must come back unchanged.
TEST(ColourAccess, UnknownFormatsChangeNothing) {
    const int formats[][2] = {{5, 0}, {0, 0}, {1, 4}, {4, -1}};
    for (const auto& f : formats) {
        unsigned char pixel[16];
        std::memset(pixel, 0x42, sizeof pixel);
        Colour colour(3, 4, 5, 6);
        ReadColour(pixel, f[0], f[1], colour);
        EXPECT_EQ(colour, Colour(3, 4, 5, 6));
        WriteColour(pixel, f[0], f[1], Colour(0, 0, 0, 0));
        for (unsigned char byte : pixel) EXPECT_EQ(byte, 0x42);
    }
}

}  // namespace
}  // namespace Nelo
