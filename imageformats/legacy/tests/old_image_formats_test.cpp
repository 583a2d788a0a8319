/*
 * Tests OldImage's legacy formats end to end. They cover the format registry, round trips of SGI
 * and TIFF through files and memory streams, TIFF and JPEG orientation and tags, JPEG quality and
 * stream handling, and how corrupt, unopenable, empty and size-limited saves fail. The helpers
 * build pictures whose pixels differ in every channel, save to and load from in-memory blocks, and
 * compare pixel words row by row. The failure tests also check that the next operation still works
 * and that an earlier file is left as it was.
 */
#include "imageformats/legacy/old_image_formats.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <tiffio.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <streambuf>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file_stream.h"
#include "core/memory.h"
#include "core/memory_stream.h"
#include "core/tests/child_without_create.h"
#include "imageformats/legacy/tests/legacy_testing.h"
#include "imageformats/tests/bytes_testing.h"
#include "imageformats/tests/memory_limit_testing.h"

namespace Nelo {
namespace {
namespace old_image_formats_test {

using testing::MessageOf;
using testing::Rgba;

std::uint32_t At(const OldImage& image, int x, int y) { return *image.ConstPixel(x, y); }
// The word is copied byte for byte, so the pixel's memory holds the Rgba layout: red in byte 0,
// alpha in byte 3.
void Set(OldImage& image, int x, int y, std::uint32_t word) { std::memcpy(image.Pixel(x, y), &word, 4); }

// Pixels that differ in every channel, alpha included.
OldImage Picture(int width, int height) {
    OldImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) Set(image, x, y, Rgba(x * 40 % 256, y * 60 % 256, (x + y) * 20, 255 - x - y));
    return image;
}

// Rows in order from y = 0, so two images compare equal only when every pixel in every row
// matches.
std::vector<std::uint32_t> Words(const OldImage& image) {
    std::vector<std::uint32_t> words;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) words.push_back(At(image, x, y));
    return words;
}

Memory Block(const std::string& bytes) {
    // Sized from the byte count, and then filled with a copy of the bytes.
    Memory block(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(block.Data(), bytes.data(), bytes.size());
    return block;
}

std::string Saved(const OldImage& image, const String& name) {
    Memory block;
    {
        // The inner scope ends the stream before the block is read, so the returned bytes are
        // complete.
        MemoryOutputStream stream(&block, true);
        image.Save(name, &stream);
    }
    return std::string(reinterpret_cast<const char*>(block.Data()), block.Size());
}

OldImage Loaded(const std::string& bytes, const String& name) {
    // The block outlives the stream, and the image reads all of it inside the constructor before
    // either is destroyed.
    const Memory block = Block(bytes);
    MemoryInputStream stream(&block);
    return OldImage(name, &stream);
}

TEST(OldImageFormats, TheRegistryListsItsFormatsAndNamesInOrder) {
    const FileFormatList& formats = OldImage::file_formats;
    // Four entries in this order: SGI, JPEG with two names, TIFF with two names, then one entry
    // carrying every other name.
    const std::vector<std::vector<std::pair<std::string, std::string>>> expected = {
        {{"sgi", "Silicon Graphics file format"}},
        {{"jpg", "JPEG file format"}, {"jpeg", "JPEG file format"}},
        {{"tif", "TIFF file format"}, {"tiff", "TIFF file format"}},
        {{"png", "PNG file format"}, {"gif", "GIF file format"}, {"xbm", "XBM file format"},
         {"xpm", "XPM file format"}, {"xwd", "XWD file format"}, {"bmp", "BMP file format"},
         {"pnm", "PNM file format"}, {"ppm", "PPM file format"}, {"tga", "TGA file format"},
         {"psd", "PSD file format"}},
    };
    ASSERT_EQ(formats.Number(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(formats[i]->Names().Number(), expected[i].size());
        for (std::size_t j = 0; j < expected[i].size(); ++j) {
            EXPECT_EQ(*formats[i]->Names()[j], expected[i][j].first);
            EXPECT_EQ(*formats[i]->Descriptions()[j], expected[i][j].second);
        }
    }
}

TEST(OldImageFormats, OtherNamesAndUnknownExtensionsAreRefused) {
    const OldImage image = Picture(2, 2);
    const testing::ScratchDirectory scratch;
    // These names belong to the last registry entry, which refuses both saving and loading with
    // the same message naming the path.
    for (const char* name : {"picture.gif", "picture.png", "picture.psd"}) {
        const std::string path = scratch / name;
        EXPECT_EQ(MessageOf([&] { image.Save(path); }), "PNG not currently supported: " + path);
        EXPECT_EQ(MessageOf([&] { OldImage{String(path)}; }), "PNG not currently supported: " + path);
    }
    // An extension no entry lists gets a different message.
    EXPECT_EQ(MessageOf([&] { image.Save(scratch / "picture.xyz"); }),
              "Unsupported file format (" + scratch / "picture.xyz" + ")");
}

TEST(OldImageFormats, SgiAndTiffRoundTripThroughFilesAndStreamsExactly) {
    const OldImage image = Picture(5, 3);
    // A view with a wider stride is written as its own pixels.
    OldImage wide = Picture(8, 4);
    // The view is 6 x 4 inside an 8-wide parent, so its stride differs from its width.
    const OldImage view = wide.SubImage(1, 1, 6, 4);
    const testing::ScratchDirectory scratch;
    for (const char* name : {"picture.sgi", "picture.tif", "picture.tiff"}) {
        SCOPED_TRACE(name);
        const OldImage streamed = Loaded(Saved(image, name), name);
        EXPECT_EQ(streamed.Size(), image.Size());
        // A loaded image owns tightly packed pixels: stride 5 for width 5, and not a view.
        EXPECT_EQ(streamed.Stride(), 5);
        EXPECT_FALSE(streamed.IsView());
        EXPECT_EQ(Words(streamed), Words(image));

        const std::string path = scratch / name;
        view.Save(path);
        const OldImage filed(path);
        EXPECT_EQ(Words(filed), Words(view));
        // The same bytes whether written to a file or a stream.
        EXPECT_EQ(testing::Contents(path), Saved(view, name));
    }
}

TEST(OldImageFormats, TiffFilesHoldFourSamplesWithAlphaTopRowFirst) {
    const OldImage image = Picture(3, 2);
    const testing::ScratchDirectory scratch;
    const std::string path = scratch / "picture.tif";
    image.Save(path);
    // The file is opened with libtiff itself, independently of the reader under test.
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    std::uint16_t samples = 0, bits = 0, extra_count = 0, photometric = 0, compression = 0;
    std::uint16_t* extra = nullptr;
    std::uint32_t rows_per_strip = 0;
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra));
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    EXPECT_EQ(rows_per_strip, 1u);
    ASSERT_EQ(extra_count, 1);
    EXPECT_EQ(extra[0], EXTRASAMPLE_ASSOCALPHA);
    for (int s = 0; s < 2; ++s) {
        std::uint32_t row[3];
        // Worked example for height 2: file scanline 0 holds image row 1 and scanline 1 holds
        // image row 0.
        ASSERT_EQ(TIFFReadScanline(tiff, row, static_cast<std::uint32_t>(s), 0), 1);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(row[x], At(image, x, 1 - s)) << "scanline " << s;
    }
    TIFFClose(tiff);
}

TEST(OldImageFormats, TiffFilesOfOtherToolsLoadBottomRowFirst) {
    const std::string name = "../../../tests/data/rgb8.tif";
    const OldImage image(testing::DataPath(name));
    // The tool's samples are 16-bit, four per pixel, top row first; shifting by 8 gives the 8-bit
    // values that OldImage keeps.
    const std::vector<std::uint16_t> tool = testing::ToolPixels(name);
    ASSERT_EQ(tool.size(), static_cast<std::size_t>(image.PixelCount()) * 4);
    for (int j = 0; j < image.Height(); ++j)
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint16_t* p = &tool[(static_cast<std::size_t>(j) * image.Width() + x) * 4];
            // Tool row j is image row height - 1 - j, since OldImage keeps the bottom row first.
            EXPECT_EQ(At(image, x, image.Height() - 1 - j), Rgba(p[0] >> 8, p[1] >> 8, p[2] >> 8, p[3] >> 8))
                << x << "," << j;
        }
}

