#include "imageformats/png_format.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/stream.h"
#include "imageformats/file_replacement.h"
#include "imageformats/library_failure.h"
#include "imageformats/pixel_budget.h"
#include "imageformats/stdio_file.h"
#include "imageformats/straight_alpha.h"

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

// Moves length bytes between the library and the caller's stream, in
// int-sized pieces; a failure of the stream leaves the library by our path.
template <typename Stream, typename Transfer>
void TransferInPieces(png_structp png, png_bytep data, png_size_t length, Transfer transfer) {
    auto* stream = static_cast<Stream*>(png_get_io_ptr(png));
    LibraryFailure& failure = FailureOf(png);
    if (!Caught(failure, [&] {
            while (length > 0) {
                const int piece = static_cast<int>(std::min<png_size_t>(length, 1 << 30));
                transfer(*stream, data, piece);
                data += piece;
                length -= static_cast<png_size_t>(piece);
            }
        }))
        failure.Fail(failure.Message());
}

void ReadFromStream(png_structp png, png_bytep data, png_size_t length) {
    TransferInPieces<InputStream>(png, data, length,
                                  [](InputStream& stream, png_bytep bytes, int n) { stream.Read(bytes, n, true); });
}

void WriteToStream(png_structp png, png_bytep data, png_size_t length) {
    TransferInPieces<OutputStream>(png, data, length,
                                   [](OutputStream& stream, png_bytep bytes, int n) { stream.Write(bytes, n); });
}

void FlushStream(png_structp) {}

constexpr png_alloc_size_t PNG_MAX_CHUNK_BYTES = 16 << 20;

png_voidp LimitedAllocation(png_structp png, png_alloc_size_t size);
void FreeAllocation(png_structp, png_voidp pointer) { std::free(pointer); }

// The read or write structure and its info structure, made with our error
// path and destroyed however the operation ends.
class PngStructures {
public:
    explicit PngStructures(bool reading) : reading_(reading) {
        png = reading ? png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning, this,
                                                 LimitedAllocation, FreeAllocation)
                      : png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning);
        if (!png) Error(reading ? "Could not create PNG read structure" : "Could not create PNG write structure");
        info = png_create_info_struct(png);
        if (!info) {
            // No destructor runs for a constructor that raises.
            Destroy();
            Error("Could not create PNG info structure");
        }
    }
    PngStructures(const PngStructures&) = delete;
    PngStructures& operator=(const PngStructures&) = delete;
    ~PngStructures() { Destroy(); }

    LibraryFailure failure;
    png_structp png = nullptr;
    png_infop info = nullptr;

private:
    void Destroy() {
        if (!png) return;
        if (reading_)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        else
            png_destroy_write_struct(&png, info ? &info : nullptr);
        png = nullptr;
    }

    bool reading_;
};

// libpng reports a chunk longer than its limit but goes on to read it
// whole, so the reader refuses the memory instead: no piece beyond the
// chunk limit and a few rows of the picture (the library then skips the
// chunk with a warning).
png_voidp LimitedAllocation(png_structp png, png_alloc_size_t size) {
    const auto* structures = static_cast<const PngStructures*>(png_get_mem_ptr(png));
    const png_uint_32 width = structures->info ? png_get_image_width(png, structures->info) : 0;
    if (size > PNG_MAX_CHUNK_BYTES + 8 * static_cast<png_alloc_size_t>(width) + 64) return nullptr;
    return std::malloc(size);
}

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

// Alpha is the last channel; rounds to nearest, a colour over zero alpha
// becomes 0, and one above its alpha (not a premultiplied colour) full.
template <typename Sample>
void Unpremultiply(Sample* sample, int count, int channels) {
    constexpr std::uint32_t FULL = std::numeric_limits<Sample>::max();
    for (int x = 0; x < count; ++x, sample += channels) {
        const std::uint32_t alpha = sample[channels - 1];
        for (int c = 0; c < channels - 1; ++c)
            sample[c] = alpha == 0 ? 0 : static_cast<Sample>(std::min(FULL, (sample[c] * FULL + alpha / 2) / alpha));
    }
}

// What is left of an open file after its position, or -1 when it is not a
// regular file.
long long OpenFileRemaining(std::FILE* file) {
    const long position = std::ftell(file);
    if (position < 0) return -1;
    const long long length = OpenFileLength(file);
    return length < 0 ? -1 : length - position;
}

