#pragma once
// The definition of OverLine<S, D>, included only where it is instantiated.

#include "image/kernels/format_dispatch.h"
#include "image/kernels/over_line.h"

namespace Nelo {

template <PixelType S, PixelType D>
void OverLine(int count, const S* over, int overStride, D* row, int stride, float k) {
    ForEachPixelPair<S, D>(count, over, overStride, row, stride, [k](const unsigned char* from, unsigned char* to) {
        // Both pixels are read before the result is stored: the lines may be one.
        const S o = LoadPixel<S>(from);
        const D d = LoadPixel<D>(to);
        float factor;
        if constexpr (S::hasAlpha)
            factor = 1.0f - PixelAlpha(o) * k;
        else
            factor = 1.0f - k;
        D s;
        if constexpr (!S::hasAlpha && D::hasAlpha)
            OverSourcePixel(s, o, 1.0f);
        else
            OverSourcePixel(s, o);
        D result = ScalePixel(d, factor);
        AccumulatePixel(result, ScalePixel(s, k));
        StorePixel(to, result);
    });
}

}  // namespace Nelo

#define NELO_INSTANTIATE_OVER_LINE(S, D) template void OverLine<S, D>(int, const S*, int, D*, int, float);