// Decodes a JPEG file with libjpeg: its scanlines, top first, as RGB bytes.
std::vector<std::vector<unsigned char>> Scanlines(const std::string& bytes, int* quality_table_entry = nullptr) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    // Reads the first entry of table 0, the luminance table, right after the header and before
    // decompression starts.
    if (quality_table_entry) *quality_table_entry = info.quant_tbl_ptrs[0]->quantval[0];
    // RGB output, so every scanline holds three bytes per pixel.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    std::vector<std::vector<unsigned char>> rows;
    while (info.output_scanline < info.output_height) {
        rows.emplace_back(info.output_width * 3);
        JSAMPROW row = rows.back().data();
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return rows;
}

TEST(OldImageFormats, JpegsAreOpaqueWithTheBottomRowLast) {
    // Row 0 black, row 1 white, alpha 0: each survives compression.
    OldImage image(2, 2);
    Set(image, 0, 1, Rgba(255, 255, 255, 0));
    Set(image, 1, 1, Rgba(255, 255, 255, 0));
    const testing::ScratchDirectory scratch;
    const std::string path = scratch / "picture.jpg";
    image.Save(path);
    const std::string bytes = testing::Contents(path);
    EXPECT_EQ(bytes, Saved(image, "picture.jpeg"));

    const auto scanlines = Scanlines(bytes);
    ASSERT_EQ(scanlines.size(), 2u);
    // Scanline 0 is the top of the picture, which is image row 1, the white one.
    EXPECT_GT(scanlines[0][0], 240);
    EXPECT_LT(scanlines[1][0], 15);

    // The same check runs on the file read and on the stream read.
    for (const OldImage& read : {OldImage(path), Loaded(bytes, "x.jpg")}) {
        ASSERT_EQ(read.Size(), Vector2<int>(2, 2));
        EXPECT_FALSE(read.IsView());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                const std::vector<unsigned char>& line = scanlines[1 - y];
                // Image row y is scanline 1 - y, and alpha always comes back 255, even though the
                // saved pixels had alpha 0.
                EXPECT_EQ(At(read, x, y), Rgba(line[3 * x], line[3 * x + 1], line[3 * x + 2], 255));
            }
    }
}

