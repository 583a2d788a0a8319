#include "imageformats/png_format.h"

#include <png.h>

#include <bit>
#include <memory>
#include <vector>

#include "core/stream.h"
#include "imageformats/library_failure.h"
#include "imageformats/stdio_file.h"

namespace Nelo {

namespace {

LibraryFailure& FailureOf(png_structp png) { return *static_cast<LibraryFailure*>(png_get_error_ptr(png)); }

void OnError(png_structp png, png_const_charp message) {
    char text[MESSAGE_BUFFER_SIZE];
    std::snprintf(text, sizeof text, "PNG error: %s", message);
    FailureOf(png).Fail(text);
}

// libpng 1.6 warns where older versions were silent (a colour profile it
// dislikes, for one), so a warning is reported and the operation goes on.
void OnWarning(png_structp, png_const_charp message) {
    try {
        Warning("PNG warning: %s", message);
    } catch (...) {
    }
}

void ReadFromStream(png_structp png, png_bytep data, png_size_t length) {
    auto* stream = static_cast<InputStream*>(png_get_io_ptr(png));
    LibraryFailure& failure = FailureOf(png);
    if (!Caught(failure, [&] {
            // The stream reads in int-sized pieces.
            while (length > 0) {
                const int piece = static_cast<int>(std::min<png_size_t>(length, 1 << 30));
                stream->Read(data, piece, true);
                data += piece;
                length -= static_cast<png_size_t>(piece);
            }
        }))
        failure.Fail(failure.Message());
}

void WriteToStream(png_structp png, png_bytep data, png_size_t length) {
    auto* stream = static_cast<OutputStream*>(png_get_io_ptr(png));
    LibraryFailure& failure = FailureOf(png);
    if (!Caught(failure, [&] {
            while (length > 0) {
                const int piece = static_cast<int>(std::min<png_size_t>(length, 1 << 30));
                stream->Write(data, piece);
                data += piece;
                length -= static_cast<png_size_t>(piece);
            }
        }))
        failure.Fail(failure.Message());
}

void FlushStream(png_structp) {}

// The read or write structure and its info structure, destroyed however
// the operation ends.
struct PngReader {
    LibraryFailure failure;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

struct PngWriter {
    LibraryFailure failure;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

// Image channels for the file's colour type: 0 for a code PNG does not define.
int ChannelsOf(int colour_type) {
    switch (colour_type) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_PALETTE: return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 0;
    }
}

constexpr int COLOUR_TYPES[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                 PNG_COLOR_TYPE_RGB_ALPHA};

}  // namespace

Image::PngFormat::PngFormat() { AddName("png", "PNG file format"); }

Image::PngFormat::~PngFormat() = default;

void Image::PngFormat::Read(const String& path, void* object, const Resources&, InputStream* stream) {
    Image& image = *static_cast<Image*>(object);
    auto reader = std::make_unique<PngReader>();
    LibraryFailure& failure = reader->failure;
    reader->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning);
    if (!reader->png) Error("Could not create PNG read structure");
    reader->info = png_create_info_struct(reader->png);
    if (!reader->info) Error("Could not create PNG info structure");
    png_structp png = reader->png;
    png_infop info = reader->info;

    StdioFile file;
    if (stream) {
        png_set_read_fn(png, stream, ReadFromStream);
    } else {
        if (!file.Open(path, "rb")) SystemError("Could not read PNG file: %s", path.c_str());
        png_init_io(png, file.Get());
    }

    png_uint_32 width = 0, height = 0;
    int depth = 0, colour_type = 0, interlace = 0;
    failure.Run([&] {
        png_read_info(png, info);
        png_get_IHDR(png, info, &width, &height, &depth, &colour_type, &interlace, nullptr, nullptr);
    });
    int channels = ChannelsOf(colour_type);
    if (channels == 0) Error("Unknown colour type (%d): %s", colour_type, path.c_str());
    if (depth > 8 && depth != 16) Error("Unknown bit depth (%d): %s", depth, path.c_str());
    const bool transparency = colour_type != PNG_COLOR_TYPE_GRAY_ALPHA && colour_type != PNG_COLOR_TYPE_RGB_ALPHA &&
                              png_get_valid(png, info, PNG_INFO_tRNS);
    if (transparency) ++channels;
    failure.Run([&] {
        png_set_packing(png);
        if (colour_type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (transparency) png_set_tRNS_to_alpha(png);
        if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
    });

    image.Allocate(Vector2<int>(static_cast<int>(width), static_cast<int>(height)),
                   PixelFormat(channels, depth == 16 ? SHORT_COMPONENT : BYTE_COMPONENT));
    Assert(png_get_rowbytes(png, info) == static_cast<unsigned int>(image.LineStride()),
           "Assert failed: png_get_rowbytes(png,info)==static_cast<unsigned int>(image->LineStride())");
    // The file's first row is the image's top row.
    std::vector<png_bytep> rows(height);
    for (png_uint_32 i = 0; i < height; ++i)
        rows[i] = image.PixelAddress(Vector2<int>(0, static_cast<int>(height - 1 - i)));
    failure.Run([&] {
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
    });
}

void Image::PngFormat::Write(const String& path, void* object, const Resources& options, OutputStream* stream) {
    const Image& source = *static_cast<const Image*>(object);
    PixelFormat format = source.GetPixelFormat();
    if (format.channels < 1 || format.channels > 4)
        Error("Unsupported number of channels (%d): %s", format.channels, path.c_str());
    if (format.component != BYTE_COMPONENT) format.component = SHORT_COMPONENT;
    const int depth = 8 * format.ComponentSize();

    auto writer = std::make_unique<PngWriter>();
    LibraryFailure& failure = writer->failure;
    writer->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning);
    if (!writer->png) Error("Could not create PNG write structure");
    writer->info = png_create_info_struct(writer->png);
    if (!writer->info) Error("Could not create PNG info structure");
    png_structp png = writer->png;
    png_infop info = writer->info;

    StdioFile file;
    if (stream) {
        png_set_write_fn(png, stream, WriteToStream, FlushStream);
    } else {
        if (!file.Open(path, "wb")) SystemError("Could not write PNG file: %s", path.c_str());
        png_init_io(png, file.Get());
    }

    String comment;
    if (!options.GetText("comment", comment)) comment = "";
    const Vector2<int> size = source.Size();
    // Converted and contiguous: views when nothing has to change.
    const Image converted = source.Converted(format);
    const Image image = converted.Contiguous();
    std::vector<png_bytep> rows(static_cast<std::size_t>(size.y));
    for (int i = 0; i < size.y; ++i) rows[static_cast<std::size_t>(i)] = image.PixelAddress(Vector2<int>(0, size.y - 1 - i));

    failure.Run([&] {
        png_set_IHDR(png, info, static_cast<png_uint_32>(size.x), static_cast<png_uint_32>(size.y), depth,
                     COLOUR_TYPES[format.channels], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_color_8 significant = {};
        const auto bits = static_cast<png_byte>(depth);
        if (format.channels >= 3)
            significant.red = significant.green = significant.blue = bits;
        else
            significant.gray = bits;
        if (format.channels == 2 || format.channels == 4) significant.alpha = bits;
        png_set_sBIT(png, info, &significant);
        png_text text = {};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<png_charp>("comment");
        text.text = const_cast<png_charp>(comment.c_str());
        png_set_text(png, info, &text, 1);
        png_write_info(png, info);
        if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
    });
    if (!file.Close()) SystemError("Could not write PNG file: %s", path.c_str());
}

}  // namespace Nelo
