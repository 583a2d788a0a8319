// The Cineon reader: codes through the film curves, both packings, row
// order, the registry's names, truncated files and headers that claim more
// than the file holds.

#include <gtest/gtest.h>

#include <string>

#include "core/tests/scratch_directory.h"
#include "imageformats/cineon_format.h"
#include "imageformats/tests/film_testing.h"
#include "imageformats/tests/format_testing.h"

namespace Nelo {
namespace {

using namespace testing;

// Reads through the Cineon reader with the given options, or with none.
Image ReadCineon(const std::string& path, const Resources& options = Resources()) {
    return ReadFilm<Image::CineonFormat>(path, options);
}

TEST(CineonFormat, CodesBecomePixelsThroughTheFilmCurves) {
    // The film curve variable is cleared for the test, so pixels come from the default curves and
    // match ExpectKnownPicture.
    const ScopedEnvironment no_lut("NELO_FILM_LUT", nullptr);
    ScratchDirectory scratch;
    for (int packing : {5, 6}) {
        SCOPED_TRACE(packing);
        // Headers that claim 1 channel or 16 bits are read all the same.
        std::string bytes = CineonBytes(2, 2, packing, KnownPictureWords(packing));
        // Byte 193 is the channel count and byte 198 the bit depth of the first channel, which
        // CineonBytes set to 3 and 10.
        bytes[193] = 1;
        bytes[198] = 16;
        ExpectKnownPicture<Image::CineonFormat>(scratch.Write("known" + std::to_string(packing) + ".cin", bytes));
    }
    // Image data after user data, wherever the header puts it.
    ExpectKnownPicture<Image::CineonFormat>(
        scratch.Write("later.cin", CineonBytes(2, 2, 5, KnownPictureWords(), 2048 + 100)));
}

TEST(CineonFormat, TheFixtureGivesItsCodes) { ExpectFixtureCodes<Image::CineonFormat>(DataPath("film_magick.cin")); }

TEST(CineonFormat, FailuresNameTheFile) {
    const ScopedEnvironment no_lut("NELO_FILM_LUT", nullptr);
    ScratchDirectory scratch;
    // Four pixels by five lines make 20 identical words.
    std::vector<std::uint32_t> words(4 * 5, PackCodes(1, 2, 3));
    const std::string full = CineonBytes(4, 5, 5, words);
    std::string not_cineon = full;
    not_cineon[0] = 'X';
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        // Ends inside line 3 (counting from 0).
        {"short.cin", full.substr(0, full.size() - 2 * 16 + 5), "Problem with line 3 of Cineon image %s"},
        {"no_lines.cin", full.substr(0, 2048), "Problem with line 0 of Cineon image %s"},
        {"not_cineon.cin", not_cineon, "Could not open Cineon file: %s"},
        {"packing.cin", CineonBytes(4, 5, 0x85, words), "Could not open Cineon file: %s"},
        // Sizes the file cannot hold, refused before the picture is made.
        {"tall.cin", CineonBytes(4, 0x7FFFFFFF, 5, words), "Problem with line 5 of Cineon image %s"},
        {"taller.cin", CineonBytes(1, 0xFFFFFFFF, 5, words), "Problem with line 20 of Cineon image %s"},
        {"empty_lines.cin", CineonBytes(0, 0x80000000, 5, {}), "Problem with line 2147483647 of Cineon image %s"},
        {"wide.cin", CineonBytes(0x10000000, 0x10000000, 5, words), "Could not open Cineon file: %s"},
        {"offset.cin", [&] { std::string b = full; PutWord(b, 4, 0xFFFFFF00); return b; }(),
         "Problem with line 0 of Cineon image %s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.Write(c.name, c.bytes);
        ::testing::internal::CaptureStderr();
        // The reader prints on standard error too; that text is captured and dropped, since only
        // the raised message is compared.
        const FailedRead failed = ReadFailure<Image::CineonFormat>(path);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(failed.message, PathSubstituted(c.message, path));
        // Refused before anything was allocated.
        EXPECT_EQ(failed.size, Vector2<int>(1, 1));
    }
    const std::string missing = scratch / "missing.cin";
    EXPECT_EQ(MessageOf([&] { ReadCineon(missing); }), "Can't open input file " + missing + ".");
    // A bad curve file fails first, before the missing image file.
    const Resources bad_lut("lut=" + scratch / "no.lut", true);
    EXPECT_NE(MessageOf([&] { ReadCineon(missing, bad_lut); }), "Can't open input file " + missing + ".");
}

TEST(CineonFormat, AnEmptyPicture) {
    ScratchDirectory scratch;
    // A height or a width of 0 reads without error into a picture of exactly the claimed size.
    EXPECT_EQ(ReadCineon(scratch.Write("flat.cin", CineonBytes(3, 0, 5, {}))).Size(), Vector2<int>(3, 0));
    EXPECT_EQ(ReadCineon(scratch.Write("thin.cin", CineonBytes(0, 7, 5, {}))).Size(), Vector2<int>(0, 7));
}

TEST(CineonFormat, TheRegistryReadsCineonButCannotWriteIt) {
    const ScopedEnvironment no_lut("NELO_FILM_LUT", nullptr);
    ScratchDirectory scratch;
    const std::string bytes = CineonBytes(2, 2, 5, KnownPictureWords());
    // Both extensions pick the Cineon reader without a format option.
    for (const std::string name : {"plate.cin", "plate.cineon"}) {
        const Image image(scratch.Write(name, bytes), nullptr, nullptr);
        EXPECT_EQ(PixelAt(image, 0, 1), (std::array<int, 3>{255, 38, 0}));
    }
    // The format option selects the reader even when the extension, ".scan", names none.
    const Resources format("format=cineon", true);
    EXPECT_EQ(PixelAt(Image(scratch.Write("plate.scan", bytes), nullptr, &format), 0, 1),
              (std::array<int, 3>{255, 38, 0}));
    const Image image = Numbered({2, 2}, BYTE_RGB);
    // Writing through the registry raises "Unimplemented" rather than making a file.
    EXPECT_EQ(MessageOf([&] { image.Save(scratch / "out.cin", nullptr, nullptr); }), "Unimplemented");
}

}  // namespace
}  // namespace Nelo
