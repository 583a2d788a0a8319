// The separable filter: each row is convolved into a one-line temporary in
// the image's own format and copied back, so the filter works in place; the
// columns go the same way a block at a time.

#include <algorithm>
#include <cstring>
#include <vector>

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

// Copies one pixel of size bytes; the usual sizes by constant, so that the
// copies of the column pass stay moves of registers.
inline void CopyPixel(unsigned char* to, const unsigned char* from, int size) {
    switch (size) {
        case 1: std::memcpy(to, from, 1); return;
        case 2: std::memcpy(to, from, 2); return;
        case 3: std::memcpy(to, from, 3); return;
        case 4: std::memcpy(to, from, 4); return;
        case 6: std::memcpy(to, from, 6); return;
        case 8: std::memcpy(to, from, 8); return;
        case 12: std::memcpy(to, from, 12); return;
        case 16: std::memcpy(to, from, 16); return;
        default: std::memcpy(to, from, static_cast<std::size_t>(size));
    }
}

// Columns filtered a block at a time: the block's rows are copied into one
// packed line a column, each line convolved as a row is, and the results
// copied back row by row. Memory is walked along rows, not down columns a
// line stride apart; the sums are the same.
constexpr int COLUMN_BLOCK = 32;

void FilterColumns(Image& image, const std::vector<float>& weights) {
    const int width = image.Size().x, height = image.Size().y;
    const PixelFormat format = image.GetPixelFormat();
    const int size = format.PixelSize();
    const std::size_t line = static_cast<std::size_t>(height) * static_cast<std::size_t>(size);
    // Fewer columns a block for very tall images: the block stays near 4 MB.
    const int block = static_cast<int>(std::clamp<std::size_t>((std::size_t(4) << 20) / (2 * line), 1, COLUMN_BLOCK));
    std::vector<unsigned char> lines(line * static_cast<std::size_t>(block)), results(lines.size());
    for (int x0 = 0; x0 < width; x0 += block) {
        const int n = std::min(block, width - x0);
        for (int y = 0; y < height; ++y) {
            const unsigned char* pixel = image.PixelAddress({x0, y});
            unsigned char* target = lines.data() + static_cast<std::size_t>(y) * size;
            for (int i = 0; i < n; ++i, pixel += image.PixelStride(), target += line) CopyPixel(target, pixel, size);
        }
        for (int i = 0; i < n; ++i)
            ConvolveLine(height, lines.data() + i * line, format.channels, format.component, size,
                         results.data() + i * line, format.channels, format.component, size, weights);
        for (int y = 0; y < height; ++y) {
            unsigned char* pixel = image.PixelAddress({x0, y});
            const unsigned char* source = results.data() + static_cast<std::size_t>(y) * size;
            for (int i = 0; i < n; ++i, pixel += image.PixelStride(), source += line) CopyPixel(pixel, source, size);
        }
    }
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
    FilterColumns(*this, FoldedWeights(kernel.weights, height));
}

void Image::Filter(float width) { Filter(CubicFilterKernel(width)); }

}  // namespace Nelo
