#pragma once
// Line resampling through a resample table, between any two of the sixteen
// pixel formats.

#include "image/kernels/pixel.h"
#include "image/kernels/resample_table.h"

namespace Nelo {

// Writes one destination pixel per span of the table: the weighted sum of the
// span's source pixels, each read as a colour (a missing alpha as 1), summed
// in float in source order and converted to D once. The table must have been
// built for a source line at least as long as this one; nothing is checked.
// Strides are bytes from one pixel to the next and may be negative; source and
// destination must not overlap.
template <PixelType S, PixelType D>
void ResampleLine(const S* source, int sourceStride, D* destination, int destinationStride,
                  const ResampleTable& table);

// Chooses the kernel for the formats given as (channel count 1..4, component
// type 0..3); does nothing when either lies outside the sixteen.
void ResampleLine(const void* source, int sourceChannels, int sourceComponent, int sourceStride, void* destination,
                  int destinationChannels, int destinationComponent, int destinationStride,
                  const ResampleTable& table);

}  // namespace Nelo
