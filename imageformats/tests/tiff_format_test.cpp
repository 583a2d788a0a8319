/*
 * Tests the TIFF reader and writer against outside evidence: fixture files are read by path and
 * from a stream and compared with a tool's decoding, unsupported layouts must be refused with
 * messages naming the file, and written files are opened with libtiff itself to check their tags
 * before being read back. Compression comes from the options and is checked by its tag code. Tiled
 * files are built here with libtiff. A stream that fails partway shows how errors raised inside
 * the library's callbacks come back to the caller.
 */
#include "imageformats/tiff_format.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imageformats/tests/bytes_testing.h"
#include "imageformats/tests/format_testing.h"
#include "imageformats/tests/high_range_testing.h"

namespace Nelo {
namespace {
namespace tiff_format_test {

using namespace testing;

// One fixture file, the pixel format it must load as, the tolerance handed to MatchesTool, and
// whether its rows are stored bottom first.
struct TiffFixture {
    const char* name;
    PixelFormat format;
    int tolerance;
    bool bottom_up;
    // Unassociated alpha: the tool's straight colours times its alpha.
    bool straight = false;
};

// The two alpha fixtures are straight, so the reader must premultiply them to match the tool's
// colours times alpha.
const TiffFixture FIXTURES[] = {
    // No orientation tag: top-down.
    {"rgb8.tif", BYTE_RGB, 0, false},
    {"rgb8_bottom.tif", BYTE_RGB, 0, true},
    {"grey16.tif", SHORT_GREY, 0, false},
    {"rgba32.tif", FLOAT_RGBA, 1, false, true},
    // The product rounds to half again: up to half a step of 1/1024 below 1.
    {"rgba_half.tif", HALF_RGBA, 32, false, true},
    {"grey8_lzw.tif", BYTE_GREY, 0, false},
    {"rgb8_zip.tif", BYTE_RGB, 0, false},
    {"rgb8_jpeg.tif", BYTE_RGB, 0, false},
};

// Every fixture is read twice, by path and from a stream, and both readings must give the same
// format and pixels.
TEST(TiffFormat, ReadsFilesAndStreamsAsTheToolDecodes) {
    Image::TiffFormat format;
    for (const TiffFixture& fixture : FIXTURES)
        for (bool by_stream : {false, true}) {
            SCOPED_TRACE(std::string(fixture.name) + (by_stream ? " from a stream" : " from its path"));
            const Image image = ReadFixture(format, fixture.name, by_stream);
            EXPECT_EQ(image.GetPixelFormat(), fixture.format);
            EXPECT_TRUE(MatchesTool(image, fixture.name, fixture.tolerance, fixture.bottom_up, fixture.straight));
        }
}

TEST(TiffFormat, RefusesLayoutsItCannotTakeNamingTheFile) {
    Image::TiffFormat format;
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"rgb8_rotated.tif", "Unsupported orientation: "},
        {"bilevel.tif", "Unsupported sample size (1): "},
        {"cmyka.tif", "Unsupported number of channels (5): "},
        {"palette.tif", "Unsupported photometric interpretation (3): "},
        {"planar.tif", "Unsupported planar configuration (2): "},
        {"signed.tif", "Unsupported sample format (2): "},
        {"missing.tif", "Could not load TIFF ("},
    };
    for (const auto& c : cases) {
        const std::string path = DataPath(c.name);
        // A message ending in "(" wraps the path in brackets, as in "Could not load TIFF (path)";
        // the others end with the path.
        const std::string expected = c.message.back() == '(' ? c.message + path + ")" : c.message + path;
        // Standard error is captured and dropped around each read so that diagnostics printed
        // while failing do not fill the test output.
        Image image;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MessageOf([&] { format.Read(path, &image, Resources(), nullptr); }), expected);
        ::testing::internal::GetCapturedStderr();
    }
}

// Tags of a written file, read with libtiff itself.
struct Tags {
    // All fields start at zero, so a file that cannot be opened gives tags that fail every
    // expectation instead of a crash.
    std::uint16_t bits = 0, channels = 0, sample_format = 0, photometric = 0, compression = 0, orientation = 0;
    std::uint16_t extra_count = 0;
    // Points into the library's own memory, which is valid only while the file is open; ReadTags
    // folds it into extra_count before closing.
    std::uint16_t* extra = nullptr;
    std::uint32_t rows_per_strip = 0;
    std::string description;
};

Tags ReadTags(const std::string& path) {
    Tags tags;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) return tags;
    char* description = nullptr;
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &tags.bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &tags.channels);
    TIFFGetField(tiff, TIFFTAG_SAMPLEFORMAT, &tags.sample_format);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &tags.photometric);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &tags.compression);
    TIFFGetField(tiff, TIFFTAG_ORIENTATION, &tags.orientation);
    TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &tags.rows_per_strip);
    // Folds the count and the first kind into one number, count * 100 + kind: one associated alpha
    // (kind 1) gives 101, no extra samples 0.
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &tags.extra_count, &tags.extra) && tags.extra_count)
        tags.extra_count = static_cast<std::uint16_t>(tags.extra_count * 100 + tags.extra[0]);
    // Copied into a std::string before TIFFClose, for the same reason as the extra samples.
    if (TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &description)) tags.description = description;
    TIFFClose(tiff);
    return tags;
}

