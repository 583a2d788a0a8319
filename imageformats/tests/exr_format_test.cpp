// OpenEXR files made by oiiotool: the data window lands where the display
// window puts it, row 0 at the bottom, uncovered pixels cleared.

#include <gtest/gtest.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>

#include <string>

#include "core/tests/scratch_directory.h"
#include "imageformats/exr_format.h"
#include "imageformats/tests/high_range_testing.h"

namespace Nelo {
namespace {

using testing::Fixture;
using testing::MessageOf;
using testing::ScratchDirectory;

Image ReadExrFile(const std::string& path) { return testing::ReadWith<ExrFormat>(path); }

const Colour CLEAR(0.0f, 0.0f, 0.0f, 0.0f);

TEST(ExrFormat, DataWindowPlacedInTheDisplayWindow) {
    const struct {
        const char* file;
        Box2i block;  // image pixels covered by the data, in image coordinates
        Colour colour;
    } cases[] = {
        {"block_inside.exr", Box2i(10, 70, 20, 80), Colour(1.0f, 0.5f, 0.25f, 1.0f)},
        {"block_offset.exr", Box2i(15, 65, 25, 75), Colour(1.0f, 0.5f, 0.25f, 1.0f)},
        // Data (90, 95)-(109, 104): only columns 90..99 of rows 95..99 remain.
        {"block_beyond.exr", Box2i(90, 0, 100, 5), Colour(0.25f, 0.5f, 1.0f, 0.5f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Image image = ReadExrFile(Fixture(c.file));
        ASSERT_EQ(image.Size(), Vector2<int>(100, 100));
        ASSERT_EQ(image.GetPixelFormat(), PixelFormat(4, HALF_COMPONENT));
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const bool inside = x >= c.block.min.x && x < c.block.max.x && y >= c.block.min.y && y < c.block.max.y;
                ASSERT_EQ(image.GetPixel({x, y}), inside ? c.colour : CLEAR) << x << ", " << y;
            }
    }
}

TEST(ExrFormat, FirstScanLineIsTheTopRow) {
    const Image image = ReadExrFile(Fixture("rows.exr"));
    ASSERT_EQ(image.Size(), Vector2<int>(4, 3));
    const Colour top = image.GetPixel({0, 2}), bottom = image.GetPixel({0, 0});
    EXPECT_GT(top.red, top.blue);
    EXPECT_GT(bottom.blue, bottom.red);
    for (int x = 1; x < 4; ++x) EXPECT_EQ(image.GetPixel({x, 2}), top);
}

// The file's channel names, as the library lists them, in the attribute
// "channels": a file of a renderer's named outputs has none of R, G, B, A, Y.
TEST(ExrFormat, TheChannelNamesAreKept) {
    EXPECT_EQ(ReadExrFile(Fixture("rows.exr")).Attributes().Text("channels"), "A,B,G,R");
    ScratchDirectory scratch;
    const std::string named = scratch / "named.exr";
    {
        Imf::Header header(2, 2);
        for (const char* name : {"N.R", "N.G", "N.B"}) header.channels().insert(name, Imf::Channel(Imf::HALF));
        half values[4] = {half(1.0f), half(1.0f), half(1.0f), half(1.0f)};
        Imf::FrameBuffer frame;
        for (const char* name : {"N.R", "N.G", "N.B"})
            frame.insert(name, Imf::Slice(Imf::HALF, reinterpret_cast<char*>(values), sizeof(half), 2 * sizeof(half)));
        Imf::OutputFile file(named.c_str(), header);
        file.setFrameBuffer(frame);
        file.writePixels(2);
    }
    const Image image = ReadExrFile(named);
    EXPECT_EQ(image.Attributes().Text("channels"), "N.B,N.G,N.R");
    // Read through the RGBA interface: black and opaque.
    EXPECT_EQ(image.GetPixel({1, 1}), Colour(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST(ExrFormat, FailuresAreErrorsWithTheLibraryText) {
    ScratchDirectory scratch;
    const std::string missing = scratch / "missing.exr";
    EXPECT_NE(MessageOf([&] { ReadExrFile(missing); }).find("missing.exr"), std::string::npos);
    const std::string junk = scratch.Write("junk.exr", "not an OpenEXR file at all");
    EXPECT_NE(MessageOf([&] { ReadExrFile(junk); }), "(no exception)");
    ExrFormat format;
    Image image = ReadExrFile(Fixture("rows.exr"));
    EXPECT_EQ(MessageOf([&] { format.Write(scratch / "out.exr", &image, Resources(), nullptr); }), "Unimplemented");
    EXPECT_EQ(format.Names().Number(), 1u);
    EXPECT_EQ(*format.Names()[0], "exr");
    EXPECT_EQ(*format.Descriptions()[0], "OpenEXR file format");
}

}  // namespace
}  // namespace Nelo
