/*
 * Tests how filter kernels are built: the cubic kernel's size, centre and weights for a scale,
 * Normalise, the identity kernel, and the constructor that samples a FilterFunction over each
 * pixel of the filter stretched by a scale. A box and a triangle filter keep the sampled weights
 * easy to work out by hand.
 */
#include "image/kernels/filter_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Nelo {
namespace {
namespace filter_kernel_test {

// A filter of the given radius that is 1 inside |t| < 0.5 and 0 elsewhere.
class BoxFilter : public FilterFunction {
public:
    // The radius only sets how far the sampler looks, while the weight stays fixed to |t| < 0.5,
    // so a radius above 0.5 adds taps of weight zero.
    explicit BoxFilter(float radius = 0.5f) : radius_(radius) {}
    float Radius() const override { return radius_; }
    float Weight(float t) const override { return std::fabs(t) < 0.5f ? 1.0f : 0.0f; }

private:
    float radius_;
};

// A linear ramp, to see which positions the sampler asks for.
class TriangleFilter : public FilterFunction {
public:
    float Radius() const override { return 1.0f; }
    float Weight(float t) const override { return std::fabs(t) < 1.0f ? 1.0f - std::fabs(t) : 0.0f; }
};

TEST(CubicFilterKernel, ScalesFromTheDesign) {
    struct Case {
        float scale;
        int centre;
        std::vector<double> expected;
    };
    // The tap count is 2 ceil(scale) - 1, so scales up to 1 give the single tap 1; at scale 2 the
    // outer weights 9/34 and the middle 16/34 sum to 1.
    const Case cases[] = {
        {1.0f, 0, {1}},
        {0.25f, 0, {1}},
        {1.5f, 1, {1 / 5.0, 3 / 5.0, 1 / 5.0}},
        {2.0f, 1, {9 / 34.0, 8 / 17.0, 9 / 34.0}},
        {3.0f, 2, {3 / 29.0, 7 / 29.0, 9 / 29.0, 7 / 29.0, 3 / 29.0}},
        // Outer taps at t = 0.8 and inner ones at 0.4: weights 0.336 and 1.392 before normalising.
        {2.5f, 2, {0.336 / 5.456, 1.392 / 5.456, 2 / 5.456, 1.392 / 5.456, 0.336 / 5.456}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const FilterKernel kernel = CubicFilterKernel(c.scale);
        EXPECT_EQ(kernel.centre, c.centre);
        ASSERT_EQ(kernel.weights.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_FLOAT_EQ(kernel.weights[i], float(c.expected[i]));
    }
}

TEST(CubicFilterKernel, IsAPositiveSymmetricBellSummingToOne) {
    for (float scale = 0.5f; scale <= 16.0f; scale += 0.25f) {
        SCOPED_TRACE(scale);
        const FilterKernel kernel = CubicFilterKernel(scale);
        const int n = int(kernel.weights.size());
        ASSERT_EQ(n, 2 * int(std::ceil(scale)) - 1);
        ASSERT_EQ(kernel.centre, n / 2);
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            EXPECT_GT(kernel.weights[i], 0.0f);
            EXPECT_EQ(kernel.weights[i], kernel.weights[n - 1 - i]);
            // Weights must rise strictly from the first tap to the middle one, and the sum must be
            // 1 within a millionth.
            if (i > 0 && i <= n / 2) {
                EXPECT_GT(kernel.weights[i], kernel.weights[i - 1]);
            }
            sum += kernel.weights[i];
        }
        EXPECT_NEAR(sum, 1.0, 1e-6);
    }
}

TEST(CubicFilterKernel, HasNoWeightsForScalesOfZeroOrBelowOrNotFinite) {
    const float scales[] = {0.0f, -0.0f, -0.5f, -1.0f, -2.0f, -1e30f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    // Zero, negative, NaN and infinite scales must each give no weights at all.
    for (float scale : scales) EXPECT_TRUE(CubicFilterKernel(scale).weights.empty()) << scale;
}

TEST(FilterKernel, NormaliseScalesToASumOfOne) {
    FilterKernel kernel;
    EXPECT_TRUE(kernel.weights.empty());
    EXPECT_EQ(kernel.centre, 0);
    // Normalising an empty kernel leaves it empty; {1, 1, 2} sums to 4 and becomes {0.25, 0.25,
    // 0.5}.
    kernel.Normalise();
    EXPECT_TRUE(kernel.weights.empty());
    kernel.weights = {1, 1, 2};
    kernel.Normalise();
    EXPECT_EQ(kernel.weights, (std::vector<float>{0.25f, 0.25f, 0.5f}));

    const FilterKernel identity = IdentityFilterKernel();
    EXPECT_EQ(identity.weights, std::vector<float>{1.0f});
    EXPECT_EQ(identity.centre, 0);
}

TEST(FilterKernel, SamplesAFilterOverEachPixel) {
    struct Case {
        const char* what;
        float radius, scale;
        bool normalise;
        int centre;
        std::vector<float> expected;
    };
    // Reach is radius times scale. Box 0.5 at scale 2 reaches 1, giving offsets -1 to 1 and centre
    // 1. Box 1.5 at scale 3 reaches 4.5, giving ten taps from -4 to 5 with centre 4. Only offsets
    // -1 to 1 lie inside that box, each getting 1/3 after normalising.
    const Case cases[] = {
        {"reach 0.2: the identity, even unnormalised", 0.2f, 1.0f, false, 0, {1.0f}},
        // The box stretched by 2 covers |p| < 1: the middle pixel and half of each neighbour.
        {"reach 1: offsets -1 to 1", 0.5f, 2.0f, false, 1, {0.5f, 1.0f, 0.5f}},
        {"reach 1.5: offsets -1 to 2", 0.75f, 2.0f, false, 1, {0.5f, 1.0f, 0.5f, 0.0f}},
        {"a box as wide as three pixels", 1.5f, 3.0f, true, 4, {0, 0, 0, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 0, 0, 0, 0}},
        {"infinite reach: the identity", std::numeric_limits<float>::infinity(), 1.0f, true, 0, {1.0f}},
        {"no reach at all: the identity", std::numeric_limits<float>::quiet_NaN(), 1.0f, true, 0, {1.0f}},
    };
    // An infinite or NaN reach falls back to the single weight 1, as a reach under 0.5 does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FilterKernel kernel(BoxFilter(c.radius), c.scale, c.normalise);
        EXPECT_EQ(kernel.centre, c.centre);
        ASSERT_EQ(kernel.weights.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_FLOAT_EQ(kernel.weights[i], c.expected[i]) << i;
    }
    // A triangle of radius 1 at scale 1: the middle pixel holds 3/4 of it, each neighbour 1/8.
    const FilterKernel triangle(TriangleFilter(), 1.0f, false);
    ASSERT_EQ(triangle.weights.size(), 3u);
    EXPECT_NEAR(triangle.weights[0], 0.125, 1e-6);
    EXPECT_NEAR(triangle.weights[1], 0.75, 1e-6);
    EXPECT_NEAR(triangle.weights[2], 0.125, 1e-6);
}

}  // namespace filter_kernel_test
}  // namespace
}  // namespace Nelo
