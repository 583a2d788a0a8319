#pragma once
// Line convolution: a line correlated with a row of float weights, the ends
// repeated, converted between any two of the sixteen pixel formats.

#include <vector>

#include "image/kernels/pixel.h"

namespace Nelo {

// Writes count pixels (none for a count of 0 or less). Output i is the sum
// over j of weight j times source pixel i + j - n / 2 for n weights, pixels
// before the start and past the end of the line repeating the end pixels.
// Each source channel, alpha included, is read as a float and weighted and
// summed in single precision in weight order; the sum of each output is
// converted to D once: grey spread to red, green and blue, the grey of a
// colour ((red + green) + blue) times 1/3, a missing alpha D's full alpha,
// integer components rounded and clamped, and a half stored as +0 when the
// sum equals zero or is not a number. The weights are used as they are, not
// normalised. Strides are bytes from one pixel to the next and may be
// negative; only the destination pixels' own bytes are written, and source
// and destination must not overlap.
template <PixelType S, PixelType D>
void ConvolveLine(int count, const S* source, int sourceStride, D* destination, int destinationStride,
                  const std::vector<float>& kernel);

// Chooses the kernel for the formats given as (channel count 1..4, component
// type 0..3), once for the line; does nothing when either lies outside the
// sixteen. The form a whole-image filter calls for each row and column.
void ConvolveLine(int count, const void* source, int sourceChannels, int sourceComponent, int sourceStride,
                  void* destination, int destinationChannels, int destinationComponent, int destinationStride,
                  const std::vector<float>& kernel);

}  // namespace Nelo
