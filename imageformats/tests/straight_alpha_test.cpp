// Files with straight colours under alpha, written by ImageMagick in every
// format it writes and we read, load premultiplied and save back as PNG and
// TIFF to pixels that ImageMagick finds equal to the originals.

#include <cstdlib>
#include <string>
#include <vector>

#include "base/tests/program_runner.h"
#include "core/tests/outside_tools.h"
#include "imageformats/tests/format_testing.h"

namespace Nelo {
namespace {
namespace straight_alpha_test {

using namespace testing;

constexpr const char* CONVERT = "/usr/bin/convert";
constexpr const char* COMPARE = "/usr/bin/compare";

// From opaque to clear; white under alpha 0 must add nothing once
// premultiplied.
const char* const COLOURS[] = {"rgba(200,100,50,0.5)", "rgba(255,255,255,0)",   "rgba(10,200,90,0.25)",
                               "rgba(0,128,255,1)",    "rgba(250,240,5,0.75)", "rgba(90,30,160,0.1)"};
constexpr int CLEAR_WHITE = 1;

struct Written {
    const char* name;
    const char* extension;
    std::vector<std::string> options;
};

const Written WRITTEN[] = {
    {"TIFF 8-bit", "tif", {"-depth", "8"}},
    {"TIFF 16-bit", "tif", {"-depth", "16"}},
    {"Targa", "tga", {}},
    {"Targa run-length", "tga", {"-compress", "RLE"}},
    {"SGI run-length", "sgi", {"-depth", "8"}},
    {"SGI verbatim", "sgi", {"-depth", "8", "-compress", "None"}},
    {"PNG 8-bit", "png", {"-depth", "8"}},
    {"PNG 16-bit", "png", {"-depth", "16"}},
};

ProgramResult RunTool(const char* program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    return RunProgram(program, arguments, {"PATH=/usr/bin:/bin"});
}

// ImageMagick's peak absolute error between two files, over the colours
// multiplied by their alpha and the alpha itself, in its 16-bit levels.
double PeakError(const std::string& a, const std::string& b) {
    const ProgramResult compared = RunTool(COMPARE, {"-metric", "PAE", a, b, "null:"});
    EXPECT_TRUE(compared.status == 0 || compared.status == 1) << compared.error;
    return std::atof(compared.error.c_str());
}

TEST(StraightAlpha, FilesOfImageMagickLoadPremultipliedAndSaveBackAsTheyWere) {
    NELO_REQUIRE_PROGRAM(CONVERT, "imagemagick");
    NELO_REQUIRE_PROGRAM(COMPARE, "imagemagick");
    ScratchDirectory scratch;
    // One level of 8 bits in ImageMagick's 16-bit levels.
    constexpr double ONE_LEVEL = 257.0;
    int n = 0;
    for (const Written& written : WRITTEN) {
        SCOPED_TRACE(written.name);
        const std::string source = scratch / ("source" + std::to_string(n++) + "." + written.extension);
        std::vector<std::string> arguments = {"-size", "1x1"};
        for (const char* colour : COLOURS) arguments.push_back(std::string("xc:") + colour);
        arguments.push_back("+append");
        arguments.insert(arguments.end(), written.options.begin(), written.options.end());
        arguments.push_back(source);
        const ProgramResult converted = RunTool(CONVERT, arguments);
        ASSERT_EQ(converted.status, 0) << converted.error;

        const Image image(source, nullptr, nullptr);
        ASSERT_EQ(image.GetPixelFormat().channels, 4);
        EXPECT_EQ(image.GetPixel({CLEAR_WHITE, 0}), Colour(0, 0, 0, 0));
        const Colour half = image.GetPixel({0, 0});
        EXPECT_NEAR(half.red, 200 / 255.0 * 0.5, 1.0 / 255);
        EXPECT_NEAR(half.alpha, 0.5, 1.0 / 255);
        for (const char* saved : {"png", "tif"}) {
            SCOPED_TRACE(std::string("saved as ") + saved);
            const std::string copy = scratch / (std::string("copy.") + saved);
            image.Save(copy, nullptr, nullptr);
            EXPECT_LE(PeakError(source, copy), ONE_LEVEL);
        }
    }
}

}  // namespace straight_alpha_test
}  // namespace
}  // namespace Nelo