// The pixel data is deflated, which gives at most 1032 bytes for one: the
// rest of the file, from the first data chunk on, must be able to hold the
// rows the header declares before they are allocated (a remaining length of
// -1 is unknown and bounds nothing).
void RefuseMoreThanTheDataHolds(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height,
                                long long remaining, const String& path) {
    constexpr long double MOST_INFLATION = 1032;
    if (remaining < 0) return;
    const long double row_bytes =
        std::ceil(static_cast<long double>(width) * png_get_channels(png, info) * png_get_bit_depth(png, info) / 8);
    if (row_bytes * height > MOST_INFLATION * remaining)
        Error("PNG image of %u x %u pixels is more than the file holds: %s", width, height, path.c_str());
}

constexpr int COLOUR_TYPES[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                 PNG_COLOR_TYPE_RGB_ALPHA};

}  // namespace

Image::PngFormat::PngFormat() { AddName("png", "PNG file format"); }

Image::PngFormat::~PngFormat() = default;

void Image::PngFormat::Read(const String& path, void* object, const Resources& options, InputStream* stream) {
    Image& image = *static_cast<Image*>(object);
    auto structures = std::make_unique<PngStructures>(true);
    LibraryFailure& failure = structures->failure;
    png_structp png = structures->png;
    png_infop info = structures->info;

    // The library's own limits: no side beyond the pixel budget, and no
    // chunk other than the pixel data (text, profiles) beyond a size no real
    // file reaches, however long its header says it is.
    const auto side = static_cast<png_uint_32>(std::min<long long>(MaxPixels(options), PNG_UINT_31_MAX));
    png_set_user_limits(png, side, side);
    png_set_chunk_malloc_max(png, PNG_MAX_CHUNK_BYTES);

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
    RefuseMoreThanTheDataHolds(png, info, width, height, stream ? stream->Remaining() : OpenFileRemaining(file.Get()),
                               path);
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

    AllocateWithinBudget(image, width, height, PixelFormat(channels, depth == 16 ? SHORT_COMPONENT : BYTE_COMPONENT),
                         options, path);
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
    // PNG stores straight colours; images hold them premultiplied.
    PremultiplyStraightAlpha(image);
}

void Image::PngFormat::Write(const String& path, void* object, const Resources& options, OutputStream* stream) {
    const Image& source = *static_cast<const Image*>(object);
    PixelFormat format = source.GetPixelFormat();
    if (format.channels < 1 || format.channels > 4)
        Error("Unsupported number of channels (%d): %s", format.channels, path.c_str());
    RefuseEmptyImage(source.Size(), path);
    if (format.component != BYTE_COMPONENT) format.component = SHORT_COMPONENT;
    const int depth = 8 * format.ComponentSize();

    auto structures = std::make_unique<PngStructures>(false);
    LibraryFailure& failure = structures->failure;
    png_structp png = structures->png;
    png_infop info = structures->info;

    String comment;
    if (!options.GetText("comment", comment)) comment = "";
    const Vector2<int> size = source.Size();
    const bool alpha = format.channels == 2 || format.channels == 4;
    // Rows go one at a time through a row of our own: converted, packed,
    // and with alpha the colours divided by it.
    std::vector<unsigned char> line(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(format.PixelSize()));
    png_bytep row = line.data();
    const auto fill = [&](int i) {
        const Image converted = source.Row(size.y - 1 - i, true).Converted(format);
        const Image packed = converted.Packed();
        std::memcpy(line.data(), packed.Data(), line.size());
        if (!alpha) return;
        if (depth == 16)
            Unpremultiply(reinterpret_cast<std::uint16_t*>(line.data()), size.x, format.channels);
        else
            Unpremultiply(line.data(), size.x, format.channels);
    };

    WriteImageFile(path, stream, [&](OutputStream& out) {
        png_set_write_fn(png, &out, WriteToStream, FlushStream);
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
            // zlib's default strategy, as other libpng writers use, rather than
            // libpng's filtered one, which costs much more time for pictures.
            png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
            png_write_info(png, info);
            if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
        });
        for (int i = 0; i < size.y; ++i) {
            fill(i);
            failure.Run([&] { png_write_row(png, row); });
        }
        failure.Run([&] { png_write_end(png, nullptr); });
    });
}

}  // namespace Nelo
