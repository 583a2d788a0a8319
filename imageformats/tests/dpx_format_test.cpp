// The DPX reader: both byte orders, codes through the film curves, the
// header checks in their order, truncated files and headers that claim more
// than the file holds, and the fixtures of two independent writers.

#include <gtest/gtest.h>

#include <string>

#include "core/tests/scratch_directory.h"
#include "imageformats/dpx_format.h"
#include "imageformats/tests/film_testing.h"
#include "imageformats/tests/format_testing.h"

namespace Nelo {
namespace {

using namespace testing;

// Reads through the DPX reader with the given options, or with none.
Image ReadDpx(const std::string& path, const Resources& options = Resources()) {
    return ReadFilm<Image::DpxFormat>(path, options);
}

using Pixel = std::array<int, 3>;

TEST(DpxFormat, BothByteOrdersGiveTheSamePixels) {
    const ScopedEnvironment no_lut("NELO_FILM_LUT", nullptr);
    ScratchDirectory scratch;
    // The top left word is stored as the bytes AB 5B D1 7C.
    const std::vector<std::uint32_t> words = KnownPictureWords();
    // The other tests rely on this word: its codes are 685, 445 and 95 in packing 5.
    ASSERT_EQ(words[0], 0xAB5BD17Cu);
    const struct {
        const char* name;
        DpxHeader header;
    } files[] = {
        {"big.dpx", {.width = 2, .height = 2}},
        {"little.dpx", {.width = 2, .height = 2, .little_endian = true}},
        // Image data right after the bit size, or after packing and encoding.
        {"804.dpx", {.width = 2, .height = 2, .offset = 804}},
        {"806.dpx", {.width = 2, .height = 2, .offset = 806, .little_endian = true}},
        {"808.dpx", {.width = 2, .height = 2, .offset = 808}},
    };
    // Offsets of 804, 806 and 808 start the image data right after the header fields read so far,
    // with both byte orders.
    for (const auto& file : files) {
        const std::string path = scratch.Write(file.name, DpxBytes(file.header, words));
        SCOPED_TRACE(file.name);
        ExpectKnownPicture<Image::DpxFormat>(path);
    }
    // A big-endian file keeps the word's bytes in their written order, so the first data bytes at
    // 2048 are AB 5B D1 7C.
    EXPECT_EQ(DpxBytes(files[0].header, words).substr(2048, 4), "\xAB\x5B\xD1\x7C");
}

TEST(DpxFormat, FixturesOfBothWritersGiveTheirCodes) {
    // "SDPX" marks big-endian and "XPDS" little-endian, so the two fixtures cover one byte order
    // each.
    EXPECT_EQ(Contents(DataPath("film_magick.dpx")).substr(0, 4), "SDPX");
    EXPECT_EQ(Contents(DataPath("film_oiio.dpx")).substr(0, 4), "XPDS");
    ExpectFixtureCodes<Image::DpxFormat>(DataPath("film_magick.dpx"));
    ExpectFixtureCodes<Image::DpxFormat>(DataPath("film_oiio.dpx"));
    // With linear=1 both writers' files must give identical pixels.
    const Resources linear("linear=1", true);
    EXPECT_TRUE(SamePixels(ReadDpx(DataPath("film_magick.dpx"), linear), ReadDpx(DataPath("film_oiio.dpx"), linear)));
}

// The failures in the order of the reader's steps: each case breaks one
// thing, or two to show which check comes first.
TEST(DpxFormat, FailuresInTheOrderOfTheHeader) {
    const ScopedEnvironment no_lut("NELO_FILM_LUT", nullptr);
    ScratchDirectory scratch;
    const std::vector<std::uint32_t> words(2 * 3, 0x12345678);
    const std::string good = DpxBytes({.width = 2, .height = 3}, words);
    // The magic comparison is case sensitive, so "sdpx" fails the same assertion as "SDPY".
    const std::string magic_text = "Assert failed: String(magick)==\"SDPX\" || String(magick)==\"XPDS\"";
    // Each case starts from a good 2 x 3 header and changes only what the lambda sets.
    const auto with = [&](auto change) {
        DpxHeader header{.width = 2, .height = 3};
        change(header);
        return DpxBytes(header, words);
    };
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"empty", "", "Failed to read enough bytes (4)"},
        {"three bytes", "SDP", "Failed to read enough bytes (4)"},
        {"magic", "SDPY" + good.substr(4), magic_text},
        {"magic in lower case", "sdpx" + good.substr(4), magic_text},
        {"no offset", good.substr(0, 6), "Failed to read enough bytes (4)"},
        {"ends in the skipped bytes", good.substr(0, 500), "Failed to read enough bytes (1)"},
        {"ends in the size", good.substr(0, 776), "Failed to read enough bytes (8)"},
        {"ends before the descriptor", good.substr(0, 790), "Failed to read enough bytes (1)"},
        {"ends before the bit size", good.substr(0, 803), "Failed to read enough bytes (1)"},
        {"colour type", with([](DpxHeader& h) { h.descriptor = 51; }), "Unsupported DPX colour type"},
        {"colour type before depth", with([](DpxHeader& h) { h.descriptor = 51, h.bits = 8; }),
         "Unsupported DPX colour type"},
        {"depth", with([](DpxHeader& h) { h.bits = 12; }), "Unsupported DPX depth"},
        {"depth before packing", with([](DpxHeader& h) { h.bits = 8, h.packing = 0; }), "Unsupported DPX depth"},
        {"packing 0", with([](DpxHeader& h) { h.packing = 0; }), "Unsupported DPX packing"},
        {"packing 2", with([](DpxHeader& h) { h.packing = 2, h.little_endian = true; }), "Unsupported DPX packing"},
        {"packing before encoding", with([](DpxHeader& h) { h.packing = 0, h.encoding = 1; }),
         "Unsupported DPX packing"},
        {"encoding 1", with([](DpxHeader& h) { h.encoding = 1; }), "Unsupported DPX encoding"},
        {"encoding 256", with([](DpxHeader& h) { h.encoding = 256; }), "Unsupported DPX encoding"},
        {"ends in packing", good.substr(0, 806), "Failed to read enough bytes (1)"},
        {"ends before the data", good.substr(0, 1000), "Failed to read enough bytes (1)"},
        // An offset inside the header: the skip runs to the end of the file.
        {"offset inside the header", with([](DpxHeader& h) { h.offset = 800; }), "Failed to read enough bytes (1)"},
        // Truncated lines, and sizes that the file cannot hold: refused
        // before the picture is made.
        {"ends in the last line", good.substr(0, good.size() - 1), "Failed to read enough bytes (8)"},
        {"no lines", good.substr(0, 2048), "Failed to read enough bytes (8)"},
        {"tall", with([](DpxHeader& h) { h.height = 0x7FFFFFFF; }), "Failed to read enough bytes (8)"},
        {"taller", with([](DpxHeader& h) { h.width = 1, h.height = 0xFFFFFFFF; }), "Failed to read enough bytes (4)"},
        {"wide", with([](DpxHeader& h) { h.width = 0x10000000, h.height = 0x10000000; }),
         "Failed to read enough bytes (1073741824)"},
        {"wider", with([](DpxHeader& h) { h.width = 0xFFFFFFFF, h.height = 0; }),
         "Failed to read enough bytes (17179869180)"},
        {"empty lines", with([](DpxHeader& h) { h.width = 0, h.height = 0x80000000; }),
         "Failed to read enough bytes (0)"},
        {"offset beyond the file", [&] { std::string b = good; PutWord(b, 4, 0xFFFFFF00); return b; }(),
         "Failed to read enough bytes (1)"},
    };
    // The number in each message is the size of the read that fell short. Lines are read whole at
    // 4 bytes per pixel: 2 pixels need 8, width 1 needs 4, and width 0x10000000 needs 1073741824.
    // Width 0xFFFFFFFF needs 17179869180, and width 0 asks for 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses one file name, and each Write replaces the previous bytes.
        const std::string path = scratch.Write("case.dpx", c.bytes);
        const FailedRead failed = ReadFailure<Image::DpxFormat>(path);
        EXPECT_EQ(failed.message, c.message);
        // Refused before anything was allocated.
        EXPECT_EQ(failed.size, Vector2<int>(1, 1));
    }
    // A missing file must raise something; the message itself is not fixed.
    EXPECT_NE(MessageOf([&] { ReadDpx(scratch / "missing.dpx"); }), "(no exception)");
}

