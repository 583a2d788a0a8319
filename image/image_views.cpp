// Views and copies of an image, pixel access and sampling.

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "image/image.h"
#include "image/kernels/colour_access.h"

namespace Nelo {

namespace {

// The two pixels along an axis of count pixels that a sample coordinate
// (in pixel centres' units, x - 0.5) lies between, clamped to the axis, and
// the weight of the second. Both are pixel 0 before the first centre and the
// last pixel after the last centre, where the weight no longer matters.
struct Neighbours {
    int first, second;
    float weight;
};

Neighbours AxisNeighbours(float coordinate, int count) {
    const float below = std::floor(coordinate);
    // Clamped in float first, so that far or invalid positions convert safely.
    const int i = below >= 0 ? (below < float(count) ? int(below) : count) : -1;
    const int first = i < 0 ? 0 : std::min(i, count - 1);
    const int second = i + 1 < 0 ? 0 : std::min(i + 1, count - 1);
    return {first, second, first == second ? 0.0f : coordinate - float(first)};
}

// The part of the box of corner position and size that lies in an image of
// bounds; an empty part has size 0 on an axis and starts inside the image.
// Wide arithmetic, so that far positions cannot overflow.
Box2i Clip(const Vector2<int>& position, const Vector2<long long>& size, const Vector2<int>& bounds) {
    const auto axis = [](long long start, long long length, int bound, int& low, int& high) {
        const long long end = start + std::max(length, 0LL);
        low = static_cast<int>(std::clamp<long long>(start, 0, bound));
        high = static_cast<int>(std::clamp<long long>(end, low, bound));
    };
    Box2i box;
    axis(position.x, size.x, bounds.x, box.min.x, box.max.x);
    axis(position.y, size.y, bounds.y, box.min.y, box.max.y);
    return box;
}

// An empty box (maximum below minimum on an axis) has no pixels on either axis.
Box2i Clip(const Box2i& box, const Vector2<int>& bounds) {
    if (box.IsEmpty()) return Clip(box.min, {0, 0}, bounds);
    return Clip(box.min, Vector2<long long>(static_cast<long long>(box.max.x) - box.min.x,
                                            static_cast<long long>(box.max.y) - box.min.y),
                bounds);
}

Colour Mix(const Colour& a, const Colour& b, float t) {
    return Colour(a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t,
                  a.alpha + (b.alpha - a.alpha) * t);
}

}  // namespace

Colour Image::GetPixel(const Vector2<int>& position) const {
    Colour colour(0, 0, 0, 0);
    if (position.x >= 0 && position.y >= 0 && position.x < size_.x && position.y < size_.y)
        ReadColour(PixelAddress(position), pixel_format_.channels, pixel_format_.component, colour);
    return colour;
}

void Image::SetPixel(const Vector2<int>& position, const Colour& colour) {
    if (position.x >= 0 && position.y >= 0 && position.x < size_.x && position.y < size_.y)
        WriteColour(PixelAddress(position), pixel_format_.channels, pixel_format_.component, colour);
}

Colour Image::Sample(const Vector2<float>& position) const {
    if (size_.x <= 0 || size_.y <= 0) return Colour(0, 0, 0, 0);
    const Neighbours x = AxisNeighbours(position.x - 0.5f, size_.x);
    const Neighbours y = AxisNeighbours(position.y - 0.5f, size_.y);
    const Colour left = Mix(GetPixel({x.first, y.first}), GetPixel({x.first, y.second}), y.weight);
    const Colour right = Mix(GetPixel({x.second, y.first}), GetPixel({x.second, y.second}), y.weight);
    return Mix(left, right, x.weight);
}

Colour Image::SampleTexture(const Vector2<float>& position) const {
    return Sample(Vector2<float>(float(size_.x) * position.x, float(size_.y) * position.y));
}

Image Image::Viewing(unsigned char* start, const Vector2<int>& size, int line_stride, int pixel_stride,
                     const PixelFormat& format, bool view) const {
    Image result(size, start, line_stride, pixel_stride, format);
    result.CopyAttributes(*this);
    if (!view) result.MakeOwned();
    return result;
}

Image Image::Cropped(const Box2i& box, bool view) const {
    const Box2i inside = Clip(box, size_);
    return Viewing(PixelAddress(inside.min), BoxSize(inside), line_stride_, pixel_stride_, pixel_format_, view);
}

Image Image::Row(int y, bool view) const {
    const Box2i inside = Clip({0, y}, {size_.x, 1}, size_);
    return Viewing(PixelAddress(inside.min), BoxSize(inside), line_stride_, pixel_stride_, pixel_format_, view);
}

Image Image::Channels(int offset, int number, bool view) const {
    const int last = pixel_format_.Components() - 1;
    Assert(offset >= 0 && offset <= last, "Assert failed: between(offset,0,pixel_format.Components()-1)");
    Assert(offset + number - 1 >= 0 && offset + number - 1 <= last,
           "Assert failed: between(offset+number-1,0,pixel_format.Components()-1)");
    return Viewing(ComponentAddress({0, 0}, offset), size_, line_stride_, pixel_stride_,
                   PixelFormat(number, pixel_format_.component), view);
}

Image Image::Subsampled(const Vector2<int>& step, bool view) const {
    return Viewing(data_, Vector2<int>(size_.x / step.x, size_.y / step.y), line_stride_ * step.y,
                   pixel_stride_ * step.x, pixel_format_, view);
}

Image Image::FlippedVertically(bool view) const {
    return Viewing(PixelAddress({0, size_.y - 1}), size_, -line_stride_, pixel_stride_, pixel_format_, view);
}

Image Image::FlippedHorizontally(bool view) const {
    return Viewing(PixelAddress({size_.x - 1, 0}), size_, line_stride_, -pixel_stride_, pixel_format_, view);
}

Image Image::Rotated(bool view) const {
    return Viewing(PixelAddress({size_.x - 1, 0}), Vector2<int>(size_.y, size_.x), -pixel_stride_, line_stride_,
                   pixel_format_, view);
}

Image Image::View() const { return Viewing(data_, size_, line_stride_, pixel_stride_, pixel_format_, true); }

std::unique_ptr<Image> Image::NewView() const { return std::make_unique<Image>(View()); }

Image Image::Copy() const {
    Image result(*this);
    result.MakeOwned();
    return result;
}

std::unique_ptr<Image> Image::Clone() const { return std::make_unique<Image>(Copy()); }

Image Image::Converted(const PixelFormat& format) const {
    if (format == pixel_format_) return View();
    Image result(size_, format, *this);
    result.CopyAttributes(*this);
    return result;
}

std::unique_ptr<Image> Image::NewConverted(const PixelFormat& format) const {
    return std::make_unique<Image>(Converted(format));
}

Image Image::Packed() const { return IsPacked() ? View() : Copy(); }

Image Image::Contiguous() const { return IsContiguous() ? View() : Copy(); }

std::unique_ptr<Image> Image::GetImage(const Box2i& box) const { return std::make_unique<Image>(Cropped(box, true)); }

namespace {

// The region of the image at position that overlaps this one's bounds, in
// this image's coordinates and in the other's.
struct Overlap {
    Box2i here, there;
};

Overlap OverlapOf(const Vector2<int>& position, const Vector2<int>& size, const Vector2<int>& bounds) {
    const Box2i here = Clip(position, Vector2<long long>(size.x, size.y), bounds);
    const auto shift = [&](int value, int start) { return static_cast<int>(static_cast<long long>(value) - start); };
    const Box2i there(shift(here.min.x, position.x), shift(here.min.y, position.y), shift(here.max.x, position.x),
                      shift(here.max.y, position.y));
    return {here, there};
}

}  // namespace

void Image::Get(const Vector2<int>& position, Image& image) const {
    const Overlap overlap = OverlapOf(position, image.Size(), size_);
    if (BoxSize(overlap.here).x == 0 || BoxSize(overlap.here).y == 0) return;
    image.Cropped(overlap.there, true).CopyFrom(Cropped(overlap.here, true));
}

void Image::Set(const Vector2<int>& position, const Image& image) {
    const Overlap overlap = OverlapOf(position, image.Size(), size_);
    if (BoxSize(overlap.here).x == 0 || BoxSize(overlap.here).y == 0) return;
    Cropped(overlap.here, true).CopyFrom(image.Cropped(overlap.there, true));
}

}  // namespace Nelo
