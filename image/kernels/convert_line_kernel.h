#pragma once
// The definition of ConvertLine<S, D>, included only where it is instantiated.

#include <cstring>

#include "image/kernels/convert_line.h"
#include "image/kernels/format_dispatch.h"

namespace Nelo {

template <PixelType S, PixelType D>
void ConvertLine(int count, const void* source, int sourceStride, void* destination, int destinationStride) {
    if constexpr (std::is_same_v<S, D>) {
        if (count > 0 && sourceStride == int(sizeof(S)) && destinationStride == int(sizeof(D))) {
            std::memcpy(destination, source, std::size_t(count) * sizeof(S));
            return;
        }
    }
    ForEachPixelPair<S, D>(count, source, sourceStride, destination, destinationStride,
                           [](const unsigned char* from, unsigned char* to) {
                               D pixel;
                               ConvertPixel(pixel, LoadPixel<S>(from));
                               StorePixel(to, pixel);
                           });
}

}  // namespace Nelo

#define NELO_INSTANTIATE_CONVERT_LINE(S, D) \
    template void ConvertLine<S, D>(int, const void*, int, void*, int);
