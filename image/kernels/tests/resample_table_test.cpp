/*
 * Tests MakeResampleTable, which samples a FilterFunction, and MakeGaussianResampleTable, each
 * given an output count, a scale, a source length and a width, plus a trim threshold for the
 * Gaussian. Simple filters make the expected spans computable. Output k centres on (k + 0.5) *
 * scale - 0.5, and tap j sits at (centre - j) / width. Taps before pixel 0 or past the last pixel
 * merge onto the end pixels, and each span's weights sum to 1. ExpectTable walks spans and their
 * end-to-end weights, while other tests check call counts, trimming, fallbacks for degenerate
 * input and invariants over many sizes.
 */
#include "image/kernels/resample_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Nelo {
namespace {
namespace resample_table_test {

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
constexpr float INFINITE = std::numeric_limits<float>::infinity();

class BoxFilter : public FilterFunction {
public:
    float Radius() const override { return 0.5f; }
    // Both edges, t = ±0.5, are inside the box.
    float Weight(float t) const override { return std::fabs(t) <= 0.5f ? 1.0f : 0.0f; }
};

// Catmull-Rom: zero at t = 0 is 1, zero crossings at plus and minus 1 and 2,
// negative lobes between them. Counts its calls.
class CubicFilter : public FilterFunction {
public:
    float Radius() const override {
        ++radiusCalls;
        return 2.0f;
    }
    float Weight(float t) const override {
        ++weightCalls;
        const float a = std::fabs(t);
        // Both pieces are 1 at 0 and 0 at |t| = 1 and 2. Between 1 and 2 they go negative, for
        // example -0.0625 at 1.5.
        if (a < 1) return (1.5f * a - 2.5f) * a * a + 1;
        if (a < 2) return ((-0.5f * a + 2.5f) * a - 4) * a + 2;
        return 0;
    }
    // The counters are mutable so that the const overrides can count.
    mutable int radiusCalls = 0, weightCalls = 0;
};

class ZeroFilter : public FilterFunction {
public:
    float Radius() const override { return 1.0f; }
    // With every weight zero there is nothing to normalise, and the tests expect the nearest pixel
    // instead.
    float Weight(float) const override { return 0.0f; }
};

struct ExpectedSpan {
    int first, count;
    std::vector<float> weights;
};

// A tolerance of 0 means exact equality. The running index at reads the weights in storage order,
// and the final check catches weights left over past the last span.
void ExpectTable(const ResampleTable& table, const std::vector<ExpectedSpan>& expected, float tolerance = 0) {
    ASSERT_EQ(table.spans.size(), expected.size());
    std::size_t at = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "span " << k);
        EXPECT_EQ(table.spans[k].first, expected[k].first);
        ASSERT_EQ(table.spans[k].count, expected[k].count);
        ASSERT_EQ(int(expected[k].weights.size()), expected[k].count);
        for (int j = 0; j < expected[k].count; ++j, ++at) {
            ASSERT_LT(at, table.weights.size());
            if (tolerance == 0)
                EXPECT_EQ(table.weights[at], expected[k].weights[j]) << "weight " << j;
            else
                EXPECT_NEAR(table.weights[at], expected[k].weights[j], tolerance) << "weight " << j;
        }
    }
    EXPECT_EQ(table.weights.size(), at);
}

// The Gaussian bell's weights as printed to eight places.
constexpr float PRINTED = 6e-8f;

TEST(MakeGaussianResampleTable, ShrinkMergeAndEnlarge) {
    {
        SCOPED_TRACE("four pixels into one");
        ExpectTable(MakeGaussianResampleTable(1, 4.0f, 4, 2.0f, 0.0001f),
                    {{0, 4, {0.00873111f, 0.49126890f, 0.49126890f, 0.00873111f}}}, PRINTED);
    }
    {
        SCOPED_TRACE("taps before the line merge on pixel 0");
        // Centres 0.5 and 2.5. For the first, pixel -1 at distance 1.5 adds its 0.00873111 to
        // pixel 0's 0.49126890, giving 0.5. For the second, pixel 4 merges onto pixel 3 the same
        // way.
        ExpectTable(MakeGaussianResampleTable(2, 2.0f, 4, 2.0f, 0.0001f),
                    {{0, 3, {0.5f, 0.49126890f, 0.00873111f}}, {1, 3, {0.00873111f, 0.49126890f, 0.5f}}}, PRINTED);
    }
    {
        SCOPED_TRACE("two pixels into four");
        // Enlarging puts the centres at -0.25, 0.25, 0.75 and 1.25, so each span covers both
        // pixels with mirrored weights.
        ExpectTable(MakeGaussianResampleTable(4, 0.5f, 2, 2.0f, 0.0001f),
                    {{0, 2, {0.96517259f, 0.03482743f}},
                     {0, 2, {0.73946738f, 0.26053262f}},
                     {0, 2, {0.26053262f, 0.73946738f}},
                     {0, 2, {0.03482743f, 0.96517259f}}},
                    PRINTED);
    }
}

