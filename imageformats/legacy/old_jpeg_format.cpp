#include <memory>
#include <vector>

#include "core/errors.h"
#include "imageformats/file_replacement.h"
#include "imageformats/jpeg_codec.h"
#include "imageformats/legacy/old_image_formats.h"
#include "imageformats/pixel_budget.h"

namespace Nelo {

namespace {

// The transfer buffer of the one JPEG stream operation in progress, with
// the stream it serves; null between operations.
void* global_buffer = nullptr;

// Holds the process-wide buffer for one stream operation and gives it up
// however the operation ends, so that a failed one blocks no later one.
template <typename Transfer>
class GlobalTransfer {
public:
    GlobalTransfer() {
        Assert(global_buffer == nullptr, "Assert failed: global_buffer==NULL");
        transfer_ = std::make_unique<Transfer>();
        global_buffer = transfer_.get();
    }
    GlobalTransfer(const GlobalTransfer&) = delete;
    GlobalTransfer& operator=(const GlobalTransfer&) = delete;
    ~GlobalTransfer() { global_buffer = nullptr; }
    Transfer& Get() { return *transfer_; }

private:
    std::unique_ptr<Transfer> transfer_;
};

}  // namespace

OldImage::JpegFormat::JpegFormat() {
    AddName("jpg", "JPEG file format");
    AddName("jpeg", "JPEG file format");
}

OldImage::JpegFormat::~JpegFormat() = default;

void OldImage::JpegFormat::Read(const String& path, void* object, const Resources& options, InputStream* stream) {
    OldImage& image = *static_cast<OldImage*>(object);
    auto decompressor = std::make_unique<JpegDecompressor>();
    jpeg_decompress_struct* info = &decompressor->info;
    LibraryFailure& errors = decompressor->errors.failure;
    // One stream read at a time, as the legacy reader allowed.
    const auto transfer = stream ? std::make_unique<GlobalTransfer<JpegInput>>() : nullptr;
    JpegInput file_input;
    JpegInput& input = transfer ? transfer->Get() : file_input;
    input.Open(info, stream, path);

    errors.Run([&] {
        jpeg_read_header(info, TRUE);
        info->out_color_space = JCS_RGB;
    });
    CheckPixelBudget(info->image_width, info->image_height, options, path);
    input.CheckCodedData(*info, path);
    image.Reset();
    image.width_ = static_cast<int>(info->image_width);
    image.height_ = static_cast<int>(info->image_height);
    image.stride_ = image.width_;
    image.AllocatePixels(image.width_, image.height_);

    const int width = image.width_, height = image.height_;
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    JSAMPROW pointer = row.data();
    errors.Run([&] { jpeg_start_decompress(info); });
    // The file's first scanline is the image's top row.
    for (int i = 0; i < height; ++i) {
        errors.Run([&] { jpeg_read_scanlines(info, &pointer, 1); });
        std::uint32_t* out = image.data_ + static_cast<std::ptrdiff_t>(height - 1 - i) * image.stride_;
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<std::uint32_t>(row[3 * x]) | static_cast<std::uint32_t>(row[3 * x + 1]) << 8 |
                     static_cast<std::uint32_t>(row[3 * x + 2]) << 16 | 255u << 24;
    }
    errors.Run([&] { jpeg_finish_decompress(info); });
}

void OldImage::JpegFormat::Write(const String& path, void* object, const Resources& options, OutputStream* stream) {
    const OldImage& image = *static_cast<const OldImage*>(object);
    const int quality = JpegQuality(options);
    RefuseEmptyImage(Vector2<int>(image.width_, image.height_), path);
    // A file goes through the replacement's stream, which names the file and
    // the system's reason when a write fails.
    WriteImageFile(path, stream, [&](OutputStream& out) {
        auto compressor = std::make_unique<JpegCompressor>();
        jpeg_compress_struct* info = &compressor->info;
        LibraryFailure& errors = compressor->errors.failure;
        GlobalTransfer<JpegStreamDestination> transfer;
        transfer.Get().Install(info, &out);

        const int width = image.width_, height = image.height_;
        errors.Run([&] {
            info->image_width = static_cast<JDIMENSION>(width);
            info->image_height = static_cast<JDIMENSION>(height);
            info->input_components = 3;
            info->in_color_space = JCS_RGB;
            jpeg_set_defaults(info);
            jpeg_set_quality(info, quality, TRUE);
            jpeg_start_compress(info, TRUE);
        });
        std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
        JSAMPROW pointer = row.data();
        for (int i = 0; i < height; ++i) {
            // Top row first; alpha is dropped.
            const std::uint32_t* in = image.ConstPixel(0, height - 1 - i);
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) row[3 * x + c] = static_cast<JSAMPLE>(in[x] >> (8 * c));
            errors.Run([&] { jpeg_write_scanlines(info, &pointer, 1); });
        }
        errors.Run([&] { jpeg_finish_compress(info); });
    });
}

}  // namespace Nelo
