#include "base/file_format.h"
#include "imageformats/cineon_format.h"
#include "imageformats/dpx_format.h"
#include "imageformats/exr_format.h"
#include "imageformats/hdr_format.h"
#include "imageformats/jpeg_format.h"
#include "imageformats/png_format.h"
#include "imageformats/tiff_format.h"
#include "imageformats/tests/format_testing.h"

namespace Nelo {
namespace {

using namespace testing;

TEST(ImageFormats, TheRegistryListsTheFormatsInOrder) {
    const FileFormatList& list = Image::file_formats;
    ASSERT_EQ(list.Number(), 7u);
    EXPECT_NE(dynamic_cast<Image::JpegFormat*>(list[0]), nullptr);
    EXPECT_NE(dynamic_cast<HdrFormat*>(list[1]), nullptr);
    EXPECT_NE(dynamic_cast<Image::TiffFormat*>(list[2]), nullptr);
    EXPECT_NE(dynamic_cast<Image::PngFormat*>(list[3]), nullptr);
    EXPECT_NE(dynamic_cast<Image::CineonFormat*>(list[4]), nullptr);
    EXPECT_NE(dynamic_cast<Image::DpxFormat*>(list[5]), nullptr);
    EXPECT_NE(dynamic_cast<ExrFormat*>(list[6]), nullptr);
    const struct {
        std::size_t index;
        const char* names;
        const char* description;
    } entries[] = {{0, "jpg jpeg", "JPEG file format"},
                   {1, "hdr", "Radiance HDR format"},
                   {2, "tif tiff", "TIFF file format"},
                   {3, "png", "PNG file format"},
                   {4, "cin cineon", "Cineon file format"},
                   {5, "dpx", "DPX file format"},
                   {6, "exr", "OpenEXR file format"}};
    for (const auto& entry : entries) {
        std::string names;
        for (const String* name : list[entry.index]->Names()) names += (names.empty() ? "" : " ") + *name;
        EXPECT_EQ(names, entry.names);
        for (const String* description : list[entry.index]->Descriptions()) EXPECT_EQ(*description, entry.description);
    }
}

TEST(ImageFormats, LoadingPicksTheFormatByExtensionOrOption) {
    ScratchDirectory scratch;
    EXPECT_EQ(Image(DataPath("rgb_q80.jpg"), nullptr, nullptr).GetPixelFormat(), BYTE_RGB);
    EXPECT_EQ(Image(DataPath("grey16.tif"), nullptr, nullptr).GetPixelFormat(), SHORT_GREY);
    EXPECT_EQ(Image(DataPath("rows.exr"), nullptr, nullptr).GetPixelFormat(), HALF_RGBA);
    EXPECT_EQ(Image(DataPath("small_oiio_flat.hdr"), nullptr, nullptr).GetPixelFormat(), FLOAT_RGB);
    const std::string data = scratch.Write("grey.data", Contents(DataPath("grey8.png")));
    const Resources png("format=png", true);
    const Image grey(data, nullptr, &png);
    EXPECT_TRUE(MatchesTool(grey, "grey8.png", 0));
    // Options after "#" in the path.
    EXPECT_EQ(Image(data + "#format=png", nullptr, nullptr).GetPixelFormat(), BYTE_GREY);
    FileInputStream stream(DataPath("rgb8.png"));
    EXPECT_TRUE(MatchesTool(Image("from stream.png", &stream, nullptr), "rgb8.png", 0));
}

TEST(ImageFormats, SavingPicksTheFormatTheSameWay) {
    ScratchDirectory scratch;
    const Image image = Numbered({6, 4}, BYTE_RGBA);
    const Resources png("format=png", true);
    image.Save(scratch / "out.data", nullptr, &png);
    EXPECT_EQ(Contents(scratch / "out.data").substr(0, 4), "\x89PNG");
    EXPECT_TRUE(SamePixels(Image(scratch / "out.data", nullptr, &png), image));
    image.Save(scratch / "out.tiff", nullptr, nullptr);
    EXPECT_TRUE(SamePixels(Image(scratch / "out.tiff", nullptr, nullptr), image));
    image.Save(scratch / "out.jpeg", nullptr, nullptr);
    EXPECT_EQ(Image(scratch / "out.jpeg", nullptr, nullptr).GetPixelFormat(), BYTE_RGB);
    Memory block;
    {
        MemoryOutputStream stream(&block, true);
        image.Save("memory.tif", &stream, nullptr);
    }
    MemoryInputStream stream(&block);
    EXPECT_TRUE(SamePixels(Image("memory.tif", &stream, nullptr), image));
}

TEST(ImageFormats, AnUnknownFormatRaisesAndCreatesNoImage) {
    const Image image = Numbered({2, 2});
    const Resources sgi("format=sgi", true);
    for (const std::string path : {"terrain.dem", "picture.bmp", "noextension", "a%s.xyz"}) {
        EXPECT_EQ(MessageOf([&] { Image loaded(path, nullptr, nullptr); }), "Unsupported file format (" + path + ")");
        EXPECT_EQ(MessageOf([&] { image.Save(path, nullptr, nullptr); }), "Unsupported file format (" + path + ")");
    }
    EXPECT_EQ(MessageOf([&] { Image loaded("picture.png", nullptr, &sgi); }), "Unsupported file format (picture.png)");
}

// The writers hand rows to their libraries as plain memory: views whose
// pixels do not lie packed (channel subsets, flips, rotations) must give the
// same file as their packed copies.
TEST(ImageFormats, UnpackedViewsAreWrittenAsTheirPixels) {
    Image::JpegFormat jpeg;
    Image::PngFormat png;
    Image::TiffFormat tiff;
    FileFormat* formats[] = {&jpeg, &png, &tiff};
    const Image rgba = Numbered({12, 9}, BYTE_RGBA);
    const Image rgb = Numbered({12, 9}, SHORT_RGB);
    const struct {
        const char* name;
        Image view;
    } views[] = {
        {"first three channels", rgba.Channels(0, 3, true)},
        {"last two channels", rgba.Channels(2, 2, true)},
        {"flipped horizontally", rgba.FlippedHorizontally(true)},
        {"flipped vertically", rgb.FlippedVertically(true)},
        {"rotated", rgb.Rotated(true)},
        {"subsampled", rgba.Subsampled({2, 3}, true)},
    };
    for (FileFormat* format : formats)
        for (const auto& view : views) {
            SCOPED_TRACE(std::string(format->Names()[0]->c_str()) + ", " + view.name);
            EXPECT_EQ(WriteBytes(*format, view.view), WriteBytes(*format, view.view.Copy()));
        }
}

}  // namespace
}  // namespace Nelo
