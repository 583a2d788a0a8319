// Radiance HDR files: ImageMagick's and oiiotool's, flat and run-length, and
// hand-made files for the header, the repeat markers and malformed lines.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/tests/scratch_directory.h"
#include "imageformats/hdr_format.h"
#include "imageformats/tests/high_range_testing.h"

namespace Nelo {
namespace {

using testing::Fixture;
using testing::MessageOf;
using testing::ScratchDirectory;

// Reads through a HdrFormat object with default options. Errors propagate as exceptions for
// MessageOf to catch.
Image ReadHdrFile(const std::string& path) { return testing::ReadWith<HdrFormat>(path); }

// The magic line and the format line, then the empty line that ends the header. The resolution
// line and the pixels are appended by each test.
const std::string HEADER = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";

// Builds a byte string from ints, so bytes above 127 and zero bytes can be written literally.
std::string Pixels(std::initializer_list<int> bytes) {
    std::string text;
    for (int b : bytes) text.push_back(static_cast<char>(b));
    return text;
}

// The fixtures' picture: pixel (x, y) from the top left is (16 x, 64 y + 16,
// 255 - 16 x) / 255; the reader scales by 0.001 more. RGBE keeps about 8 bits.
TEST(HdrFormat, FixturesFromTwoWriters) {
    const struct {
        const char* file;
        Vector2<int> size;
    } cases[] = {{"ramp_magick_rle.hdr", {16, 4}},
                 {"ramp_oiio_rle.hdr", {16, 4}},
                 {"small_magick_flat.hdr", {4, 2}},
                 {"small_oiio_flat.hdr", {4, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Image image = ReadHdrFile(Fixture(c.file));
        ASSERT_EQ(image.Size(), c.size);
        ASSERT_EQ(image.GetPixelFormat(), PixelFormat(3, FLOAT_COMPONENT));
        for (int y = 0; y < c.size.y; ++y)
            for (int x = 0; x < c.size.x; ++x) {
                // Image row 0 is the bottom, so the row counted from the file's top is flipped.
                // With 4 rows, y 0 gives top 3 and expected green 64 * 3 + 16 = 208.
                const int top = c.size.y - 1 - y;
                const Colour p = image.GetPixel({x, y});
                const float expected[] = {16.0f * x, 64.0f * top + 16.0f, 255.0f - 16.0f * x};
                const float got[] = {p.red, p.green, p.blue};
                // The tolerance is 2% of the expected value plus 1e-7. The absolute part covers
                // red at x 0, whose expected value is zero.
                for (int i = 0; i < 3; ++i)
                    ASSERT_NEAR(got[i], expected[i] / 255.0f * 0.001f, expected[i] / 255.0f * 0.001f * 0.02f + 1e-7f)
                        << x << ", " << y << " channel " << i;
            }
    }
}

TEST(HdrFormat, KnownPixelsAndRepeatMarkers) {
    ScratchDirectory scratch;
    // 3 x 2 flat: the top line is (128, 64, 255, 129), then a marker repeating
    // it twice; the bottom line is (255, 255, 255, 128) and two more flat pixels.
    const std::string path = scratch.Write(
        "known.hdr", HEADER + "-Y 2 +X 3\n" + Pixels({128, 64, 255, 129, 1, 1, 1, 2}) +
                         Pixels({255, 255, 255, 128, 255, 0, 0, 0, 2, 2, 0, 3}));
    const Image image = ReadHdrFile(path);
    ASSERT_EQ(image.Size(), Vector2<int>(3, 2));
    for (int x = 0; x < 3; ++x) {
        const Colour p = image.GetPixel({x, 1});
        // (128, 64, 255, 129) has exponent 129, which scales by 2^(129 - 128) = 2. Red is 128 /
        // 255 * 2 * 0.001 = 0.0010039, green 64 / 255 * 2 * 0.001 = 0.00050196, and blue 255 / 255
        // * 2 * 0.001 = 0.002.
        EXPECT_FLOAT_EQ(p.red, 128 * 0.003921569f * 0.002f);
        EXPECT_NEAR(p.red, 0.0010039, 1e-6);
        EXPECT_NEAR(p.green, 0.00050196, 1e-7);
        EXPECT_NEAR(p.blue, 0.0020, 1e-6);
    }
    // The bottom line's first pixel (255, 255, 255, 128) has exponent 128, a factor of 1, so red
    // is 255 / 255 * 0.001.
    EXPECT_NEAR(image.GetPixel({0, 0}).red, 0.001, 1e-7);
    EXPECT_GT(image.GetPixel({1, 0}).red, 0.0f);  // exponent 0 scales by 2^-128, not to zero
    EXPECT_LT(image.GetPixel({1, 0}).red, 1e-30f);
    // Two markers in a row repeat 1 + 256 times.
    std::string line = Pixels({10, 20, 30, 128, 1, 1, 1, 1, 1, 1, 1, 1});
    // The first pixel plus 1 + 256 repeats fills exactly 258 columns, so every column equals
    // column 0.
    const Image wide = ReadHdrFile(scratch.Write("wide.hdr", HEADER + "-Y 1 +X 258\n" + line));
    for (int x = 0; x < 258; ++x) ASSERT_EQ(wide.GetPixel({x, 0}), wide.GetPixel({0, 0})) << x;
}

TEST(HdrFormat, NarrowPicturesAreFlatEvenWhenLinesStartWithTwos) {
    ScratchDirectory scratch;
    const std::string path =
        scratch.Write("narrow.hdr", HEADER + "-Y 1 +X 4\n" + Pixels({2, 2, 0, 4, 255, 0, 0, 128, 0, 255, 0, 128,
                                                                      0, 0, 255, 128}));
    const Image image = ReadHdrFile(path);
    EXPECT_NEAR(image.GetPixel({0, 0}).red, 2 * 0.003921569f * std::ldexp(1.0f, -128) * 0.001f, 1e-40);
    // Pixel 1 is (255, 0, 0, 128). Finding it here shows the leading (2, 2, 0, 4) was consumed as
    // one flat pixel, not as a run-length line header.
    EXPECT_NEAR(image.GetPixel({1, 0}).red, 0.001, 1e-7);
    // The fourth pixel (0, 0, 255, 128) gives blue 255 / 255 * 0.001.
    EXPECT_NEAR(image.GetPixel({3, 0}).blue, 0.001, 1e-7);
}

TEST(HdrFormat, MalformedFilesRaise) {
    ScratchDirectory scratch;
    std::string rle8;  // a run-length line of 8 pixels, all (1, 2, 3, 128)
    // The header (2, 2, 0, 8) is followed by one run per component. Each 136 = 128 + 8 repeats the
    // next byte 8 times, giving R 1, G 2, B 3 and E 128.
    rle8 = Pixels({2, 2, 0, 8, 136, 1, 136, 2, 136, 3, 136, 128});
    // Each case breaks one rule. For example, 137 is a run of 9 in a line of 8, a literal count of
    // 9 overruns 8 pixels, and a marker of 3 after one pixel makes 4 in a line of 3. A marker
    // cannot start a line, even the second one, so repeats never reach back to an earlier line.
    const struct {
        const char* name;
        std::string content;
        const char* message;  // with the path appended
    } cases[] = {
        {"header without an empty line", "#?RADIANCE\n-Y 1 +X 1\n", "Unsupported Radiance HDR header: "},
        {"flipped axes", HEADER + "+Y 1 +X 1\n" + Pixels({1, 2, 3, 4}), "Unsupported Radiance HDR header: "},
        {"columns first", HEADER + "+X 1 -Y 1\n" + Pixels({1, 2, 3, 4}), "Unsupported Radiance HDR header: "},
        {"zero height", HEADER + "-Y 0 +X 1\n", "Unsupported Radiance HDR header: "},
        {"missing width", HEADER + "-Y 1 +X\n", "Unsupported Radiance HDR header: "},
        {"short flat line", HEADER + "-Y 1 +X 2\n" + Pixels({1, 2, 3, 4, 5}), "Problem with line 1 of Radiance HDR image "},
        {"missing second line", HEADER + "-Y 2 +X 8\n" + rle8, "Problem with line 2 of Radiance HDR image "},
        {"length field differs", HEADER + "-Y 1 +X 8\n" + Pixels({2, 2, 0, 7}) + rle8.substr(4),
         "Problem with line 1 of Radiance HDR image "},
        {"run past the end", HEADER + "-Y 1 +X 8\n" + Pixels({2, 2, 0, 8, 137, 1}) + rle8.substr(6),
         "Problem with line 1 of Radiance HDR image "},
        {"literal past the end", HEADER + "-Y 1 +X 8\n" + Pixels({2, 2, 0, 8, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
         "Problem with line 1 of Radiance HDR image "},
        {"marker past the end", HEADER + "-Y 1 +X 3\n" + Pixels({5, 5, 5, 128, 1, 1, 1, 3}),
         "Problem with line 1 of Radiance HDR image "},
        {"marker first", HEADER + "-Y 1 +X 2\n" + Pixels({1, 1, 1, 1, 5, 5, 5, 128}),
         "Problem with line 1 of Radiance HDR image "},
        {"marker first in the second line", HEADER + "-Y 2 +X 1\n" + Pixels({5, 5, 5, 128, 1, 1, 1, 1}),
         "Problem with line 2 of Radiance HDR image "},
    };
    for (const auto& c : cases) {
        const std::string path = scratch.Write("bad.hdr", c.content);
        // Every message is fixed text followed by the path. The same file name is rewritten for
        // each case.
        EXPECT_EQ(MessageOf([&] { ReadHdrFile(path); }), c.message + path) << c.name;
    }
    EXPECT_EQ(MessageOf([&] { ReadHdrFile(scratch / "missing.hdr"); }), "Assert failed: f!=NULL");
    // The last run-length line of a file ends exactly at the end of the file.
    const Image image = ReadHdrFile(scratch.Write("rle.hdr", HEADER + "-Y 1 +X 8\n" + rle8));
    // The eighth pixel's blue is 3 / 255 * 0.001 at exponent 128. This shows the line was decoded
    // completely although no byte follows it.
    EXPECT_NEAR(image.GetPixel({7, 0}).blue, 3 * 0.003921569f * 0.001f, 1e-9);
    HdrFormat format;
    Image out = image;
    // Writing is not supported, so the copy is only passed to report "Unimplemented".
    EXPECT_EQ(MessageOf([&] { format.Write(scratch / "out.hdr", &out, Resources(), nullptr); }), "Unimplemented");
    EXPECT_EQ(*format.Names()[0], "hdr");
    EXPECT_EQ(*format.Descriptions()[0], "Radiance HDR format");
}

}  // namespace
}  // namespace Nelo
