#include "imageformats/tiff_format.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "imageformats/tiff_stream.h"

namespace Nelo {

namespace {

struct Compression {
    const char* name;
    std::uint16_t code;
};

constexpr Compression COMPRESSIONS[] = {
    {"none", COMPRESSION_NONE},         {"lzw", COMPRESSION_LZW},           {"jpeg", COMPRESSION_JPEG},
    {"packbits", COMPRESSION_PACKBITS}, {"deflate", COMPRESSION_DEFLATE},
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

}  // namespace

Image::TiffFormat::TiffFormat() {
    AddName("tif", "TIFF file format");
    AddName("tiff", "TIFF file format");
}

Image::TiffFormat::~TiffFormat() = default;

void Image::TiffFormat::Read(const String& path, void* object, const Resources&, InputStream* stream) {
    Image& image = *static_cast<Image*>(object);
    TiffStream data;
    data.input = stream;
    TiffHandle handle(OpenTiff(path, "r", data,
                           stream ? String("Could not read TIFF stream") : "Could not load TIFF (" + path + ")"));
    TIFF* tiff = handle.Get();

    std::uint16_t bits = 0, channels = 0;
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits))
        Error("Undefined number of bits per sample: %s", path.c_str());
    if (!TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &channels))
        Error("Undefined number of samples per pixel: %s", path.c_str());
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

    if (width > 0x7fffffff || height > 0x7fffffff) Error("Unsupported image size: %s", path.c_str());
    image.Allocate(Vector2<int>(static_cast<int>(width), static_cast<int>(height)), PixelFormat(channels, component));

    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation);
    if (orientation != ORIENTATION_TOPLEFT && orientation != ORIENTATION_BOTLEFT)
        Error("Unsupported orientation: %s", path.c_str());

    // Bottom-up files decode straight into the image; top-down ones into a
    // buffer whose rows are then copied upside down.
    const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(image.PixelStride());
    const std::size_t bytes = row_bytes * height;
    std::vector<unsigned char> buffer;
    unsigned char* target = image.Data();
    if (orientation == ORIENTATION_TOPLEFT) {
        buffer.resize(bytes);
        target = buffer.data();
    }
    const tmsize_t strip_size = TIFFStripSize(tiff);
    const std::uint32_t strips = TIFFNumberOfStrips(tiff);
    std::size_t total = 0;
    for (std::uint32_t s = 0; s < strips && total < bytes; ++s) {
        // No strip may write past the target, whatever it claims to hold.
        const tmsize_t room = static_cast<tmsize_t>(std::min<std::size_t>(bytes - total, strip_size > 0 ? strip_size : 0));
        const tmsize_t got = room > 0 ? TIFFReadEncodedStrip(tiff, s, target + total, room) : -1;
        if (got < 0) RaiseTiffFailure(data, "Read error on strip (" + std::to_string(s) + "): " + path);
        total += static_cast<std::size_t>(got);
    }
    if (orientation == ORIENTATION_TOPLEFT)
        for (std::uint32_t j = 0; j < height; ++j)
            std::memcpy(image.PixelAddress(Vector2<int>(0, static_cast<int>(j))),
                        buffer.data() + (height - 1 - j) * row_bytes, row_bytes);
}

void Image::TiffFormat::Write(const String& path, void* object, const Resources& options, OutputStream* stream) {
    const Image& image = *static_cast<const Image*>(object);
    const PixelFormat format = image.GetPixelFormat();
    const std::uint16_t compression = CompressionCode(options);
    if (compression == COMPRESSION_JPEG && format.component != BYTE_COMPONENT)
        Error("TIFF JPEG compression needs 8-bit components (%s): %s", format.Text().c_str(), path.c_str());
    if (format.channels < 1 || format.channels > 4)
        Error("Unsupported number of channels (%d): %s", format.channels, path.c_str());
    String comment;
    if (!options.GetText("comment", comment)) comment = "";

    TiffStream data;
    data.output = stream;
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
}

}  // namespace Nelo
