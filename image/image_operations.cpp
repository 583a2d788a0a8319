// Whole-image operations: each walks the image row by row, or column by
// column, and hands every line to a line kernel with its own strides, so they
// work on views of any strides.

#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/errors.h"
#include "image/image.h"
#include "image/kernels/curve.h"
#include "image/kernels/decimate_line.h"
#include "image/kernels/lut3d_line.h"
#include "image/kernels/over_line.h"
#include "image/kernels/point_operations.h"
#include "image/kernels/resample_line.h"

namespace Nelo {

namespace {

// A row or a column of an image as the kernels take it.
struct Line {
    // The line's first pixel, the format's channel count and component type, and the byte step
    // between pixels, which may be negative in a view.
    unsigned char* start;
    int channels, component, stride;
};

// Rows step by the pixel stride from the pixel at x = 0; the address is null for an image without
// pixels.
Line RowOf(const Image& image, int y) {
    const PixelFormat f = image.GetPixelFormat();
    return {image.PixelAddress({0, y}), f.channels, f.component, image.PixelStride()};
}

// Columns step by the line stride, so the kernels walk from row 0 up to the top row whatever the
// stride's sign.
Line ColumnOf(const Image& image, int x) {
    const PixelFormat f = image.GetPixelFormat();
    return {image.PixelAddress({x, 0}), f.channels, f.component, image.LineStride()};
}

// Calls operation(count, start, channels, component, stride) on every row.
template <typename Operation>
void ForEachRow(const Image& image, Operation operation) {
    for (int y = 0; y < image.Size().y; ++y) {
        const Line row = RowOf(image, y);
        operation(image.Size().x, row.start, row.channels, row.component, row.stride);
    }
}

// The integer part of a float, clamped in float to the int range; 0 for a
// value that is not a number.
int TruncatedToInt(float value) {
    // Converting a float outside the int range is undefined in C++, so the ends are clamped first;
    // 2^31 is exact in float, INT_MAX is not. Truncation is toward zero: -3.9 gives -3.
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

// Narrows long long sums, such as a coordinate plus a size, saturating at the int ends instead of
// wrapping.
int ClampedToInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace

void Image::Over(const Image& over, float opacity) {
    // Each line carries its own format, so over may differ from this image in format and strides;
    // only the sizes must match.
    Assert(size_ == over.size_, "Assert failed: Size()==over.Size()");
    for (int y = 0; y < size_.y; ++y) {
        const Line from = RowOf(over, y), to = RowOf(*this, y);
        OverLine(size_.x, from.start, from.channels, from.component, from.stride, to.start, to.channels,
                 to.component, to.stride, opacity);
    }
}

void Image::Paste(const Image& image, const Vector2<int>& offset, bool over, float opacity) {
    // The source rectangle, clipped to this image in the source's coordinates.
    const long long dx0 = -static_cast<long long>(offset.x), dy0 = -static_cast<long long>(offset.y);
    const long long dx1 = size_.x + dx0, dy1 = size_.y + dy0;
    const long long rx1 = image.size_.x, ry1 = image.size_.y;
    if (!(dx1 >= 0 && dy1 >= 0 && dx0 < rx1 && dy0 < ry1)) return;
    // Example: this 100 x 50, source 30 x 30, offset (80, -10): dx is -80..20 and dy 10..60, so
    // source is x 0..20, y 10..30, and target x 80..100, y 0..20.
    const Box2i source(int(std::clamp(0LL, dx0, dx1)), int(std::clamp(0LL, dy0, dy1)),
                       int(std::clamp(rx1, dx0, dx1)), int(std::clamp(ry1, dy0, dy1)));
    if (source.IsEmpty()) return;
    const Box2i target(source.min.x + offset.x, source.min.y + offset.y, source.max.x + offset.x,
                       source.max.y + offset.y);
    // Both are views, so writing through to changes this image's own pixels.
    const Image from = image.Cropped(source, true);
    Image to = Cropped(target, true);
    if (over)
        to.Over(from, opacity);
    else
        to.CopyFrom(from);
}

void Image::Lut3d(const ColourTable3d& table) {
    ForEachRow(*this, [&](int n, void* row, int c, int t, int s) { Lut3dLine(n, row, c, t, s, table); });
}

void Image::Curves(const Lut& lut) {
    // The lut's red, green and blue curves, in that order, form the array handed to every row.
    const Curve curves[3] = {lut.red, lut.green, lut.blue};
    ForEachRow(*this, [&](int n, void* row, int c, int t, int s) { CurvesLine(n, row, c, t, s, curves); });
}

void Image::Add(const Colour& colour) {
    ForEachRow(*this, [&](int n, void* row, int c, int t, int s) { AddLine(n, row, c, t, s, colour); });
}

void Image::Multiply(const Colour& colour) {
    ForEachRow(*this, [&](int n, void* row, int c, int t, int s) { MultiplyLine(n, row, c, t, s, colour); });
}

void Image::Gamma(const Colour& gamma) {
    // Each exponent is the reciprocal of its gamma: a gamma of 2.2 raises 0.25 to about 0.4545,
    // giving about 0.533.
    const Colour exponents(1.0f / gamma.red, 1.0f / gamma.green, 1.0f / gamma.blue, 1.0f / gamma.alpha);
    ForEachRow(*this, [&](int n, void* row, int c, int t, int s) { PowerLine(n, row, c, t, s, exponents); });
}

// Rows are decimated into an intermediate of width / d by the full height, then its columns into
// the result: 1001 x 500 with d 4 gives 250 x 500, then 250 x 125, integer division dropping
// leftover pixels.
Image Image::Downsampled(const FilterKernel& kernel, int d) const {
    if (d < 1) Error("Downsampling factor below 1: %d", d);
    const int width = size_.x, height = size_.y;
    Image result;
    {
        Image rows({width / d, height}, pixel_format_);
        if (rows.Data())
            for (int y = 0; y < height; ++y) {
                const Line from = RowOf(*this, y), to = RowOf(rows, y);
                DecimateLine(width, from.start, from.channels, from.component, from.stride, to.start, to.channels,
                             to.component, to.stride, kernel.weights, d);
            }
        result.Allocate({width / d, height / d}, pixel_format_);
        if (result.Data())
            for (int x = 0; x < rows.Size().x; ++x) {
                const Line from = ColumnOf(rows, x), to = ColumnOf(result, x);
                DecimateLine(height, from.start, from.channels, from.component, from.stride, to.start, to.channels,
                             to.component, to.stride, kernel.weights, d);
            }
    }
    result.CopyAttributes(*this);
    return result;
}

Image Image::Downsampled(float width, int d) const { return Downsampled(CubicFilterKernel(width), d); }

// Rows go through xTable into nx by the full height, then columns through yTable into nx by ny;
// each table's span count is the output length on its axis.
Image Image::Resampled(const ResampleTable& xTable, const ResampleTable& yTable) const {
    const int nx = static_cast<int>(xTable.spans.size()), ny = static_cast<int>(yTable.spans.size());
    Image result;
    {
        Image rows({nx, size_.y}, pixel_format_);
        // Equal length alone selects a plain copy, whatever the spans hold: 640 spans on a
        // 640-wide image copy the rows through CopyFrom.
        if (nx == size_.x) {
            rows.CopyFrom(*this);
        } else if (rows.Data()) {
            for (int y = 0; y < size_.y; ++y) {
                const Line from = RowOf(*this, y), to = RowOf(rows, y);
                ResampleLine(from.start, from.channels, from.component, from.stride, to.start, to.channels,
                             to.component, to.stride, xTable);
            }
        }
        result.Allocate({nx, ny}, pixel_format_);
        if (ny == rows.Size().y) {
            result.CopyFrom(rows);
        } else if (result.Data()) {
            for (int x = 0; x < nx; ++x) {
                const Line from = ColumnOf(rows, x), to = ColumnOf(result, x);
                ResampleLine(from.start, from.channels, from.component, from.stride, to.start, to.channels,
                             to.component, to.stride, yTable);
            }
        }
    }
    result.CopyAttributes(*this);
    return result;
}

namespace {

void CheckResize(const Vector2<int>& size) {
    if (size.x < 1 || size.y < 1) Error("Resize to a size below 1: %d x %d", size.x, size.y);
}

}  // namespace

Image Image::Resized(const Vector2<int>& size, const ResizeFilter& filter) const {
    CheckResize(size);
    // Source pixels per output pixel: 1920 to 640 gives 3, 640 to 1920 about 0.333.
    const float sx = float(size_.x) / float(size.x);
    const float sy = float(size_.y) * (1.0f / float(size.y));
    // Support in source pixels grows with the scale and is at least 1.01: a filter width of 2
    // gives 6 at scale 3, but 1.01, not 0.667, at scale 0.333.
    const float wx = std::max(sx * filter.width, 1.01f), wy = std::max(sy * filter.width, 1.01f);
    const FilterFunction& function = *filter.filter;
    const ResampleTable xTable = MakeResampleTable(function, size.x, sx, size_.x, wx);
    const ResampleTable yTable = MakeResampleTable(function, size.y, sy, size_.y, wy);
    return Resampled(xTable, yTable);
}

Image Image::Resized(const Vector2<int>& size, float blur) const {
    CheckResize(size);
    // Gaussian support is 2.6 blur times the scale, at least 2 source pixels: blur 1 at scale 3
    // gives 7.8.
    const float radius = 2.6f * blur;
    const float sx = float(size_.x) / float(size.x);
    const float sy = float(size_.y) * (1.0f / float(size.y));
    const float wx = std::max(sx * radius, 2.0f), wy = std::max(sy * radius, 2.0f);
    return Resampled(MakeGaussianResampleTable(size.x, sx, size_.x, wx, 0.0001f),
                     MakeGaussianResampleTable(size.y, sy, size_.y, wy, 0.0001f));
}

// Pieces go min x, min y, max x, max y: on a 100 x 50 reference, "10,20,-10,-20" gives (10, 20) to
// (90, 30).
Box2i ParseBox(const Box2i& reference, const String& text) {
    const Strings pieces = Split(text, ",");
    if (pieces.Number() != 4) Error("Expecting four coordinates for a box: %s", text.c_str());
    return Box2i(ParseBoxCoordinate(reference, *pieces[0], true), ParseBoxCoordinate(reference, *pieces[1], false),
                 ParseBoxCoordinate(reference, *pieces[2], true), ParseBoxCoordinate(reference, *pieces[3], false));
}

int ParseBoxCoordinate(const Box2i& reference, const String& text, bool xAxis) {
    const String trimmed = Trimmed(text);
    const Vector2<int> size = BoxSize(reference);
    const std::size_t percent = trimmed.find('%');
    // The number before % scales the base chosen by the unit after it: on a 200 x 80 reference,
    // "25%y" gives 20 on either axis and "-25%" on x gives 75% of 200, 150.
    if (percent != String::npos) {
        float value = FloatFromText(trimmed.substr(0, percent));
        const String unit = Trimmed(trimmed.substr(percent + 1));
        const int base = unit == "x" ? size.x : unit == "y" ? size.y : xAxis ? size.x : size.y;
        if (value < 0.0f) value += 100.0f;
        return TruncatedToInt(value * float(base) * 0.01f);
    }
    // strtoll reads leading digits and ignores the rest, so "12px" gives 12 and text without a
    // number 0; counting back does not stop at zero: -300 on a width of 100 gives -200.
    const long long number = std::strtoll(trimmed.c_str(), nullptr, 10);
    if (number < 0) return ClampedToInt(number + (xAxis ? size.x : size.y));
    return ClampedToInt(number);
}

// Displayed aspect is width over height times pixel aspect: an image no wider than the box keeps
// the box's height and narrows on x, else keeps its width and shortens on y, shifted by the
// alignment fraction of the slack.
Box2i FitBox(const Box2i& box, const Vector2<int>& size, float pixelAspect, float boxPixelAspect,
             const Vector2<int>& alignment) {
    const Vector2<int> boxSize = BoxSize(box);
    if (boxSize.x <= 0 || boxSize.y <= 0 || size.x <= 0 || size.y <= 0) return box;
    const float bw = float(boxSize.x), bh = float(boxSize.y);
    const float imageAspect = (float(size.x) / float(size.y)) * pixelAspect;
    const float boxAspect = (1.0f / bh) * bw * boxPixelAspect;
    const auto fraction = [](int align) { return align == 0 ? 0.0f : align == 1 ? 0.5f : 1.0f; };
    Box2i result = box;
    // Example: box 1920 x 1080, image 1440 x 1080, square pixels: 1.333 is at most 1.778, nw is
    // 1440, and centring shifts by 240, spanning min.x + 240 to min.x + 1680.
    if (imageAspect <= boxAspect) {
        const float nw = std::round((1.0f / boxPixelAspect) * float(size.x) * (1.0f / float(size.y)) * bh * pixelAspect);
        const float shift = fraction(alignment.x) * (bw - nw);
        result.min.x = TruncatedToInt(float(box.min.x) + shift);
        result.max.x = TruncatedToInt(nw + float(box.min.x) + shift);
    } else {
        const float nh = std::round(float(size.y) * (1.0f / (float(size.x) * pixelAspect)) * bw * boxPixelAspect);
        const float shift = fraction(alignment.y) * (bh - nh);
        result.min.y = TruncatedToInt(float(box.min.y) + shift);
        result.max.y = TruncatedToInt(nh + float(box.min.y) + shift);
    }
    return result;
}

}  // namespace Nelo
