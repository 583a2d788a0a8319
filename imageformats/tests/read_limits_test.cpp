// Tiny files whose headers claim huge pictures: each is refused before the
// picture is allocated, naming the size and the file, and a read in a child
// limited to a few hundred megabytes shows it.

#include <zlib.h>

#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <tiffio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/program_runner.h"
#include "core/tests/outside_tools.h"
#include "imageformats/dpx_format.h"
#include "imageformats/exr_format.h"
#include "imageformats/jpeg2000_format.h"
#include "imageformats/jpeg_format.h"
#include "imageformats/maya_format.h"
#include "imageformats/png_format.h"
#include "imageformats/softimage_format.h"
#include "imageformats/tests/film_testing.h"
#include "imageformats/tests/memory_limit_testing.h"
#include "imageformats/tests/reader_testing.h"
#include "imageformats/tiff_format.h"

namespace Nelo {
namespace {
namespace read_limits_test {

using namespace testing;

constexpr unsigned long long LIMIT = 256ULL << 20;

std::string PngChunk(const std::string& type, const std::string& data, std::uint32_t length) {
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return Bytes().Be32(length).Text(body).Be32(static_cast<std::int64_t>(crc));
}

std::string JpegOfSize(int width, int height) {
    std::string jpeg = Contents(DataPath("rgb_q95.jpg"));
    const std::size_t sof = jpeg.find("\xff\xc0");
    EXPECT_NE(sof, std::string::npos);
    jpeg.replace(sof + 5, 4, Bytes().Be16(height).Be16(width).Str());
    return jpeg;
}

std::string MayaHeader(int width, int height, int tiles = 1) {
    Bytes data;
    data.Be32(width).Be32(height).Be16(1).Be16(1).Be32(3).Be16(0).Be16(tiles).Be32(1).Be32(0).Be32(0);
    return IffGroup("CIMG", IffChunk("TBHD", data, 4), 2);
}

void WriteExr(const std::string& path, int display_side) {
    Imf::Header header(Imath::Box2i({0, 0}, {display_side - 1, display_side - 1}),
                       Imath::Box2i({0, 0}, {0, 0}));
    Imf::RgbaOutputFile file(path.c_str(), header, Imf::WRITE_RGBA);
    Imf::Rgba pixel(1.0f, 0.5f, 0.25f, 1.0f);
    file.setFrameBuffer(&pixel, 1, 1);
    file.writePixels(1);
}

template <typename Format>
std::string ReadMessage(const std::string& path, const Resources& options = Resources()) {
    return MessageWithinMemory(LIMIT, [&] {
        Format format;
        Image image;
        format.Read(path, &image, options, nullptr);
    });
}

std::string OverBudget(long long width, long long height, const std::string& path) {
    return "Image of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels is over the limit of 268435456 pixels (read option max_pixels): " + path;
}

TEST(ReadLimits, TheChildLimitHolds) {
    ::testing::internal::CaptureStderr();
    EXPECT_NE(MessageWithinMemory(LIMIT, [] {
                  std::vector<char> block(1ULL << 30);
                  block[block.size() - 1] = 1;
              }),
              "(no exception)");
    ::testing::internal::GetCapturedStderr();
}

TEST(ReadLimits, HeadersOverThePixelBudgetAreRefusedBeforeAllocating) {
    ScratchDirectory scratch;
    const std::string exr = scratch / "huge.exr";
    WriteExr(exr, 30000);
    const std::string jpeg = scratch.Write("huge.jpg", JpegOfSize(20000, 20000));
    const std::string iff = scratch.Write("huge.iff", MayaHeader(20000, 20000));
    const std::string tiff = scratch.Write("huge.tif", StripTiff(30000, 30000, 8, 1, 8, std::string(100, 'x')));
    EXPECT_EQ(ReadMessage<ExrFormat>(exr), OverBudget(30000, 30000, exr));
    EXPECT_EQ(ReadMessage<Image::JpegFormat>(jpeg), OverBudget(20000, 20000, jpeg));
    EXPECT_EQ(ReadMessage<MayaFormat>(iff), OverBudget(20000, 20000, iff));
    EXPECT_EQ(ReadMessage<Image::TiffFormat>(tiff), OverBudget(30000, 30000, tiff));
    // A lower budget from the read options.
    EXPECT_EQ(MessageOf([&] { ReadWith<Image::JpegFormat>(DataPath("rgb_q95.jpg"), Resources("max_pixels=100", true)); }),
              "Image of 16 x 12 pixels is over the limit of 100 pixels (read option max_pixels): " +
                  DataPath("rgb_q95.jpg"));
}

// A bound on each side as well, for reads meant for a texture: a tall or
// wide header within the pixel budget is refused before anything is allocated.
TEST(ReadLimits, TheSideOptionBoundsWidthAndHeight) {
    ScratchDirectory scratch;
    const std::string exr = scratch / "tall.exr";
    {
        Imf::Header header(Imath::Box2i({0, 0}, {15, 15999999}), Imath::Box2i({0, 0}, {0, 0}));
        Imf::RgbaOutputFile file(exr.c_str(), header, Imf::WRITE_RGBA);
        Imf::Rgba pixel(1.0f, 0.5f, 0.25f, 1.0f);
        file.setFrameBuffer(&pixel, 1, 1);
        file.writePixels(1);
    }
    const std::string jpeg = DataPath("rgb_q95.jpg");
    EXPECT_EQ(ReadMessage<ExrFormat>(exr, Resources("max_side=16384", true)),
              "Image of 16 x 16000000 pixels is over the limit of 16384 pixels on a side (read option max_side): " +
                  exr);
    EXPECT_EQ(ReadMessage<Image::JpegFormat>(jpeg, Resources("max_side=15", true)),
              "Image of 16 x 12 pixels is over the limit of 15 pixels on a side (read option max_side): " + jpeg);
    EXPECT_EQ(ReadMessage<Image::JpegFormat>(jpeg, Resources("max_side=11", true)),
              "Image of 16 x 12 pixels is over the limit of 11 pixels on a side (read option max_side): " + jpeg);
    EXPECT_EQ(ReadWith<Image::JpegFormat>(jpeg, Resources("max_side=16", true)).Size(), Vector2<int>(16, 12));
}

TEST(ReadLimits, SizesWithinTheBudgetAreBoundByWhatTheFileHolds) {
    ScratchDirectory scratch;
    // 10000 x 10000 16-bit RGBA would be 800 MB; the files hold a few bytes.
    const std::string tiff = scratch.Write("short.tif", StripTiff(10000, 10000, 16, 4, 1, std::string(64, 'x')));
    const std::string deflated = scratch.Write("deflated.tif", StripTiff(10000, 10000, 16, 4, 8, std::string(64, 'x')));
    const std::string iff = scratch.Write("short.iff", MayaHeader(10000, 10000));
    EXPECT_EQ(ReadMessage<Image::TiffFormat>(tiff), "TIFF data too short for an image of 10000 x 10000: " + tiff);
    EXPECT_EQ(ReadMessage<Image::TiffFormat>(deflated),
              "TIFF data too short for an image of 10000 x 10000: " + deflated);
    EXPECT_EQ(ReadMessage<MayaFormat>(iff), "Maya image size (10000 x 10000) is more than the file holds: " + iff);
    // A raised budget lets the 30000 x 30000 header through to the same bound.
    const std::string huge = scratch.Write("huge.tif", StripTiff(30000, 30000, 8, 1, 8, std::string(100, 'x')));
    EXPECT_EQ(ReadMessage<Image::TiffFormat>(huge, Resources("max_pixels=1000000000", true)),
              "TIFF data too short for an image of 30000 x 30000: " + huge);
}

// An OpenEXR header attribute as the file holds it: name, type, size
// (little-endian) and value.
std::string ExrAttribute(const std::string& name, const std::string& type, std::uint32_t size,
                         const std::string& value) {
    std::string bytes = name + '\0' + type + '\0';
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((size >> (8 * i)) & 0xff);
    return bytes + value;
}

TEST(ReadLimits, OpenExrAttributesMustLieWithinTheFile) {
    ScratchDirectory scratch;
    const std::string magic("\x76\x2f\x31\x01", 4);
    const std::string single = magic + std::string("\x02\0\0\0", 4);
    const std::string multi = magic + std::string("\x02\x10\0\0", 4);
    // A text attribute claiming 2 GB in the first header, and one in the
    // second header of a multi-part file after a first header that holds.
    const std::string huge = scratch.Write(
        "huge.exr", single + ExrAttribute("comments", "string", 0x7ffffff0, "short") + std::string(1, '\0'));
    const std::string second = scratch.Write(
        "second.exr", multi + ExrAttribute("name", "string", 1, "a") + std::string(1, '\0') +
                          ExrAttribute("owner", "string", 4000, "me") + std::string(2, '\0'));
    const std::string negative = scratch.Write(
        "negative.exr", single + ExrAttribute("comments", "string", 0xfffffff0u, "") + std::string(1, '\0'));
    EXPECT_EQ(ReadMessage<ExrFormat>(huge),
              "OpenEXR attribute comments of 2147483632 bytes runs past the end of " + huge);
    EXPECT_EQ(ReadMessage<ExrFormat>(second), "OpenEXR attribute owner of 4000 bytes runs past the end of " + second);
    EXPECT_EQ(ReadMessage<ExrFormat>(negative), "OpenEXR attribute comments of -16 bytes runs past the end of " + negative);
    // Values the library reads by their own sizes must fill their attribute
    // exactly: a channel list that runs on past its size (the library would
    // then read the bytes after it as further attributes), a string in a
    // string vector claiming 2 GB, a preview whose pixels are not its size,
    // a box of the wrong size.
    const std::string channel = std::string("R\0", 2) + std::string(16, '\1');
    const struct {
        std::string file, attribute;
    } damaged[] = {
        {"chlist.exr", ExrAttribute("channels", "chlist", 10, channel + std::string(1, '\0'))},
        {"strings.exr", ExrAttribute("names", "stringvector", 8, std::string("\xf0\xff\xff\x7f" "abcd", 8))},
        {"preview.exr", ExrAttribute("preview", "preview", 12, std::string("\xff\xff\0\0\xff\xff\0\0" "abcd", 12))},
        {"box.exr", ExrAttribute("dataWindow", "box2i", 8, std::string(8, '\0'))},
    };
    for (const auto& c : damaged) {
        const std::string path = scratch.Write(c.file, single + c.attribute + std::string(64, '\0'));
        const std::string name = c.attribute.substr(0, c.attribute.find('\0'));
        const std::string type = c.attribute.substr(name.size() + 1, c.attribute.find('\0', name.size() + 1) - name.size() - 1);
        EXPECT_EQ(ReadMessage<ExrFormat>(path), "OpenEXR attribute " + name + " of type " + type + " is damaged in " + path);
    }
    // Files whose attributes hold still read, and other damage is left to
    // the library's own messages.
    const std::string small = scratch / "small.exr";
    WriteExr(small, 2);
    Image image;
    ExrFormat().Read(small, &image, Resources(), nullptr);
    EXPECT_EQ(image.Size(), (Vector2<int>{2, 2}));
    const std::string cut = scratch.Write("cut.exr", single + "comm");
    EXPECT_EQ(ReadMessage<ExrFormat>(cut).find("OpenEXR attribute"), std::string::npos);
}

TEST(ReadLimits, PngChunksAndSidesHaveLimits) {
    ScratchDirectory scratch;
    const std::string signature = "\x89PNG\r\n\x1a\n";
    const std::string ihdr = PngChunk("IHDR", Bytes().Be32(1).Be32(1).U8s({8, 0, 0, 0, 0}), 13);
    // A text chunk that says it holds 2 GB.
    const std::string text = scratch.Write("text.png", signature + ihdr + PngChunk("tEXt", "comment", 0x7ffffff0));
    ::testing::internal::CaptureStderr();
    const std::string message = ReadMessage<Image::PngFormat>(text);
    EXPECT_EQ(message.rfind("PNG error: ", 0), 0u) << message;
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("tEXt: chunk data is too large"), std::string::npos);
    const std::string wide = scratch.Write(
        "wide.png", signature + PngChunk("IHDR", Bytes().Be32(2000).Be32(1).U8s({8, 0, 0, 0, 0}), 13));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageOf([&] { ReadWith<Image::PngFormat>(wide, Resources("max_pixels=1000", true)); }),
              "PNG error: Invalid IHDR data");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: PNG warning: Image width exceeds user limit in IHDR\n");
}

// The first box attribute of the given name in an OpenEXR file: its corners
// replaced.
void SetExrBox(std::string& bytes, const std::string& name, int xmin, int ymin, int xmax, int ymax) {
    const std::size_t at = bytes.find(name + std::string("\0box2i\0", 7));
    ASSERT_NE(at, std::string::npos) << name;
    const std::size_t value = at + name.size() + 7 + 4;
    int corners[4] = {xmin, ymin, xmax, ymax};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[value + 4 * i + b] = static_cast<char>((static_cast<std::uint32_t>(corners[i]) >> (8 * b)) & 0xff);
}

// Files of a few hundred bytes whose pictures the readers used to take
// gigabytes for, with nothing in them to fill them: each is refused, naming
// the file, or read, within a child limited to a few hundred megabytes.
TEST(ReadLimits, TinyFilesCostNoMoreThanTheirDataHolds) {
    ScratchDirectory scratch;
    // 536,870,910 pixels a line, no lines: an empty picture, no line buffer.
    // The header of 10-bit RGB ends where the pixel words would start.
    const std::string dpx = scratch.Write("flat.dpx", DpxBytes({.width = 536870910, .height = 0, .offset = 818}, {}));
    EXPECT_EQ(MessageWithinMemory(LIMIT, [&] {
                  Image image;
                  Image::DpxFormat().Read(dpx, &image, Resources(), nullptr);
                  if (image.Size() != Vector2<int>(536870910, 0)) Error("wrong size");
              }),
              "(no exception)");
    // A codestream whose one tile claims 15 x 8,388,751 pixels.
    std::string j2k = Contents(DataPath("rgb8.j2c"));
    const std::size_t siz = j2k.find("\xff\x51");
    ASSERT_NE(siz, std::string::npos);
    j2k.replace(siz + 6, 8, Bytes().Be32(15).Be32(8388751).Str());
    j2k.replace(siz + 22, 8, Bytes().Be32(15).Be32(8388751).Str());
    const std::string tall = scratch.Write("tall.j2c", j2k);
    EXPECT_EQ(ReadMessage<Jpeg2000Format>(tall),
              "JPEG2000 image: Image of 15 x 8388751 pixels is more than the file holds: " + tall);
    // A Softimage header of 12000 x 12000 run-length pixels and one line.
    const std::string pic = scratch.Write(
        "short.pic", Bytes().Be32(0x5380F634).Be32(0).Text(std::string(80, ' ')).Text("PICT").Be16(12000).Be16(12000)
                         .BeFloat(1.0f).Be16(3).Be16(0).U8s({0, 8, 2, 0xE0}).U8s({128, 0x2E, 0xE0, 1, 2, 3}));
    EXPECT_EQ(ReadMessage<SoftimageFormat>(pic), "RLE data ended early: " + pic);
    // One whose header declares 65,280 tiles of one pixel: the library makes
    // the coding parameters of every tile as it reads the header.
    j2k = Contents(DataPath("rgb8.j2c"));
    j2k.replace(siz + 6, 8, Bytes().Be32(255).Be32(256).Str());
    j2k.replace(siz + 22, 8, Bytes().Be32(1).Be32(1).Str());
    const std::string tiles = scratch.Write("tiles.j2c", j2k);
    EXPECT_EQ(ReadMessage<Jpeg2000Format>(tiles),
              "JPEG2000 image: Image of 255 x 256 pixels is more than the file holds: " + tiles);
    // A PNG header of 16000 x 16000 RGB pixels before a data chunk of a few
    // bytes, read from the file and from a stream.
    const std::string png_bytes = "\x89PNG\r\n\x1a\n" +
                                  PngChunk("IHDR", Bytes().Be32(16000).Be32(16000).U8s({8, 2, 0, 0, 0}), 13) +
                                  PngChunk("IDAT", std::string("\x78\x9c\x03\0\0\0\0\x01", 8), 8) +
                                  PngChunk("IEND", "", 0);
    const std::string png = scratch.Write("short.png", png_bytes);
    EXPECT_EQ(ReadMessage<Image::PngFormat>(png), "PNG image of 16000 x 16000 pixels is more than the file holds: " + png);
    EXPECT_EQ(MessageWithinMemory(LIMIT, [&] { ReadBytes(*std::make_unique<Image::PngFormat>(), png_bytes); }),
              "PNG image of 16000 x 16000 pixels is more than the file holds: memory");
    // A Maya header of 16384 x 16384 pixels and no tiles.
    const std::string iff = scratch.Write("empty.iff", MayaHeader(16384, 16384, 0));
    EXPECT_EQ(ReadMessage<MayaFormat>(iff), "Maya image size (16384 x 16384) is more than the file holds: " + iff);
}

// An OpenEXR file whose ZIP data of 1 x 9 pixels claims a data window of
// 6,697,536 x 9: the library would allocate its buffers for that width.
TEST(ReadLimits, OpenExrDataWindowsMustBeHeldByTheirData) {
    ScratchDirectory scratch;
    const std::string written = scratch / "narrow.exr";
    {
        Imf::Header header(1, 9);
        header.compression() = Imf::ZIP_COMPRESSION;
        Imf::RgbaOutputFile file(written.c_str(), header, Imf::WRITE_RGBA);
        // Every row from the one pixel.
        Imf::Rgba pixel(1.0f, 0.5f, 0.25f, 1.0f);
        file.setFrameBuffer(&pixel, 1, 0);
        file.writePixels(9);
    }
    std::string bytes = Contents(written);
    SetExrBox(bytes, "dataWindow", 0, 0, 6697535, 8);
    SetExrBox(bytes, "displayWindow", 0, 0, 6697535, 8);
    const std::string wide = scratch.Write("wide.exr", bytes);
    EXPECT_EQ(ReadMessage<ExrFormat>(wide), "OpenEXR data window of 6697536 x 9 pixels is more than the file holds: " + wide);
}

// A display window around a little data, as a renderer writes a cropped
// frame: what the budget allows reads, its data in place and zeros around
// them (shown under a lowered budget, so that the picture stays small); one
// over the budget is refused; one of 4096 x 4096 reads within little memory.
TEST(ReadLimits, OpenExrFramesWithoutDataAreBounded) {
    ScratchDirectory scratch;
    const auto write = [&](const std::string& name, int width, int height) {
        const std::string path = scratch / name;
        Imf::Header header(Imath::Box2i({0, 0}, {width - 1, height - 1}), Imath::Box2i({5, 5}, {5, 5}));
        Imf::RgbaOutputFile file(path.c_str(), header, Imf::WRITE_RGBA);
        // Pixel 5 of a row that the library takes for every row.
        const std::vector<Imf::Rgba> row(6, Imf::Rgba(1.0f, 0.5f, 0.25f, 1.0f));
        file.setFrameBuffer(row.data(), 1, 0);
        file.writePixels(1);
        return path;
    };
    // 8 x 8 pixels of data at (100, 300) in a display window of 512 x 512,
    // each pixel its own colour.
    const std::string cropped = scratch / "cropped.exr";
    const auto colour = [](int x, int y) { return Colour(x / 128.0f, y / 512.0f, 0.5f, 1.0f); };
    {
        Imf::Header header(Imath::Box2i({0, 0}, {511, 511}), Imath::Box2i({100, 300}, {107, 307}));
        Imf::RgbaOutputFile file(cropped.c_str(), header, Imf::WRITE_RGBA);
        std::vector<Imf::Rgba> pixels;
        for (int y = 300; y < 308; ++y)
            for (int x = 100; x < 108; ++x) {
                const Colour c = colour(x, y);
                pixels.emplace_back(c.red, c.green, c.blue, c.alpha);
            }
        file.setFrameBuffer(pixels.data() - 100 - 300 * 8, 1, 8);
        file.writePixels(8);
    }
    const Resources lowered("max_pixels=1048576", true);
    EXPECT_EQ(MessageWithinMemory(LIMIT, [&] {
                  Image image;
                  ExrFormat().Read(cropped, &image, lowered, nullptr);
                  if (image.Size() != Vector2<int>(512, 512)) Error("wrong size");
                  // File row y is picture row 511 - y: the picture's rows go upwards.
                  for (const auto& [x, y] : {std::pair{100, 300}, {107, 300}, {100, 307}, {103, 305}, {107, 307}})
                      if (image.GetPixel({x, 511 - y}) != colour(x, y)) Error("data not in place");
                  for (const auto& [x, y] : {std::pair{99, 300}, {108, 307}, {100, 299}, {0, 0}, {511, 511}})
                      if (image.GetPixel({x, 511 - y}) != Colour(0, 0, 0, 0)) Error("not zero around the data");
              }),
              "(no exception)");
    const std::string large = write("large.exr", 2048, 1024);
    EXPECT_EQ(ReadMessage<ExrFormat>(large, lowered),
              "Image of 2048 x 1024 pixels is over the limit of 1048576 pixels (read option max_pixels): " + large);
    const std::string frame = write("frame.exr", 4096, 4096);
    EXPECT_EQ(MessageWithinMemory(LIMIT, [&] {
                  Image image;
                  ExrFormat().Read(frame, &image, Resources(), nullptr);
                  if (image.Size() != Vector2<int>(4096, 4096)) Error("wrong size");
                  if (image.GetPixel({5, 4090}) != Colour(1.0f, 0.5f, 0.25f, 1.0f)) Error("wrong pixel");
              }),
              "(no exception)");
}

// A data window far outside the display window: nothing of it is shown, and
// placing it computes no address beyond the temporary picture.
TEST(ReadLimits, OpenExrDataFarOutsideTheDisplayWindowReadsAsNothing) {
    ScratchDirectory scratch;
    const std::string far = scratch / "far.exr";
    {
        Imf::Header header(Imath::Box2i({0, 0}, {63, 63}), Imath::Box2i({0, 1000000000}, {99999, 1000000000}));
        Imf::RgbaOutputFile file(far.c_str(), header, Imf::WRITE_RGBA);
        // The one row whatever its number: the library adds no row offset.
        const std::vector<Imf::Rgba> row(100000, Imf::Rgba(0.0f, 0.0f, -1.0f, 1.0f));
        file.setFrameBuffer(row.data(), 1, 0);
        file.writePixels(1);
    }
    EXPECT_EQ(MessageWithinMemory(LIMIT, [&] {
                  Image image;
                  ExrFormat().Read(far, &image, Resources(), nullptr);
                  if (image.Size() != Vector2<int>(64, 64)) Error("wrong size");
                  for (int y = 0; y < 64; ++y)
                      for (int x = 0; x < 64; ++x)
                          if (image.GetPixel({x, y}) != Colour(0, 0, 0, 0)) Error("data shown");
              }),
              "(no exception)");
}

// JPEGs of 16 x 16 pixels from ImageMagick whose frame header claims
// 16384 x 16384: every 8 x 8 block of each component costs at least one bit
// of coded data, which their few hundred bytes lack. They are refused from
// a file and from a stream within 64 MB; the files as written, and pictures
// of one pixel, load.
TEST(ReadLimits, TinyJpegsAreBoundByTheirCodedData) {
    const char* const convert = "/usr/bin/convert";
    NELO_REQUIRE_PROGRAM(convert, "imagemagick");
    ScratchDirectory scratch;
    struct Case {
        const char* name;
        std::vector<std::string> options;
        // Blocks at 16384 x 16384: 2048 x 2048 of a full component, 1024 x
        // 1024 of a halved one; a bit each.
        long long needed;
        // The files as written load, but for CMYK, which the reader refuses.
        bool loads = true;
    };
    const Case cases[] = {
        {"baseline", {"-sampling-factor", "1x1"}, 3LL * 2048 * 2048 / 8},
        {"progressive", {"-sampling-factor", "1x1", "-interlace", "JPEG"}, 3LL * 2048 * 2048 / 8},
        {"grey", {"-colorspace", "gray"}, 2048LL * 2048 / 8},
        {"4:2:0", {"-sampling-factor", "2x2"}, (2048LL * 2048 + 2 * 1024 * 1024) / 8},
        {"CMYK", {"-colorspace", "CMYK", "-sampling-factor", "1x1"}, 4LL * 2048 * 2048 / 8, false},
    };
    constexpr unsigned long long SMALL = 64ULL << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* size : {"16x16", "1x1"}) {
            SCOPED_TRACE(size);
            const std::string path = scratch / (std::string(c.name) + size + ".jpg");
            std::vector<std::string> arguments = {convert, "-size", size, "gradient:red-blue", "-quality", "90"};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            arguments.push_back(path);
            const ProgramResult made = RunProgram(convert, arguments, {"PATH=/usr/bin:/bin"});
            ASSERT_EQ(made.status, 0) << made.error;
            const Vector2<int> expected = size == std::string("16x16") ? Vector2<int>(16, 16) : Vector2<int>(1, 1);
            Image::JpegFormat format;
            if (!c.loads) {
                EXPECT_EQ(MessageOf([&] { ReadBytes(format, Contents(path)); }),
                          "JPEG error: Unsupported color conversion request");
                continue;
            }
            Image image;
            EXPECT_NO_THROW(format.Read(path, &image, Resources(), nullptr));
            EXPECT_EQ(image.Size(), expected);
            EXPECT_EQ(ReadBytes(format, Contents(path)).Size(), expected);
        }
        std::size_t coded = 0;
        const std::string bytes = JpegClaiming(Contents(scratch / (std::string(c.name) + "16x16.jpg")), 16384, 16384, coded);
        ASSERT_NE(coded, 0u);
        const std::string path = scratch.Write(std::string(c.name) + "_patched.jpg", bytes);
        const std::string message = "JPEG frame of 16384 x 16384 pixels needs at least " + std::to_string(c.needed) +
                                    " bytes of coded data; the file has " + std::to_string(coded) + ": ";
        EXPECT_EQ(MessageWithinMemory(SMALL, [&] {
                      Image image;
                      Image::JpegFormat().Read(path, &image, Resources(), nullptr);
                  }),
                  message + path);
        EXPECT_EQ(MessageWithinMemory(SMALL, [&] {
                      Image::JpegFormat format;
                      ReadBytes(format, bytes);
                  }),
                  message + "memory");
        // Through a FIFO, whose length nobody can tell: read until the data
        // end, a few hundred bytes, and refused as from the file.
        const std::string fifo = scratch / (std::string(c.name) + ".fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        EXPECT_EQ(MessageWithinMemory(SMALL, [&] {
                      signal(SIGPIPE, SIG_IGN);
                      std::thread writer([&] {
                          const int descriptor = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
                          if (descriptor < 0) return;
                          [[maybe_unused]] const ssize_t written = write(descriptor, bytes.data(), bytes.size());
                          close(descriptor);
                      });
                      struct Join {
                          std::thread& thread;
                          ~Join() { thread.join(); }
                      } join{writer};
                      Image image;
                      Image::JpegFormat().Read(fifo, &image, Resources(), nullptr);
                  }),
                  message + fifo);
    }
    // An endless source is never read whole.
    EXPECT_EQ(MessageWithinMemory(SMALL, [&] {
                  Image image;
                  Image::JpegFormat().Read("/dev/zero", &image, Resources(), nullptr);
              }),
              "JPEG error: Not a JPEG file: starts with 0x00 0x00");
}

}  // namespace read_limits_test
}  // namespace
}  // namespace Nelo
