#pragma once
// "Over" compositing of one line onto another with an opacity k:
// destination = over x k + destination x (1 - over alpha x k), every channel
// of the destination, alpha included, in the destination's format. The over
// colour is not multiplied by its own alpha; k is used unchanged.

#include "image/kernels/pixel.h"

namespace Nelo {

// Composites count pixels of a line of S onto a line of D (strides in bytes).
// The over line may be the destination line itself.
template <PixelType S, PixelType D>
void OverLine(int count, const S* over, int overStride, D* row, int stride, float k);

// Chooses the kernel for the pair; does nothing when either format lies
// outside the sixteen.
void OverLine(int count, const void* overRow, int overChannels, int overComponent, int overStride, void* row,
              int channels, int component, int stride, float k);

}  // namespace Nelo
