#include "image/kernels/resample_table.h"

#include <cmath>
#include <cstddef>

namespace Nelo {

namespace {

// Tap indices stay well inside int: a bound is compared in floating point
// before it is converted, so no huge value reaches the conversion.
constexpr double TAP_LIMIT = double(1 << 30);

long long TapBound(double x) {
    if (x < -TAP_LIMIT) return -(1LL << 30);
    if (x > TAP_LIMIT) return 1LL << 30;
    return static_cast<long long>(x);
}

// The nearest source pixel to a centre, halves away from zero; NaN gives 0.
int NearestPixel(float centre, int sourceLength) {
    const float p = std::round(centre);
    if (!(p > 0.0f)) return 0;
    if (p >= float(sourceLength - 1)) return sourceLength - 1;
    return static_cast<int>(p);
}

// The procedure both builders share, one output pixel after another:
// halfWidth() gives the reach of the taps (called once for each bound),
// weightOf(centre, tap) the raw weight of a tap and keep(weight) whether a
// merged weight at either end of the run stays.
template <typename HalfWidth, typename TapWeight, typename Keep>
ResampleTable BuildTable(int count, float scale, int sourceLength, HalfWidth&& halfWidth, TapWeight&& weightOf,
                         Keep&& keep) {
    ResampleTable table;
    if (count <= 0 || sourceLength < 1) return table;
    table.spans.reserve(std::size_t(count));
    const long long last = sourceLength - 1;
    std::vector<float> merged;  // one weight per source pixel of the current run
    for (int i = 0; i < count; ++i) {
        const float centre = (float(i) + 0.5f) * scale - 0.5f;
        const double lower = std::ceil(double(centre) - double(halfWidth()));
        const double upper = std::ceil(double(centre) + double(halfWidth()));
        // A centre or reach that is infinite or not a number has no taps, and
        // the output reads its nearest pixel.
        long long lo = 0, hi = 0;
        if (std::isfinite(lower) && std::isfinite(upper)) {
            lo = TapBound(lower);
            hi = TapBound(upper);
        }
        merged.clear();
        long long firstPixel = 0, previous = -1;
        for (long long j = lo; j < hi; ++j) {
            const long long pixel = j < 0 ? 0 : j > last ? last : j;
            const float w = weightOf(centre, j);
            // Taps past either end fall on the end pixel and merge there.
            if (!merged.empty() && pixel == previous) {
                merged.back() += w;
            } else {
                if (merged.empty()) firstPixel = pixel;
                merged.push_back(w);
                previous = pixel;
            }
        }
        std::size_t front = 0, back = merged.size();
        while (front < back && !keep(merged[front])) ++front;
        while (back > front && !keep(merged[back - 1])) --back;
        float sum = 0.0f;
        for (std::size_t k = front; k < back; ++k) sum += merged[k];
        if (back > front && sum > 0.0f) {
            table.spans.push_back({int(firstPixel + static_cast<long long>(front)), int(back - front)});
            for (std::size_t k = front; k < back; ++k) table.weights.push_back(merged[k] / sum);
        } else {
            table.spans.push_back({NearestPixel(centre, sourceLength), 1});
            table.weights.push_back(1.0f);
        }
    }
    return table;
}

}  // namespace

ResampleTable MakeResampleTable(const FilterFunction& filter, int count, float scale, int sourceLength,
                                float width) {
    return BuildTable(
        count, scale, sourceLength, [&] { return filter.Radius() * width; },
        // centre - j is exact in double; only the quotient is rounded to float.
        [&](float centre, long long j) { return filter.Weight(float((double(centre) - double(j)) / double(width))); },
        [](float w) { return std::fabs(w) > 0.0f; });
}

ResampleTable MakeGaussianResampleTable(int count, float scale, int sourceLength, float radius, float threshold) {
    // 1 / (1 - e^-8) and e^-8: the bell runs from 1 at its centre to about 0 at the radius.
    constexpr double GAIN = double(1.0003356f);
    constexpr double FLOOR = double(0.00033546262f);
    const double reciprocal = 1.0 / double(radius);
    return BuildTable(
        count, scale, sourceLength, [&] { return radius; },
        [&](float centre, long long j) {
            const double t = (double(centre) - double(j)) * reciprocal;
            if (t > 1.0 || t < -1.0) return 0.0f;
            const float x = float(-8.0 * t * t);
            return float(std::exp(double(x)) * GAIN - FLOOR);
        },
        [&](float w) { return w > threshold; });
}

}  // namespace Nelo
