#pragma once
// The in-memory raster: pixels of any of the sixteen pixel formats over a
// packed buffer the image owns, or over memory that belongs to someone else
// (a view, or wrapped memory), with an attribute store and a pixel aspect
// ratio. Pixel (x, y) starts at data + x * pixel stride + y * line stride;
// row 0 is the bottom row. Views (crops, flips, rotations, channel subsets,
// subsamples) only choose a start address and two strides, so strides may be
// negative; any view becomes an owned packed copy on demand.

#include <cstddef>
#include <memory>

#include "base/resources.h"
#include "core/box.h"
#include "core/colour.h"
#include "core/owned.h"
#include "core/vector.h"
#include "image/kernels/filter_kernel.h"
#include "image/kernels/multi_array.h"
#include "image/kernels/resample_table.h"
#include "image/kernels/pixel_format.h"
#include "image/lut.h"
#include "image/pixel_aspect_ratio.h"
#include "image/virtual_image.h"

namespace Nelo {

class FileFormatList;
class InputStream;
class OutputStream;

// The filter of Image::Resized: the filter function and the multiple of the
// scale that gives the filter's width.
struct ResizeFilter {
    OwnedPointer<FilterFunction> filter;
    float width = 1.0f;
};

class Image : public VirtualImage, public VirtualTexture {
public:
    // The image file formats and their registry, in imageformats/.
    class JpegFormat;
    class TiffFormat;
    class CineonFormat;
    class DpxFormat;
    class PngFormat;
    static const FileFormatList file_formats;

    // Size (0, 0), four byte channels, no pixels.
    Image();
    // An owned buffer of undefined pixels.
    Image(const Vector2<int>& size, const PixelFormat& format);
    // Wraps memory of the caller, which must outlive the image; nothing is
    // allocated, copied or ever freed.
    Image(const Vector2<int>& size, void* data, int line_stride, int pixel_stride, const PixelFormat& format);
    // An owned copy of source, which must have the size, in the format.
    Image(const Vector2<int>& size, const PixelFormat& format, const Image& source);
    // A view of an external source's memory, a packed deep copy of an owned
    // one; attributes and pixel aspect are copied.
    Image(const Image& other);
    // Loads the file through the registry, which picks the format by the
    // "format" option or the extension; stream and options may be null.
    // Defined in imageformats/.
    Image(const String& path, InputStream* stream, const Resources* options);
    // Takes over other's memory, whoever owns it, and copies its attributes;
    // other keeps its geometry but has no pixels.
    Image(Image&& other);
    ~Image() override;
    // As the copy constructor, keeping this image's id: an external source is
    // viewed, an owned one copied into this image's buffer when size and
    // format already match. A source viewing this image's own buffer is
    // copied into a fresh owned buffer before the old one is freed.
    Image& operator=(const Image& other);

    // Writes the image through the registry, as the loading constructor reads.
    void Save(const String& path, OutputStream* stream, const Resources* options) const;

    // Memory. Allocate keeps an owned buffer of the same size and format with
    // its pixels; otherwise the old buffer is freed and a new one of
    // undefined pixels allocated. A negative size, or one whose byte count
    // does not fit, raises before anything changes; a failed allocation
    // raises and leaves the image empty with size (0, 0).
    void Allocate(const Vector2<int>& size, const PixelFormat& format);
    // Frees an owned buffer, then wraps the memory as the wrapping
    // constructor does. Memory inside the own buffer is first copied into a
    // fresh owned buffer, so the image ends owning it.
    void SetExternal(const Vector2<int>& size, void* data, int line_stride, int pixel_stride,
                     const PixelFormat& format);
    // Frees an owned buffer; no pixels afterwards, the geometry stays.
    void FreePixels();
    // Hands the memory and its ownership to the returned image (without
    // attributes); this image keeps its geometry but has no pixels.
    Image Release();
    // Replaces external memory by an owned buffer with the same pixels.
    void MakeOwned();
    // The attribute store and pixel aspect ratio of other.
    void CopyAttributes(const Image& other);

