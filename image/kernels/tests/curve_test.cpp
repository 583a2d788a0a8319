/*
 * Tests the control-point curve and the line kernel that maps colour components through one curve
 * per colour channel. Curve evaluation is checked at fixed points and as a map of control points.
 * CurvesLine is then checked on hand-worked byte, short and float lines. Last, it is checked
 * against a per-pixel reference over every format, using the shared in-place line checker.
 */
#include "image/kernels/curve.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/kernels/tests/line_check.h"

namespace Nelo {
namespace {

TEST(Curve, EvaluatesPiecewiseLinearly) {
    const Curve identity{{0, 0}, {1, 1}};
    const Curve inverse{{0, 1}, {1, 0}};
    const Curve peak{{0, 0}, {0.5f, 1}, {1, 0}};
    const Curve single{{0.5f, 0.7f}};
    struct Row {
        const Curve& curve;
        float x, y;
    };
    const Curve empty;
    // Outside its points a curve holds its end values, so identity at 1.5 gives 1 and at -0.25
    // gives 0. A single point is constant everywhere and an empty curve is 0. Between points it
    // interpolates, so peak at 0.25 lies halfway from 0 to 1.
    const Row rows[] = {
        {empty, 0.3f, 0},      {empty, -5, 0},         {single, -3, 0.7f},   {single, 0.5f, 0.7f},
        {single, 9, 0.7f},     {identity, 0.25f, 0.25f}, {identity, 1.5f, 1},  {identity, -0.25f, 0},
        {identity, 1, 1},      {inverse, 0.2f, 0.8f},  {peak, 0.25f, 0.5f},  {peak, 0.5f, 1},
        {peak, 0.75f, 0.5f},   {peak, 1, 0},
    };
    for (const Row& row : rows) EXPECT_EQ(row.curve.Evaluate(row.x), row.y) << row.x;

    // Control points behave as map entries: a second point at an x replaces the first.
    Curve curve;
    curve[0.0f] = 0.0f;
    curve[1.0f] = 4.0f;
    curve[1.0f] = 2.0f;
    EXPECT_EQ(curve.size(), 2u);
    // With points (0, 0) and (1, 2), 0.5 gives 1; after erasing x = 0 the lone point makes the
    // curve constant 2.
    EXPECT_EQ(curve.Evaluate(0.5f), 1.0f);
    curve.erase(0.0f);
    EXPECT_EQ(curve.Evaluate(0.0f), 2.0f);
}

TEST(CurvesLine, WorkedExamples) {
    const Curve inverse[3] = {{{0, 1}, {1, 0}}, {}, {}};
    std::vector<Byte> grey = {255, 0, 51};
    // One channel of component 0 is byte grey: 51 reads as 0.2, the inverse curve gives 0.8,
    // stored as 204.
    CurvesLine(3, grey.data(), 1, 0, 1, inverse);
    EXPECT_EQ(grey, (std::vector<Byte>{0, 255, 204}));

    const Curve empty[3];
    std::vector<Byte> rgb = {10, 200, 255, 1, 2, 3};
    CurvesLine(2, rgb.data(), 3, 0, 3, empty);
    EXPECT_EQ(rgb, std::vector<Byte>(6, 0));

    const Curve identity[3] = {{{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}};
    std::vector<float> floats = {1.5f, -0.25f, 0.5f};
    CurvesLine(3, floats.data(), 1, 3, 4, identity);
    EXPECT_EQ(floats, (std::vector<float>{1, 0, 0.5f}));

    // Grey-alpha keeps alpha and reads only the first curve.
    const Curve half[1] = {{{0, 0.5f}}};
    std::vector<Byte> greyAlpha = {9, 77};
    CurvesLine(1, greyAlpha.data(), 2, 0, 2, half);
    // Half of 255 is 127.5, stored as 128; below, 0.25 and 0.5 of 65535 are stored as 16384 and
    // 32768.
    EXPECT_EQ(greyAlpha, (std::vector<Byte>{128, 77}));

    const Curve colours[3] = {{{0, 0.25f}}, {{0, 0.5f}}, {{0, 1.0f}}};
    std::vector<Short> rgba = {1, 2, 3, 4};
    CurvesLine(1, rgba.data(), 4, 1, 8, colours);
    EXPECT_EQ(rgba, (std::vector<Short>{16384, 32768, 65535, 4}));
}

TEST(CurvesLine, EveryFormatMatchesTheReferenceModel) {
    const Curve curves[3] = {{{0, 1}, {0.3f, 0.2f}, {1, 1.3f}}, {{-1, -1}, {2, 3}}, {{0.25f, 0.75f}, {0.5f, 0}}};
    unsigned seed = 70;
    for (const Reference::Format& f : Reference::AllFormats()) {
        Reference::CheckInPlaceKernel(
            f, [&](int count, void* row, int stride) { CurvesLine(count, row, f.channels, f.component, stride, curves); },
            [&](const unsigned char* before, unsigned char* after) {
                // Grey formats pass one component through curve 0, others three through their own
                // curves; bytes the model leaves alone keep their value from before.
                for (int i = 0; i < (f.IsGrey() ? 1 : 3); ++i) {
                    const int at = i * f.ComponentSize();
                    Reference::Store(f.component, curves[i].Evaluate(Reference::Load(f.component, before + at)),
                                     after + at);
                }
            },
            seed++);
    }
    std::vector<unsigned char> line(32, 0x42);
    // Calls with five channels or with component 4 must leave every byte as it was.
    CurvesLine(2, line.data(), 5, 0, 5, curves);
    CurvesLine(2, line.data(), 1, 4, 5, curves);
    EXPECT_EQ(line, std::vector<unsigned char>(32, 0x42));
}

}  // namespace
}  // namespace Nelo