// Each format is written as a 7 x 5 numbered image; sample format 1 is unsigned and 3 floating
// point, photometric 1 is grey and 2 RGB. The writer must give top-left orientation, one row per
// strip and no compression, and the file must read back with the same format and pixels.
TEST(TiffFormat, WritesTheImagesComponentsAndReadsThemBack) {
    Image::TiffFormat format;
    ScratchDirectory scratch;
    const struct {
        PixelFormat written;
        std::uint16_t bits, sample_format, photometric;
        std::uint16_t extra;  // count * 100 + kind (1: associated alpha)
    } cases[] = {
        {BYTE_GREY, 8, 1, 1, 0},        {BYTE_GREY_ALPHA, 8, 1, 1, 101},   {BYTE_RGB, 8, 1, 2, 0},
        {BYTE_RGBA, 8, 1, 2, 101},      {SHORT_GREY, 16, 1, 1, 0},         {SHORT_RGBA, 16, 1, 2, 101},
        {HALF_RGBA, 16, 3, 2, 101},     {PixelFormat(1, HALF_COMPONENT), 16, 3, 1, 0},
        {FLOAT_RGB, 32, 3, 2, 0},       {FLOAT_GREY, 32, 3, 1, 0},         {FLOAT_RGBA, 32, 3, 2, 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.Text());
        const Image image = Numbered({7, 5}, c.written);
        const std::string path = scratch / "out.tif";
        // Write takes a non-const object pointer, hence the cast.
        format.Write(path, const_cast<Image*>(&image), Resources(), nullptr);
        const Tags tags = ReadTags(path);
        EXPECT_EQ(tags.bits, c.bits);
        EXPECT_EQ(tags.channels, c.written.channels);
        EXPECT_EQ(tags.sample_format, c.sample_format);
        EXPECT_EQ(tags.photometric, c.photometric);
        EXPECT_EQ(tags.extra_count, c.extra);
        EXPECT_EQ(tags.orientation, 1);
        EXPECT_EQ(tags.rows_per_strip, 1u);
        EXPECT_EQ(tags.compression, 1);
        Image back;
        format.Read(path, &back, Resources(), nullptr);
        EXPECT_EQ(back.GetPixelFormat(), c.written);
        EXPECT_TRUE(SamePixels(back, image));
        // Through streams the same bytes and pixels.
        EXPECT_EQ(WriteBytes(format, image), Contents(path));
        EXPECT_TRUE(SamePixels(ReadBytes(format, Contents(path)), image));
    }
}

// Option names map to libtiff codes: none 1, LZW 5, PackBits 32773, deflate 8, JPEG 7. No option
// means none, and an unknown name warns on standard error and writes uncompressed. The comment
// option must be stored as the image description.
TEST(TiffFormat, CompressionComesFromTheOption) {
    Image::TiffFormat format;
    ScratchDirectory scratch;
    const Image image = Numbered({16, 16}, BYTE_RGB);
    const struct {
        const char* option;
        std::uint16_t code;
        std::string warning;
    } cases[] = {
        {"", 1, ""},
        {"none", 1, ""},
        {"lzw", 5, ""},
        {"packbits", 32773, ""},
        {"deflate", 8, ""},
        {"jpeg", 7, ""},
        {"zip", 1, "Warning: Unknown compression (zip) - using none\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string path = scratch / "out.tif";
        Resources options;
        if (*c.option) options.SetText("compression", c.option);
        options.SetText("comment", "key light");
        ::testing::internal::CaptureStderr();
        format.Write(path, const_cast<Image*>(&image), options, nullptr);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, c.warning);
        const Tags tags = ReadTags(path);
        EXPECT_EQ(tags.compression, c.code);
        EXPECT_EQ(tags.description, "key light");
        Image back;
        format.Read(path, &back, Resources(), nullptr);
        // JPEG is lossy, so one pixel is compared within 0.1, and the writer must have used more
        // than one row per strip.
        if (c.code == 7) {
            EXPECT_GT(tags.rows_per_strip, 1u);
            EXPECT_NEAR(back.GetPixel({5, 9}).green, image.GetPixel({5, 9}).green, 0.1f);
        } else {
            EXPECT_TRUE(SamePixels(back, image));
        }
    }
}

