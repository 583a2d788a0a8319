// The separable filter: each line is convolved into a one-line temporary in
// the image's own format and copied back, so the filter works in place.

#include <algorithm>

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

// The weights for lines of count pixels. A tap more than count - 1 pixels
// from the centre reads an end pixel for every output, as does the outermost
// tap within that reach, so its weight is added to that tap's: a line needs
// at most 2 count - 1 weights however wide the kernel. The centre stays at
// the middle (size / 2), padded with zero weights where needed.
std::vector<float> FoldedWeights(const std::vector<float>& weights, int count) {
    const int size = static_cast<int>(weights.size()), centre = size / 2;
    const int reach = count - 1;
    if (centre <= reach && size - 1 - centre <= reach) return weights;
    std::vector<float> folded(static_cast<std::size_t>(2 * reach + 1), 0.0f);
    for (int j = 0; j < size; ++j) folded[static_cast<std::size_t>(std::clamp(j - centre, -reach, reach) + reach)] += weights[static_cast<std::size_t>(j)];
    return folded;
}

}  // namespace

void Image::Filter(const FilterKernel& kernel) {
    const int width = size_.x, height = size_.y;
    if (!data_ || width <= 0 || height <= 0) return;
    {
        const std::vector<float> weights = FoldedWeights(kernel.weights, width);
        Image row({width, 1}, pixel_format_);
        for (int y = 0; y < height; ++y)
            FilterLine(width, PixelAddress({0, y}), pixel_stride_, pixel_format_, row, weights);
    }
    const std::vector<float> weights = FoldedWeights(kernel.weights, height);
    Image column({height, 1}, pixel_format_);
    for (int x = 0; x < width; ++x)
        FilterLine(height, PixelAddress({x, 0}), line_stride_, pixel_format_, column, weights);
}

void Image::Filter(float width) { Filter(CubicFilterKernel(width)); }

}  // namespace Nelo