TEST(OldImageFormats, JpegQualityComesFromTheOptionOr80) {
    const OldImage image = Picture(8, 8);
    const struct {
        const char* quality;
        int table_entry;  // the first luminance entry, 16 scaled by the quality
    } cases[] = {{nullptr, 6}, {"95", 2}, {"50", 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality ? c.quality : "default");
        Resources options;
        if (c.quality) options.SetText("quality", c.quality);
        Memory block;
        {
            MemoryOutputStream stream(&block, true);
            // The format is called directly, so the options reach Write unchanged; without a
            // quality, the default 80 applies.
            OldImage::JpegFormat().Write("x.jpg", const_cast<OldImage*>(&image), options, &stream);
        }
        int entry = 0;
        Scanlines(std::string(reinterpret_cast<const char*>(block.Data()), block.Size()), &entry);
        EXPECT_EQ(entry, c.table_entry);
    }
}

TEST(OldImageFormats, JpegStreamsSkipMarkersPastTheirBuffer) {
    // A comment of 20000 bytes, skipped beyond the 10240 bytes buffered.
    const std::string path = testing::DataPath("../../../tests/data/rgb_q80.jpg");
    const OldImage filed(path);
    FileInputStream stream(path);
    const OldImage streamed("rgb_q80.jpg", &stream);
    EXPECT_EQ(streamed.Size(), Vector2<int>(16, 12));
    // A stream read that skips the comment must decode the same pixels as the file read.
    EXPECT_EQ(Words(streamed), Words(filed));
}

