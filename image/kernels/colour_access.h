#pragma once
// One pixel of any of the sixteen formats read or written as a colour.

#include "core/colour.h"

namespace Nelo {

// Fills the colour from the pixel: grey into red, green and blue, a missing
// alpha as 1. Leaves the colour unchanged for a format outside the sixteen.
void ReadColour(const void* pixel, int channels, int component, Colour& colour);

// Stores the colour as the conversion from FloatRgba would: grey formats take
// the mean of red, green and blue, formats without alpha drop it. Writes
// nothing for a format outside the sixteen.
void WriteColour(void* pixel, int channels, int component, const Colour& colour);

}  // namespace Nelo
