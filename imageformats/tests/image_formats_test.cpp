/*
 * Checks the image format registry Image::file_formats and the loading and saving that go through
 * it. One test pins the registry's order, names and descriptions. Others load fixtures copied
 * under each read-only extension, and confirm that formats without a writer raise "Unimplemented"
 * and that read failures carry the path. Further tests check that the format is chosen by
 * extension, by a "format=" option, or by options after "#" in the path, that unknown formats
 * raise, and that views whose pixels are not packed encode to the same bytes as their packed
 * copies.
 */
#include "base/file_format.h"
#include "imageformats/cineon_format.h"
#include "imageformats/dpx_format.h"
#include "imageformats/exr_format.h"
#include "imageformats/hdr_format.h"
#include "imageformats/jpeg2000_format.h"
#include "imageformats/jpeg_format.h"
#include "imageformats/maya_format.h"
#include "imageformats/png_format.h"
#include "imageformats/sgi_format.h"
#include "imageformats/softimage_format.h"
#include "imageformats/targa_format.h"
#include "imageformats/tiff_format.h"
#include "imageformats/tests/format_testing.h"

namespace Nelo {
namespace {

using namespace testing;

// Serves as the type test for the registry table: true when the entry's dynamic type is Format or
// derives from it.
template <typename Format>
bool Is(const FileFormat* format) {
    return dynamic_cast<const Format*>(format) != nullptr;
}

TEST(ImageFormats, TheRegistryListsTheFormatsInOrder) {
    const FileFormatList& list = Image::file_formats;
    // Each row gives the space-separated names, the description that every entry of Descriptions()
    // must equal, and the type test; rows follow the registry's order.
    const struct {
        const char* names;
        const char* description;
        bool (*is)(const FileFormat*);
    } entries[] = {
        {"jpg jpeg", "JPEG file format", Is<Image::JpegFormat>},
        {"hdr", "Radiance HDR format", Is<HdrFormat>},
        {"tif tiff", "TIFF file format", Is<Image::TiffFormat>},
        {"png", "PNG file format", Is<Image::PngFormat>},
        {"cin cineon", "Cineon file format", Is<Image::CineonFormat>},
        {"dpx", "DPX file format", Is<Image::DpxFormat>},
        {"exr", "OpenEXR file format", Is<ExrFormat>},
        {"sgi rgb", "SGI file format", Is<SgiFormat>},
        {"pic", "Softimage file format", Is<SoftimageFormat>},
        {"iff", "Maya file format", Is<MayaFormat>},
        {"tga", "Targa file format", Is<TargaFormat>},
        {"j2c j2k", "JPEG 2K file format", Is<Jpeg2000Format>},
    };
    // Asserted rather than expected, so the loop below never indexes entries past its end.
    ASSERT_EQ(list.Number(), std::size(entries));
    for (std::size_t i = 0; i < list.Number(); ++i) {
        SCOPED_TRACE(entries[i].names);
        EXPECT_TRUE(entries[i].is(list[i]));
        std::string names;
        // Joins the names with single spaces, so the names "jpg" and "jpeg" become "jpg jpeg" for
        // the comparison.
        for (const String* name : list[i]->Names()) names += (names.empty() ? "" : " ") + *name;
        EXPECT_EQ(names, entries[i].names);
        for (const String* description : list[i]->Descriptions()) EXPECT_EQ(*description, entries[i].description);
    }
    // DemFormat is not in the registry, so a ".dem" path finds no format (see the unknown-format
    // test). Built directly, it still answers its own name and description.
    for (std::size_t i = 0; i < list.Number(); ++i) EXPECT_EQ(dynamic_cast<const DemFormat*>(list[i]), nullptr);
    DemFormat dem;
    EXPECT_EQ(*dem.Names()[0], "dem");
    EXPECT_EQ(*dem.Descriptions()[0], "Digital evelevation model format");
}

TEST(ImageFormats, TheReadOnlyFormatsLoadByExtension) {
    ScratchDirectory scratch;
    const struct {
        const char* fixture;
        const char* extension;
        PixelFormat format;
    } cases[] = {{"rgb8_rle.sgi", "sgi", BYTE_RGB}, {"rgb8_rle.sgi", "rgb", BYTE_RGB},
                 {"rgba8.pic", "pic", BYTE_RGBA},   {"rgb16_oiio.iff", "iff", SHORT_RGB},
                 {"rgb8_rle.tga", "tga", BYTE_RGB}, {"rgb16.j2c", "j2c", SHORT_RGB},
                 {"rgb16.j2c", "j2k", SHORT_RGB}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        // The fixture's bytes are copied under picture.<extension>, so the extension alone picks
        // the reader; rgb8_rle.sgi is read both as .sgi and as .rgb.
        const std::string path = scratch.Write(std::string("picture.") + c.extension, Contents(DataPath(c.fixture)));
        EXPECT_EQ(Image(path, nullptr, nullptr).GetPixelFormat(), c.format);
    }
    // Formats without a writer raise rather than report success.
    const Image image = Numbered({2, 2});
    for (const char* extension : {"hdr", "cin", "dpx", "exr", "sgi", "pic", "iff", "tga", "j2c"})
        EXPECT_EQ(MessageOf([&] { image.Save(scratch / (std::string("out.") + extension), nullptr, nullptr); }),
                  "Unimplemented")
            << extension;
}

// Failures raised where the file is not known (a short read, an assertion)
// carry the path as a further message.
TEST(ImageFormats, ReadFailuresNameTheFile) {
    ScratchDirectory scratch;
    for (const char* extension : {"dpx", "sgi", "pic", "iff", "tga", "hdr"}) {
        SCOPED_TRACE(extension);
        // Tries both an empty file and a file that does not exist for each extension. Either must
        // raise, and some message of the exception must contain the path.
        for (const std::string& path :
             {scratch.Write(std::string("empty.") + extension, ""), scratch / (std::string("missing.") + extension)}) {
            try {
                Image image(path, nullptr, nullptr);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& e) {
                std::string all;
                for (const String& message : e.Messages()) all += message + "\n";
                EXPECT_NE(all.find(path), std::string::npos) << all;
            }
        }
    }
}

TEST(ImageFormats, LoadingPicksTheFormatByExtensionOrOption) {
    ScratchDirectory scratch;
    EXPECT_EQ(Image(DataPath("rgb_q80.jpg"), nullptr, nullptr).GetPixelFormat(), BYTE_RGB);
    EXPECT_EQ(Image(DataPath("grey16.tif"), nullptr, nullptr).GetPixelFormat(), SHORT_GREY);
    EXPECT_EQ(Image(DataPath("rows.exr"), nullptr, nullptr).GetPixelFormat(), HALF_RGBA);
    EXPECT_EQ(Image(DataPath("small_oiio_flat.hdr"), nullptr, nullptr).GetPixelFormat(), FLOAT_RGB);
    // The ".data" extension matches no format, so the PNG reader is chosen only by the format=png
    // option, given here through Resources and below after "#".
    const std::string data = scratch.Write("grey.data", Contents(DataPath("grey8.png")));
    const Resources png("format=png", true);
    const Image grey(data, nullptr, &png);
    EXPECT_TRUE(MatchesTool(grey, "grey8.png", 0));
    // Options after "#" in the path.
    EXPECT_EQ(Image(data + "#format=png", nullptr, nullptr).GetPixelFormat(), BYTE_GREY);
    // With a stream, the pixels come from the stream opened on rgb8.png, while the ".png" in the
    // name picks the reader.
    FileInputStream stream(DataPath("rgb8.png"));
    EXPECT_TRUE(MatchesTool(Image("from stream.png", &stream, nullptr), "rgb8.png", 0));
}

TEST(ImageFormats, SavingPicksTheFormatTheSameWay) {
    ScratchDirectory scratch;
    const Image image = Numbered({6, 4}, BYTE_RGBA);
    const Resources png("format=png", true);
    image.Save(scratch / "out.data", nullptr, &png);
    // The file starts with the PNG signature, which shows that the option, not the ".data"
    // extension, chose the writer.
    EXPECT_EQ(Contents(scratch / "out.data").substr(0, 4), "\x89PNG");
    EXPECT_TRUE(SamePixels(Image(scratch / "out.data", nullptr, &png), image));
    image.Save(scratch / "out.tiff", nullptr, nullptr);
    EXPECT_TRUE(SamePixels(Image(scratch / "out.tiff", nullptr, nullptr), image));
    image.Save(scratch / "out.jpeg", nullptr, nullptr);
    // The RGBA image reads back from JPEG as BYTE_RGB, so only the pixel format is compared here,
    // not the pixels.
    EXPECT_EQ(Image(scratch / "out.jpeg", nullptr, nullptr).GetPixelFormat(), BYTE_RGB);
    Memory block;
    {
        // Scoped so that the output stream ends before the block is read back through a
        // MemoryInputStream.
        MemoryOutputStream stream(&block, true);
        image.Save("memory.tif", &stream, nullptr);
    }
    MemoryInputStream stream(&block);
    EXPECT_TRUE(SamePixels(Image("memory.tif", &stream, nullptr), image));
}

TEST(ImageFormats, AnUnknownFormatRaisesAndCreatesNoImage) {
    const Image image = Numbered({2, 2});
    const Resources bmp("format=bmp", true);
    // Covers an unregistered extension, an unlisted one, no extension, and a name with a percent
    // sign. In each case the message must repeat the path exactly as given.
    for (const std::string path : {"terrain.dem", "picture.bmp", "noextension", "a%s.xyz"}) {
        EXPECT_EQ(MessageOf([&] { Image loaded(path, nullptr, nullptr); }), "Unsupported file format (" + path + ")");
        EXPECT_EQ(MessageOf([&] { image.Save(path, nullptr, nullptr); }), "Unsupported file format (" + path + ")");
    }
    // An option naming an unknown format overrides a known extension: picture.png still raises.
    EXPECT_EQ(MessageOf([&] { Image loaded("picture.png", nullptr, &bmp); }), "Unsupported file format (picture.png)");
}

// The writers hand rows to their libraries as plain memory: views whose
// pixels do not lie packed (channel subsets, flips, rotations) must give the
// same file as their packed copies.
TEST(ImageFormats, UnpackedViewsAreWrittenAsTheirPixels) {
    Image::JpegFormat jpeg;
    Image::PngFormat png;
    Image::TiffFormat tiff;
    // Only these three formats write; the other formats raise "Unimplemented", as the read-only
    // test shows.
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
            // Encodes each view and its packed Copy() with the same format, and requires identical
            // bytes.
            EXPECT_EQ(WriteBytes(*format, view.view), WriteBytes(*format, view.view.Copy()));
        }
}

}  // namespace
}  // namespace Nelo
