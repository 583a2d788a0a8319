// Maya IFF images: oiiotool's 8- and 16-bit files against their source
// pixels, and hand-made files for the header, the tiles, the run-length
// planes, the pixel aspect and the text chunks.

#include "imageformats/maya_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/tests/scratch_directory.h"
#include "imageformats/tests/reader_testing.h"

namespace Nelo {
namespace {
namespace maya_format_test {

using namespace testing;

// Reads a file through MayaFormat's path reader. Every case below goes through it, so a refusal
// arrives as an exception whose message the tables compare.
Image ReadIff(const std::string& path) { return ReadWith<MayaFormat>(path); }

// Builds the TBHD header chunk, all big-endian: width, height, two 16-bit fields of 1, the flags,
// the depth, the tile count, the compression code (1 for run-length, 0 for raw) and two zero
// words. Flags default to 3 with alpha and 1 without, and a flags argument of 0 or more replaces
// them, as the refused case with 2 does. Depth 0 gives 8-bit samples and depth 1 gives 16-bit
// ones, as the SHORT_RGB reads show.
std::string Header(int width, int height, int tiles, bool alpha = true, bool rle = false, int depth = 0,
                   int flags = -1) {
    Bytes data;
    data.Be32(width).Be32(height).Be16(1).Be16(1).Be32(flags >= 0 ? flags : alpha ? 3 : 1).Be16(depth).Be16(tiles);
    data.Be32(rle ? 1 : 0).Be32(0).Be32(0);
    return IffChunk("TBHD", data, 4);
}

// Builds an RGBA tile chunk: the inclusive corners x0, y0, x1, y1 as 16-bit values, then the pixel
// bytes. A size of 0 or more is passed on as the chunk's length. The refusals show that the reader
// takes the tile's data size as that length less the 8 bytes of corners: 4 becomes -4 and 100000
// becomes 99992.
std::string Tile(int x0, int y0, int x1, int y1, const std::string& pixels, std::int64_t size = -1) {
    return IffChunk("RGBA", Bytes().Be16(x0).Be16(y0).Be16(x1).Be16(y1).Text(pixels), 4, size);
}

// Wraps the chunks in the CIMG group, which every accepted file here is built as.
std::string File(const std::string& chunks) { return IffGroup("CIMG", chunks, 2); }

std::string B(std::initializer_list<int> values) { return Bytes().U8s(values); }

// Returns the raw bytes of one pixel, PixelSize of them, as ints. For 16-bit formats these are
// bytes and not samples, so the wide cases read Data() as uint16_t instead.
std::vector<int> PixelOf(const Image& image, Vector2<int> at) {
    const unsigned char* p = image.PixelAddress(at);
    return std::vector<int>(p, p + image.GetPixelFormat().PixelSize());
}

// Each oiiotool file must match its source pixels in the listed format, and the per-image check
// requires a date text attribute.
TEST(MayaFormat, OiiotoolFilesHoldTheirSourcePixels) {
    ExpectToolPixels<MayaFormat>(
        {{"rgb8_oiio.iff", BYTE_RGB}, {"rgba8_oiio.iff", BYTE_RGBA}, {"rgb16_oiio.iff", SHORT_RGB}},
        [](const Image& image) {
            String date;
            EXPECT_TRUE(image.Attributes().GetText("date", date));
        });
}

TEST(MayaFormat, RawTilesPlaceReversedChannels) {
    ScratchDirectory scratch;
    // 3 x 2 RGBA: a 2 x 2 tile on the left, a 1 x 2 tile on the right; the
    // stored channels are A, B, G, R.
    const std::string file =
        File(Header(3, 2, 2) + Tile(0, 0, 1, 1, B({4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13})) +
             Tile(2, 0, 2, 1, B({20, 19, 18, 17, 24, 23, 22, 21})));
    const Image image = ReadIff(scratch.Write("raw.iff", file));
    ASSERT_EQ(image.GetPixelFormat(), BYTE_RGBA);
    // The stored A, B, G, R bytes {4, 3, 2, 1} come out as R, G, B, A {1, 2, 3, 4}. The tile's
    // pixels run along its rows, so its third pixel lands at (0, 1).
    EXPECT_EQ(PixelOf(image, {0, 0}), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(PixelOf(image, {1, 0}), std::vector<int>({5, 6, 7, 8}));
    EXPECT_EQ(PixelOf(image, {0, 1}), std::vector<int>({9, 10, 11, 12}));
    // The second tile's first pixel is placed at its own x0 of 2, not at the image's left edge.
    EXPECT_EQ(PixelOf(image, {2, 0}), std::vector<int>({17, 18, 19, 20}));
    EXPECT_EQ(PixelOf(image, {2, 1}), std::vector<int>({21, 22, 23, 24}));
    // 16 bits without alpha: samples least significant byte first, B G R.
    const Image wide =
        ReadIff(scratch.Write("wide.iff", File(Header(1, 1, 1, false, false, 1) +
                                               Tile(0, 0, 0, 0, B({0x56, 0x78, 0x34, 0x12, 0x01, 0x02})))));
    ASSERT_EQ(wide.GetPixelFormat(), SHORT_RGB);
    // Reading the image's data as uint16_t gives the sample values. B is 0x7856 from the stored
    // bytes 0x56, 0x78, and R is 0x0201 from 0x01, 0x02.
    const auto* samples = reinterpret_cast<const std::uint16_t*>(wide.Data());
    EXPECT_EQ(samples[0], 0x0201);
    EXPECT_EQ(samples[1], 0x1234);
    EXPECT_EQ(samples[2], 0x7856);
}

TEST(MayaFormat, RunLengthPlanes) {
    ScratchDirectory scratch;
    // In each case, a count byte with the high bit set repeats the next byte (count & 0x7F) + 1
    // times, so 0x80 gives one and 0xFF gives 128. Without the high bit, the next count + 1 bytes
    // are copied, so 0x7F copies 128.
    const struct {
        const char* name;
        int width;
        std::string planes;  // A, B, G, R planes of a width x 1 tile
        std::vector<int> first, last;
    } cases[] = {
        {"0x80 repeats once", 1, B({0x80, 4, 0x80, 3, 0x80, 2, 0x80, 1}), {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"0xFF repeats 128 times", 128, B({0xFF, 4, 0xFF, 3, 0xFF, 2, 0xFF, 1}), {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"0x7F copies 128",
         128,
         Bytes().U8(0x7F).Text(std::string(127, '\x09') + "\x04").U8(0xFF).U8(3).U8(0xFF).U8(2).U8(0xFF).U8(1),
         {1, 2, 3, 9},
         {1, 2, 3, 4}},
        {"runs mixed with copies",
         3,
         B({0x81, 7, 0x00, 8, 0x82, 6, 0x82, 5, 0x01, 1, 2, 0x80, 3}),
         {1, 5, 6, 7},
         {3, 5, 6, 8}},
    };
    // In the mixed case, 0x81 7 and 0x00 8 make A = 7, 7, 8, and 0x82 6 and 0x82 5 fill B and G
    // with three each. Then 0x01 1 2 copies two bytes and 0x80 3 repeats one, so R = 1, 2, 3 and
    // the first pixel is {1, 5, 6, 7}.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = ReadIff(
            scratch.Write("rle.iff", File(Header(c.width, 1, 1, true, true) + Tile(0, 0, c.width - 1, 0, c.planes))));
        EXPECT_EQ(PixelOf(image, {0, 0}), c.first);
        EXPECT_EQ(PixelOf(image, {c.width - 1, 0}), c.last);
    }
    // A 2 x 2 RGBA tile whose data is exactly as long as its pixels is raw.
    const std::string sixteen = B({0x83, 1, 0x83, 2, 0x83, 3, 0x83, 4, 0x83, 5, 0x83, 6, 0x83, 7, 0x83, 8});
    // Run-length coding is announced, but the 16 data bytes equal 2 x 2 x 4 pixel bytes, so they
    // are taken raw. The first pixel's stored 0x83, 1, 0x83, 2 reverse to {2, 0x83, 1, 0x83}.
    const Image raw = ReadIff(scratch.Write("raw.iff", File(Header(2, 2, 1, true, true) + Tile(0, 0, 1, 1, sixteen))));
    EXPECT_EQ(PixelOf(raw, {0, 0}), std::vector<int>({2, 0x83, 1, 0x83}));
    // 16 bits: the planes of the high bytes, then those of the low bytes.
    const Image wide = ReadIff(scratch.Write(
        "wide.iff",
        File(Header(2, 1, 1, false, true, 1) +
             Tile(0, 0, 1, 0, B({0x81, 0x12, 0x81, 0x34, 0x81, 0x56, 0x81, 0xAB, 0x81, 0xCD, 0x00, 0xEF, 0x80, 1})))));
    // The tile decodes to six planes of two bytes. 0x12, 0x34 and 0x56 are the high bytes of B, G
    // and R, then 0xAB and 0xCD are the low bytes of B and G, and 0xEF then 0x01 are R's low
    // bytes. So R is 0x56EF at x = 0 and 0x5601 at x = 1.
    ASSERT_EQ(wide.GetPixelFormat(), SHORT_RGB);
    const auto* samples = reinterpret_cast<const std::uint16_t*>(wide.Data());
    EXPECT_EQ(std::vector<int>(samples, samples + 6),
              std::vector<int>({0x56EF, 0x34CD, 0x12AB, 0x5601, 0x34CD, 0x12AB}));
}

TEST(MayaFormat, RefusedFilesNameTheFile) {
    ScratchDirectory scratch;
    const std::string one_pixel = B({4, 3, 2, 1});
    const struct {
        const char* name;
        std::string file;
        std::string message;  // followed by the path when it ends in ": "
    } cases[] = {
        {"no RGB", File(Header(1, 1, 0, true, false, 0, 2)), "Maya image without RGB not supported: "},
        {"depth 2", File(Header(1, 1, 0, true, false, 2)), "Maya image depth (2) not supported: "},
        {"compression 2", File(IffChunk("TBHD", Bytes().Be32(1).Be32(1).Be32(0).Be32(1).Be16(0).Be16(0).Be32(2), 4)),
         "Maya image compression code (2) not supported: "},
        {"width 0", File(Header(0, 4, 0)), "Maya image with invalid size (0 x 4): "},
        {"negative height", File(Header(2, -1, 0)), "Maya image with invalid size (2 x -1): "},
        {"a tile before the header", File(Tile(0, 0, 0, 0, one_pixel) + Header(1, 1, 1)),
         "Maya image missing header: "},
        {"no header", File(IffChunk("AUTH", "me", 4)), "Maya image could not find image data: "},
        {"an empty file", "", "Maya image could not find image data: "},
        {"more tiles than announced",
         File(Header(1, 1, 2) + Tile(0, 0, 0, 0, one_pixel) + Tile(0, 0, 0, 0, one_pixel) +
              Tile(0, 0, 0, 0, one_pixel)),
         "Maya image had incorrect number of tiles: "},
        {"fewer tiles than announced", File(Header(1, 1, 2) + Tile(0, 0, 0, 0, one_pixel)),
         "Maya image had incorrect number of tiles: "},
        {"a tile past the right edge", File(Header(2, 2, 1) + Tile(1, 0, 2, 0, one_pixel + one_pixel)),
         "Maya image tile (1, 0)-(2, 0) outside the image: "},
        {"a tile below the image", File(Header(2, 2, 1) + Tile(0, -1, 0, 0, one_pixel + one_pixel)),
         "Maya image tile (0, -1)-(0, 0) outside the image: "},
        {"two positions too many",
         File(Header(2, 1, 1, true, true) + Tile(0, 0, 1, 0, B({0x83, 1, 0x81, 2, 0x81, 3, 0x81, 4, 0}))),
         "RLE decompression failed (8 over)"},
        {"planes ending early", File(Header(2, 1, 1, true, true) + Tile(0, 0, 1, 0, B({0x81, 1, 0x81, 2, 0x81, 3}))),
         "RLE data ended early: "},
        {"a tile of negative data size", File(Header(2, 1, 1, true, true) + Tile(0, 0, 1, 0, "", 4)),
         "Maya image tile with invalid data size (-4): "},
        {"a tile larger than the file", File(Header(2, 1, 1, true, true) + Tile(0, 0, 1, 0, B({0x81, 1}), 100000)),
         "Maya image tile with invalid data size (99992): "},
        {"a raw tile cut short", File(Header(2, 2, 1)) + Tile(0, 0, 1, 1, one_pixel),
         "Failed to read enough bytes (8)"},
    };
    // In the case with two positions too many, 0x83 1 writes four bytes and so fills both A and B
    // of the 2 x 1 tile. The three 0x81 runs add six more, ten bytes against eight positions. The
    // case with planes ending early supplies six of the eight. The raw tile cut short follows the
    // CIMG group and carries 4 bytes where its 2 x 2 box needs 16.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.Write("bad.iff", c.file);
        const std::string expected = WithPath(c.message, path);
        EXPECT_EQ(MessageOf([&] { ReadIff(path); }), expected);
    }
}

TEST(MayaFormat, PixelsNoTileCoversAreZero) {
    ScratchDirectory scratch;
    // The header announces no tiles, so the 4 x 3 image comes back with every byte zero.
    const Image none = ReadIff(scratch.Write("none.iff", File(Header(4, 3, 0))));
    ASSERT_EQ(none.Size(), Vector2<int>(4, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelOf(none, {x, y}), std::vector<int>(4, 0));
    // One pixel covered; an inverted box writes nothing but counts.
    const Image some = ReadIff(scratch.Write(
        "some.iff", File(Header(2, 2, 2) + Tile(1, 1, 1, 1, B({4, 3, 2, 1})) + Tile(1, 1, 0, 0, B({9, 9, 9, 9})))));
    // The header announces two tiles. The inverted second box must still be counted, or the
    // tile-count check would refuse the file.
    EXPECT_EQ(PixelOf(some, {1, 1}), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(PixelOf(some, {0, 0}), std::vector<int>(4, 0));
    EXPECT_EQ(PixelOf(some, {0, 1}), std::vector<int>(4, 0));
}

TEST(MayaFormat, AspectAndTextChunks) {
    ScratchDirectory scratch;
    // ESXY holds two little-endian floats, 4 and 3. The aspect that comes back is (4 / 3) / (width
    // / height): 640 x 480 gives 1, and 720 x 480 gives 1.3333 / 1.5 = 0.8888889. An ESXY chunk
    // placed before the header, or none at all, leaves the aspect at 1.
    const std::string esxy = IffChunk("ESXY", Bytes().LeFloat(4.0f).LeFloat(3.0f), 4);
    // The pixels, as a file must hold them: one raw tile of black.
    const auto picture = [](int width, int height) {
        // The tile covers the whole picture with width x height x 4 zero bytes, exactly its raw
        // size. The product is formed in size_t.
        return Header(width, height, 1) +
               Tile(0, 0, width - 1, height - 1, std::string(static_cast<std::size_t>(width) * height * 4, '\0'));
    };
    const struct {
        const char* name;
        std::string chunks;
        float aspect;
    } cases[] = {
        {"4:3 over 640 x 480", picture(640, 480) + esxy, 1.0f},
        {"4:3 over 720 x 480", picture(720, 480) + esxy, 0.8888889f},
        {"before the header", esxy + picture(720, 480), 1.0f},
        {"none", picture(720, 480), 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadIff(scratch.Write("a.iff", File(c.chunks))).PixelAspect().Value(), c.aspect);
    }
    // The AUTH text carries trailing NUL bytes, which the creator attribute drops. Each of the
    // four chunks maps to its own key in the table below.
    const Image image =
        ReadIff(scratch.Write("text.iff", File(Header(1, 1, 0) + IffChunk("AUTH", std::string("lighter\0\0\0", 10), 4) +
                                               IffChunk("DATE", "today", 4) + IffChunk("HIST", "maya -batch", 4) +
                                               IffChunk("VERS", "7.0", 4))));
    const struct {
        const char* key;
        const char* text;
    } texts[] = {{"creator", "lighter"},
                 {"date", "today"},
                 {"application_binary", "maya -batch"},
                 {"application_version", "7.0"}};
    for (const auto& t : texts) {
        String text;
        EXPECT_TRUE(image.Attributes().GetText(t.key, text)) << t.key;
        EXPECT_EQ(text, t.text);
    }
}

TEST(MayaFormat, WritingIsUnimplemented) {
    MayaFormat format;
    Image image({1, 1}, BYTE_RGB);
    // Writing a 1 x 1 RGB image raises with the message Unimplemented.
    EXPECT_EQ(MessageOf([&] { format.Write("x.iff", &image, Resources(), nullptr); }), "Unimplemented");
}

}  // namespace maya_format_test
}  // namespace
}  // namespace Nelo
