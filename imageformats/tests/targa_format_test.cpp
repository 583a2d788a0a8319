// Targa files from ImageMagick and oiiotool, a top-left one (refused), and
// hand-made files for the header checks, the colour map, the run-length
// packets and the bounds; elevation models made here.

#include "imageformats/targa_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/tests/scratch_directory.h"
#include "imageformats/tests/reader_testing.h"

namespace Nelo {
namespace {
namespace targa_format_test {

using namespace testing;

// Reads one file with a fresh Format, TargaFormat unless the test names another, into an empty
// image with default options; a non-null stream is handed on, otherwise the format reads by path.
// Errors propagate, so MessageOf can catch them.
template <typename Format = TargaFormat>
Image Read(const std::string& path, InputStream* stream = nullptr) {
    Format format;
    Image image;
    format.Read(path, &image, Resources(), stream);
    return image;
}

// Each field is one value of the 18-byte Targa header; the defaults describe an uncompressed
// true-colour (type 2), 24-bit, 1 x 1 image at the origin with no identifier and no colour map, so
// a case changes only the field it tests.
struct Header {
    int type = 2, depth = 24, descriptor = 0, width = 1, height = 1, x0 = 0, y0 = 0;
    int identifier = 0, map_type = 0, map_length = 0, map_bits = 0;

