#pragma once
// Piecewise linear transfer curves and the line kernel that applies them.

#include <map>

#include "image/kernels/pixel.h"

namespace Nelo {

// The control points of one curve, x to y; set, erase and clear them as in
// any ordered map. Flat beyond both ends.
class Curve : public std::map<float, float> {
public:
    using std::map<float, float>::map;

    // 0 for no points, the one y for one point, else linear between the two
    // points around x: y0 (1 - t) + y1 t, each weight single precision.
    float Evaluate(float x) const;
};

// Passes red, green and blue of each pixel through curves[0], [1] and [2];
// grey formats use only curves[0]. Alpha is never changed.
template <PixelType F>
void CurvesLine(int count, F* row, int stride, const Curve* curves);

// Chooses the kernel of the format; nothing happens for a format outside the
// sixteen or a count of 0 or less.
void CurvesLine(int count, void* row, int channels, int component, int stride, const Curve* curves);

}  // namespace Nelo