TEST(TiffFormat, JpegCompressionTakesOnlyBytes) {
    Image::TiffFormat format;
    ScratchDirectory scratch;
    const Image image = Numbered({4, 4}, SHORT_RGB);
    const std::string path = scratch / "short.tif";
    // Short components are refused for JPEG with the format's text and the path, before any file
    // is made.
    EXPECT_EQ(MessageOf([&] { format.Write(path, const_cast<Image*>(&image), Resources("compression=jpeg", true), nullptr); }),
              "TIFF JPEG compression needs 8-bit components (short[3]): " + path);
    // A folder that does not exist fails when the file is made, with the system's reason.
    EXPECT_EQ(MessageOf([&] { format.Write(scratch / "no/dir.tif", const_cast<Image*>(&image), Resources(), nullptr); }),
              "Could not make a new file in the folder " + scratch / "no" + " to save " + scratch / "no/dir.tif" +
                  ": No such file or directory");
}

TEST(TiffFormat, WithoutSamplesPerPixelOneSampleIsRead) {
    ScratchDirectory scratch;
    // 4 x 2 grey, top row first, no SamplesPerPixel tag.
    const std::string path = scratch.Write("grey.tif", StripTiff(4, 2, 8, 0, 1, std::string("\x00\x10\x20\x30\x40\x50\x60\x70", 8)));
    const Image image = ReadWith<Image::TiffFormat>(path);
    ASSERT_EQ(image.GetPixelFormat(), BYTE_GREY);
    ASSERT_EQ(image.Size(), Vector2<int>(4, 2));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.PixelAddress({0, 1})), 4), std::string("\x00\x10\x20\x30", 4));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.PixelAddress({0, 0})), 4), "\x40\x50\x60\x70");
}

// A tiled file written by libtiff itself: tiles of 16 x 16 over 20 x 10 (or
// 37 x 33), partly outside the picture, in either row order.
void WriteTiled(const std::string& path, const Image& image, std::uint16_t orientation) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    const int width = image.Size().x, height = image.Size().y;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
    std::vector<std::uint16_t> tile(16 * 16 * 3);
    for (int ty = 0; ty < height; ty += 16)
        for (int tx = 0; tx < width; tx += 16) {
            std::fill(tile.begin(), tile.end(), 0);
            for (int j = 0; j < 16 && ty + j < height; ++j)
                for (int i = 0; i < 16 && tx + i < width; ++i) {
                    // In a top-left file, file row ty + j is image row height - 1 - (ty + j),
                    // since image row 0 is the bottom: with height 10, file row 0 comes from image
                    // row 9.
                    const int row = orientation == ORIENTATION_TOPLEFT ? height - 1 - (ty + j) : ty + j;
                    // A pixel is three 16-bit samples, 6 bytes.
                    std::memcpy(&tile[(j * 16 + i) * 3], image.PixelAddress({tx + i, row}), 6);
                }
            TIFFWriteTile(tiff, tile.data(), static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), 0, 0);
        }
    TIFFClose(tiff);
}

// Both sizes in both row orders must read back exactly.
TEST(TiffFormat, TiledFilesReadTileByTile) {
    ScratchDirectory scratch;
    for (const Vector2<int> size : {Vector2<int>(20, 10), Vector2<int>(37, 33)})
        for (std::uint16_t orientation : {ORIENTATION_TOPLEFT, ORIENTATION_BOTLEFT}) {
            SCOPED_TRACE(std::to_string(size.x) + " " + std::to_string(orientation));
            const Image image = Numbered(size, SHORT_RGB);
            const std::string path = scratch / "tiled.tif";
            WriteTiled(path, image, orientation);
            const Image back = ReadWith<Image::TiffFormat>(path);
            EXPECT_EQ(back.GetPixelFormat(), SHORT_RGB);
            EXPECT_TRUE(SamePixels(back, image));
        }
}

// A stream that fails while the strips are read: past the 8-byte header
// and before the directory at the end.
class FailingStream : public MemoryInputStream {
public:
    explicit FailingStream(const Memory* block) : MemoryInputStream(block) {}
    int Read(void* data, int bytes, bool must_read_all) override {
        // The stream's current position picks where to fail: the header's first 8 bytes read
        // normally, and any read starting in 8 to 63 raises the error.
        const std::streamoff at = rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
        if (at >= 8 && at < 64) Error("Disk gone");
        return MemoryInputStream::Read(data, bytes, must_read_all);
    }
};

// The error raised inside the stream must reach the caller with its own message rather than one
// made after the library gives up. Four bytes, too few for a TIFF header, fail to open as a
// stream.
TEST(TiffFormat, StreamFailuresComeBackAfterTheLibraryGivesUp) {
    Image::TiffFormat format;
    const std::string bytes = Contents(DataPath("rgb8.tif"));
    Memory block(static_cast<std::uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(block.Data()));
    FailingStream stream(&block);
    Image image;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageOf([&] { format.Read("failing.tif", &image, Resources(), &stream); }), "Disk gone");
    EXPECT_EQ(MessageOf([&] { ReadBytes(format, bytes.substr(0, 4)); }), "Could not read TIFF stream");
    ::testing::internal::GetCapturedStderr();
}

}  // namespace tiff_format_test
}  // namespace
}  // namespace Nelo
