// JPEG 2000 codestreams from opj_compress against opj_decompress's pixels,
// at full size and reduced; refused codestreams and options.

#include "imageformats/jpeg2000_format.h"

#include <gtest/gtest.h>

#include <string>

#include "core/tests/scratch_directory.h"
#include "imageformats/tests/format_testing.h"

namespace Nelo {
namespace {

using namespace testing;

// Reads through Jpeg2000Format directly, not through the registry, so options reach the reader
// only through the given Resources.
Image ReadJ2k(const std::string& path, const Resources& options = Resources()) {
    Jpeg2000Format format;
    Image image;
    format.Read(path, &image, options, nullptr);
    return image;
}

TEST(Jpeg2000Format, CodestreamsReadAsOpenJpegDecodesThem) {
    const struct {
        const char* file;
        PixelFormat format;
        Vector2<int> size, reduced;
    } cases[] = {{"rgb8.j2c", BYTE_RGB, {16, 12}, {8, 6}},
                 {"rgb16.j2c", SHORT_RGB, {16, 12}, {8, 6}},
                 {"odd.j2c", BYTE_RGB, {15, 11}, {8, 6}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Image full = ReadJ2k(DataPath(c.file));
        EXPECT_EQ(full.GetPixelFormat(), c.format);
        EXPECT_EQ(full.Size(), c.size);
        EXPECT_TRUE(MatchesTool(full, c.file, 0));
        // reduce=1 halves each side, rounding up: 16 x 12 gives 8 x 6, and 15 x 11 also gives 8 x
        // 6. reduce=0 keeps the full size.
        const Image reduced = ReadJ2k(DataPath(c.file), Resources("reduce=1", true));
        EXPECT_EQ(reduced.Size(), c.reduced);
        EXPECT_TRUE(MatchesTool(reduced, std::string(c.file) + ".r1", 0));
        EXPECT_EQ(ReadJ2k(DataPath(c.file), Resources("reduce=0", true)).Size(), c.size);
    }
}

TEST(Jpeg2000Format, RefusalsNameTheFormatAndTheFile) {
    ScratchDirectory scratch;
    const std::string grey = DataPath("grey.j2c");
    EXPECT_EQ(MessageOf([&] { ReadJ2k(grey); }), "JPEG2000 image: Currently unsupported format: Non-RGB image" +
                                                     std::string(SAMPLE_FILE_REQUEST) + ": " + grey);
    const std::string rgb = DataPath("rgb8.j2c");
    // The codestream has three resolution levels.
    for (const char* reduce : {"-1", "3", "40", "x", "1x"})
        EXPECT_EQ(MessageOf([&] { ReadJ2k(rgb, Resources(std::string("reduce=") + reduce, true)); }),
                  "JPEG2000 image: Invalid reduce value (" + std::string(reduce) + "): " + rgb)
            << reduce;
    // The largest accepted value, 2, quarters each side: 16 x 12 gives 4 x 3.
    EXPECT_EQ(ReadJ2k(rgb, Resources("reduce=2", true)).Size(), Vector2<int>(4, 3));
    const std::string bytes = Contents(rgb);
    const struct {
        const char* name;
        std::string content;
    } broken[] = {{"empty", ""}, {"not a codestream", "hello, world"}, {"cut inside the header", bytes.substr(0, 20)}};
    for (const auto& b : broken) {
        // Each broken content overwrites the same file, and all three must give one decode message
        // naming that file.
        const std::string path = scratch.Write("broken.j2c", b.content);
        EXPECT_EQ(MessageOf([&] { ReadJ2k(path); }), "JPEG2000 image: Failed to decode image: " + path) << b.name;
    }
}

TEST(Jpeg2000Format, WritingRaisesRatherThanPretending) {
    ScratchDirectory scratch;
    Jpeg2000Format format;
    Image image({2, 2}, BYTE_RGB);
    // Writing raises "Unimplemented" even for a plain 2 x 2 RGB image.
    EXPECT_EQ(MessageOf([&] { format.Write(scratch / "x.j2c", &image, Resources(), nullptr); }), "Unimplemented");
}

}  // namespace
}  // namespace Nelo