TEST(DpxFormat, HeightZeroGivesAnEmptyPicture) {
    ScratchDirectory scratch;
    // A height of 0 needs no data words, and the reader still chooses its usual pixel format.
    const Image image = ReadDpx(scratch.Write("flat.dpx", DpxBytes({.width = 5, .height = 0}, {})));
    EXPECT_EQ(image.Size(), Vector2<int>(5, 0));
    EXPECT_EQ(image.GetPixelFormat(), BYTE_RGB);
}

TEST(DpxFormat, TheRegistryReadsDpxButCannotWriteIt) {
    const ScopedEnvironment no_lut("NELO_FILM_LUT", nullptr);
    ScratchDirectory scratch;
    // Two pixels in one line: the known top-left word and a zero word.
    const std::string bytes = DpxBytes({.width = 2, .height = 1}, {0xAB5BD17C, 0});
    EXPECT_EQ(PixelAt(Image(scratch.Write("plate.dpx", bytes), nullptr, nullptr), 0, 0), (Pixel{255, 38, 0}));
    const Resources format("format=dpx", true);
    // The format option selects the DPX reader even when the extension, ".scan", names none.
    EXPECT_EQ(PixelAt(Image(scratch.Write("plate.scan", bytes), nullptr, &format), 0, 0), (Pixel{255, 38, 0}));
    const Image image = Numbered({2, 2}, BYTE_RGB);
    // Writing through the registry raises "Unimplemented", as with Cineon.
    EXPECT_EQ(MessageOf([&] { image.Save(scratch / "out.dpx", nullptr, nullptr); }), "Unimplemented");
}

}  // namespace
}  // namespace Nelo