// A JPEG of 16 x 16 pixels whose frame header claims 16384 x 16384: too
// little coded data for the blocks of its 4:2:0 components (a bit each),
// refused from a file and a stream before anything is made for it.
TEST(OldImageFormats, TinyJpegsAreBoundByTheirCodedData) {
    std::size_t coded = 0;
    const std::string bytes = testing::JpegClaiming(Saved(Picture(16, 16), "x.jpg"), 16384, 16384, coded);
    ASSERT_NE(coded, 0u);
    const testing::ScratchDirectory scratch;
    const std::string path = scratch / "tiny.jpg";
    std::ofstream(path, std::ios::binary) << bytes;
    // Worked example: 16384 / 8 gives 2048 luminance blocks per side and 1024 chroma blocks per
    // side for each of two components, one bit each, so (2048 * 2048 + 2 * 1024 * 1024) / 8 =
    // 786432 bytes.
    const std::string message = "JPEG frame of 16384 x 16384 pixels needs at least " +
                                std::to_string((2048 * 2048 + 2 * 1024 * 1024) / 8) +
                                " bytes of coded data; the file has " + std::to_string(coded) + ": ";
    constexpr unsigned long long SMALL = 64ULL << 20;
    // Under a 64 MiB memory limit, allocating pixels for the claimed size would fail, so getting
    // this message instead shows the refusal comes first.
    EXPECT_EQ(testing::MessageWithinMemory(SMALL, [&] { OldImage read(path); }), message + path);
    EXPECT_EQ(testing::MessageWithinMemory(SMALL, [&] { Loaded(bytes, "x.jpg"); }), message + "x.jpg");
}

TEST(OldImageFormats, AFailedJpegStreamLeavesTheNextOneWorking) {
    const std::string bytes = Saved(Picture(16, 16), "x.jpg");
    // Half a JPEG ends early; the full bytes then load, and a later save still gives the same
    // bytes, so no state leaks from the failed read.
    EXPECT_EQ(MessageOf([&] { Loaded(bytes.substr(0, bytes.size() / 2), "x.jpg"); }),
              "Reached unexpected end of JPEG image data");
    EXPECT_EQ(Loaded(bytes, "x.jpg").Size(), Vector2<int>(16, 16));
    // Only the start of the message is fixed.
    EXPECT_EQ(MessageOf([&] { Loaded("not a JPEG at all", "x.jpg"); }).rfind("JPEG error: Not a JPEG file", 0), 0u);
    EXPECT_EQ(Saved(Picture(16, 16), "x.jpg"), bytes);
}

// A stream whose bytes start another JPEG stream read, as a reentrant
// caller would.
class ReentrantBuffer : public std::streambuf {
protected:
    // Called when the outer read needs bytes; it starts a second JPEG read from inside the first
    // and then reports end of data.
    int_type underflow() override {
        const std::string inner = "x";
        const Memory block = Block(inner);
        MemoryInputStream stream(&block);
        OldImage("inner.jpg", &stream);
        return traits_type::eof();
    }
};

TEST(OldImageFormats, OneJpegStreamOperationAtATime) {
    ReentrantBuffer buffer;
    InputStream stream;
    stream.rdbuf(&buffer);
    // The inner read meets the assertion while the outer one is under way, and a fresh read
    // afterwards works again.
    EXPECT_EQ(MessageOf([&] { OldImage("outer.jpg", &stream); }), "Assert failed: global_buffer==NULL");
    EXPECT_EQ(Loaded(Saved(Picture(4, 4), "x.jpg"), "x.jpg").Size(), Vector2<int>(4, 4));
}

