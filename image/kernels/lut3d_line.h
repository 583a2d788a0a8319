#pragma once
// Passes the red, green and blue of every pixel of a line through a 3D colour
// table. Grey formats, alpha, a count of 0 or less, a format outside the
// sixteen and a table with an extent below 2 leave the line unchanged.

#include "image/kernels/multi_array.h"

namespace Nelo {

void Lut3dLine(int count, void* row, int channels, int component, int stride, const ColourTable3d& table);

}  // namespace Nelo