TEST(MakeGaussianResampleTable, TrimsEndWeightsNotAboveTheThreshold) {
    // Centre 1.5, radius 2: the ends weigh 0.01078 before normalising, so a
    // threshold of 0.0108 trims them and one just below keeps them.
    EXPECT_EQ(MakeGaussianResampleTable(1, 4.0f, 4, 2.0f, 0.0108f).spans[0].count, 2);
    EXPECT_EQ(MakeGaussianResampleTable(1, 4.0f, 4, 2.0f, 0.0107f).spans[0].count, 4);
    // Everything trimmed: the nearest pixel, halves away from zero.
    ExpectTable(MakeGaussianResampleTable(1, 4.0f, 4, 2.0f, 2.0f), {{2, 1, {1.0f}}});
}

TEST(MakeResampleTable, FilterTables) {
    struct Case {
        const char* what;
        ResampleTable table;
        std::vector<ExpectedSpan> expected;
    };
    // For the box halving, centre 0.5 and width 2 put pixels 0 and 1 at ±0.25, inside the box, and
    // pixel -1 at 0.75, outside it. With width 0, centres -0.25, 0.25 and 0.75 round to pixels 0,
    // 0 and 1. Counts of 0 or below and an empty source give no spans. A NaN scale, an infinite
    // width or a huge scale fall back to one-pixel spans inside the line.
    const Case cases[] = {
        {"a box halving four pixels", MakeResampleTable(BoxFilter(), 2, 2.0f, 4, 2.0f),
         {{0, 2, {0.5f, 0.5f}}, {2, 2, {0.5f, 0.5f}}}},
        {"width 0: the nearest pixels", MakeResampleTable(BoxFilter(), 3, 0.5f, 2, 0.0f),
         {{0, 1, {1}}, {0, 1, {1}}, {1, 1, {1}}}},
        {"the fallback rounds halves away from zero", MakeResampleTable(BoxFilter(), 1, 2.0f, 4, 0.0f),
         {{1, 1, {1}}}},
        {"a filter that is zero everywhere", MakeResampleTable(ZeroFilter(), 2, 1.0f, 3, 1.0f),
         {{0, 1, {1}}, {1, 1, {1}}}},
        {"a source of one pixel", MakeResampleTable(CubicFilter(), 3, 0.5f, 1, 2.0f),
         {{0, 1, {1}}, {0, 1, {1}}, {0, 1, {1}}}},
        {"no outputs", MakeResampleTable(BoxFilter(), 0, 2.0f, 4, 2.0f), {}},
        {"negative count", MakeResampleTable(BoxFilter(), -3, 2.0f, 4, 2.0f), {}},
        {"an empty source", MakeResampleTable(BoxFilter(), 3, 2.0f, 0, 2.0f), {}},
        {"a NaN scale reads pixel 0", MakeResampleTable(BoxFilter(), 2, NOT_A_NUMBER, 4, 2.0f),
         {{0, 1, {1}}, {0, 1, {1}}}},
        {"an infinite width reads the nearest pixel", MakeResampleTable(BoxFilter(), 2, 2.0f, 4, INFINITE),
         {{1, 1, {1}}, {3, 1, {1}}}},
        {"a huge scale reads the last pixel", MakeResampleTable(BoxFilter(), 2, 1e30f, 4, 2.0f),
         {{3, 1, {1}}, {3, 1, {1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectTable(c.table, c.expected);
    }
}

TEST(MakeResampleTable, KeepsZeroCrossingsInsideASpan) {
    const CubicFilter filter;
    // Five outputs, scale 3, 20 pixels, width 3.
    const ResampleTable table = MakeResampleTable(filter, 5, 3.0f, 20, 3.0f);
    // Two calls of Radius per output pixel, one call of Weight per tap.
    EXPECT_EQ(filter.radiusCalls, 10);
    // Twelve taps per output.
    EXPECT_EQ(filter.weightCalls, 5 * 12);
    ASSERT_EQ(table.spans.size(), 5u);
    // Output 2 is centred on pixel 7: taps 1 to 12, the zero on pixel 1 trimmed,
    // those on pixels 4 and 10 kept.
    EXPECT_EQ(table.spans[2].first, 2);
    EXPECT_EQ(table.spans[2].count, 11);
    int at = 0;
    // Skipping the weights of spans 0 and 1 reaches those of span 2.
    for (int k = 0; k < 2; ++k) at += table.spans[k].count;
    double sum = 0;
    bool negative = false;
    for (int j = 0; j < 11; ++j) {
        const float w = table.weights[at + j];
        sum += w;
        negative = negative || w < 0;
        // Within the span, j = 2 and 8 are pixels 4 and 10, where (7 - j) / 3 is ±1, the cubic's
        // zero crossings. They are expected to stay in as zero weights.
        if (j == 2 || j == 8) {
            EXPECT_EQ(w, 0.0f) << "pixel " << 2 + j;
        }
    }
    // The negative lobes appear, and the weights still sum to 1.
    EXPECT_TRUE(negative);
    EXPECT_NEAR(sum, 1.0, 1e-6);
}

TEST(ResampleTables, HoldTheirInvariants) {
    const CubicFilter filter;
    for (int n : {1, 2, 7, 64}) {
        for (float scale : {0.3f, 1.0f, 2.5f, 7.0f}) {
            // Roughly n / scale outputs, and never fewer than one.
            const int count = std::max(1, int(float(n) / scale));
            for (bool gaussian : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "n " << n << ", scale " << scale << (gaussian ? ", Gaussian" : ""));
                // The widths grow with the scale but never go below 2 for the Gaussian or 1.01 for
                // the filter.
                const ResampleTable table = gaussian
                                                ? MakeGaussianResampleTable(count, scale, n, std::max(scale * 2.6f, 2.0f), 0.0001f)
                                                : MakeResampleTable(filter, count, scale, n, std::max(scale * 2.0f, 1.01f));
                ASSERT_EQ(int(table.spans.size()), count);
                std::size_t at = 0;
                for (const ResampleSpan& span : table.spans) {
                    // Each span is non-empty, lies inside 0..n and has weights summing to 1 within
                    // 1e-6, and the spans together use every weight exactly once.
                    ASSERT_GE(span.count, 1);
                    ASSERT_GE(span.first, 0);
                    ASSERT_LE(span.first + span.count, n);
                    double sum = 0;
                    for (int j = 0; j < span.count; ++j) sum += table.weights.at(at++);
                    EXPECT_NEAR(sum, 1.0, 1e-6);
                }
                EXPECT_EQ(at, table.weights.size());
            }
        }
    }
}

// Weight 1 - |t| inside the unit radius; keeps every position it is asked for.
class TriangleFilter : public FilterFunction {
public:
    float Radius() const override { return 1.0f; }
    float Weight(float t) const override {
        // Every t asked for is recorded in call order.
        positions.push_back(t);
        return std::fabs(t) < 1 ? 1 - std::fabs(t) : 0.0f;
    }
    mutable std::vector<float> positions;
};

// Only the quotient (centre - j) / width is rounded to float; centre - j is not.
TEST(MakeResampleTable, FilterPositionsRoundOnlyTheQuotient) {
    TriangleFilter triangle;
    // Centre 0.8 and width 10 give pixels -9 to 10 positive weight. Those below 0 merge onto pixel
    // 0, leaving pixels 0 to 10, and the last weight, pixel 10 at about -0.92, is compared to the
    // bit.
    const ResampleTable table = MakeResampleTable(triangle, 1, 2.6f, 12, 10.0f);
    ASSERT_EQ(table.spans.size(), 1u);
    EXPECT_EQ(table.spans[0].first, 0);
    EXPECT_EQ(table.spans[0].count, 11);
    EXPECT_EQ(table.weights.back(), 0.00799999852f);

    // Taps far from the centre, where the difference itself would round.
    TriangleFilter wide;
    const float centre = 0.5f * 2.6f - 0.5f;
    const float width = 3000.0f;
    MakeResampleTable(wide, 1, 2.6f, 4, width);
    // The first tap is ceil(0.8 - 3000) = -2999, so the 6000 recorded positions are taps -2999 to
    // 3000 in order.
    const long long lo = static_cast<long long>(std::ceil(double(centre) - double(width)));
    ASSERT_EQ(wide.positions.size(), 6000u);
    int differing = 0;
    for (std::size_t k = 0; k < wide.positions.size(); ++k) {
        const long long j = lo + static_cast<long long>(k);
        const float expected = float((double(centre) - double(j)) / double(width));
        EXPECT_EQ(wide.positions[k], expected) << "tap " << j;
        // Counts the taps where subtracting in float before dividing would give another position.
        // The check below needs at least one, so the test can tell the two roundings apart.
        differing += (centre - float(j)) / width != expected;
    }
    EXPECT_GT(differing, 0);  // the case tells the two roundings apart
}

}  // namespace resample_table_test
}  // namespace
}  // namespace Nelo
