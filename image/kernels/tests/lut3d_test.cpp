/*
 * Tests ColourTable3d, a MultiArray of colours over a three-dimensional grid, and Lut3dLine, which
 * runs a line of pixels through such a table. The MultiArray tests check element order, copying,
 * extent checks and trilinear interpolation, the last against a double-precision model written out
 * in the test. The Lut3dLine tests trace fixed examples and then compare every pixel format
 * against Interpolate applied per pixel. Table builds a table from a node function, and ExpectNear
 * compares colours component by component.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "image/kernels/lut3d_line.h"
#include "image/kernels/multi_array.h"
#include "image/kernels/pixel.h"
#include "image/kernels/tests/line_check.h"

namespace Nelo {
namespace {
namespace lut3d_test {

using C3 = Colour3<float>;

// Fills every node of an sx by sy by sz table by calling node with that node's coordinates; the
// lambdas passed in capture nothing, so they convert to this plain function pointer.
ColourTable3d Table(int sx, int sy, int sz, C3 (*node)(int, int, int)) {
    ColourTable3d table(Vector3<int>(sx, sy, sz));
    for (int z = 0; z < sz; ++z)
        for (int y = 0; y < sy; ++y)
            for (int x = 0; x < sx; ++x) table[Vector3<int>(x, y, z)] = node(x, y, z);
    return table;
}

// The default tolerance of 1e-6 suits values near 0..1; callers widen it for tables whose nodes
// reach into the hundreds.
void ExpectNear(const C3& got, const C3& expected, float tolerance = 1e-6f) {
    EXPECT_NEAR(got.red, expected.red, tolerance);
    EXPECT_NEAR(got.green, expected.green, tolerance);
    EXPECT_NEAR(got.blue, expected.blue, tolerance);
}

TEST(MultiArray, LayoutAndOwnership) {
    ColourTable3d empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.Data(), nullptr);
    EXPECT_EQ(empty.Extents(), Vector3<int>(0, 0, 0));

    ColourTable3d table(Vector3<int>(3, 4, 5));
    // 3 × 4 × 5 = 60 elements, and a fresh table holds zero colours, checked at the last one,
    // index 59.
    EXPECT_EQ(table.Count(), 60u);
    EXPECT_EQ(table.Data()[59], C3(0, 0, 0));
    table[Vector3<int>(2, 1, 3)] = C3(1, 2, 3);
    // Node (2, 1, 3) sits at (z × 4 + y) × 3 + x = (3 × 4 + 1) × 3 + 2 = 41.
    EXPECT_EQ(table.Data()[(3 * 4 + 1) * 3 + 2], C3(1, 2, 3));  // x fastest, z slowest
    // The copy must own its elements: changing table afterwards leaves copy's node at (1, 2, 3).
    ColourTable3d copy = table;
    table[Vector3<int>(2, 1, 3)] = C3(9, 9, 9);
    EXPECT_EQ(copy[Vector3<int>(2, 1, 3)], C3(1, 2, 3));

    // The same layout in two dimensions: (3, 1) in a 4 by 2 array lands at 1 × 4 + 3 = 7.
    MultiArray<Vector2<int>, float> tiles(Vector2<int>(4, 2));
    tiles[Vector2<int>(3, 1)] = 5;
    EXPECT_EQ(tiles.Data()[7], 5);
}

TEST(MultiArray, RejectsBadExtentsBeforeAllocating) {
    // A negative extent on any axis, or element counts of 2000³ = 8 × 10⁹ and 65536² = 2³², must
    // throw before any allocation.
    const Vector3<int> bad[] = {{-1, 2, 2}, {2, -2, 2}, {2000, 2000, 2000}, {65536, 65536, 1}};
    for (const Vector3<int>& extents : bad) EXPECT_THROW(ColourTable3d{extents}, Exception);
}

TEST(MultiArray, InterpolatesTrilinearly) {
    // Node (x, y, z) holds colour (x, y, z), so interpolating on this 2 by 2 by 2 table gives back
    // the input.
    const ColourTable3d identity = Table(2, 2, 2, [](int x, int y, int z) { return C3(x, y, z); });
    const C3 inputs[] = {{0, 0, 0}, {1, 1, 1}, {0.25f, 0.5f, 0.75f}, {0.1f, 0.9f, 0.3f}};
    for (const C3& input : inputs) ExpectNear(identity.Interpolate(input), input);
    // Outside 0..1 the result extends the edge cell linearly instead of clamping, so it still
    // equals the input exactly.
    EXPECT_EQ(identity.Interpolate(C3(1.5f, -0.5f, 0.25f)), C3(1.5f, -0.5f, 0.25f));

    // (1, 1, 1) uses the last cell with fractions 1 and gives the last node.
    const ColourTable3d big = Table(17, 17, 17, [](int x, int y, int z) { return C3(x * x, y + 2 * z, 0.5f * z); });
    // The scaled coordinate 1 × 16 = 16 is held to cell 15 with fraction 1; the looser tolerance
    // covers node values up to 16² = 256.
    ExpectNear(big.Interpolate(C3(1, 1, 1)), big[Vector3<int>(16, 16, 16)], 1e-4f);

    // Against a double-precision model on an uneven table.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-1, 2);
    ColourTable3d table(Vector3<int>(3, 4, 5));
    for (std::size_t i = 0; i < table.Count(); ++i) table.Data()[i] = C3(value(random), value(random), value(random));
    for (int n = 0; n < 500; ++n) {
        const C3 in(value(random), value(random), value(random));
        // Each input is scaled by extent − 1 (2, 3 and 4 here) to a coordinate in node units.
        const double f[3] = {2.0 * in.red, 3.0 * in.green, 4.0 * in.blue};
        const int extents[3] = {3, 4, 5};
        int cell[3];
        double t[3];
        for (int a = 0; a < 3; ++a) {
            // The cell is clamped to 0..extent − 2 while the fraction keeps the rest, so
            // out-of-range inputs extrapolate: red 0.7 gives f 1.4, cell 1, t 0.4; red 2 gives f
            // 4, cell 1, t 3; red −0.5 gives f −1, cell 0, t −1.
            cell[a] = std::min(std::max(int(std::trunc(f[a])), 0), extents[a] - 2);
            t[a] = f[a] - cell[a];
        }
        double out[3] = {0, 0, 0};
        for (int corner = 0; corner < 8; ++corner) {
            // Bit 0 of corner picks x, bit 1 picks y and bit 2 picks z; corner 5 is (1, 0, 1).
            const int d[3] = {corner & 1, corner >> 1 & 1, corner >> 2 & 1};
            double weight = 1;
            // Each corner's weight is the product of t or 1 − t per axis, so the eight weights sum
            // to 1.
            for (int a = 0; a < 3; ++a) weight *= d[a] ? t[a] : 1 - t[a];
            const C3& node = table[Vector3<int>(cell[0] + d[0], cell[1] + d[1], cell[2] + d[2])];
            out[0] += weight * node.red;
            out[1] += weight * node.green;
            out[2] += weight * node.blue;
        }
        ExpectNear(table.Interpolate(in), C3(float(out[0]), float(out[1]), float(out[2])), 2e-5f);
    }
}

TEST(MultiArray, TablesTooSmallToInterpolateLeaveColoursAlone) {
    const C3 colour(0.3f, 0.6f, 0.9f);
    // Each extent here has an axis below 2, which leaves no cell to interpolate in; both
    // Interpolate and Lut3dLine must then leave colours unchanged.
    const Vector3<int> small[] = {{1, 2, 2}, {2, 1, 2}, {2, 2, 1}, {1, 1, 1}, {0, 0, 0}, {0, 5, 5}};
    for (const Vector3<int>& extents : small) {
        const ColourTable3d table{extents};
        EXPECT_EQ(table.Interpolate(colour), colour);
        std::vector<Byte> line = {10, 20, 30, 40};
        // One byte RGBA pixel: count 1, 4 channels, component 0, stride 4.
        Lut3dLine(1, line.data(), 4, 0, 4, table);
        EXPECT_EQ(line, (std::vector<Byte>{10, 20, 30, 40}));
    }
    // Not-a-number and infinite inputs look up without touching memory outside.
    const ColourTable3d identity = Table(2, 2, 2, [](int x, int y, int z) { return C3(x, y, z); });
    // Only the red result, which comes from the not-a-number input, is checked.
    const C3 odd = identity.Interpolate(C3(NAN, INFINITY, -INFINITY));
    EXPECT_TRUE(std::isnan(odd.red));
}

TEST(Lut3dLine, WorkedExamples) {
    // A table that scales red by 2 and maps green to 1 - green, blue to -1 .. 3.
    const ColourTable3d table =
        Table(2, 2, 2, [](int x, int y, int z) { return C3(2.0f * x, 1.0f - y, 4.0f * z - 1.0f); });
    // Trace: bytes 51, 255 and 128 read as 0.2, 1 and about 0.502. Red gives 2 × 0.2 = 0.4, stored
    // as 102. Green gives 1 − 1 = 0. Blue gives 4 × 0.502 − 1 ≈ 1.008, clamped to 255. The fourth
    // channel, 77, is not touched.
    std::vector<Byte> rgba = {51, 255, 128, 77};
    Lut3dLine(1, rgba.data(), 4, 0, 4, table);
    EXPECT_EQ(rgba, (std::vector<Byte>{102, 0, 255, 77}));  // blue 1.0078 clamps; alpha kept
    std::vector<float> rgb = {0.75f, 0.25f, 0.0f};
    // Float data, three channels at a 12-byte stride: 0.75 → 1.5, 0.25 → 0.75, 0 → −1.
    Lut3dLine(1, rgb.data(), 3, 3, 12, table);
    EXPECT_EQ(rgb, (std::vector<float>{1.5f, 0.75f, -1.0f}));  // float keeps values outside 0..1
    std::vector<Byte> greyAlpha = {10, 20};
    // Grey-alpha and grey lines have fewer than three colour channels and come back unchanged.
    Lut3dLine(1, greyAlpha.data(), 2, 0, 2, table);
    EXPECT_EQ(greyAlpha, (std::vector<Byte>{10, 20}));
    std::vector<float> grey = {0.5f};
    Lut3dLine(1, grey.data(), 1, 3, 4, table);
    EXPECT_EQ(grey, std::vector<float>{0.5f});
}

TEST(Lut3dLine, EveryFormatMatchesTheReferenceModel) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-0.2f, 1.2f);
    ColourTable3d table(Vector3<int>(3, 2, 4));
    for (std::size_t i = 0; i < table.Count(); ++i) table.Data()[i] = C3(value(random), value(random), value(random));
    unsigned seed = 500;
    // Each colour format is run through the kernel and through the per-pixel model below. The
    // model reads the first three components, interpolates them with the same table and writes
    // them back in the same component type. Grey formats are skipped here and checked in the next
    // loop, and each format gets its own seed.
    for (const Reference::Format& f : Reference::AllFormats()) {
        if (f.IsGrey()) continue;
        Reference::CheckInPlaceKernel(
            f, [&](int count, void* row, int stride) { Lut3dLine(count, row, f.channels, f.component, stride, table); },
            [&](const unsigned char* before, unsigned char* after) {
                const int size = f.ComponentSize();
                const C3 in(Reference::Load(f.component, before), Reference::Load(f.component, before + size),
                            Reference::Load(f.component, before + 2 * size));
                const C3 out = table.Interpolate(in);
                Reference::Store(f.component, out.red, after);
                Reference::Store(f.component, out.green, after + size);
                Reference::Store(f.component, out.blue, after + 2 * size);
            },
            seed++);
    }
    // Grey formats, and any format whose channel count or component code is pushed out of range by
    // 4, must leave a 16-pixel line byte for byte as it was.
    for (const Reference::Format& f : Reference::AllFormats()) {
        std::vector<unsigned char> line = Reference::TestLine(f, 16, f.PixelSize(), 9);
        const std::vector<unsigned char> before = line;
        if (f.IsGrey()) Lut3dLine(16, line.data(), f.channels, f.component, f.PixelSize(), table);
        Lut3dLine(16, line.data(), f.channels + 4, f.component, f.PixelSize(), table);
        Lut3dLine(16, line.data(), f.channels, f.component + 4, f.PixelSize(), table);
        EXPECT_EQ(line, before);
    }
}

}  // namespace lut3d_test
}  // namespace
}  // namespace Nelo