// A little-endian TIFF of one grey row whose pixels lie past the end of the
// file.
std::string TiffWithMissingPixels() {
    std::string bytes = std::string("II*\0", 4) + std::string("\x08\0\0\0", 4);
    const std::uint16_t count = 9;
    const struct {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    } entries[count] = {{256, 3, 1, 4}, {257, 3, 1, 1},   {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
                        {273, 4, 1, 4000}, {277, 3, 1, 1}, {278, 3, 1, 1}, {279, 4, 1, 4}};
    // The directory's entry count comes first, then each 12-byte entry, all copied from host
    // memory.
    bytes.append(reinterpret_cast<const char*>(&count), 2);
    for (const auto& e : entries) {
        bytes.append(reinterpret_cast<const char*>(&e.tag), 2);
        bytes.append(reinterpret_cast<const char*>(&e.type), 2);
        bytes.append(reinterpret_cast<const char*>(&e.count), 4);
        bytes.append(reinterpret_cast<const char*>(&e.value), 4);
    }
    // The four zero bytes end the directory chain.
    return bytes + std::string(4, '\0');
}

TEST(OldImageFormats, CorruptFilesRaiseAndTheProcessGoesOn) {
    const testing::ScratchDirectory scratch;
    const std::string good_tiff = Saved(Picture(3, 3), "x.tif");
    const std::string good_sgi = Saved(Picture(3, 3), "x.sgi");
    const struct {
        const char* name;
        std::string bytes;
        // When the expected message ends with "(", the test also checks that the path and ")"
        // follow it.
        std::string file_message;  // the path follows "(", when there is one
        std::string stream_message;
    } cases[] = {
        {"bad.jpg", "\xff\xd8\xff\xe0 short", "JPEG error: ", "Reached unexpected end of JPEG image data"},
        {"bad.jpg", "plain text", "JPEG error: Not a JPEG file", "JPEG error: Not a JPEG file"},
        {"bad.tif", good_tiff.substr(0, 6), "Could not load TIFF (", "Could not read TIFF stream"},
        {"bad.tif", TiffWithMissingPixels(), "Could not load TIFF (", "Could not load TIFF (bad.tif): "},
        {"bad.sgi", good_sgi.substr(0, 50), "Failed to read enough bytes (108)", "Failed to read enough bytes (108)"},
        {"bad.sgi", "\x01\xda" + good_sgi.substr(2, 8) + std::string(1, '\0') + std::string(1, '\x07') +
                        good_sgi.substr(12),
         "Could not load SGI (", "Could not load SGI (bad.sgi)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (" " + std::to_string(c.bytes.size())));
        const std::string path = scratch.Write(c.name, c.bytes);
        const std::string from_file = MessageOf([&] { OldImage{String(path)}; });
        EXPECT_EQ(from_file.rfind(c.file_message, 0), 0u) << from_file;
        // The path check applies only to cases whose message ends with "(".
        if (c.file_message.back() == '(') {
            EXPECT_EQ(from_file.rfind(c.file_message + path + ")", 0), 0u) << from_file;
        }
        const std::string from_stream = MessageOf([&] { Loaded(c.bytes, c.name); });
        EXPECT_EQ(from_stream.rfind(c.stream_message, 0), 0u) << from_stream;
    }
    EXPECT_EQ(MessageOf([&] { OldImage{String(testing::DataPath("../../../tests/data/cmyk.jpg"))}; }),
              "JPEG error: Unsupported color conversion request");
    // Pictures libtiff cannot turn into RGBA name libtiff's reason.
    const std::string floats = testing::DataPath("../../../tests/data/rgba32.tif");
    // Only the prefix is fixed; libtiff's reason follows it.
    EXPECT_EQ(MessageOf([&] { OldImage{String(floats)}; }).rfind("Could not load TIFF (" + floats + "): ", 0), 0u);
    // And the formats still work.
    EXPECT_EQ(Loaded(good_tiff, "x.tif").Size(), Vector2<int>(3, 3));
}

TEST(OldImageFormats, FilesThatCannotBeOpenedOrWrittenAreNamed) {
    const OldImage image = Picture(2, 2);
    const std::string missing = "/nonexistent/picture";
    EXPECT_EQ(MessageOf([&] { OldImage{String(missing + ".jpg")}; }), "Could not open JPEG (" + missing + ".jpg)");
    EXPECT_EQ(MessageOf([&] { OldImage{String(missing + ".tif")}; }), "Could not load TIFF (" + missing + ".tif)");
    // The SGI reader adds the system's reason to its message, and the other two do not.
    EXPECT_EQ(MessageOf([&] { OldImage{String(missing + ".sgi")}; }),
              "longimagedata: can't open image file " + missing + ".sgi: No such file or directory");
    // A folder that is not there refuses the new file, before any writer opens it.
    for (const char* extension : {".jpg", ".tif", ".sgi"}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(MessageOf([&] { image.Save(missing + extension); }),
                  "Could not make a new file in the folder /nonexistent to save " + missing + extension +
                      ": No such file or directory");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST(OldImageFormats, AFailedSaveKeepsTheOldFile) {
    const struct {
        const char* name;
        int width, height;
        const char* message;  // its start
    } cases[] = {
        {"picture.sgi", 0, 0, "Cannot save an image without pixels (0 x 0): "},
        {"picture.tif", 4, 0, "Cannot save an image without pixels (4 x 0): "},
        {"picture.jpg", 0, 2, "Cannot save an image without pixels (0 x 2): "},
        {"picture.jpg", 70000, 1, "JPEG error: Maximum supported image dimension is 65500 pixels"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name + std::string(" ") + std::to_string(test.width));
        const testing::ScratchDirectory scratch;
        const std::string path = scratch / test.name;
        Picture(3, 2).Save(path);
        const std::string old = testing::Contents(path);
        const OldImage bad(test.width, test.height);
        const std::string message = MessageOf([&] { bad.Save(path); });
        // Empty images are refused before anything is written, and the 70000-wide JPEG fails
        // inside libjpeg, so the message prefixes differ.
        EXPECT_EQ(message.rfind(test.message, 0), 0u) << message;
        EXPECT_EQ(testing::Contents(path), old);
        // Exactly one entry remains in the folder, so no temporary file is left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

// The legacy writers fail as the others do under a file size limit: the
// target and the system's reason, the old file whole when it was replaced by
// a new one, and said to be cut when it was written in place.
TEST(OldImageFormats, AFailedWriteNamesTheFileAndTheSystemsReason) {
    const auto save_under_limit = [](const OldImage& image, const std::string& path) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        // 16384 bytes, well below the 160 x 160 x 4 = 102400 bytes of raw pixels.
        const rlimit limit{16384, 16384};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("could not limit the file size");
        std::string messages;
        try {
            image.Save(path);
        } catch (const Exception& failure) {
            for (const String& message : failure.Messages()) messages += message + "\n";
        }
        return messages;
    };
    // Noise, so that the JPEG is as large as the others.
    OldImage big(160, 160);
    std::uint32_t state = 1;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) Set(big, x, y, state = state * 1664525u + 1013904223u);
    for (const char* name : {"a.tif", "a.jpg", "a.sgi"}) {
        for (const bool in_place : {false, true}) {
            SCOPED_TRACE(std::string(name) + (in_place ? " in place" : " by rename"));
            testing::ScratchDirectory scratch;
            chmod(scratch.Path().c_str(), 0755);
            const std::string folder = scratch / "f";
            std::filesystem::create_directory(folder);
            const std::string path = folder + "/" + name;
            Picture(4, 3).Save(path);
            chmod(path.c_str(), 0666);
            const std::string old = testing::Contents(path);
            // A read-only folder refuses a new file, so the save has to write over the old file in
            // place.
            if (in_place) chmod(folder.c_str(), 0555);
            const auto save = [&] { return save_under_limit(big, path); };
            // Each save runs in a child process, so the file size limit never applies to the test
            // process itself.
            const std::string result = in_place ? testing::InChildWithoutCreate(save) : testing::InChild(save);
            const std::string failure = "Could not write all data: " + path + ": File too large\n";
            if (in_place) {
                EXPECT_EQ(result, failure + path + " was written in place and is now cut: its old content is lost\n");
            } else {
                EXPECT_EQ(result, failure);
                // A replacement that fails leaves the old file's bytes untouched.
                EXPECT_EQ(testing::Contents(path), old);
            }
            // Write permission is restored before counting, so the scratch directory can be
            // cleaned up.
            chmod(folder.c_str(), 0755);
            // In both routes the folder ends with exactly one file.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
        }
    }
}

}  // namespace old_image_formats_test
}  // namespace
}  // namespace Nelo
