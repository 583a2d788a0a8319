/*
 * Checks PngFormat against reference decodes and against libpng itself. Fixture files are read
 * from paths and from streams and compared with the tool's pixels. Images are written to bytes and
 * read back, and one premultiplied image is opened with libpng's simplified reader to show that
 * the file holds straight colours. Because images hold colours premultiplied by alpha, the round
 * trips use pictures whose colours never exceed alpha. Further cases cover the comment text chunk,
 * libpng warnings printed while the read goes on, messages for broken, missing and unwritable
 * files, and agreement between file and stream writes.
 */
#include "imageformats/png_format.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "imageformats/tests/format_testing.h"

namespace Nelo {
namespace {
namespace png_format_test {

using namespace testing;

// One fixture: its file, the pixel format the reader must give, and how far its pixels may differ
// from the tool's. One 8-bit step is 65535 / 255 = 257, so 129 allows just over half a step.
struct PngFixture {
    const char* name;
    PixelFormat format;
    int tolerance;  // in 1/65535: the rounding of 8-bit premultiplied colours
};

// Images hold colours premultiplied by alpha: the tool's straight colours
// times its alpha.
const PngFixture FIXTURES[] = {
    {"grey1.png", BYTE_GREY, 0},
    {"grey2.png", BYTE_GREY, 0},
    {"grey4.png", BYTE_GREY, 0},
    {"grey8.png", BYTE_GREY, 0},
    {"grey16.png", SHORT_GREY, 0},
    {"greyalpha8.png", BYTE_GREY_ALPHA, 129},
    {"rgb8.png", BYTE_RGB, 0},
    {"rgb16.png", SHORT_RGB, 0},
    {"rgba8.png", BYTE_RGBA, 129},
    {"rgba16.png", SHORT_RGBA, 1},
    {"palette4.png", BYTE_RGB, 0},
    {"palette_trns.png", BYTE_RGBA, 129},
    {"grey_trns.png", BYTE_GREY_ALPHA, 129},
    {"interlaced.png", BYTE_RGB, 0},
};

// Numbered, with every colour channel at most its alpha: a premultiplied
// colour, which survives the division on writing and the multiplication on
// reading exactly.
Image PremultipliedNumbered(const Vector2<int>& size, const PixelFormat& format) {
    Image image = Numbered(size, format);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const Colour c = image.GetPixel({x, y});
            // Clamping each colour to alpha makes it a valid premultiplied value, and alpha stays
            // as Numbered gave it.
            image.SetPixel({x, y}, Colour(std::min(c.red, c.alpha), std::min(c.green, c.alpha),
                                          std::min(c.blue, c.alpha), c.alpha));
        }
    return image;
}

TEST(PngFormat, ReadsFilesAndStreamsAsTheToolDecodes) {
    Image::PngFormat format;
    // Each fixture is read twice, once from its path and once as a stream, and libpng must print
    // nothing to stderr either time.
    for (const PngFixture& fixture : FIXTURES)
        for (bool by_stream : {false, true}) {
            SCOPED_TRACE(std::string(fixture.name) + (by_stream ? " from a stream" : " from its path"));
            ::testing::internal::CaptureStderr();
            const Image image = ReadFixture(format, fixture.name, by_stream);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(image.GetPixelFormat(), fixture.format);
            EXPECT_TRUE(MatchesTool(image, fixture.name, fixture.tolerance, false, true));
        }
}

TEST(PngFormat, SixteenBitSamplesAreNumbersInTheImage) {
    Image::PngFormat format;
    Image image({1, 1}, SHORT_RGB);
    // 0x1234 and 0x0001 differ from their byte-swapped forms. A swap on writing without the
    // matching swap on reading, or the reverse, would therefore change them.
    const std::uint16_t samples[3] = {0x1234, 0xfedc, 0x0001};
    std::memcpy(image.Data(), samples, sizeof samples);
    const Image back = ReadBytes(format, WriteBytes(format, image));
    ASSERT_EQ(back.GetPixelFormat(), SHORT_RGB);
    EXPECT_EQ(std::memcmp(back.Data(), samples, sizeof samples), 0);
}

TEST(PngFormat, WritesEightOrSixteenBitsAndReadsBack) {
    Image::PngFormat format;
    // Half and float images are written as 16-bit and read back as SHORT, while 8- and 16-bit
    // formats keep their own.
    const struct {
        PixelFormat written;
        PixelFormat read;
    } cases[] = {
        {BYTE_GREY, BYTE_GREY},   {BYTE_GREY_ALPHA, BYTE_GREY_ALPHA}, {BYTE_RGB, BYTE_RGB},
        {BYTE_RGBA, BYTE_RGBA},   {SHORT_RGBA, SHORT_RGBA},           {HALF_RGBA, SHORT_RGBA},
        {FLOAT_RGBA, SHORT_RGBA}, {FLOAT_GREY, SHORT_GREY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.Text());
        const Image image = PremultipliedNumbered({7, 5}, c.written);
        const Image back = ReadBytes(format, WriteBytes(format, image));
        EXPECT_EQ(back.GetPixelFormat(), c.read);
        // Multiples of 1/255 survive 8 and 16 bits alike; rows stay in place.
        EXPECT_TRUE(SamePixels(back, image.Converted(c.read)));
    }
}

// The file holds straight colours, as libpng's own simplified reader shows.
TEST(PngFormat, PremultipliedColoursAreStoredStraight) {
    Image::PngFormat format;
    Image image({3, 1}, BYTE_RGBA);
    // The half-covered pixel (50, 25, 0, 128) becomes straight 50 x 255 / 128 = 99.6 and 25 x 255
    // / 128 = 49.8, stored as 100 and 50. The clear pixel stays zero and the opaque one is
    // unchanged.
    const unsigned char premultiplied[12] = {50, 25, 0, 128, 0, 0, 0, 0, 255, 255, 255, 255};
    std::memcpy(image.Data(), premultiplied, sizeof premultiplied);
    const std::string bytes = WriteBytes(format, image);
    png_image file = {};
    file.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&file, bytes.data(), bytes.size()));
    // Asks libpng for 8-bit RGBA whatever the file holds. A row stride of 0 lets libpng use the
    // minimal stride for three pixels.
    file.format = PNG_FORMAT_RGBA;
    unsigned char straight[12] = {};
    ASSERT_TRUE(png_image_finish_read(&file, nullptr, straight, 0, nullptr));
    const unsigned char expected[12] = {100, 50, 0, 128, 0, 0, 0, 0, 255, 255, 255, 255};
    EXPECT_EQ(std::memcmp(straight, expected, sizeof expected), 0);
    // Reading multiplies the colours back: 100 x 128 / 255 = 50.2 and 50 x 128 / 255 = 25.1 round
    // to the original bytes.
    const Image back = ReadBytes(format, bytes);
    EXPECT_EQ(std::memcmp(back.Data(), premultiplied, sizeof premultiplied), 0);
}

