#pragma once
// Resample tables: for every output pixel of one axis, the run of source
// pixels it reads and their weights.

#include <vector>

#include "image/kernels/filter_function.h"

namespace Nelo {

struct ResampleSpan {
    int first = 0;  // index of the first source pixel
    int count = 0;  // number of source pixels, and of weights
};

// One span per output pixel, in output order; the weights of all spans one
// after another. Tables from the builders below have spans of at least one
// pixel inside the source line and weights that sum to 1 per span (up to
// float rounding); single weights may be negative or zero.
struct ResampleTable {
    std::vector<ResampleSpan> spans;
    std::vector<float> weights;
};

// Output pixel i sits at the source position (i + 0.5) scale - 0.5, scale
// being source pixels per output pixel. Taps reach Radius() x width source
// pixels either side and weigh filter.Weight((centre - tap) / width); taps
// past either end of the line fall on the end pixel. Zero weights at the ends
// of a run are dropped; a run left empty or with a sum of 0 or less reads the
// nearest source pixel alone. A count of 0 or less, or a source length below
// 1, gives an empty table.
ResampleTable MakeResampleTable(const FilterFunction& filter, int count, float scale, int sourceLength,
                                float width);

// The same with a Gaussian bell reaching radius source pixels either side
// (about 1 at the centre, about 0 at the radius); weights at the ends of a
// run must exceed threshold to stay.
ResampleTable MakeGaussianResampleTable(int count, float scale, int sourceLength, float radius, float threshold);

}  // namespace Nelo
