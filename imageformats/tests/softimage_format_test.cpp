// Softimage PIC files: pictures written by the fixture script (which
// oiiotool decodes to the same pixels), and hand-made files for the runs,
// the header's checks and the bounds on the pixel data.

#include "imageformats/softimage_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tests/scratch_directory.h"
#include "imageformats/tests/reader_testing.h"

namespace Nelo {
namespace {
namespace softimage_format_test {

using namespace testing;

Image ReadPic(const std::string& path) { return ReadWith<SoftimageFormat>(path); }

// Per the header checks, encoding 2 is run-length, 0 uncompressed and 1 neither; mask 0xE0 is the
// RGB packet and 0x10 the alpha packet.
struct Packet {
    int bits = 8, encoding = 2, mask = 0xE0;
};

Bytes Header(int width, int height, const std::vector<Packet>& packets, const std::string& comment = "",
             float ratio = 1.0f, int fields = 3, std::uint32_t magic = 0x5380F634, const std::string& id = "PICT") {
    Bytes file;
    // Magic, version float 3.71, the comment padded to offset 88, the id, then width, height and
    // aspect ratio; fields 3 is the full frame, as fields 2 is refused.
    file.Be32(magic).BeFloat(3.71f).Text(comment).PadTo(88).Text(id).Be16(width).Be16(height).BeFloat(ratio);
    file.Be16(fields).Be16(0);
    for (std::size_t i = 0; i < packets.size(); ++i)
        file.U8s({i + 1 < packets.size() ? 1 : 0, packets[i].bits, packets[i].encoding, packets[i].mask});
    return file;
}

std::string Comment(const Image& image) {
    // Stays (none) when the image has no comment attribute.
    String text = "(none)";
    image.Attributes().GetText("comment", text);
    return text;
}

const Packet RGB{}, ALPHA{8, 2, 0x10};

TEST(SoftimageFormat, FixturesReadAsOiiotoolDecodesThem) {
    // Each fixture must match the tool's pixels exactly and carry the comment written into it.
    ExpectToolPixels<SoftimageFormat>(
        {{"rgb8.pic", BYTE_RGB}, {"rgba8.pic", BYTE_RGBA}, {"long_runs.pic", BYTE_RGBA}},
        [](const Image& image) { EXPECT_EQ(Comment(image), "made by hand"); });
}

TEST(SoftimageFormat, RunsFillTheLineFromTheTop) {
    ScratchDirectory scratch;
    const struct {
        const char* name;
        Bytes line;
        int width;
    } cases[] = {
        {"0x00 one literal pixel", Bytes().U8s({0x00, 1, 2, 3}), 1},
        {"0x7F 128 literal pixels", Bytes().U8(0x7F).Text(std::string(128 * 3, '\x05')), 128},
        {"0x81 a run of 2", Bytes().U8s({0x81, 4, 5, 6}), 2},
        {"0xFF a run of 128", Bytes().U8s({0xFF, 7, 8, 9}), 128},
        {"0x80 0x01 0x00 a run of 256", Bytes().U8s({0x80, 0x01, 0x00, 7, 8, 9}), 256},
    };
    // Control bytes 0x00 to 0x7F give n + 1 literal pixels, 0x81 to 0xFF a run of n - 127 copies
    // of the next pixel, and 0x80 a run whose count is the next 16 bits (0x0100 = 256); each width
    // equals the count, so any miscount fails the read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.Write("r.pic", Bytes(Header(c.width, 1, {RGB})).Text(c.line));
        const Image image = ReadPic(path);
        EXPECT_EQ(image.Size(), Vector2<int>(c.width, 1));
    }
    // 2 x 10 with alpha: line i, the RGB run (i, i, i), alpha 100 + i, lands
    // in row 9 - i.
    Bytes file = Header(2, 10, {RGB, ALPHA}, "hello", 1.333f);
    // Each line stores its RGB packet, a run of 2, then its alpha packet, another run of 2.
    for (int i = 0; i < 10; ++i) file.U8s({0x81, i, i, i, 0x81, 100 + i});
    const Image image = ReadPic(scratch.Write("rows.pic", file));
    ASSERT_EQ(image.GetPixelFormat(), BYTE_RGBA);
    for (int i = 0; i < 10; ++i) {
        const unsigned char* p = image.PixelAddress({1, 9 - i});
        EXPECT_EQ(std::vector<int>(p, p + 4), std::vector<int>({i, i, i, 100 + i})) << i;
    }
    EXPECT_EQ(Comment(image), "hello");
    // The header's ratio comes back unchanged as the pixel aspect.
    EXPECT_EQ(image.PixelAspect().Value(), 1.333f);
}

TEST(SoftimageFormat, RefusedHeadersNameTheFile) {
    ScratchDirectory scratch;
    const struct {
        Bytes file;
        const char* message;
    } cases[] = {
        {Header(1, 1, {RGB}, "", 1, 3, 0x5380F635), "Does not appear to be a Softimage file: "},
        {Header(1, 1, {RGB}, "", 1, 3, 0x5380F634, "PICS"), "Does not appear to be a Softimage image file: "},
        {Header(1, 1, {RGB}, "", 1, 2), "Softimage images with non-full frames not currently supported: "},
        {Header(1, 1, {{16, 2, 0xE0}}), "Softimage images with more than 8 bits per component not supported: "},
        {Header(1, 1, {{8, 1, 0xE0}}), "Softimage images with neither uncompressed nor RLE data not supported: "},
        {Header(1, 1, {RGB, ALPHA, ALPHA}), "Softimage images with more than two channel packets not supported: "},
        {Header(1, 1, {RGB, {8, 0, 0x10}}), "Softimage images with non-matching channel compressions not supported: "},
        {Header(1, 1, {{8, 2, 0xF0}}), "Softimage images without RGB channels not supported: "},
        {Header(1, 1, {RGB, {8, 2, 0x80}}), "Softimage images with non-alpha secondary channel not supported: "},
        {Header(1, 1, {{8, 0, 0xE0}}), "Softimage images with uncompressed data currently not supported: "},
        {Header(0, 1, {RGB}), "Softimage image with invalid size (0 x 1): "},
        {Header(3, -2, {RGB}), "Softimage image with invalid size (3 x -2): "},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Height -2 is written as 0xFFFE and read back signed, so it reaches the size check as a
        // negative number.
        const std::string path = scratch.Write("h" + std::to_string(n++) + ".pic", c.file);
        EXPECT_EQ(MessageOf([&] { ReadPic(path); }), c.message + path);
    }
    // The comment stays on the image when a later check fails.
    const std::string path = scratch.Write("c.pic", Header(1, 1, {RGB}, "kept", 1, 2));
    Image image;
    SoftimageFormat format;
    // MessageOf gives (no exception) when nothing was thrown, so this asserts only that the read
    // failed.
    EXPECT_NE(MessageOf([&] { format.Read(path, &image, Resources(), nullptr); }), "(no exception)");
    EXPECT_EQ(Comment(image), "kept");
}

TEST(SoftimageFormat, MalformedRunsAreRefused) {
    ScratchDirectory scratch;
    const struct {
        const char* name;
        Bytes file;
        const char* message;  // followed by the path when it ends in ": "
    } cases[] = {
        {"one pixel too many", Bytes(Header(2, 1, {RGB})).U8s({0x82, 1, 2, 3}), "RLE decompression failed (3 over)"},
        {"alpha one pixel too many", Bytes(Header(2, 1, {RGB, ALPHA})).U8s({0x81, 1, 2, 3, 0x02, 1, 2, 3}),
         "RLE decompression failed (4 over)"},
        {"a long run past the line", Bytes(Header(2, 1, {RGB})).U8s({0x80, 0x01, 0x00, 1, 2, 3}),
         "RLE decompression failed (762 over)"},
        {"the data ends inside a run", Bytes(Header(2, 1, {RGB})).U8s({0x81, 1, 2}), "RLE data ended early: "},
        {"no pixel data", Header(2, 3, {RGB}), "RLE data ended early: "},
        {"a cut packet list", Bytes(Header(1, 1, {})).U8s({1, 8}), "Failed to read enough bytes (1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.Write("bad.pic", c.file);
        const std::string expected = WithPath(c.message, path);
        EXPECT_EQ(MessageOf([&] { ReadPic(path); }), expected);
    }
}

}  // namespace softimage_format_test
}  // namespace
}  // namespace Nelo
