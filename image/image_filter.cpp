// The separable filter: each line is convolved into a one-line temporary in
// the image's own format and copied back, so the filter works in place.

#include "image/image.h"
#include "image/kernels/convert_line.h"
#include "image/kernels/convolve_line.h"

namespace Nelo {

namespace {

// Convolves count pixels starting at start, stride bytes apart, through the
// temporary and copies the result back.
void FilterLine(int count, unsigned char* start, int stride, const PixelFormat& format, Image& temporary,
                const std::vector<float>& weights) {
    const int channels = format.channels, component = format.component;
    ConvolveLine(count, start, channels, component, stride, temporary.Data(), channels, component,
                 temporary.PixelStride(), weights);
    ConvertLine(count, temporary.Data(), channels, component, temporary.PixelStride(), start, channels, component,
                stride);
}

}  // namespace

void Image::Filter(const FilterKernel& kernel) {
    const int width = size_.x, height = size_.y;
    if (!data_ || width <= 0 || height <= 0) return;
    {
        Image row({width, 1}, pixel_format_);
        for (int y = 0; y < height; ++y)
            FilterLine(width, PixelAddress({0, y}), pixel_stride_, pixel_format_, row, kernel.weights);
    }
    Image column({height, 1}, pixel_format_);
    for (int x = 0; x < width; ++x)
        FilterLine(height, PixelAddress({x, 0}), line_stride_, pixel_format_, column, kernel.weights);
}

void Image::Filter(float width) { Filter(CubicFilterKernel(width)); }

}  // namespace Nelo
