// SGI files: ImageMagick's run-length and verbatim files, oiiotool's 16-bit
// verbatim file (refused), and hand-made files for the header checks, the
// run-length packets and the bounds on rows taken from the file.

#include "imageformats/sgi_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/tests/scratch_directory.h"
#include "imageformats/tests/reader_testing.h"

namespace Nelo {
namespace {
namespace sgi_format_test {

using namespace testing;

Image ReadSgi(const std::string& path) { return ReadWith<SgiFormat>(path); }

// MessageOf runs the read and yields the text of what it throws, so each check compares the whole
// message including any trailing path.
std::string ReadError(const std::string& path) {
    return MessageOf([&] { ReadSgi(path); });
}

// Builds the 512-byte header with every multi-byte field big-endian; the defaults (dimension 3,
// magic 474, no colour map) pass the reader's checks, so each case changes only the argument it
// tests.
Bytes Header(int storage, int bytes, int width, int height, int channels, int dimension = 3, int magic = 474,
             int colour_map = 0) {
    Bytes header;
    // Offsets: magic at 0, storage at 2 (0 verbatim and 1 run-length in these tests), bytes per
    // component at 3, then dimension, width, height and channels from 4 to 11.
    header.Be16(magic).U8(storage).U8(bytes).Be16(dimension).Be16(width).Be16(height).Be16(channels);
    // The name starts at 24 and the colour-map word at 104; padding to 512 puts the pixel data or
    // the run-length tables right after the header.
    header.PadTo(24).Text("name").PadTo(104).Be32(colour_map).PadTo(512);
    return header;
}

// A run-length file whose rows (index channel x height + row) are stored in
// the given order of indices, or in table order.
std::string RleFile(int bytes, int width, int height, int channels, const std::vector<std::string>& rows,
                    std::vector<int> order = {}) {
    // With no order given, rows are written in table order, 0 to rows.size() - 1.
    if (order.empty())
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) order.push_back(i);
    Bytes file = Header(1, bytes, width, height, channels);
    std::vector<std::uint32_t> starts(rows.size());
    // Row data starts after two tables of 4-byte starts and lengths: three rows give 512 + 8 x 3 =
    // 536.
    std::uint32_t at = static_cast<std::uint32_t>(512 + 8 * rows.size());
    // Offsets are handed out in write order but stored by row index, so a shuffled order changes
    // only where each row's bytes sit, not which table entry points to them.
    for (int i : order) {
        starts[i] = at;
        at += static_cast<std::uint32_t>(rows[i].size());
    }
    for (std::uint32_t start : starts) file.Be32(start);
    // Lengths follow the starts in index order; their table begins at 512 + 4 x rows.size().
    for (const std::string& row : rows) file.Be32(static_cast<std::int64_t>(row.size()));
    for (int i : order) file.Text(rows[i]);
    return file;
}

std::string B(std::initializer_list<int> values) { return Bytes().U8s(values); }

TEST(SgiFormat, ImageMagickFilesReadWithoutAFlip) {
    // SGI colours are straight: images hold them premultiplied, within the
    // rounding of 8-bit components.
    const struct {
        const char* file;
        PixelFormat format;
        bool straight;
    } cases[] = {{"rgb8_rle.sgi", BYTE_RGB, false}, {"rgba8_rle.sgi", BYTE_RGBA, true}, {"rgb8_verbatim.sgi", BYTE_RGB, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Image image = ReadSgi(DataPath(c.file));
        EXPECT_EQ(image.GetPixelFormat(), c.format);
        // Straight files get tolerance 129 in 1/65535: one 8-bit step is 65535 / 255 = 257, and
        // 129 is half of that rounded up; the opaque files must match exactly.
        EXPECT_TRUE(MatchesTool(image, c.file, c.straight ? 129 : 0, false, c.straight));
    }
}

TEST(SgiFormat, OneChannelVerbatimReadsAsGrey) {
    ScratchDirectory scratch;
    const Image grey = ReadSgi(scratch.Write("grey.bw", Bytes(Header(0, 1, 3, 2, 1)).U8s({1, 2, 3, 4, 5, 6})));
    ASSERT_EQ(grey.GetPixelFormat(), BYTE_GREY);
    EXPECT_EQ(std::vector<int>(grey.Data(), grey.Data() + 6), std::vector<int>({1, 2, 3, 4, 5, 6}));
    // Pixel (0, 1) holds 4, the first value of the second stored row, so the second stored row is
    // row 1 of the image, unflipped.
    EXPECT_EQ(*grey.PixelAddress({0, 1}), 4);
    // ImageMagick gives one-channel files dimension 2.
    const std::string path = DataPath("grey8_dimension2.sgi");
    EXPECT_EQ(ReadError(path), "SGI image only supports 2D images: " + path);
}

TEST(SgiFormat, SixteenBitVerbatimIsRefused) {
    for (const char* file : {"rgb16_verbatim_oiio.sgi", "rgba16_magick.sgi"}) {
        const std::string path = DataPath(file);
        EXPECT_EQ(ReadError(path), "SGI image does not support sixteen bit non-RLE: " + path);
    }
}

TEST(SgiFormat, HeaderChecksNameTheFileAndTheValue) {
    ScratchDirectory scratch;
    const struct {
        Bytes header;
        const char* message;
    } cases[] = {
        {Header(1, 1, 2, 2, 3, 3, 475), "has invalid magic"},
        {Header(2, 1, 2, 2, 3), "has unknown type (2)"},
        {Header(0xFF, 1, 2, 2, 3), "has unknown type (-1)"},
        {Header(1, 3, 2, 2, 3), "has unknown bytes per pixel (3)"},
        {Header(1, 1, 2, 2, 3, 2), "only supports 2D images"},
        {Header(1, 1, 2, 2, 3, 3, 474, 1), "does not support colour maps"},
        {Header(1, 1, 0, 2, 3), "has invalid width (0)"},
        {Header(1, 1, 2, 0xFFFD, 3), "has invalid height (-3)"},
        {Header(1, 1, 2, 2, 5), "has invalid number of channels (5)"},
        {Header(0, 1, 2, 2, 0), "has invalid number of channels (0)"},
    };
    // The counter gives each case its own file, so every message is checked against its own path;
    // storage 0xFF reads as -1 and height 0xFFFD as -3, so those fields are taken as signed.
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = scratch.Write("h" + std::to_string(n++) + ".sgi", c.header);
        EXPECT_EQ(ReadError(path), std::string("SGI image ") + c.message + ": " + path);
    }
    // A later read names the later file.
    const std::string other = scratch.Write("other.rgb", Header(1, 1, 2, 2, 3, 2));
    EXPECT_EQ(ReadError(other), "SGI image only supports 2D images: " + other);
}

TEST(SgiFormat, RunLengthPackets) {
    ScratchDirectory scratch;
    // 4 x 1 grey: each row one case.
    const struct {
        const char* name;
        std::string row;
        std::vector<int> values;
    } cases[] = {
        {"copy", B({0x84, 1, 2, 3, 4}), {1, 2, 3, 4}},
        {"repeat", B({0x04, 9}), {9, 9, 9, 9}},
        {"mixed", B({0x02, 7, 0x82, 5, 6}), {7, 7, 5, 6}},
        {"zero units store nothing", B({0x00, 0x00, 0x04, 3}), {3, 3, 3, 3}},
        {"ends at the full row", B({0x04, 3, 0x01, 99}), {3, 3, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Control bytes: the low seven bits count, a set high bit copies that many following
        // values, a clear one repeats the next value; packets left once the row is full are not
        // decoded.
        const Image image = ReadSgi(scratch.Write("r.sgi", RleFile(1, 4, 1, 1, {c.row})));
        ASSERT_EQ(image.GetPixelFormat(), BYTE_GREY);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(*image.PixelAddress({x, 0}), c.values[x]) << x;
    }
    // 16 bits: control words whose low byte counts, values most significant
    // byte first.
    const Image wide = ReadSgi(
        scratch.Write("w.sgi", RleFile(2, 3, 1, 1, {B({0x00, 0x82, 0x01, 0x02, 0xAB, 0xCD, 0x00, 0x01, 0x12, 0x34})})));
    ASSERT_EQ(wide.GetPixelFormat(), SHORT_GREY);
    const auto* samples = reinterpret_cast<const std::uint16_t*>(wide.Data());
    EXPECT_EQ(samples[0], 0x0102);
    EXPECT_EQ(samples[1], 0xABCD);
    EXPECT_EQ(samples[2], 0x1234);
}

TEST(SgiFormat, RowsOutOfTableOrderReadTheSame) {
    ScratchDirectory scratch;
    // 2 x 2 RGB: rows of channel c, row y fill with 10 c + y.
    std::vector<std::string> rows;
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 2; ++y) rows.push_back(B({0x02, 10 * c + y}));
    const Image in_order = ReadSgi(scratch.Write("a.sgi", RleFile(1, 2, 2, 3, rows)));
    // Order {5, 2, 0, 4, 1, 3} writes channel 2 row 1 first; each row, 0x02 and one value, repeats
    // that value across both pixels.
    const Image shuffled = ReadSgi(scratch.Write("b.sgi", RleFile(1, 2, 2, 3, rows, {5, 2, 0, 4, 1, 3})));
    EXPECT_TRUE(SamePixels(in_order, shuffled));
    for (int y = 0; y < 2; ++y)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(in_order.PixelAddress({1, y})[c], 10 * c + y);
}

TEST(SgiFormat, MalformedRunLengthDataIsRefused) {
    ScratchDirectory scratch;
    // 3 x 1 RGB: the row of channel 0 is the case, the others are fine.
    const std::string good = B({0x03, 1});
    const struct {
        const char* name;
        std::string file;
        std::string message;  // followed by the path when it ends in ": "
    } cases[] = {
        {"one value too many", RleFile(1, 3, 1, 3, {B({0x84, 1, 2, 3, 4}), good, good}),
         "RLE decompression failed (3 over)"},
        {"a repeat past the row", RleFile(1, 3, 1, 3, {B({0x02, 1, 0x05, 2}), good, good}),
         "RLE decompression failed (12 over)"},
        {"data ends before the row is full", RleFile(1, 3, 1, 3, {B({0x02, 1}), good, good}),
         "RLE data ended early: "},
        {"only zero units", RleFile(1, 3, 1, 3, {B({0x00, 0x00}), good, good}), "RLE data ended early: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.Write("bad.sgi", c.file);
        // The count after over is the excess values times the three channels: a copy of 4 into 3
        // gives 1 x 3 = 3, and repeats of 2 and 5 give (7 - 3) x 3 = 12.
        EXPECT_EQ(ReadError(path), WithPath(c.message, path));
    }
    // A row whose start and length reach past the end of the file.
    std::string file = RleFile(1, 3, 1, 3, {good, good, good});
    // Lengths begin at 512 + 12, after three 4-byte starts; +4 picks entry 1 and +3 its low
    // big-endian byte, so channel 1's row at 538 claims 100 bytes of a 542-byte file.
    file[512 + 12 + 4 + 3] = 100;  // the length of channel 1's row
    const std::string path = scratch.Write("outside.sgi", file);
    EXPECT_EQ(ReadError(path), "SGI image has a run-length row outside the file (row 0, channel 1): " + path);
    // Truncated tables.
    const std::string cut = scratch.Write("cut.sgi", file.substr(0, 520));
    EXPECT_EQ(ReadError(cut), "Failed to read enough bytes (4)");
}

TEST(SgiFormat, ShortVerbatimPlanesAreRefusedBeforeAllocating) {
    ScratchDirectory scratch;
    // The header asks for three planes of 100 x 100 one-byte values; 20000 bytes hold two, and the
    // third plane's 10000 cannot be read.
    const std::string path = scratch.Write("short.sgi", Bytes(Header(0, 1, 100, 100, 3)).Text(std::string(20000, 'x')));
    Image image;
    SgiFormat format;
    EXPECT_EQ(MessageOf([&] { format.Read(path, &image, Resources(), nullptr); }),
              "Failed to read enough bytes (10000)");
    // The image's data stays null, so the shortfall is found before any pixel buffer exists.
    EXPECT_EQ(image.Data(), nullptr);
}

}  // namespace sgi_format_test
}  // namespace
}  // namespace Nelo
