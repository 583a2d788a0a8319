#pragma once
// Line conversion between any two of the sixteen pixel formats.

#include "image/kernels/pixel.h"

namespace Nelo {

// Converts count pixels (none for a count of 0 or less) from a line of S to a
// line of D; strides are bytes from one pixel to the next. Only the
// destination pixels' own bytes are written. The lines must not overlap.
template <PixelType S, PixelType D>
void ConvertLine(int count, const void* source, int sourceStride, void* destination, int destinationStride);

using LineConverter = void (*)(int count, const void* source, int sourceStride, void* destination,
                               int destinationStride);

// The converter for a pair of formats given as (channel count 1..4, component
// type 0..3); null when either lies outside the sixteen formats.
LineConverter FindLineConverter(int sourceChannels, int sourceComponent, int destinationChannels,
                                int destinationComponent);

// Converts exactly as the converter FindLineConverter returns for the same
// formats; does nothing when either lies outside the sixteen.
void ConvertLine(int count, const void* source, int sourceChannels, int sourceComponent, int sourceStride,
                 void* destination, int destinationChannels, int destinationComponent, int destinationStride);

}  // namespace Nelo
