#include "imageformats/tiff_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "imageformats/file_replacement.h"
#include "imageformats/pixel_budget.h"
#include "imageformats/straight_alpha.h"
#include "imageformats/tiff_stream.h"

namespace Nelo {

namespace {

struct Compression {
    const char* name;
    std::uint16_t code;
};

constexpr Compression COMPRESSIONS[] = {
    {"none", COMPRESSION_NONE},         {"lzw", COMPRESSION_LZW},           {"jpeg", COMPRESSION_JPEG},
    {"packbits", COMPRESSION_PACKBITS}, {"deflate", COMPRESSION_ADOBE_DEFLATE},
};

std::uint16_t CompressionCode(const Resources& options) {
    String text;
    if (!options.GetText("compression", text)) text = "none";
    for (const Compression& compression : COMPRESSIONS)
        if (text == compression.name) return compression.code;
    Warning("Unknown compression (%s) - using none", text.c_str());
    return COMPRESSION_NONE;
}

// The component of the file's samples, after the checks that name the file.
ComponentType ComponentOf(int bits, int sample_format, const String& path) {
    if (sample_format == SAMPLEFORMAT_UINT && bits != 32) return bits == 8 ? BYTE_COMPONENT : SHORT_COMPONENT;
    if (sample_format == SAMPLEFORMAT_IEEEFP && bits != 8) return bits == 16 ? HALF_COMPONENT : FLOAT_COMPONENT;
    Error("Unsupported sample format (%d): %s", sample_format, path.c_str());
}

// The most bytes the file's strips or tiles can decode to, counted up to
// enough: the stored bytes (no more than the file's length, as libtiff
// makes up counts it finds bogus) times the most a byte expands by under the
// compression (PackBits 64, the other codecs generously 4096).
std::uint64_t DecodableBytes(TIFF* tiff, std::uint64_t enough) {
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    const std::uint64_t expansion =
        compression == COMPRESSION_NONE ? 1 : compression == COMPRESSION_PACKBITS ? 64 : 4096;
    const std::uint64_t length = TIFFGetSizeProc(tiff)(TIFFClientdata(tiff));
    const std::uint32_t count = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    std::uint64_t stored = 0;
    for (std::uint32_t i = 0; i < count && stored < length && stored * expansion < enough; ++i)
        stored += std::min<std::uint64_t>(TIFFGetStrileByteCount(tiff, i), length);
    return std::min(stored, length) * expansion;
}

// Strips decode straight into their rows: in a top-down file a strip's rows
// land in the image's memory bottom-up and are then put in order in place.
// Rows that a short strip leaves out read as 0.
void ReadStrips(TIFF* tiff, const TiffStream& data, Image& image, bool top_down, const String& path) {
    const int height = image.Size().y;
    const std::size_t row_bytes = static_cast<std::size_t>(image.Size().x) * static_cast<std::size_t>(image.PixelStride());
    std::uint32_t rows_per_strip = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
    const int per_strip = static_cast<int>(std::clamp<std::uint32_t>(rows_per_strip, 1, static_cast<std::uint32_t>(height)));
    std::vector<unsigned char> swap(top_down && per_strip > 1 ? row_bytes : 0);
    for (int first = 0, s = 0; first < height; first += per_strip, ++s) {
        const int rows = std::min(per_strip, height - first);
        const int lowest = top_down ? height - first - rows : first;
        unsigned char* target = image.PixelAddress({0, lowest});
        const tmsize_t wanted = static_cast<tmsize_t>(row_bytes * static_cast<std::size_t>(rows));
        const tmsize_t got = TIFFReadEncodedStrip(tiff, static_cast<std::uint32_t>(s), target, wanted);
        if (got < 0) RaiseTiffFailure(data, "Read error on strip (" + std::to_string(s) + "): " + path);
        if (got < wanted) std::memset(target + got, 0, static_cast<std::size_t>(wanted - got));
        if (!top_down) continue;
        for (int i = 0, j = rows - 1; i < j; ++i, --j) {
            unsigned char* a = target + static_cast<std::size_t>(i) * row_bytes;
            unsigned char* b = target + static_cast<std::size_t>(j) * row_bytes;
            std::memcpy(swap.data(), a, row_bytes);
            std::memcpy(a, b, row_bytes);
            std::memcpy(b, swap.data(), row_bytes);
        }
    }
}

// Tiles decode one at a time into a buffer; the part of each inside the
// image is copied to its rows.
template <typename RowOf>
void ReadTiles(TIFF* tiff, const TiffStream& data, Image& image, const RowOf& row_of, const String& path) {
    std::uint32_t tile_width = 0, tile_height = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tile_width);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tile_height);
    const tmsize_t tile_size = TIFFTileSize(tiff);
    if (tile_width == 0 || tile_height == 0 || tile_size <= 0)
        Error("Invalid TIFF tile size (%u x %u): %s", tile_width, tile_height, path.c_str());
    const std::uint32_t width = static_cast<std::uint32_t>(image.Size().x), height = static_cast<std::uint32_t>(image.Size().y);
    const std::size_t pixel_size = static_cast<std::size_t>(image.PixelStride());
    const std::size_t tile_row_bytes = tile_width * pixel_size;
    std::unique_ptr<unsigned char[]> tile(new unsigned char[static_cast<std::size_t>(tile_size)]);
    for (std::uint32_t y = 0; y < height; y += tile_height)
        for (std::uint32_t x = 0; x < width; x += tile_width) {
            const std::uint32_t index = TIFFComputeTile(tiff, x, y, 0, 0);
            if (TIFFReadEncodedTile(tiff, index, tile.get(), tile_size) < 0)
                RaiseTiffFailure(data, "Read error on tile (" + std::to_string(index) + "): " + path);
            const std::size_t copy = std::min(tile_width, width - x) * pixel_size;
            for (std::uint32_t j = 0; j < tile_height && y + j < height; ++j)
                std::memcpy(image.PixelAddress({static_cast<int>(x), row_of(y + j)}), tile.get() + j * tile_row_bytes, copy);
        }
}