    // Copies the source's pixels into this image's memory, converting the
    // format: one block copy when both are contiguous in one format, one
    // copy per row when both are packed in one format, else one converter
    // for all rows. Raises "Assert failed: Size()==image.Size()".
    void CopyFrom(const Image& source);
    // These end owning a new packed buffer when they change anything; the
    // attributes and pixel aspect stay.
    void ConvertTo(const PixelFormat& format);
    void Pack();
    void MakeContiguous();

    Vector2<int> Size() const override { return size_; }
    PixelFormat GetPixelFormat() const override { return pixel_format_; }
    int LineStride() const { return line_stride_; }
    int PixelStride() const { return pixel_stride_; }
    // Pixels follow one another without gaps.
    bool IsPacked() const { return pixel_stride_ == pixel_format_.PixelSize(); }
    // Packed, and rows follow one another upwards without gaps.
    bool IsContiguous() const {
        return IsPacked() && static_cast<long long>(line_stride_) == static_cast<long long>(size_.x) * pixel_stride_;
    }
    // The memory does not belong to this image.
    bool IsExternal() const { return external_; }
    // The address of pixel (0, 0); null without pixels.
    unsigned char* Data() const { return data_; }
    // No bounds are checked. Null without pixels.
    unsigned char* PixelAddress(const Vector2<int>& position) const {
        if (!data_) return nullptr;
        return data_ + static_cast<std::ptrdiff_t>(position.x) * pixel_stride_ +
               static_cast<std::ptrdiff_t>(position.y) * line_stride_;
    }
    unsigned char* ComponentAddress(const Vector2<int>& position, int n) const {
        if (!data_) return nullptr;
        return PixelAddress(position) + static_cast<std::ptrdiff_t>(n) * pixel_format_.ComponentSize();
    }

    Resources& Attributes() { return attributes_; }
    const Resources& Attributes() const { return attributes_; }
    PixelAspectRatio PixelAspect() const { return pixel_aspect_; }
    void SetPixelAspect(PixelAspectRatio ratio) { pixel_aspect_ = ratio; }

    // Composites over onto this image in place: this = over k + this (1 -
    // over alpha k). Raises "Assert failed: Size()==over.Size()".
    void Over(const Image& over, float opacity);
    // Puts image's pixel (0, 0) at offset of this image, clipped to both;
    // copies, converting the format, or composites with the over flag.
    void Paste(const Image& image, const Vector2<int>& offset, bool over, float opacity);
    // Colour operations on every pixel in place; Gamma raises each channel
    // to 1 / the colour's channel.
    void Lut3d(const ColourTable3d& table);
    void Curves(const Lut& lut);
    void Add(const Colour& colour);
    void Multiply(const Colour& colour);
    void Gamma(const Colour& gamma);
    // Filtered and decimated by d on both axes: (width / d, height / d), this
    // image's format, attributes and pixel aspect. Raises "Downsampling
    // factor below 1: " with d for d < 1.
    Image Downsampled(const FilterKernel& kernel, int d) const;
    Image Downsampled(float width, int d) const;
    // Resampled through one table per axis, rows first; an axis whose table
    // has as many spans as the image is long is copied.
    Image Resampled(const ResampleTable& xTable, const ResampleTable& yTable) const;
    // Raise "Resize to a size below 1: " with the size when a dimension is
    // below 1; the filter form raises "Tried to dereference NULL pointer"
    // without a filter function.
    Image Resized(const Vector2<int>& size, const ResizeFilter& filter) const;
    Image Resized(const Vector2<int>& size, float blur) const;

    // Separable convolution in place: every row, then every column, is
    // correlated with the kernel's weights, centred at its length / 2
    // rounded down whatever its centre says, the ends of each line repeated.
    // Filtering through a view changes the viewed memory.
    void Filter(const FilterKernel& kernel);
    // Filter with the cubic bell of CubicFilterKernel(width).
    void Filter(float width);

