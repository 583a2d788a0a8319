/*
 * Keeps pixels either in a buffer the image allocated or in caller memory it only views
 * (external_), along with size, line and pixel strides, and format. Allocate makes packed owned
 * buffers sized by BufferBytes. CopyFrom copies between images of equal size, using memmove when
 * the layouts allow it and a line converter otherwise. Reformat moves the current pixels into a
 * temporary, allocates, and copies them back; ConvertTo, Pack, MakeContiguous and MakeOwned all go
 * through it. Assignment copies owned sources and shares external ones, and ShareOrCopy uses
 * OwnsMemoryOf so that no view is left on memory it has freed.
 */
#include "image/image.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "core/errors.h"
#include "image/kernels/convert_line.h"
#include "image/kernels/format_dispatch.h"

namespace Nelo {

namespace {

// The bytes of an owned buffer of that size and format. Raises when the
// format is none of the sixteen, the size is negative, or a row or the whole
// buffer is too large to address.
std::size_t BufferBytes(const Vector2<int>& size, const PixelFormat& format) {
    if (FormatIndex(format.channels, format.component) < 0)
        Error("Unsupported pixel format (%d channels of component type %d)", format.channels, int(format.component));
    if (size.x < 0 || size.y < 0) Error("Invalid image size (%dx%d)", size.x, size.y);
    // The row is computed in 64 bits and must fit an int, because Allocate stores line_stride_ as
    // an int. The total must fit ptrdiff_t. A zero size gives 0 bytes.
    const std::int64_t row = std::int64_t(size.x) * format.PixelSize();
    std::int64_t bytes = 0;
    if (row > std::numeric_limits<int>::max() || __builtin_mul_overflow(row, std::int64_t(size.y), &bytes) ||
        std::uint64_t(bytes) > std::uint64_t(std::numeric_limits<std::ptrdiff_t>::max()))
        Error("Image too large (%dx%d %s)", size.x, size.y, format.Text().c_str());
    return std::size_t(bytes);
}

}  // namespace

Image::Image() : pixel_stride_(PixelFormat().PixelSize()) {}

Image::Image(const Vector2<int>& size, const PixelFormat& format) : Image() { Allocate(size, format); }

// A view: FreePixels never deletes external memory, so the caller keeps ownership and must outlive
// the image.
Image::Image(const Vector2<int>& size, void* data, int line_stride, int pixel_stride, const PixelFormat& format)
    : data_(static_cast<unsigned char*>(data)), external_(true), size_(size), line_stride_(line_stride),
      pixel_stride_(pixel_stride), pixel_format_(format) {}

Image::Image(const Vector2<int>& size, const PixelFormat& format, const Image& source) : Image() {
    Allocate(size, format);
    CopyFrom(source);
}

// Assigning to an image without memory is copying.
Image::Image(const Image& other) : Image() { *this = other; }

// Whatever memory other had, owned or viewed, moves here, and other is left without pixels;
// attributes are copied.
Image::Image(Image&& other) : Image() {
    TakeMemory(other);
    CopyAttributes(other);
}

Image::~Image() { FreePixels(); }

Image& Image::operator=(const Image& other) {
    if (this == &other) return *this;
    // An owned source without pixels (after Release or FreePixels) has none to copy.
    if (other.external_ || !other.data_)
        ShareOrCopy(other);
    else {
        Allocate(other.size_, other.pixel_format_);
        CopyFrom(other);
    }
    CopyAttributes(other);
    return *this;
}

void Image::Allocate(const Vector2<int>& requested_size, const PixelFormat& requested_format) {
    // Copies: the arguments may be this image's own members.
    const Vector2<int> size = requested_size;
    const PixelFormat format = requested_format;
    // The existing owned buffer is reused when it already matches. A view is never reused, so
    // assigning onto a view never writes into the caller's memory.
    if (!external_ && data_ && size == size_ && format == pixel_format_) return;
    // Sizing comes before freeing, so a rejected size or format leaves the image as it was.
    const std::size_t bytes = BufferBytes(size, format);
    FreePixels();
    size_ = size;
    pixel_format_ = format;
    pixel_stride_ = format.PixelSize();
    line_stride_ = pixel_stride_ * size.x;
    // nothrow turns an allocation failure into a null pointer, which is reported through Error
    // with the size.
    data_ = new (std::nothrow) unsigned char[bytes];
    if (!data_) {
        // Empty rather than a size over no pixels.
        size_ = Vector2<int>(0, 0);
        line_stride_ = 0;
        Error("Could not allocate image (%dx%d %s)", size.x, size.y, format.Text().c_str());
    }
}

void Image::SetExternal(const Vector2<int>& size, void* data, int line_stride, int pixel_stride,
                        const PixelFormat& format) {
    ShareOrCopy(Image(size, data, line_stride, pixel_stride, format));
}

void Image::FreePixels() {
    // Only owned memory is deleted; external memory stays with the caller.
    if (!external_) delete[] data_;
    data_ = nullptr;
    external_ = false;
}

// The returned image gets the memory and geometry; this one keeps its size and format but has no
// pixels. Attributes stay here.
Image Image::Release() {
    Image released;
    released.ShareMemoryOf(*this);
    data_ = nullptr;
    external_ = false;
    return released;
}

void Image::MakeOwned() {
    if (external_) Reformat(pixel_format_);
}

void Image::CopyAttributes(const Image& other) {
    attributes_ = other.attributes_;
    pixel_aspect_ = other.pixel_aspect_;
}

void Image::CopyFrom(const Image& source) {
    // Formats may differ, but sizes must match.
    Assert(size_ == source.size_, "Assert failed: Size()==image.Size()");
    const int width = size_.x, height = size_.y;
    if (width == 0 || height == 0) return;
    const std::size_t row_bytes = std::size_t(width) * std::size_t(pixel_format_.PixelSize());
    // memmove: a view may be copied onto the memory it shows.
    if (pixel_format_ == source.pixel_format_ && IsContiguous() && source.IsContiguous()) {
        // For example, 4 by 3 RGB of one byte per channel moves 12 * 3 = 36 bytes in one call.
        std::memmove(data_, source.data_, row_bytes * std::size_t(height));
        return;
    }
    if (pixel_format_ == source.pixel_format_ && IsPacked() && source.IsPacked()) {
        // Packed but padded rows are moved one at a time, leaving the padding untouched.
        for (int y = 0; y < height; ++y) std::memmove(PixelAddress({0, y}), source.PixelAddress({0, y}), row_bytes);
        return;
    }
    const LineConverter convert = FindLineConverter(source.pixel_format_.channels, source.pixel_format_.component,
                                                    pixel_format_.channels, pixel_format_.component);
    if (!convert)
        Error("Unsupported pixel format conversion (%s to %s)", source.pixel_format_.Text().c_str(),
              pixel_format_.Text().c_str());
    // Each row converts with both images' pixel strides, so views with gaps between pixels work
    // too.
    for (int y = 0; y < height; ++y)
        convert(width, source.PixelAddress({0, y}), source.pixel_stride_, PixelAddress({0, y}), pixel_stride_);
}

void Image::ConvertTo(const PixelFormat& format) {
    if (format != pixel_format_) Reformat(format);
}

void Image::Pack() {
    if (!IsPacked()) Reformat(pixel_format_);
}

void Image::MakeContiguous() {
    if (!IsContiguous()) Reformat(pixel_format_);
}

void Image::Reformat(const PixelFormat& format) {
    // Release leaves data_ null, so Allocate below always makes a new buffer of size_, and old
    // holds the pixels to copy.
    Image old = Release();
    try {
        Allocate(size_, format);
    } catch (...) {
        // Nothing is lost: the image keeps its memory and format.
        TakeMemory(old);
        throw;
    }
    // old goes out of scope here and frees the previous owned buffer, if there was one.
    CopyFrom(old);
}

void Image::ShareMemoryOf(const Image& other) {
    // Both images now point at the same memory with the same ownership flag; callers clear one
    // side, as TakeMemory and Release do.
    data_ = other.data_;
    external_ = other.external_;
    size_ = other.size_;
    line_stride_ = other.line_stride_;
    pixel_stride_ = other.pixel_stride_;
    pixel_format_ = other.pixel_format_;
}

void Image::TakeMemory(Image& other) {
    FreePixels();
    ShareMemoryOf(other);
    other.data_ = nullptr;
    other.external_ = false;
}

void Image::ShareOrCopy(const Image& other) {
    if (OwnsMemoryOf(other)) {
        // Freeing first would leave a view of freed memory.
        Image copy(other.size_, other.pixel_format_, other);
        TakeMemory(copy);
    } else {
        FreePixels();
        ShareMemoryOf(other);
    }
}

bool Image::OwnsMemoryOf(const Image& other) const {
    // An external or empty image owns nothing; an image with no pixels has nothing to be owned.
    if (external_ || !data_ || !other.data_) return false;
    const auto begin = reinterpret_cast<std::uintptr_t>(data_);
    const auto end = begin + BufferBytes(size_, pixel_format_);
    const auto start = reinterpret_cast<std::uintptr_t>(other.data_);
    const int width = other.size_.x, height = other.size_.y;
    // An empty image is checked by its start alone, and one ending exactly at this buffer's end
    // counts.
    if (width <= 0 || height <= 0) return start >= begin && start <= end;
    // The lowest and highest byte the other image's pixels reach.
    const std::ptrdiff_t across = std::ptrdiff_t(width - 1) * other.pixel_stride_;
    const std::ptrdiff_t up = std::ptrdiff_t(height - 1) * other.line_stride_;
    // Strides may be negative. Width 4, pixel stride 3, height 2, line stride -12 gives low =
    // start - 12 and high = start + 9 + 3.
    const std::uintptr_t low = start + std::min<std::ptrdiff_t>(across, 0) + std::min<std::ptrdiff_t>(up, 0);
    const std::uintptr_t high = start + std::max<std::ptrdiff_t>(across, 0) + std::max<std::ptrdiff_t>(up, 0) +
                                std::uintptr_t(other.pixel_format_.PixelSize());
    // The half-open ranges [low, high) and [begin, end) overlap.
    return low < end && high > begin;
}

}  // namespace Nelo
