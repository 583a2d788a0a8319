/*
 * Computes one line of a resize: output pixel k is the weighted sum of the source pixels in span k
 * of a ResampleTable, summed in a cleared FloatRgba and stored through StoreColour<D> at k
 * destination steps. The macro at the end instantiates one source and destination pair explicitly.
 */
#pragma once
// The definition of ResampleLine<S, D>, included only where it is instantiated.

#include "image/kernels/filter_line_kernel.h"
#include "image/kernels/resample_line.h"

namespace Nelo {

template <PixelType S, PixelType D>
void ResampleLine(const S* source, int sourceStride, D* destination, int destinationStride,
                  const ResampleTable& table) {
    const auto* const from = reinterpret_cast<const unsigned char*>(source);
    auto* const to = reinterpret_cast<unsigned char*>(destination);
    detail::WithLineSteps<S, D>(sourceStride, destinationStride, [&](auto sourceStep, auto destinationStep) {
        // The weights of span k follow those of the spans before it.
        const float* weight = table.weights.data();
        const std::ptrdiff_t outputs = std::ptrdiff_t(table.spans.size());
        // The weight pointer runs on across spans without being reset, so weights must hold the
        // counts of all spans, in span order.
        for (std::ptrdiff_t k = 0; k < outputs; ++k) {
            const ResampleSpan span = table.spans[std::size_t(k)];
            FloatRgba sum;
            ClearPixel(sum);
            for (std::ptrdiff_t j = span.first, end = std::ptrdiff_t(span.first) + span.count; j < end; ++j)
                detail::AddWeightedColour<S>(sum, from + j * sourceStep, *weight++);
            detail::StoreColour<D>(to + k * destinationStep, sum);
        }
    });
}

}  // namespace Nelo

#define NELO_INSTANTIATE_RESAMPLE_LINE(S, D) \
    template void ResampleLine<S, D>(const S*, int, D*, int, const ResampleTable&);