    // Writes the fields in header order, 16-bit ones little-endian, then filler bytes for the
    // identifier and the colour map so that pixel data a caller appends lands where a reader looks
    // for it.
    Bytes Make() const {
        Bytes b;
        b.U8(identifier).U8(map_type).U8(type).Le16(0).Le16(map_length).U8(map_bits);
        b.Le16(x0).Le16(y0).Le16(width).Le16(height).U8(depth).U8(descriptor);
        b.Text(std::string(static_cast<std::size_t>(identifier), 'i'));
        // The map length is rounded up to whole bytes: 3 entries of 15 bits are 45 bits, (45 + 7)
        // / 8 = 6 bytes; 4 entries of 24 bits are 12.
        if (map_type == 1) b.Text(std::string(static_cast<std::size_t>((map_length * map_bits + 7) / 8), 'm'));
        return b;
    }
};

// Returns the stored bytes of one pixel as ints, PixelSize of them, so tests compare exact
// component values rather than converted colours.
std::vector<int> PixelOf(const Image& image, Vector2<int> at) {
    const unsigned char* p = image.PixelAddress(at);
    return std::vector<int>(p, p + image.GetPixelFormat().PixelSize());
}

TEST(TargaFormat, FilesFromTwoWriters) {
    // Targa colours are straight: images hold them premultiplied.
    ExpectToolPixels<TargaFormat>({{"rgb8.tga", BYTE_RGB},
                                   {"rgba8.tga", BYTE_RGBA, true, 129},
                                   {"rgb8_rle.tga", BYTE_RGB},
                                   {"rgba8_rle.tga", BYTE_RGBA, true, 129},
                                   {"rgba8_oiio.tga", BYTE_RGBA, true, 129}});
    // A file with its origin at the top left is refused, and its message asks for the file as a
    // sample.
    const std::string top_left = DataPath("top_left.tga");
    EXPECT_EQ(MessageOf([&] { Read(top_left); }),
              "Targa format currently does not support this format: " + top_left + SAMPLE_FILE_REQUEST);
}

// Each file is a header only, so every refusal must come from the header checks before any pixel
// is read. Unsupported layouts end with the sample request; sizes of zero or below do not.
TEST(TargaFormat, RefusedHeadersAskForSamples) {
    ScratchDirectory scratch;
    const std::string RGB_ONLY = "Targa format currently only supports RGB images: ";
    const std::string ORIGIN = "Targa format currently only supports images at the origin: ";
    const std::string FORMAT = "Targa format currently does not support this format: ";
    const struct {
        Header header;
        std::string message;
        bool sample_request;
    } cases[] = {
        {{.type = 1}, RGB_ONLY, true},
        {{.type = 3}, RGB_ONLY, true},
        {{.x0 = 5}, ORIGIN, true},
        {{.y0 = -1}, ORIGIN, true},
        {{.depth = 16}, FORMAT, true},
        {{.depth = 24, .descriptor = 8}, FORMAT, true},
        {{.depth = 24, .descriptor = 0x20}, FORMAT, true},
        {{.depth = 32, .descriptor = 0x28}, FORMAT, true},
        {{.width = 0}, "Targa image with invalid width (0): ", false},
        {{.height = -4}, "Targa image with invalid height (-4): ", false},
    };
    // A counter gives each case its own file name.
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = scratch.Write("h" + std::to_string(n++) + ".tga", c.header.Make());
        EXPECT_EQ(MessageOf([&] { Read(path); }), c.message + path + (c.sample_request ? SAMPLE_FILE_REQUEST : ""));
    }
}

// The two stored pixels are blue, green, red: 10, 20, 30 must come back as 30, 20, 10. The cases
// differ only in what sits between header and pixels, which the reader must skip by the lengths
// the header gives.
TEST(TargaFormat, PixelsSwapToRgbAndSkipIdentifierAndColourMap) {
    ScratchDirectory scratch;
    const Bytes pixels = Bytes().U8s({10, 20, 30, 40, 50, 60});
    const struct {
        const char* name;
        Header header;
    } cases[] = {
        {"plain", {.width = 2}},
        {"10-byte identifier", {.width = 2, .identifier = 10}},
        {"colour map of 4 24-bit entries", {.width = 2, .map_type = 1, .map_length = 4, .map_bits = 24}},
        {"colour map of 3 15-bit entries", {.width = 2, .map_type = 1, .map_length = 3, .map_bits = 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = Read(scratch.Write("p.tga", Bytes(c.header.Make()).Text(pixels)));
        ASSERT_EQ(image.GetPixelFormat(), BYTE_RGB);
        EXPECT_EQ(PixelOf(image, {0, 0}), std::vector<int>({30, 20, 10}));
        EXPECT_EQ(PixelOf(image, {1, 0}), std::vector<int>({60, 50, 40}));
    }
}

TEST(TargaFormat, RunLengthPackets) {
    ScratchDirectory scratch;
    // 2 x 2, 32 bits: a run of 2, a literal pixel, and a run into the next
    // row; opaque, so that the colours stand as stored.
    const Header header{.type = 10, .depth = 32, .descriptor = 8, .width = 3, .height = 2};
    // Packet bytes with the high bit set are runs of the low 7 bits plus one pixels: 0x81 is 2
    // pixels, 0x00 one literal pixel, 0x82 three. Descriptor 8 declares 8 alpha bits with a
    // bottom-left origin, so the first file row is image row 0.
    const Image image = Read(scratch.Write(
        "r.tga", Bytes(header.Make()).U8s({0x81, 1, 2, 3, 255, 0x00, 5, 6, 7, 255, 0x82, 9, 10, 11, 255})));
    ASSERT_EQ(image.GetPixelFormat(), BYTE_RGBA);
    const std::vector<int> run = {3, 2, 1, 255}, literal = {7, 6, 5, 255}, across = {11, 10, 9, 255};
    EXPECT_EQ(PixelOf(image, {0, 0}), run);
    EXPECT_EQ(PixelOf(image, {1, 0}), run);
    EXPECT_EQ(PixelOf(image, {2, 0}), literal);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(image, {x, 1}), across);
}

// Colours are straight unless a version 2 file's extension area types its
// alpha as premultiplied (4); other types, a damaged footer and no footer
// leave them straight.
TEST(TargaFormat, StraightColoursArePremultipliedUnlessTheFileSaysTheyAre) {
    ScratchDirectory scratch;
    const Header header{.depth = 32, .descriptor = 8, .width = 2};
    // Stored blue, green, red, alpha: half-transparent orange, clear white.
    const std::string pixels = Bytes().U8s({50, 100, 200, 128, 255, 255, 255, 0});
    // Builds a version 2 file: after the pixels, a 495-byte extension area (its size field, 492
    // zero bytes, then the alpha type as its last byte), then the 26-byte footer with the
    // extension area's offset, a zero developer offset and the 18-byte signature. The shift moves
    // the recorded offset off the area; with 100 it points past where the area starts.
    const auto version2 = [&](int type, std::uint32_t offset_shift) {
        const std::string head = Bytes(header.Make()).Text(pixels);
        Bytes extension;
        extension.Le16(495).Text(std::string(492, '\0')).U8(type);
        return Bytes().Text(head).Text(extension).Le32(static_cast<std::uint32_t>(head.size()) + offset_shift).Le32(0)
            .Text(std::string("TRUEVISION-XFILE.\0", 18));
    };
    // Premultiplied orange rounds 200 * 128 / 255 = 100.4 to 100, 100 to 50.2 and 50 to 25.1;
    // clear white becomes all zeros. Stored values are the file's, swapped to red first.
    const std::vector<int> multiplied = {100, 50, 25, 128, 0, 0, 0, 0}, stored = {200, 100, 50, 128, 255, 255, 255, 0};
    const struct {
        const char* name;
        std::string bytes;
        const std::vector<int>& expected;
    } cases[] = {
        {"version 1", Bytes(header.Make()).Text(pixels), multiplied},
        {"straight alpha (3)", version2(3, 0), multiplied},
        {"premultiplied alpha (4)", version2(4, 0), stored},
        {"extension area beyond the footer", version2(4, 100), multiplied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = Read(scratch.Write("a.tga", c.bytes));
        ASSERT_EQ(image.GetPixelFormat(), BYTE_RGBA);
        // Both pixels are joined into one vector so each case checks all eight values at once.
        std::vector<int> got = PixelOf(image, {0, 0});
        const std::vector<int> second = PixelOf(image, {1, 0});
        got.insert(got.end(), second.begin(), second.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(TargaFormat, BoundsOnThePixelData) {
    ScratchDirectory scratch;
    // Type 10 is run-length true colour; the 2 x 1 image at 24 bits holds two 3-byte pixels.
    const Header rle{.type = 10, .width = 2};
    const struct {
        const char* name;
        Bytes file;
        std::string message;  // followed by the path when it ends in ": "
        // Whether the image's memory was set aside before the failure: data that runs out only
        // during decoding fails after allocation, while a size the file cannot hold is refused
        // first.
        bool allocated;
    } cases[] = {
        {"a packet past the last pixel", Bytes(rle.Make()).U8s({0x82, 1, 2, 3}), "RLE decompression failed (3 over)",
         true},
        {"a literal packet past the last pixel", Bytes(rle.Make()).U8s({0x00, 1, 2, 3, 0x01, 1, 2, 3, 4, 5, 6}),
         "RLE decompression failed (3 over)", true},
        {"packets ending early", Bytes(rle.Make()).U8s({0x00, 1, 2, 3}), "RLE data ended early: ", true},
        {"too little data for the picture",
         Bytes(Header{.type = 10, .width = 1000, .height = 1000}.Make()).U8s({0xFF, 1, 2, 3}),
         "RLE data ended early: ", false},
        {"uncompressed data cut short", Bytes(Header{.width = 2, .height = 2}.Make()).U8s({1, 2, 3}),
         "Failed to read enough bytes (12)", false},
        {"a cut header", Bytes().U8s({0, 0, 2, 0, 0}), "Failed to read enough bytes (2)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.Write("b.tga", c.file);
        // WithPath adds the path when the message ends in ": ", as the field's comment says.
        const std::string expected = WithPath(c.message, path);
        TargaFormat format;
        Image image;
        EXPECT_EQ(MessageOf([&] { format.Read(path, &image, Resources(), nullptr); }), expected);
        EXPECT_EQ(image.Data() != nullptr, c.allocated);
    }
}

// The elevation model is 500 x 500 little-endian 16-bit samples, 500000 bytes, rows of the file
// from the top: the first two bytes give 0x1234 at image (0, 499), since image row 0 is the
// bottom, and the last two give 0x5678 at (499, 0). Bytes after the 500000th are not used.
TEST(DemFormat, RowsOfTheFileFromTheTop) {
    ScratchDirectory scratch;
    std::string samples(500000, '\0');
    samples[0] = 0x34, samples[1] = 0x12;                                // top left
    samples[499 * 1000 + 998] = 0x78, samples[499 * 1000 + 999] = 0x56;  // bottom right
    const std::string path = scratch.Write("terrain.dem", samples + "ignored");
    const Image image = Read<DemFormat>(path);
    ASSERT_EQ(image.GetPixelFormat(), SHORT_GREY);
    ASSERT_EQ(image.Size(), Vector2<int>(500, 500));
    EXPECT_EQ(*reinterpret_cast<const std::uint16_t*>(image.PixelAddress({0, 499})), 0x1234);
    EXPECT_EQ(*reinterpret_cast<const std::uint16_t*>(image.PixelAddress({499, 0})), 0x5678);
    EXPECT_EQ(*reinterpret_cast<const std::uint16_t*>(image.PixelAddress({0, 0})), 0);

    // One byte short must be refused, naming both counts.
    const std::string cut = scratch.Write("cut.dem", samples.substr(0, 499999));
    EXPECT_EQ(MessageOf([&] { Read<DemFormat>(cut); }),
              "Elevation model too short (499999 bytes of 500000): " + cut);
    // The elevation format reads only by path; a stream trips its assertion.
    FileInputStream stream(path);
    EXPECT_EQ(MessageOf([&] { Read<DemFormat>(path, &stream); }), "Assert failed: stream==NULL");
}

}  // namespace targa_format_test
}  // namespace
}  // namespace Nelo