TEST(PngFormat, EveryFileHasACommentEntry) {
    Image::PngFormat format;
    const Image image = Numbered({2, 2}, BYTE_RGB);
    // Without a comment option, the keyword is followed by its NUL separator and an empty text.
    EXPECT_NE(WriteBytes(format, image).find(std::string("tEXtcomment\0", 12)), std::string::npos);
    const std::string with = WriteBytes(format, image, Resources("comment=\"lit by %s\"", true));
    // The %s is stored as written, not formatted. The 21 bytes cover the type, the keyword, the
    // separator and the 9 bytes of text.
    EXPECT_NE(with.find(std::string("tEXtcomment\0lit by %s", 21)), std::string::npos);
}

// Inserts a tEXt chunk with a wrong checksum after the header chunk.
std::string WithBadAncillaryChunk(const std::string& png) {
    const std::string body = std::string("tEXtkey\0value", 13);
    std::string chunk;
    // The length field is the data's size, the 13 body bytes less the 4 of the type, so 9, written
    // big-endian.
    for (int shift : {24, 16, 8, 0}) chunk += static_cast<char>(((body.size() - 4) >> shift) & 0xff);
    chunk += body + "\x01\x02\x03\x04";
    // Offset 33 is the 8-byte signature plus the header chunk's 4 length, 4 type, 13 data and 4
    // CRC bytes.
    return png.substr(0, 33) + chunk + png.substr(33);
}

TEST(PngFormat, LibraryWarningsArePrintedAndTheReadGoesOn) {
    Image::PngFormat format;
    const Image image = PremultipliedNumbered({4, 3}, BYTE_RGBA);
    ::testing::internal::CaptureStderr();
    const Image back = ReadBytes(format, WithBadAncillaryChunk(WriteBytes(format, image)));
    // libpng's CRC warning on the ancillary chunk is printed with a Warning prefix, and the pixels
    // still match.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: PNG warning: tEXt: CRC error\n");
    EXPECT_TRUE(SamePixels(back, image));
}

TEST(PngFormat, BrokenFilesRaiseAndTheProcessGoesOn) {
    Image::PngFormat format;
    ScratchDirectory scratch;
    const std::string truncated = Contents(DataPath("truncated.png"));
    std::string corrupt = Contents(DataPath("rgb8.png"));
    // Byte 6 past the start of the IDAT type is the third data byte, after the two-byte zlib
    // header, so the flip damages the deflate stream itself.
    corrupt[corrupt.find("IDAT") + 6] ^= 0x55;
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {DataPath("truncated.png"), "PNG error: Read Error"},
        {scratch.Write("corrupt.png", corrupt), "PNG error: IDAT: invalid stored block lengths"},
        {scratch.Write("text.png", "not a PNG file"), "PNG error: Not a PNG file"},
        {scratch / "missing.png", "Could not read PNG file: " + scratch / "missing.png" + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        Image image;
        EXPECT_EQ(MessageOf([&] { format.Read(c.path, &image, Resources(), nullptr); }), c.message) << c.path;
    }
    // The same truncated bytes fail with a different message when read from memory than when read
    // from the path.
    EXPECT_EQ(MessageOf([&] { ReadBytes(format, truncated); }), "Failed to read enough bytes (140)");
    const Image image = Numbered({2, 2}, BYTE_RGB);
    // The const_cast is there because Write takes a non-const Image. The message names the missing
    // folder as well as the target path.
    EXPECT_EQ(MessageOf([&] { format.Write(scratch / "no/dir.png", const_cast<Image*>(&image), Resources(), nullptr); }),
              "Could not make a new file in the folder " + scratch / "no" + " to save " + scratch / "no/dir.png" +
                  ": No such file or directory");
}

TEST(PngFormat, FileAndStreamWritesAgree) {
    Image::PngFormat format;
    ScratchDirectory scratch;
    const Image image = Numbered({9, 4}, SHORT_RGB);
    const std::string path = scratch / "out.png";
    format.Write(path, const_cast<Image*>(&image), Resources(), nullptr);
    // Writing to a path and writing to bytes must give identical files.
    EXPECT_EQ(Contents(path), WriteBytes(format, image));
    EXPECT_EQ(Contents(path).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

}  // namespace png_format_test
}  // namespace
}  // namespace Nelo