    // Outside the image GetPixel gives (0, 0, 0, 0) and SetPixel does nothing.
    Colour GetPixel(const Vector2<int>& position) const;
    void SetPixel(const Vector2<int>& position, const Colour& colour);
    // Bilinear between the centres of the four nearest pixels (pixel i
    // covers [i, i + 1)); beyond the outer centres the edge pixels hold.
    // (0, 0, 0, 0) for an image without pixels.
    Colour Sample(const Vector2<float>& position) const;
    // Sample with (0, 0)-(1, 1) spanning the whole image, y = 0 at the bottom.
    Colour SampleTexture(const Vector2<float>& position) const override;

    // Views share this image's memory and copy its attributes and pixel
    // aspect; with view false the result is an owned packed copy with
    // positive strides instead. Boxes and rows are clipped to the image: the
    // part outside is left out, and one wholly outside gives no pixels.
    Image Cropped(const Box2i& box, bool view) const;
    Image Row(int y, bool view) const;
    // number consecutive channels from channel offset; raises when they do
    // not lie within the format's channels.
    Image Channels(int offset, int number, bool view) const;
    // Every step.x-th pixel of every step.y-th row, from pixel (0, 0).
    Image Subsampled(const Vector2<int>& step, bool view) const;
    Image FlippedVertically(bool view) const;
    Image FlippedHorizontally(bool view) const;
    // A quarter turn clockwise as displayed: new pixel (x, y) is old pixel
    // (width - 1 - y, x).
    Image Rotated(bool view) const;

    Image View() const;
    std::unique_ptr<Image> NewView() const;
    // Always an owned packed copy.
    Image Copy() const;
    std::unique_ptr<Image> Clone() const;
    // A view when nothing has to change, else an owned copy.
    Image Converted(const PixelFormat& format) const;
    std::unique_ptr<Image> NewConverted(const PixelFormat& format) const;
    Image Packed() const;
    Image Contiguous() const;

    // GetImage is a view of the box; Get and Set copy through views of the
    // region, converting the format. All three are clipped to this image:
    // Get and Set move only the pixels of the region that lie in it.
    std::unique_ptr<Image> GetImage(const Box2i& box) const override;
    void Get(const Vector2<int>& position, Image& image) const override;
    void Set(const Vector2<int>& position, const Image& image) override;

private:
    // An image over this image's memory with this image's attributes, made
    // owned when view is false.
    Image Viewing(unsigned char* start, const Vector2<int>& size, int line_stride, int pixel_stride,
                  const PixelFormat& format, bool view) const;
    // Takes the memory, geometry and ownership flag of other, freeing nothing.
    void ShareMemoryOf(const Image& other);
    // Frees an owned buffer, then takes over other's memory and ownership;
    // other keeps its geometry but has no pixels.
    void TakeMemory(Image& other);
    // Takes other's memory as external memory, or, when it lies in this
    // image's own buffer, an owned copy of its pixels.
    void ShareOrCopy(const Image& other);
    // True when the pixels of other lie in this image's owned buffer.
    bool OwnsMemoryOf(const Image& other) const;
    // Replaces the memory by an owned packed copy in the format.
    void Reformat(const PixelFormat& format);

    unsigned char* data_ = nullptr;
    bool external_ = false;
    Vector2<int> size_{0, 0};
    int line_stride_ = 0;
    int pixel_stride_ = 0;
    PixelFormat pixel_format_;
    Resources attributes_;
    PixelAspectRatio pixel_aspect_;
};

// Four comma-separated coordinates relative to the reference's size (see
// ParseBoxCoordinate). Raises "Expecting four coordinates for a box: " + text.
Box2i ParseBox(const Box2i& reference, const String& text);
// An integer, negative ones counted back from the reference's size on the
// axis, or a percentage "p%", "p%x" or "p%y" of the axis's, the width's or
// the height's size, negative percentages counted back from 100.
int ParseBoxCoordinate(const Box2i& reference, const String& text, bool xAxis);
// The largest part of box that shows an image of size and pixel aspect
// undistorted; alignment per axis 0 low, 1 centred, other values high. An
// empty box or an image without pixels gives the box unchanged.
Box2i FitBox(const Box2i& box, const Vector2<int>& size, float pixelAspect, float boxPixelAspect,
             const Vector2<int>& alignment);

}  // namespace Nelo
