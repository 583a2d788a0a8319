#pragma once
// Line decimation: a line filtered with a row of weights, every d-th result
// kept, converted between any two of the sixteen pixel formats.

#include <vector>

#include "image/kernels/pixel.h"

namespace Nelo {

// Writes count / d pixels (none when that is 0 or less, or when d is below
// 1). Output i is centred on source pixel i d: weight j goes with source pixel
// i d + j - n / 2 for n weights, pixels before the start and past the end of
// the line repeating the end pixels. Each source pixel is read as a colour (a
// missing alpha as 1, so the output alpha is then the sum of the weights),
// weighted and summed in float in tap order, and converted to D once. Strides
// are bytes from one pixel to the next and may be negative; source and
// destination must not overlap.
template <PixelType S, PixelType D>
void DecimateLine(int count, const S* source, int sourceStride, D* destination, int destinationStride,
                  const std::vector<float>& kernel, int d);

// Chooses the kernel for the formats given as (channel count 1..4, component
// type 0..3); does nothing when either lies outside the sixteen.
void DecimateLine(int count, const void* source, int sourceChannels, int sourceComponent, int sourceStride,
                  void* destination, int destinationChannels, int destinationComponent, int destinationStride,
                  const std::vector<float>& kernel, int d);

}  // namespace Nelo
