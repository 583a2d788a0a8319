// The separable filter: each row is convolved into a one-line temporary in
// the image's own format and copied back, so the filter works in place; the
// columns are then summed a whole row at a time from a ring of source rows.

#include <algorithm>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The columns filtered a row at a time. Each source row is read once into a
// ring of float rows (ComponentToFloat of every component, as the line
// kernels read it); each output row is then the weighted sum of the ring's
// rows, added in weight order from zero in single precision, and converted
// once into the image. Memory is walked along rows, and the sums, products
// and conversions are those of ConvolveLine down each column. The ring holds
// as many rows as there are taps (or the whole height); for very wide
// kernels the columns go in strips, so that the ring stays near 1 MB.
constexpr std::size_t RING_FLOATS = std::size_t(1) << 18;
constexpr int MINIMUM_STRIP = 64;

// sums[i] = ((0 + rows[0][i] w0) + rows[1][i] w1) + ..., for count values.
void SumRows(std::size_t count, const std::vector<const float*>& rows, const std::vector<float>& weights,
             float* sums) {
    const std::size_t taps = weights.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16) {
        __m128 a = _mm_setzero_ps(), b = a, c = a, d = a;
        for (std::size_t j = 0; j < taps; ++j) {
            const float* row = rows[j] + i;
            const __m128 w = _mm_set1_ps(weights[j]);
            a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(row), w));
            b = _mm_add_ps(b, _mm_mul_ps(_mm_loadu_ps(row + 4), w));
            c = _mm_add_ps(c, _mm_mul_ps(_mm_loadu_ps(row + 8), w));
            d = _mm_add_ps(d, _mm_mul_ps(_mm_loadu_ps(row + 12), w));
        }
        _mm_storeu_ps(sums + i, a);
        _mm_storeu_ps(sums + i + 4, b);
        _mm_storeu_ps(sums + i + 8, c);
        _mm_storeu_ps(sums + i + 12, d);
    }
#endif
    for (; i < count; ++i) {
        float sum = 0.0f;
        for (std::size_t j = 0; j < taps; ++j) sum = sum + rows[j][i] * weights[j];
        sums[i] = sum;
    }
}

void FilterColumns(Image& image, const std::vector<float>& weights) {
    const int width = image.Size().x, height = image.Size().y;
    const PixelFormat format = image.GetPixelFormat();
    const int channels = format.channels, component = format.component, stride = image.PixelStride();
    const int taps = static_cast<int>(weights.size()), centre = taps / 2;
    const int ringRows = std::clamp(taps, 1, height);
    const int strip = std::clamp(static_cast<int>(RING_FLOATS / (static_cast<std::size_t>(ringRows) * channels)),
                                 MINIMUM_STRIP, width);
    const std::size_t values = static_cast<std::size_t>(strip) * channels;
    std::vector<float> ring(values * static_cast<std::size_t>(ringRows)), sums(values);
    std::vector<const float*> rows(static_cast<std::size_t>(taps));
    const int floatStride = channels * static_cast<int>(sizeof(float));
    for (int x0 = 0; x0 < width; x0 += strip) {
        const int n = std::min(strip, width - x0);
        const std::size_t count = static_cast<std::size_t>(n) * channels;
        int loaded = -1;
        for (int y = 0; y < height; ++y) {
            // Each row is read before the output overwrites it: the last tap
            // of output y reads row y or a later one.
            for (const int last = std::min(y + taps - 1 - centre, height - 1); loaded < last;) {
                ++loaded;
                ConvertLine(n, image.PixelAddress({x0, loaded}), channels, component, stride,
                            ring.data() + static_cast<std::size_t>(loaded % ringRows) * values, channels,
                            FLOAT_COMPONENT, floatStride);
            }
            for (int j = 0; j < taps; ++j)
                rows[static_cast<std::size_t>(j)] =
                    ring.data() + static_cast<std::size_t>(std::clamp(y + j - centre, 0, height - 1) % ringRows) * values;
            SumRows(count, rows, weights, sums.data());
            // A half stores a sum equal to zero, or not a number, as +0.
            if (component == HALF_COMPONENT)
                for (std::size_t i = 0; i < count; ++i)
                    if (sums[i] == 0.0f || sums[i] != sums[i]) sums[i] = 0.0f;
            ConvertLine(n, sums.data(), channels, FLOAT_COMPONENT, floatStride, image.PixelAddress({x0, y}), channels,
                        component, stride);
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