// Whether the last sample is an alpha the colours are not multiplied by
// (unassociated); associated alpha, and an extra sample of no stated
// meaning, are taken as they stand.
bool StraightAlpha(TIFF* tiff) {
    std::uint16_t count = 0;
    const std::uint16_t* kinds = nullptr;
    return TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count > 0 && kinds &&
           kinds[count - 1] == EXTRASAMPLE_UNASSALPHA;
}

}  // namespace

Image::TiffFormat::TiffFormat() {
    AddName("tif", "TIFF file format");
    AddName("tiff", "TIFF file format");
}

Image::TiffFormat::~TiffFormat() = default;

void Image::TiffFormat::Read(const String& path, void* object, const Resources& options, InputStream* stream) {
    Image& image = *static_cast<Image*>(object);
    TiffStream data;
    data.input = stream;
    // Read through the file, not a memory map: each strip is decoded once,
    // straight into its rows. Strips are taken as stored ("c"), not cut
    // into rows with byte counts the file may not hold.
    TiffHandle handle(OpenTiff(path, "rmc", data,
                               stream ? String("Could not read TIFF stream") : "Could not load TIFF (" + path + ")"));
    TIFF* tiff = handle.Get();

    // TIFF 6.0 makes one sample per pixel the default.
    std::uint16_t bits = 0, channels = 1;
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits))
        Error("Undefined number of bits per sample: %s", path.c_str());
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &channels);
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width)) Error("Undefined width: %s", path.c_str());
    if (!TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height)) Error("Undefined height: %s", path.c_str());
    if (channels < 1 || channels > 4) Error("Unsupported number of channels (%d): %s", channels, path.c_str());

    if (bits != 8 && bits != 16 && bits != 32) Error("Unsupported sample size (%d): %s", bits, path.c_str());
    // Layouts that would otherwise load as wrong pictures.
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG, sample_format = SAMPLEFORMAT_UINT;
    if (TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) && photometric != PHOTOMETRIC_MINISBLACK &&
        photometric != PHOTOMETRIC_RGB)
        Error("Unsupported photometric interpretation (%d): %s", photometric, path.c_str());
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (planar != PLANARCONFIG_CONTIG) Error("Unsupported planar configuration (%d): %s", planar, path.c_str());
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sample_format);
    const ComponentType component = ComponentOf(bits, sample_format, path);

    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation);
    if (orientation != ORIENTATION_TOPLEFT && orientation != ORIENTATION_BOTLEFT)
        Error("Unsupported orientation: %s", path.c_str());

    CheckPixelBudget(width, height, options, path);
    const PixelFormat format(channels, component);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(format.PixelSize());
    const std::uint64_t bytes = static_cast<std::uint64_t>(row_bytes) * height;
    const bool tiled = TIFFIsTiled(tiff);
    const std::uint64_t tile_bytes = tiled ? static_cast<std::uint64_t>(std::max<tmsize_t>(TIFFTileSize(tiff), 0)) : 0;
    // The file's strips or tiles must be able to hold the picture.
    if (bytes > DecodableBytes(tiff, std::max(bytes, tile_bytes)) || tile_bytes > DecodableBytes(tiff, tile_bytes))
        Error("TIFF data too short for an image of %u x %u: %s", width, height, path.c_str());
    AllocateWithinBudget(image, width, height, format, options, path);

    // File rows run downwards in a top-down file; image row 0 is the bottom.
    const bool top_down = orientation == ORIENTATION_TOPLEFT;
    const auto row_of = [&](std::uint32_t file_row) { return static_cast<int>(top_down ? height - 1 - file_row : file_row); };
    if (tiled)
        ReadTiles(tiff, data, image, row_of, path);
    else
        ReadStrips(tiff, data, image, top_down, path);
    if (StraightAlpha(tiff)) PremultiplyStraightAlpha(image);
}

