/*
 * Applies piecewise linear curves to the colour channels of pixel lines. Curve::Evaluate
 * interpolates between ordered control points. The typed CurvesLine loads each pixel, maps its
 * colour components through their curves as floats, and stores the pixel back. The untyped
 * CurvesLine picks the typed one from a table of sixteen formats.
 */
#include "image/kernels/curve.h"

#include "image/kernels/format_dispatch.h"

namespace Nelo {

float Curve::Evaluate(float x) const {
    if (empty()) return 0.0f;
    if (size() == 1) return begin()->second;
    // upper_bound finds the first point strictly right of x. For points (0,0) and (1,2), x 0.5
    // gives t 0.5 and the result 1, and x 0 gives t 0 and the result 0.
    const auto above = upper_bound(x);
    if (above == end()) return rbegin()->second;
    if (above == begin()) return above->second;
    const auto below = std::prev(above);
    const float x0 = below->first, x1 = above->first;
    const float t = (x0 == x1) ? 0.0f : (x - x0) / (x1 - x0);
    const float w0 = 1.0f - t;
    float sum = 0.0f;
    sum += below->second * w0;
    sum += above->second * t;
    return sum;
}

template <PixelType F>
void CurvesLine(int count, F* row, int stride, const Curve* curves) {
    ForEachPixel<F>(count, row, stride, [curves](unsigned char* address) {
        F pixel = LoadPixel<F>(address);
        constexpr int colours = F::isGrey ? 1 : 3;
        for (int i = 0; i < colours; ++i)
            ComponentFromFloat(pixel.c[i], curves[i].Evaluate(ComponentToFloat(pixel.c[i])));
        StorePixel(address, pixel);
    });
}

// One instantiation for each format; the first macro argument is ignored.
#define NELO_INSTANTIATE_CURVES_LINE(unused, F) template void CurvesLine<F>(int, F*, int, const Curve*);
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CURVES_LINE, -)

namespace {
template <class F>
struct CurvesEntry {
    static void Run(int count, void* row, int stride, const Curve* curves) {
        CurvesLine<F>(count, static_cast<F*>(row), stride, curves);
    }
    static constexpr auto function = &Run;
};
constexpr auto kernels = MakeFormatTable<CurvesEntry>();
}  // namespace

void CurvesLine(int count, void* row, int channels, int component, int stride, const Curve* curves) {
    const int format = FormatIndex(channels, component);
    if (format >= 0) kernels[format](count, row, stride, curves);
}

}  // namespace Nelo
