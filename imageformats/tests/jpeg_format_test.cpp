/*
 * Tests the JPEG reader and writer against fixtures decoded by an external tool. Reading is
 * checked from paths and from streams, for refused and truncated files, and for the number of read
 * calls that long runs of fill bytes cost. Writing is checked for row order, the choice of grey or
 * RGB by channel count, the quality option, and agreement between file and stream output. Standard
 * error is captured where a library failure or warning is expected.
 */
#include "imageformats/jpeg_format.h"

#include <fstream>
#include <string>

#include "imageformats/jpeg_codec.h"
#include "imageformats/tests/format_testing.h"

namespace Nelo {
namespace {
namespace jpeg_format_test {

using namespace testing;

// Pairs a fixture file with the pixel format its decode must give.
struct JpegFixture {
    const char* name;
    PixelFormat format;
};

// Grey and RGB at two qualities; rgb_q80 carries a 20000-character comment
// that the stream source skips past its buffer.
const JpegFixture FIXTURES[] = {
    {"grey_q80.jpg", BYTE_GREY},
    {"grey_q95.jpg", BYTE_GREY},
    {"rgb_q80.jpg", BYTE_RGB},
    {"rgb_q95.jpg", BYTE_RGB},
};

TEST(JpegFormat, ReadsFilesAndStreamsAsTheToolDecodes) {
    Image::JpegFormat format;
    for (const JpegFixture& fixture : FIXTURES)
        for (bool by_stream : {false, true}) {
            SCOPED_TRACE(std::string(fixture.name) + (by_stream ? " from a stream" : " from its path"));
            // ReadFixture loads the same fixture either by path or through a stream, as by_stream
            // selects, so both sources must decode to the tool's pixels.
            const Image image = ReadFixture(format, fixture.name, by_stream);
            EXPECT_EQ(image.GetPixelFormat(), fixture.format);
            EXPECT_TRUE(MatchesTool(image, fixture.name, 0));
        }
}

TEST(JpegFormat, RefusedFilesRaiseTheLibraryMessageAndTheProcessGoesOn) {
    Image::JpegFormat format;
    ScratchDirectory scratch;
    const std::string rgb = Contents(DataPath("rgb_q95.jpg"));
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {DataPath("cmyk.jpg"), "JPEG error: Unsupported color conversion request"},
        {scratch.Write("empty.jpg", ""), "JPEG error: Empty input file"},
        // The header cut short: the library's file source ends it with a marker.
        {scratch.Write("header.jpg", rgb.substr(0, 30)), "JPEG error: JPEG datastream contains no image"},
        {scratch.Write("garbage.jpg", "not a JPEG file at all"), "JPEG error: Not a JPEG file: starts with 0x6e 0x6f"},
        {scratch / "missing.jpg", "Could not open JPEG (" + scratch / "missing.jpg" + ")"},
    };
    // Each refusal must raise with exactly its message, and the loop's continuing through later
    // cases shows that the process survives each library error.
    for (const auto& c : cases) {
        Image image;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MessageOf([&] { format.Read(c.path, &image, Resources(), nullptr); }), c.message) << c.path;
        ::testing::internal::GetCapturedStderr();
    }
}

TEST(JpegFormat, AFileCutShortInItsScanDataLoadsWithAWarning) {
    Image::JpegFormat format;
    ScratchDirectory scratch;
    const std::string rgb = Contents(DataPath("rgb_q95.jpg"));
    // Keeps three quarters of the bytes, which leaves the header whole and cuts into the scan
    // data.
    const std::string cut = rgb.substr(0, rgb.size() * 3 / 4);
    const std::string path = scratch.Write("cut.jpg", cut);
    Image image;
    ::testing::internal::CaptureStderr();
    format.Read(path, &image, Resources(), nullptr);
    // When read from a file, a cut in the scan data is only a warning: the image still loads at
    // full size.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Premature end of JPEG file"), std::string::npos);
    EXPECT_EQ(image.Size(), Vector2<int>(16, 12));
    // The stream source has no fill-in: the data simply ends.
    EXPECT_EQ(MessageOf([&] { ReadBytes(format, cut); }), "Reached unexpected end of JPEG image data");
}

TEST(JpegFormat, WritesUprightAndReadsBack) {
    Image::JpegFormat format;
    // Top half white, bottom half black: JPEG keeps that much exactly enough.
    Image image({16, 16}, BYTE_RGB);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) image.SetPixel({x, y}, y >= 8 ? Colour(1, 1, 1) : Colour(0, 0, 0));
    const Image back = ReadBytes(format, WriteBytes(format, image, Resources("quality=95", true)));
    ASSERT_EQ(back.Size(), image.Size());
    EXPECT_GT(back.GetPixel({3, 15}).red, 0.9f);
    EXPECT_LT(back.GetPixel({3, 0}).red, 0.1f);
}

