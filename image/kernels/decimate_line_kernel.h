#pragma once
// The definition of DecimateLine<S, D>, included only where it is instantiated.

#include "image/kernels/decimate_line.h"
#include "image/kernels/filter_line_kernel.h"

namespace Nelo {

template <PixelType S, PixelType D>
void DecimateLine(int count, const S* source, int sourceStride, D* destination, int destinationStride,
                  const std::vector<float>& kernel, int d) {
    if (d < 1 || count < d) return;
    const std::ptrdiff_t outputs = count / d;
    const std::ptrdiff_t taps = std::ptrdiff_t(kernel.size());
    const std::ptrdiff_t half = taps / 2;
    const std::ptrdiff_t last = count - 1;
    const float* const weights = kernel.data();
    const auto* const from = reinterpret_cast<const unsigned char*>(source);
    auto* const to = reinterpret_cast<unsigned char*>(destination);
    detail::WithLineSteps<S, D>(sourceStride, destinationStride, [&](auto sourceStep, auto destinationStep) {
        for (std::ptrdiff_t i = 0; i < outputs; ++i) {
            FloatRgba sum;
            ClearPixel(sum);
            const std::ptrdiff_t start = i * d - half;
            if (start >= 0 && start + taps - 1 <= last) {
                // Inside the line: no tap needs the end pixels repeated.
                const unsigned char* pixel = from + start * sourceStep;
                for (std::ptrdiff_t j = 0; j < taps; ++j)
                    detail::AddWeightedColour<S>(sum, pixel + j * sourceStep, weights[j]);
            } else {
                for (std::ptrdiff_t j = 0; j < taps; ++j) {
                    std::ptrdiff_t k = start + j;
                    k = k < 0 ? 0 : k > last ? last : k;
                    detail::AddWeightedColour<S>(sum, from + k * sourceStep, weights[j]);
                }
            }
            detail::StoreColour<D>(to + i * destinationStep, sum);
        }
    });
}

}  // namespace Nelo

#define NELO_INSTANTIATE_DECIMATE_LINE(S, D) \
    template void DecimateLine<S, D>(int, const S*, int, D*, int, const std::vector<float>&, int);
