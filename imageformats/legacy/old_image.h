#pragma once
// The legacy image: one 32-bit word per pixel, red in the low byte, then
// green, blue and alpha, so that the bytes in memory are R, G, B, A as GL
// takes RGBA unsigned-byte textures. Row 0 is the bottom row. The image owns
// its pixels (allocated with malloc) or views someone else's.
//
// Copying a view copies the view; copying an owning image copies its pixels
// into a block of its own; moving hands the block over.

#include <cstdint>
#include <memory>
#include <span>

#include "base/file_format.h"
#include "core/string.h"
#include "core/vector.h"

namespace Nelo {

class InputStream;
class OutputStream;

class OldImage {
public:
    class SgiFormat;
    class JpegFormat;
    class TiffFormat;
    class OtherFormat;

    // The legacy formats, by extension: SGI, JPEG, TIFF, and the names
    // refused with a clear error.
    static const FileFormatList file_formats;

    // No size and no pixels.
    OldImage() = default;
    // Pixels cleared to 0; the stride is the width.
    OldImage(int width, int height);
    explicit OldImage(Vector2<int> size) : OldImage(size.x, size.y) {}
    // A view of pixel memory that stays the caller's.
    OldImage(int width, int height, std::uint32_t* data, int stride);
    // Loads the file through the legacy formats; with a stream the bytes come
    // from it and the path only chooses the format by its extension.
    explicit OldImage(const String& path, InputStream* stream = nullptr);

    OldImage(const OldImage& other);
    OldImage(OldImage&& other) noexcept;
    OldImage& operator=(const OldImage& other);
    OldImage& operator=(OldImage&& other) noexcept;
    ~OldImage();

    // Writes the image through the legacy formats; with a stream the file
    // data goes to it and the path only chooses the format.
    void Save(const String& path, OutputStream* stream = nullptr) const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // In pixels.
    int Stride() const { return stride_; }
    int PixelCount() const { return width_ * height_; }
    Vector2<int> Size() const { return Vector2<int>(width_, height_); }
    bool IsView() const { return external_; }
    // Neither checks its coordinates.
    unsigned char* Pixel(int x, int y) {
        return reinterpret_cast<unsigned char*>(data_ + x + static_cast<std::ptrdiff_t>(y) * stride_);
    }
    const std::uint32_t* ConstPixel(int x, int y) const {
        return data_ + x + static_cast<std::ptrdiff_t>(y) * stride_;
    }

    // A fresh, uncleared block of width x height words for a reader that has
    // set the size; touches no other member and frees no earlier block.
    void AllocatePixels(int width, int height);

    // Copies every row of an image of the same size.
    void CopyFrom(const OldImage& source);
    // A view of the box from (x0, y0) to (x1, y1), ends exclusive; not checked.
    OldImage SubImage(int x0, int y0, int x1, int y1) const;
    // Copies the part of source that falls inside this image when its pixel
    // (0, 0) goes to position; alpha is copied like the other channels.
    void Paste(const OldImage& source, Vector2<int> position);

    // Fixed-point filters with 16 fractional bits that keep every factor-th
    // result; the taps of output i start at source position i x factor.
    // The output is (width - taps + 1) / factor wide, or width / factor when
    // whole, the last taps of a row then repeating its last pixel.
    static std::unique_ptr<OldImage> FilterRows(const OldImage& source, std::span<const float> kernel, int factor,
                                                bool whole);
    // The output is (height - taps + 1) / factor high.
    static std::unique_ptr<OldImage> FilterColumns(const OldImage& source, std::span<const float> kernel,
                                                   int factor);
    // The per-channel mean, truncated, over the size of the first image;
    // every image must be at least that large.
    static std::unique_ptr<OldImage> Average(std::span<const OldImage* const> images);

private:
    // Releases the pixels when owned and leaves an empty image.
    void Reset();
    // Takes a malloc'd block of width x height words as the image's own.
    void Adopt(std::uint32_t* block, int width, int height);

    std::uint32_t* data_ = nullptr;
    bool external_ = false;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
};

}  // namespace Nelo