TEST(JpegFormat, WritesGreyForOneOrTwoChannelsAndRgbOtherwise) {
    Image::JpegFormat format;
    const struct {
        PixelFormat written;
        PixelFormat read;
        Vector2<int> size;
    } cases[] = {
        {BYTE_GREY_ALPHA, BYTE_GREY, {5, 3}}, {FLOAT_GREY, BYTE_GREY, {5, 3}}, {BYTE_RGBA, BYTE_RGB, {5, 3}},
        {FLOAT_RGBA, BYTE_RGB, {5, 3}},       {SHORT_RGB, BYTE_RGB, {5, 3}},   {BYTE_GREY, BYTE_GREY, {1, 1}},
        {BYTE_RGB, BYTE_RGB, {1, 1}},
    };
    // One- and two-channel images come back BYTE_GREY and all others BYTE_RGB, whatever their
    // component type; the 1 x 1 cases check the smallest size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.Text());
        Image image(c.size, c.written);
        // Every pixel is mid grey with alpha 0.25. The alpha does not come back, and green must
        // return within 0.02 of 0.5 after compression.
        for (int y = 0; y < c.size.y; ++y)
            for (int x = 0; x < c.size.x; ++x) image.SetPixel({x, y}, Colour(0.5f, 0.5f, 0.5f, 0.25f));
        const Image back = ReadBytes(format, WriteBytes(format, image));
        EXPECT_EQ(back.GetPixelFormat(), c.read);
        EXPECT_EQ(back.Size(), c.size);
        EXPECT_NEAR(back.GetPixel({0, 0}).green, 0.5f, 0.02f);
    }
}

TEST(JpegFormat, QualityComesFromTheOptionWithLeadingDigits) {
    Image::JpegFormat format;
    const Image image = Numbered({16, 16}, BYTE_RGB);
    const std::string plain = WriteBytes(format, image);
    // Writing with no option gives the same bytes as quality=80, and quality=95 gives different
    // ones.
    EXPECT_EQ(plain, WriteBytes(format, image, Resources("quality=80", true)));
    EXPECT_NE(plain, WriteBytes(format, image, Resources("quality=95", true)));
    // Only the leading digits count: "95percent" gives 95.
    EXPECT_EQ(WriteBytes(format, image, Resources("quality=95", true)),
              WriteBytes(format, image, Resources("quality=95percent", true)));
    // No digits give 0, which the library takes as its lowest quality.
    EXPECT_EQ(WriteBytes(format, image, Resources("quality=best", true)),
              WriteBytes(format, image, Resources("quality=1", true)));
}

TEST(JpegFormat, FileAndStreamWritesAgree) {
    Image::JpegFormat format;
    ScratchDirectory scratch;
    const Image image = Numbered({16, 16}, BYTE_RGBA);
    const std::string path = scratch / "out.jpg";
    // Write takes a non-const Image pointer, hence the cast of the const test image.
    format.Write(path, const_cast<Image*>(&image), Resources(), nullptr);
    EXPECT_EQ(Contents(path), WriteBytes(format, image));
    // A folder that does not exist makes the write raise, naming the folder, the target path and
    // the system's reason.
    EXPECT_EQ(MessageOf([&] { format.Write(scratch / "no/such/dir.jpg", const_cast<Image*>(&image), Resources(), nullptr); }),
              "Could not make a new file in the folder " + scratch / "no/such" + " to save " +
                  scratch / "no/such/dir.jpg" + ": No such file or directory");
}

// The read and pread calls of this process so far, as the system counts them.
long long ReadCalls() {
    // Parses key and value pairs from /proc/self/io and returns the syscr count, or -1 when the
    // file cannot be read or lacks that key.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "syscr:") return value;
    return -1;
}

// Fill bytes (0xFF before a marker, which the standard allows) cost the
// reader a read of a block, as they cost djpeg, not a read each.
TEST(JpegFormat, FillBytesAreReadInBlocks) {
    if (ReadCalls() < 0) GTEST_SKIP() << "the system does not count reads here (/proc/self/io)";
    ScratchDirectory scratch;
    Image picture(Vector2<int>(16, 16), PixelFormat(3, BYTE_COMPONENT));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) picture.SetPixel({x, y}, Colour(x / 16.0f, y / 16.0f, 0.5f, 1.0f));
    const std::string plain = scratch / "plain.jpg";
    picture.Save(plain, nullptr, nullptr);
    // 8u << 20 is 8388608 fill bytes, enough that reading them one at a time would far exceed the
    // bound checked below.
    constexpr std::size_t FILL = 8u << 20;
    const std::string bytes = Contents(plain);
    // The file must start with the start-of-image marker FF D8 followed by a marker's FF, so the
    // fill inserted after the first two bytes sits just before a marker.
    ASSERT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    const std::string filled = scratch.Write("filled.jpg", bytes.substr(0, 2) + std::string(FILL, '\xFF') + bytes.substr(2));

    // Counts the read calls of one decode, made with a fresh JpegFormat, from the system counter
    // taken before and after.
    const auto reads_of = [](const std::string& path, Image& image) {
        const long long before = ReadCalls();
        Image::JpegFormat().Read(path, &image, Resources(), nullptr);
        return ReadCalls() - before;
    };
    Image from_plain, from_filled;
    const long long plain_reads = reads_of(plain, from_plain);
    // The filled file must decode to the same pixels as the plain one, and its extra reads may not
    // exceed one per JPEG_BLOCK bytes of fill, plus one.
    const long long filled_reads = reads_of(filled, from_filled);
    EXPECT_EQ(from_filled.Size(), Vector2<int>(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(from_filled.GetPixel({x, y}), from_plain.GetPixel({x, y}));
    // The library's own reads of the fill, a block each; the walk to the
    // frame header reads nothing more.
    EXPECT_LE(filled_reads - plain_reads, static_cast<long long>(FILL / JPEG_BLOCK) + 1);
}

}  // namespace jpeg_format_test
}  // namespace
}  // namespace Nelo
