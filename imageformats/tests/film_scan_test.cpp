// The code tables of the film readers: made once for each choice of curves
// and shared, except those of a curve file, which may change between reads.

#include "imageformats/film_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/tests/scratch_directory.h"

namespace Nelo {
namespace {
namespace film_scan_test {

using testing::ScratchDirectory;

std::string CurveFile(int offset) {
    std::string text;
    for (int i = 0; i < 256; ++i) {
        const int v = std::min(255, i + offset);
        text += std::to_string(v) + " " + std::to_string(v) + " " + std::to_string(v) + "\n";
    }
    return text;
}

TEST(FilmCodeTables, TablesOfOneChoiceAreSharedAndEqualFreshOnes) {
    // NELO_FILM_LUT is unset for the test's scope, so the tables come from the option text alone.
    const testing::ScopedEnvironment no_file("NELO_FILM_LUT", nullptr);
    for (const char* text : {"", "linear=1", "black=100 white=600 gamma=2.2", "log=1 soft_clip=20"}) {
        SCOPED_TRACE(text);
        const Resources options(text, true);
        const auto first = FilmCodeTablesFor(options);
        // A separately built Resources with the same text returns the same pointer, so tables are
        // shared by option content rather than by object identity.
        EXPECT_EQ(FilmCodeTablesFor(Resources(text, true)), first);
        const FilmCodeTables fresh(options);
        EXPECT_EQ(first->red, fresh.red);
        EXPECT_EQ(first->green, fresh.green);
        EXPECT_EQ(first->blue, fresh.blue);
    }
    // Options that differ only by one black code get different tables.
    EXPECT_NE(FilmCodeTablesFor(Resources("black=100", true)), FilmCodeTablesFor(Resources("black=101", true)));
}

TEST(FilmCodeTables, CurveFilesAreReadOnEveryRead) {
    ScratchDirectory scratch;
    const std::string path = scratch.Write("curve.lut", CurveFile(0));
    const Resources options("lut=\"" + path + "\"", true);
    const auto before = FilmCodeTablesFor(options);
    // The curve is rewritten at the same path after the first call. The later tables must differ
    // and must equal freshly built ones, so the file's content is read again rather than reused by
    // path.
    scratch.Write("curve.lut", CurveFile(40));
    const auto after = FilmCodeTablesFor(options);
    EXPECT_NE(before->red, after->red);
    EXPECT_EQ(after->red, FilmCodeTables(options).red);
}

}  // namespace film_scan_test
}  // namespace
}  // namespace Nelo
