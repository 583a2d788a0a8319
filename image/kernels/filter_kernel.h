#pragma once
// Short rows of filter weights with a centre tap: the input of line
// decimation and of the convolution kernels.

#include <vector>

#include "image/kernels/filter_function.h"

namespace Nelo {

struct FilterKernel {
    std::vector<float> weights;  // tap 0 first
    int centre = 0;              // the tap on the pixel being filtered

    // No weights, centre 0.
    FilterKernel() = default;
    // Samples the filter with its positions divided by scale: each tap is the
    // mean of the filter over its pixel, from 100 samples. Taps run from
    // floor(0.5 - f) to floor(f + 0.5) around the centre, f being Radius()
    // times scale; when those meet, or f is infinite or not a number, the
    // kernel is the single weight 1.
    FilterKernel(const FilterFunction& filter, float scale, bool normalise);

    // Scales the weights so that they sum to 1; leaves an empty kernel alone.
    // A sum of 0 makes the weights infinite or not a number.
    void Normalise();
};

// The single weight 1 with centre 0.
FilterKernel IdentityFilterKernel();

// The normalised cubic bell of 2 ceil(scale) - 1 taps, centre in the middle:
// {1} for scales up to 1, {9/34, 8/17, 9/34} for 2. Empty for a scale of 0 or
// less, infinite or not a number.
FilterKernel CubicFilterKernel(float scale);

}  // namespace Nelo
