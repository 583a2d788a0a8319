/*
 * Defines the decimation template on top of the shared correlation loop, with sums held in
 * FloatRgba, and the macro that lists its explicit instantiations.
 */
#pragma once
// The definition of DecimateLine<S, D>, included only where it is instantiated.

#include "image/kernels/decimate_line.h"
#include "image/kernels/filter_line_kernel.h"

namespace Nelo {

template <PixelType S, PixelType D>
void DecimateLine(int count, const S* source, int sourceStride, D* destination, int destinationStride,
                  const std::vector<float>& kernel, int d) {
    // There are count / d outputs: count 5 and d 2 give 2, centred on source pixels 0 and 2, and a
    // count below d gives none.
    if (d < 1 || count < d) return;
    detail::CorrelateLine<S, D, FloatRgba>(
        count / d, count, d, source, sourceStride, destination, destinationStride, kernel,
        [](FloatRgba& sum, const unsigned char* address, float w) { detail::AddWeightedColour<S>(sum, address, w); },
        [](unsigned char* address, const FloatRgba& sum) { detail::StoreColour<D>(address, sum); });
}

}  // namespace Nelo

#define NELO_INSTANTIATE_DECIMATE_LINE(S, D) \
    template void DecimateLine<S, D>(int, const S*, int, D*, int, const std::vector<float>&, int);
