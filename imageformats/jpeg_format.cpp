/*
 * Reads and writes the Image class as JPEG through libjpeg. Read opens the input on the path or
 * stream and reads the header. It then checks the size against the pixel budget and the coded
 * data, allocates 8-bit grey or RGB pixels, and decodes each scanline straight into the image.
 * Write converts and packs one image row at a time and feeds it to a compressor. The compressor
 * writes into the stream that WriteImageFile hands to the callback. Every libjpeg call runs inside
 * the failure's Run, the error path that JpegErrors feeds.
 */
#include "imageformats/jpeg_format.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/stream.h"
#include "imageformats/file_replacement.h"
#include "imageformats/jpeg_codec.h"
#include "imageformats/pixel_budget.h"

namespace Nelo {

Image::JpegFormat::JpegFormat() {
    AddName("jpg", "JPEG file format");
    AddName("jpeg", "JPEG file format");
}

Image::JpegFormat::~JpegFormat() = default;

void Image::JpegFormat::Read(const String& path, void* object, const Resources& options, InputStream* stream) {
    Image& image = *static_cast<Image*>(object);
    auto decompressor = std::make_unique<JpegDecompressor>();
    jpeg_decompress_struct* info = &decompressor->info;
    LibraryFailure& errors = decompressor->errors.failure;
    JpegInput input;
    input.Open(info, stream, path);

    errors.Run([&] { jpeg_read_header(info, TRUE); });
    // Any component count other than one is decoded as three-channel RGB.
    const int channels = info->num_components == 1 ? 1 : 3;
    // Both checks need the size from the header, and both come before any pixel memory is
    // allocated.
    CheckPixelBudget(info->image_width, info->image_height, options, path);
    input.CheckCodedData(*info, path);
    AllocateWithinBudget(image, info->image_width, info->image_height, PixelFormat(channels, BYTE_COMPONENT), options,
                         path);
    info->out_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    const int height = static_cast<int>(info->image_height);
    errors.Run([&] {
        jpeg_start_decompress(info);
        // The file's first row is the image's top row.
        for (int i = 0; i < height; ++i) {
            // File scanline i lands in image row height-1-i; for example, with height 4 the first
            // scanline goes to row 3 and the last to row 0.
            JSAMPROW row = image.PixelAddress(Vector2<int>(0, height - 1 - i));
            jpeg_read_scanlines(info, &row, 1);
        }
        jpeg_finish_decompress(info);
    });
}

void Image::JpegFormat::Write(const String& path, void* object, const Resources& options, OutputStream* stream) {
    const Image& image = *static_cast<const Image*>(object);
    RefuseEmptyImage(image.Size(), path);
    const Vector2<int> size = image.Size();
    // One or two channels are written as grey, three or more as RGB.
    const int channels = image.GetPixelFormat().channels < 3 ? 1 : 3;
    const PixelFormat format(channels, BYTE_COMPONENT);
    const int quality = JpegQuality(options);
    WriteImageFile(path, stream, [&](OutputStream& out) {
        auto compressor = std::make_unique<JpegCompressor>();
        jpeg_compress_struct* info = &compressor->info;
        LibraryFailure& errors = compressor->errors.failure;
        const auto destination = std::make_unique<JpegStreamDestination>();
        destination->Install(info, &out);
        // The size and the input colour space must be set before jpeg_set_defaults, which chooses
        // its defaults from in_color_space.
        errors.Run([&] {
            info->image_width = static_cast<JDIMENSION>(size.x);
            info->image_height = static_cast<JDIMENSION>(size.y);
            info->input_components = channels;
            info->in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
            jpeg_set_defaults(info);
            jpeg_set_quality(info, quality, TRUE);
            jpeg_start_compress(info, TRUE);
        });
        // Image rows run bottom-up, so i = 0 takes image row size.y-1, the file's first scanline.
        for (int i = 0; i < size.y; ++i) {
            // One row at a time, packed: the library reads the row as plain bytes.
            const Image converted = image.Row(size.y - 1 - i, true).Converted(format);
            const Image row = converted.Packed();
            JSAMPROW pointer = row.Data();
            errors.Run([&] { jpeg_write_scanlines(info, &pointer, 1); });
        }
        errors.Run([&] { jpeg_finish_compress(info); });
    });
}

}  // namespace Nelo
