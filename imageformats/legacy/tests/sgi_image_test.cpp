/*
 * Tests the SGI routines. packrow and unpackrow run-length encode and decode one byte channel of a
 * row of RGBA words, and greyexpand fills the other channels from the first. longstoimage and
 * longimagedata write and read whole files through a stream or a path. The writer goes from a
 * strided pixel block to a 512-byte header, offset and length tables, then packed rows. The reader
 * returns a block the caller frees with std::free, returns null for files it turns down, and
 * raises on truncated or overlong input. Fixtures compared with another decoder tie both
 * directions to an outside reader.
 */
#include "imageformats/legacy/sgi_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "core/memory_stream.h"
#include "imageformats/legacy/tests/legacy_testing.h"

namespace Nelo {
namespace {
namespace sgi_image_test {

using Bytes = std::vector<unsigned char>;
using testing::Rgba;
using testing::Big32At;

// The tests release longimagedata's block with std::free, so Pixels owns it through this deleter.
struct BlockFree {
    void operator()(std::uint32_t* block) const { std::free(block); }
};
using Pixels = std::unique_ptr<std::uint32_t, BlockFree>;

// Each byte goes into green, byte 1 of the word, and channel 1 is packed. The buffer allows a
// count byte per 126 data bytes plus slack, and is then cut to the length packrow returns.
Bytes Pack(const Bytes& channel) {
    std::vector<std::uint32_t> row(channel.size());
    for (std::size_t x = 0; x < row.size(); ++x) row[x] = Rgba(0, channel[x], 0, 0);
    Bytes out(channel.size() + channel.size() / 126 + 6);
    out.resize(static_cast<std::size_t>(packrow(row.data(), 1, static_cast<int>(row.size()), out.data())));
    return out;
}

// Even positions take i % 128, below 128, and odd ones take 255 - i % 128, at least 128, so
// neighbours always differ and no run forms.
Bytes Distinct(int count) {
    Bytes bytes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(i % 2 ? 255 - i % 128 : i % 128);
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A literal packet is its count with the high bit set, followed by the bytes; the count has to
// stay below 128.
Bytes Literal(const Bytes& bytes, std::size_t from, std::size_t count) {
    Bytes packet(count + 1);
    packet[0] = static_cast<unsigned char>(0x80 | count);
    std::copy_n(bytes.begin() + static_cast<long>(from), count, packet.begin() + 1);
    return packet;
}

TEST(SgiRoutines, PackrowEncodesLiteralsAndRunsInPacketsOf126) {
    const Bytes distinct = Distinct(300);
    // A run is a count below 128 and one value, a literal is 0x80 plus a count and that many
    // bytes, and 0x00 ends the row. No packet holds more than 126: 130 equal bytes become runs of
    // 126 and 4, and 300 distinct bytes become literals of 126, 126 and 46 with the last two as
    // runs of one.
    const struct {
        const char* name;
        Bytes row;
        Bytes encoded;
    } cases[] = {
        {"five equal", Bytes(5, 9), {0x05, 9, 0x00}},
        {"one two three", {1, 2, 3}, {0x81, 1, 0x01, 2, 0x01, 3, 0x00}},
        {"300 distinct", distinct,
         Concat({Literal(distinct, 0, 126), Literal(distinct, 126, 126), Literal(distinct, 252, 46),
                 {0x01, distinct[298], 0x01, distinct[299], 0x00}})},
        {"130 equal", Bytes(130, 4), {126, 4, 4, 4, 0x00}},
        {"literal then run", {1, 2, 7, 7, 7, 7}, {0x82, 1, 2, 0x04, 7, 0x00}},
        {"one byte", {5}, {0x01, 5, 0x00}},
        {"empty", {}, {0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pack(c.row), c.encoded);
        // And back.
        std::vector<std::uint32_t> row(c.row.size(), 0xffffffff);
        const Bytes encoded = Pack(c.row);
        // unpackrow returns the number of pixels it filled, here the whole row.
        ASSERT_EQ(unpackrow(row.data(), encoded.data(), static_cast<int>(encoded.size()), 1,
                            static_cast<int>(row.size())),
                  static_cast<int>(c.row.size()));
        for (std::size_t x = 0; x < row.size(); ++x) EXPECT_EQ(row[x], Rgba(255, c.row[x], 255, 255)) << x;
    }
}

TEST(SgiRoutines, UnpackrowRejectsPacketsPastTheRowOrItsBytes) {
    const struct {
        const char* name;
        Bytes encoded;
        int width;
        int filled;
    } cases[] = {
        {"run", {0x03, 7, 0x00}, 3, 3},
        {"run past the width", {0x04, 7, 0x00}, 3, -1},
        {"literal past the width", {0x83, 1, 2, 3, 0x00}, 2, -1},
        {"literal past the bytes", {0x83, 1, 2}, 5, -1},
        {"run without its value", {0x03}, 5, -1},
        {"ends early", {0x02, 7, 0x00}, 5, 2},
        {"no terminator", {0x02, 7}, 5, 2},
        {"terminator with count bit", {0x81, 4, 0x80, 0x01, 9}, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> row(8, 0);
        // A packet running past the width or the encoded bytes gives -1. Running out of input or
        // meeting a zero count returns the pixels filled so far, so 0x80 stops the last case after
        // one pixel. Words from the width on stay 0.
        EXPECT_EQ(unpackrow(row.data(), c.encoded.data(), static_cast<int>(c.encoded.size()), 2, c.width), c.filled);
        for (int x = c.width; x < 8; ++x) EXPECT_EQ(row[x], 0u);
    }
}

TEST(SgiRoutines, GreyexpandMakesOpaqueGrey) {
    std::vector<std::uint32_t> block{7, Rgba(200, 1, 2, 3), 0};
    // Only the first two words change: byte 0 is copied into green and blue and alpha becomes 255.
    greyexpand(block.data(), 2);
    EXPECT_EQ(block, (std::vector<std::uint32_t>{Rgba(7, 7, 7, 255), Rgba(200, 200, 200, 255), 0}));
}

// Blue is 5 in the first three columns, giving runs; red and the alpha, alternating 40 and 255,
// change every column and give literals.
std::vector<std::uint32_t> Picture(int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[x + y * width] = Rgba(x * 37 % 256, y * 11 % 256, x < 3 ? 5 : x * y % 256, x % 2 ? 255 : 40);
    return pixels;
}

String WrittenToStream(const std::uint32_t* pixels, int width, int height, int stride) {
    Memory block;
    {
        // The stream has its own scope so it is gone before the block is read. longstoimage
        // returns 1 when it succeeds.
        MemoryOutputStream stream(&block, true);
        EXPECT_EQ(longstoimage(pixels, width, height, 4, stream, stride), 1);
    }
    return String(reinterpret_cast<const char*>(block.Data()), block.Size());
}

std::vector<std::uint32_t> ReadFromStream(const String& bytes, int& width, int& height) {
    Memory block(static_cast<std::uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), block.Data());
    MemoryInputStream stream(&block);
    // Width and height come back through the references; a null block gives an empty vector.
    Pixels pixels(longimagedata(stream, width, height));
    if (!pixels) return {};
    return std::vector<std::uint32_t>(pixels.get(), pixels.get() + static_cast<std::size_t>(width) * height);
}

TEST(SgiRoutines, WrittenFilesCarryTheHeaderAndTablesOfFourChannelRunLengthFiles) {
    const std::vector<std::uint32_t> pixels = Picture(3, 2);
    const String file = WrittenToStream(pixels.data(), 3, 2, 3);
    // A 512-byte header comes first, then two tables of 2 rows x 4 channels = 8 four-byte entries,
    // 32 bytes each.
    ASSERT_GE(file.size(), 512u + 2 * 32);
    const Bytes header(file.begin(), file.begin() + 24);
    EXPECT_EQ(header, (Bytes{0x01, 0xda, 1, 1, 0, 3, 0, 3, 0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0}));
    // Only the first 24 header bytes carry values; the other 488 are zero.
    EXPECT_EQ(file.substr(24, 512 - 24), std::string(512 - 24, '\0'));
    // Rows in the order row 0 channels 0 to 3, row 1 ...; the tables indexed
    // by y + z x height.
    const auto entry = [&](std::size_t offset) { return Big32At(file, offset); };
    // Row data starts right after the tables, at 576, with no gaps between rows. The first table
    // holds offsets and the second lengths, both read big-endian.
    std::uint32_t position = 512 + 2 * 32;
    for (int y = 0; y < 2; ++y)
        for (int z = 0; z < 4; ++z) {
            // With height 2, row 1 of channel 2 is entry 1 + 2 x 2 = 5.
            const std::size_t index = static_cast<std::size_t>(y + 2 * z);
            EXPECT_EQ(entry(512 + 4 * index), position) << y << "," << z;
            const std::uint32_t length = entry(512 + 32 + 4 * index);
            std::vector<std::uint32_t> row(3);
            for (int x = 0; x < 3; ++x) row[x] = pixels[x + 3 * y];
            Bytes encoded(16);
            encoded.resize(static_cast<std::size_t>(packrow(row.data(), z, 3, encoded.data())));
            EXPECT_EQ(file.substr(position, length), std::string(encoded.begin(), encoded.end()));
            position += length;
        }
    // The file ends exactly where the last row does.
    EXPECT_EQ(file.size(), position);
}

TEST(SgiRoutines, ImagesRoundTripThroughStreamsAndFilesAtTheirStride) {
    // A width of 300 makes literals split at 126, and 0 x 0 covers the empty picture.
    for (const auto& [width, height] : {std::pair{1, 1}, {7, 5}, {300, 3}, {0, 0}}) {
        SCOPED_TRACE(::testing::Message() << width << "x" << height);
        // A picture inside a wider block: the writers take rows at the stride.
        const int stride = width + 3;
        // The three padding words per row keep this fill, so a read past the width would show up
        // in the decoded pixels.
        std::vector<std::uint32_t> block(static_cast<std::size_t>(stride) * height, 0xdeadbeef);
        const std::vector<std::uint32_t> pixels = Picture(width, height);
        for (int y = 0; y < height; ++y)
            std::copy(pixels.begin() + y * width, pixels.begin() + (y + 1) * width, block.begin() + y * stride);

        int w = -1, h = -1;
        EXPECT_EQ(ReadFromStream(WrittenToStream(block.data(), width, height, stride), w, h), pixels);
        EXPECT_EQ(std::pair(w, h), std::pair(width, height));

        const testing::ScratchDirectory scratch;
        const std::string path = scratch / "round_trip.sgi";
        ASSERT_EQ(longstoimage(block.data(), width, height, 4, path, stride), 1);
        Pixels read(longimagedata(path, w, h));
        ASSERT_TRUE(read);
        EXPECT_EQ(std::vector<std::uint32_t>(read.get(), read.get() + pixels.size()), pixels);
        // A stream keeps the header's 512 bytes that an empty file leaves out.
        if (width > 0) {
            EXPECT_EQ(testing::Contents(path), WrittenToStream(block.data(), width, height, stride));
        }
    }
}

TEST(SgiRoutines, FewerChannelsAreFilledWithGreyAndOpaqueAlpha) {
    using testing::SgiFile;
    // Grey fills red, green and blue from its one channel, and alpha is 255 unless a fourth
    // channel exists, so the second channel of grey and alpha is dropped. Verbatim data lists each
    // channel's rows in turn, 16-bit channels keep their high byte (0x1234 reads as 0x12), and
    // rows stored out of order still read back into place.
    const struct {
        const char* name;
        String file;
        std::vector<std::uint32_t> pixels;
    } cases[] = {
        {"grey, encoded", SgiFile::Encoded(2, 1, {{{7, 9}}}), {Rgba(7, 7, 7, 255), Rgba(9, 9, 9, 255)}},
        {"grey and alpha, encoded", SgiFile::Encoded(1, 1, {{{7}, {3}}}), {Rgba(7, 7, 7, 255)}},
        {"rgb, encoded", SgiFile::Encoded(1, 2, {{{1}, {2}, {3}}, {{4}, {5}, {6}}}),
         {Rgba(1, 2, 3, 255), Rgba(4, 5, 6, 255)}},
        {"rgba, encoded", SgiFile::Encoded(1, 1, {{{1}, {2}, {3}, {4}}}), {Rgba(1, 2, 3, 4)}},
        {"grey, verbatim", SgiFile::Verbatim(2, 1, 1, 1, {7, 9}), {Rgba(7, 7, 7, 255), Rgba(9, 9, 9, 255)}},
        {"rgb, verbatim", SgiFile::Verbatim(1, 2, 3, 1, {1, 4, 2, 5, 3, 6}), {Rgba(1, 2, 3, 255), Rgba(4, 5, 6, 255)}},
        {"rgba, 16-bit verbatim", SgiFile::Verbatim(1, 1, 4, 2, {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0}),
         {Rgba(0x12, 0x56, 0x9a, 0xde)}},
        {"grey, 16-bit verbatim", SgiFile::Verbatim(2, 1, 1, 2, {0x12, 0x34, 0xff, 0x00}),
         {Rgba(0x12, 0x12, 0x12, 255), Rgba(0xff, 0xff, 0xff, 255)}},
        {"rows out of order", SgiFile::Encoded(2, 2, {{{1, 2}}, {{3, 4}}}, true),
         {Rgba(1, 1, 1, 255), Rgba(2, 2, 2, 255), Rgba(3, 3, 3, 255), Rgba(4, 4, 4, 255)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int width = 0, height = 0;
        EXPECT_EQ(ReadFromStream(c.file, width, height), c.pixels);
        const testing::ScratchDirectory scratch;
        // The same bytes read from a file path must give the same pixels.
        const std::string path = scratch.Write("channels.sgi", c.file);
        Pixels read(longimagedata(path, width, height));
        ASSERT_TRUE(read);
        EXPECT_EQ(std::vector<std::uint32_t>(read.get(), read.get() + c.pixels.size()), c.pixels);
    }
}

// Whether the block holds the pixels the tool decodes, its first row at the
// block's last.
::testing::AssertionResult MatchesTool(const std::uint32_t* block, int width, int height, const std::string& name) {
    const std::vector<std::uint16_t> tool = testing::ToolPixels(name);
    // The tool gives four 16-bit samples per pixel, and each sample is compared by its high byte.
    if (tool.size() != static_cast<std::size_t>(width) * height * 4)
        return ::testing::AssertionFailure() << "the tool has " << tool.size() / 4 << " pixels";
    for (int j = 0; j < height; ++j)
        for (int x = 0; x < width; ++x) {
            const std::uint16_t* p = &tool[(static_cast<std::size_t>(j) * width + x) * 4];
            const std::uint32_t want = Rgba(p[0] >> 8, p[1] >> 8, p[2] >> 8, p[3] >> 8);
            const std::uint32_t got = block[x + static_cast<std::size_t>(height - 1 - j) * width];
            if (got != want)
                return ::testing::AssertionFailure() << "file row " << j << " pixel " << x << ": " << std::hex << got
                                                     << ", the tool " << want;
        }
    return ::testing::AssertionSuccess();
}

TEST(SgiRoutines, FilesOfAnotherWriterReadAsItReadsThem) {
    for (const char* name :
         {"grey_rle.sgi", "rgb_rle.sgi", "rgba_rle.sgi", "grey_verbatim.sgi", "rgba16_verbatim.sgi"}) {
        SCOPED_TRACE(name);
        int width = 0, height = 0;
        Pixels pixels(longimagedata(testing::DataPath(name), width, height));
        ASSERT_TRUE(pixels);
        EXPECT_EQ(std::pair(width, height), std::pair(9, 6));
        EXPECT_TRUE(MatchesTool(pixels.get(), width, height, name));
    }
}

// written.sgi is what the writer made of this picture; the fixture script
// checks that oiiotool reads it with these pixels.
TEST(SgiRoutines, TheWriterStillMakesTheFileAnotherReaderChecked) {
    const std::vector<std::uint32_t> pixels = Picture(9, 6);
    // Today's output must equal the fixture, and the fixture as the tool read it must equal the
    // picture.
    EXPECT_EQ(WrittenToStream(pixels.data(), 9, 6, 9), testing::Contents(testing::DataPath("written.sgi")));
    EXPECT_TRUE(MatchesTool(pixels.data(), 9, 6, "written.sgi"));
}

TEST(SgiRoutines, FilesTheyDoNotTakeGiveNoBlock) {
    using testing::SgiFile;
    // Each case breaks one thing the reader checks, from header bytes to a packet running past its
    // row; for every one of them longimagedata returns null rather than raising.
    String not_sgi = SgiFile::Verbatim(1, 1, 1, 1, {7});
    not_sgi[1] = 0;
    String encoded_16_bit = SgiFile::Verbatim(1, 1, 1, 2, {7, 0});
    encoded_16_bit[2] = 1;
    String verbatim_3_bytes = SgiFile::Verbatim(1, 1, 1, 1, {7, 0, 0});
    verbatim_3_bytes[3] = 3;
    String five_channels = SgiFile::Verbatim(1, 1, 5, 1, {1, 2, 3, 4, 5});
    String no_channels = SgiFile::Verbatim(1, 1, 0, 1, {});
    const struct {
        const char* name;
        String file;
    } cases[] = {
        {"not SGI", not_sgi},
        {"encoded with 2 bytes a channel", encoded_16_bit},
        {"verbatim with 3 bytes a channel", verbatim_3_bytes},
        {"five channels", five_channels},
        {"no channels", no_channels},
        {"a packet past the row", SgiFile::Encoded(2, 1, {{{1, 2}}}, false, 0x03)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int width = 0, height = 0;
        Memory block(static_cast<std::uint32_t>(c.file.size()));
        std::copy(c.file.begin(), c.file.end(), block.Data());
        MemoryInputStream stream(&block);
        EXPECT_EQ(longimagedata(stream, width, height), nullptr);
    }
}

// Both the memory stream and the file path must raise with this message; reading without an
// exception counts as a failure.
void ExpectRaises(const String& file, const String& message) {
    int width = 0, height = 0;
    Memory block(static_cast<std::uint32_t>(file.size()));
    std::copy(file.begin(), file.end(), block.Data());
    MemoryInputStream stream(&block);
    try {
        longimagedata(stream, width, height);
        ADD_FAILURE() << "read it";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), message);
    }
    const testing::ScratchDirectory scratch;
    const std::string path = scratch.Write("raises.sgi", file);
    try {
        longimagedata(path, width, height);
        ADD_FAILURE() << "read the file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

TEST(SgiRoutines, ShortFilesAndOverlongRowsRaise) {
    using testing::SgiFile;
    const String whole = SgiFile::Encoded(2, 2, {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}});
    // Cutting the file inside the header, inside the tables, or one byte short of the last row
    // raises each time, and so does a verbatim file needing 4 x 2 bytes that holds only 5.
    ExpectRaises(whole.substr(0, 50), "Failed to read enough bytes (108)");
    ExpectRaises(whole.substr(0, 520), "Failed to read enough bytes (16)");
    ExpectRaises(whole.substr(0, whole.size() - 1), "Failed to read enough bytes (4)");
    ExpectRaises(SgiFile::Verbatim(4, 2, 1, 1, {1, 2, 3, 4, 5}), "Failed to read enough bytes (4)");
    // A row longer than 2 x width + 10 bytes.
    String overlong = whole;
    // Two rows of two channels make four-entry tables of 16 bytes, so this is the low byte of the
    // first length; 15 exceeds the limit of 2 x 2 + 10 = 14 bytes.
    overlong[512 + 16 + 3] = 15;
    ExpectRaises(overlong, "longimagedata: rlebuf is too small - bad poop");
}

TEST(SgiRoutines, FilesThatCannotBeOpenedOrCreatedAreReported) {
    int width = 0, height = 0;
    try {
        // The reader raises with the path and the system's error text.
        longimagedata("/nonexistent/x.sgi", width, height);
        FAIL() << "opened it";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "longimagedata: can't open image file /nonexistent/x.sgi: No such file or directory");
    }
    const std::uint32_t pixel = 0;
    ::testing::internal::CaptureStderr();
    // The writer instead prints to stderr and returns 0, both when the file cannot be created and
    // when a full device refuses the data.
    EXPECT_EQ(longstoimage(&pixel, 1, 1, 4, "/nonexistent/x.sgi", 1), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "longstoimage: can't open output file\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(longstoimage(&pixel, 1, 1, 4, "/dev/full", 1), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "longstoimage: not enough space for image!!\n");
}

TEST(SgiRoutines, SizesBeyondTheHeaderFieldsRaise) {
    const std::uint32_t pixel = 0;
    Memory block;
    MemoryOutputStream stream(&block, true);
    // A width of 65536, a height of -1 and 5 channels each raise.
    EXPECT_THROW(longstoimage(&pixel, 65536, 1, 4, stream, 0), Exception);
    EXPECT_THROW(longstoimage(&pixel, 1, -1, 4, stream, 1), Exception);
    EXPECT_THROW(longstoimage(&pixel, 1, 1, 5, stream, 1), Exception);
}

}  // namespace sgi_image_test
}  // namespace
}  // namespace Nelo