void Image::TiffFormat::Write(const String& path, void* object, const Resources& options, OutputStream* stream) {
    const Image& image = *static_cast<const Image*>(object);
    const PixelFormat format = image.GetPixelFormat();
    const std::uint16_t compression = CompressionCode(options);
    if (compression == COMPRESSION_JPEG && format.component != BYTE_COMPONENT)
        Error("TIFF JPEG compression needs 8-bit components (%s): %s", format.Text().c_str(), path.c_str());
    if (format.channels < 1 || format.channels > 4)
        Error("Unsupported number of channels (%d): %s", format.channels, path.c_str());
    RefuseEmptyImage(image.Size(), path);
    String comment;
    if (!options.GetText("comment", comment)) comment = "";

    WriteImageFile(path, stream, [&](OutputStream& out) {
        TiffStream data;
        data.output = &out;
        TiffHandle handle(OpenTiff(path, "w", data,
                               stream ? String("Could not write TIFF stream") : "Could not write TIFF tiff (" + path + ")"));
        TIFF* tiff = handle.Get();

        const Vector2<int> size = image.Size();
        const bool floating = format.component == FLOAT_COMPONENT || format.component == HALF_COMPONENT;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(size.x));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(size.y));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(8 * format.ComponentSize()));
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, format.channels < 3 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(format.channels));
        if (format.channels == 2 || format.channels == 4) {
            // The system composites premultiplied colours.
            const std::uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, floating ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // libtiff refuses JPEG compression at one row per strip.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, compression == COMPRESSION_JPEG ? TIFFDefaultStripSize(tiff, 0) : 1u);
        TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, comment.c_str());
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);

        for (int i = 0; i < size.y; ++i) {
            // Packed: the library reads the row as plain samples.
            const Image row = image.Row(size.y - 1 - i, true).Packed();
            if (TIFFWriteScanline(tiff, row.Data(), static_cast<std::uint32_t>(i), 0) < 0)
                RaiseTiffFailure(data, "Problem writing TIFF (" + path + ", scanline " + std::to_string(i) + ")");
        }
        if (!TIFFFlush(tiff)) RaiseTiffFailure(data, "Problem writing TIFF (" + path + ")");
        handle.Close();
    });
}

}  // namespace Nelo
