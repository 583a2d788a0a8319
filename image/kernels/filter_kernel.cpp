#include "image/kernels/filter_kernel.h"

#include <cmath>
#include <cstdlib>

namespace Nelo {

namespace {

// Tap offsets stay well inside int: compared in float before the conversion.
// Infinities and NaN give 0, so a filter reaching infinitely far samples as
// the identity.
constexpr float TAP_LIMIT = float(1 << 29);

int TapOffset(float x) {
    if (!std::isfinite(x)) return 0;
    if (x < -TAP_LIMIT) return -(1 << 29);
    if (x > TAP_LIMIT) return 1 << 29;
    return static_cast<int>(x);
}

// Twice the Catmull-Rom cubic (a = -0.5) at t >= 0, in extended precision.
float Cubic(float distance) {
    const long double t = distance;
    if (t < 1) return float(3 * t * t * t - 5 * t * t + 2);
    if (t < 2) return float(-t * t * t + 5 * t * t - 8 * t + 4);
    return 0.0f;  // beyond the support, and for NaN
}

}  // namespace

FilterKernel::FilterKernel(const FilterFunction& filter, float scale, bool normalise) {
    const double reach = double(filter.Radius()) * double(scale);
    const int lo = TapOffset(float(std::floor(0.5 - reach)));
    const int hi = TapOffset(float(std::floor(reach + 0.5)));
    if (lo == hi) {
        weights = {1.0f};
        centre = 0;
        return;
    }
    const float reciprocal = 1.0f / scale;
    if (hi > lo) weights.reserve(std::size_t(hi - lo) + 1);
    // Each tap is the mean of the filter over its pixel [o - 0.5, o + 0.5],
    // sampled at the middles of its hundredths.
    for (int o = lo; o <= hi; ++o) {
        float sum = 0.0f;
        for (int k = 0; k < 99; ++k) {
            const float p = float((k + 0.5) * 0.01 + (o - 0.5));
            sum += filter.Weight(p * reciprocal);
        }
        const float p = float(99.5 * 0.01 + (o - 0.5));
        const double total = double(sum) + double(filter.Weight(p * reciprocal));
        weights.push_back(float(total * double(0.01f)));
    }
    centre = -lo;
    if (normalise) Normalise();
}

void FilterKernel::Normalise() {
    if (weights.empty()) return;
    long double sum = 0;
    for (float w : weights) sum += w;
    const long double reciprocal = 1 / sum;
    for (float& w : weights) w = float(w * reciprocal);
}

FilterKernel IdentityFilterKernel() {
    FilterKernel kernel;
    kernel.weights = {1.0f};
    return kernel;
}

FilterKernel CubicFilterKernel(float scale) {
    FilterKernel kernel;
    float reach = std::ceil(scale) - 1.0f;
    if (!std::isfinite(reach)) return kernel;  // no taps for an infinite or NaN scale
    reach = reach < -TAP_LIMIT ? -TAP_LIMIT : reach > TAP_LIMIT ? TAP_LIMIT : reach;
    const int taps = 2 * static_cast<int>(reach) + 1;
    kernel.centre = taps / 2;
    if (taps >= 1) {
        kernel.weights.reserve(std::size_t(taps));
        const float reciprocal = 1.0f / scale;
        for (int i = 0; i < taps; ++i) kernel.weights.push_back(Cubic(float(std::abs(i - kernel.centre)) * reciprocal));
    }
    kernel.Normalise();
    return kernel;
}

}  // namespace Nelo
