// The separable filter convolves rows, then columns, in place, through views
// as well as owned buffers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "image/image.h"
#include "image/kernels/convert_line.h"
#include "image/kernels/convolve_line.h"
#include "image/tests/image_testing.h"

namespace Nelo {
namespace {

using testing::BYTE_RGBA;
using testing::FLOAT_GREY;
using testing::FLOAT_RGBA;
using testing::Numbered;
using testing::SamePixels;

FilterKernel KernelOf(std::vector<float> weights) {
    FilterKernel kernel;
    kernel.weights = std::move(weights);
    kernel.centre = 0;
    return kernel;
}

// A FloatGrey image from rows listed bottom first.
Image GreyImage(const std::vector<std::vector<float>>& rows) {
    Image image({int(rows[0].size()), int(rows.size())}, FLOAT_GREY);
    for (int y = 0; y < image.Size().y; ++y)
        for (int x = 0; x < image.Size().x; ++x) *reinterpret_cast<float*>(image.PixelAddress({x, y})) = rows[y][x];
    return image;
}

::testing::AssertionResult GreyIs(const Image& image, const std::vector<std::vector<float>>& rows) {
    for (int y = 0; y < image.Size().y; ++y)
        for (int x = 0; x < image.Size().x; ++x) {
            const float value = *reinterpret_cast<const float*>(image.PixelAddress({x, y}));
            if (value != rows[y][x])
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << value << ", expected " << rows[y][x];
        }
    return ::testing::AssertionSuccess();
}

TEST(ImageFilter, IdentityKernelLeavesEveryFormatUnchanged) {
    for (const PixelFormat format : {BYTE_RGBA, FLOAT_RGBA, FLOAT_GREY, PixelFormat(2, SHORT_COMPONENT),
                                     PixelFormat(3, HALF_COMPONENT)}) {
        SCOPED_TRACE(format.Text().c_str());
        Image image = Numbered({5, 4}, format);
        const Image before = image.Copy();
        image.Filter(KernelOf({1.0f}));
        EXPECT_TRUE(SamePixels(image, before));
        image.Filter(1.0f);  // the cubic bell of width 1 is the single weight 1
        EXPECT_TRUE(SamePixels(image, before));
    }
}

TEST(ImageFilter, PairAveragesWithLeftThenLowerNeighbour) {
    Image image = GreyImage({{0, 4, 8}, {16, 20, 40}});
    image.Filter(KernelOf({0.5f, 0.5f}));
    // Rows: (0, 2, 6) and (16, 18, 30); columns: the bottom row keeps its
    // value, the top one averages with it.
    EXPECT_TRUE(GreyIs(image, {{0, 2, 6}, {8, 10, 18}}));
}

TEST(ImageFilter, OneRowColumnPassSumsCopiesOfThePixel) {
    Image image = GreyImage({{1, 2, 4, 8}});
    image.Filter(KernelOf({0.25f, 0.5f, 0.5f}));
    // Row pass, clamped ends: output i = 0.25 p(i-1) + 0.5 p(i) + 0.5 p(i+1).
    // Column pass on length 1: each pixel times 1.25.
    const float row[] = {0.25f * 1 + 0.5f * 1 + 0.5f * 2, 0.25f * 1 + 0.5f * 2 + 0.5f * 4,
                         0.25f * 2 + 0.5f * 4 + 0.5f * 8, 0.25f * 4 + 0.5f * 8 + 0.5f * 8};
    std::vector<float> expected;
    for (float v : row) expected.push_back(0.25f * v + 0.5f * v + 0.5f * v);
    EXPECT_TRUE(GreyIs(image, {expected}));
}

TEST(ImageFilter, ThroughAVerticallyFlippedView) {
    Image image = GreyImage({{0, 4, 8}, {16, 20, 40}});
    Image flipped = image.FlippedVertically(true);
    ASSERT_LT(flipped.LineStride(), 0);
    flipped.Filter(KernelOf({0.5f, 0.5f}));
    // In the view the memory's top row is the bottom one, which keeps its
    // value in the column pass; the memory's bottom row averages with it.
    EXPECT_TRUE(GreyIs(flipped, {{16, 18, 30}, {8, 10, 18}}));
    EXPECT_TRUE(GreyIs(image, {{8, 10, 18}, {16, 18, 30}}));
}

TEST(ImageFilter, ByteImageSumsInFloat) {
    // A flat line under a kernel with a negative lobe keeps its value.
    Image image({4, 3}, PixelFormat(1, BYTE_COMPONENT));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) *image.PixelAddress({x, y}) = 100;
    image.Filter(KernelOf({-0.5f, 2.0f, -0.5f}));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(*image.PixelAddress({x, y}), 100) << x << ", " << y;
}

// The separable sums written out tap by tap, ends repeated, in double.
std::vector<double> UnfoldedSums(const Image& image, const std::vector<float>& weights) {
    const int width = image.Size().x, height = image.Size().y, n = int(weights.size()), centre = n / 2;
    std::vector<double> pixels(std::size_t(width) * height), rows(pixels.size()), out(pixels.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[y * width + x] = *reinterpret_cast<const float*>(image.PixelAddress({x, y}));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int j = 0; j < n; ++j) rows[y * width + x] += weights[j] * pixels[y * width + std::clamp(x + j - centre, 0, width - 1)];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int j = 0; j < n; ++j) out[y * width + x] += weights[j] * rows[std::clamp(y + j - centre, 0, height - 1) * width + x];
    return out;
}

TEST(ImageFilter, KernelsWiderThanTheImageGiveTheUnfoldedSums) {
    // Uneven weights, odd and even counts, far wider than the 6 x 4 image.
    for (int n : {7, 41, 40, 1001}) {
        SCOPED_TRACE(n);
        std::vector<float> weights(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j) weights[j] = float((j * 37) % 11 + 1) / float(6 * n);
        Image image({6, 4}, FLOAT_GREY);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) *reinterpret_cast<float*>(image.PixelAddress({x, y})) = float(x * x + 7 * y);
        const std::vector<double> expected = UnfoldedSums(image, weights);
        image.Filter(KernelOf(weights));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_NEAR(*reinterpret_cast<const float*>(image.PixelAddress({x, y})), expected[y * 6 + x], 1e-4)
                    << x << ", " << y;
    }
}

// Columns go a block at a time: wider images than a block, and views whose
// pixels lie apart, give what the owned packed copy gives.
TEST(ImageFilter, ViewsAndWideImagesFilterAsPackedCopies) {
    for (const PixelFormat format : {BYTE_RGBA, FLOAT_RGBA, PixelFormat(3, HALF_COMPONENT)}) {
        SCOPED_TRACE(format.Text().c_str());
        Image image = Numbered({70, 9}, format);
        const Image before = image.Copy();
        Image packed = image.Channels(1, 2, false);
        image.Channels(1, 2, true).Filter(CubicFilterKernel(3.0f));
        packed.Filter(CubicFilterKernel(3.0f));
        EXPECT_TRUE(SamePixels(image.Channels(1, 2, false), packed));
        EXPECT_TRUE(SamePixels(image.Channels(0, 1, false), before.Channels(0, 1, false)));
    }
}

TEST(ImageFilter, EmptyImageAndEmptyKernel) {
    Image empty;
    empty.Filter(KernelOf({0.5f, 0.5f}));
    EXPECT_EQ(empty.Size(), Vector2<int>(0, 0));
    Image image = GreyImage({{3, 5}});
    image.Filter(KernelOf({}));  // no weights: every sum is 0
    EXPECT_TRUE(GreyIs(image, {{0, 0}}));
}

// Every row, then every column down its line stride, convolved into a
// one-line buffer by the line kernel and copied back.
void LineByLineFilter(Image& image, const std::vector<float>& weights) {
    const PixelFormat f = image.GetPixelFormat();
    const int width = image.Size().x, height = image.Size().y;
    std::vector<unsigned char> line(std::size_t(std::max(width, height)) * f.PixelSize());
    for (int y = 0; y < height; ++y) {
        ConvolveLine(width, image.PixelAddress({0, y}), f.channels, f.component, image.PixelStride(), line.data(),
                     f.channels, f.component, f.PixelSize(), weights);
        ConvertLine(width, line.data(), f.channels, f.component, f.PixelSize(), image.PixelAddress({0, y}),
                    f.channels, f.component, image.PixelStride());
    }
    for (int x = 0; x < width; ++x) {
        ConvolveLine(height, image.PixelAddress({x, 0}), f.channels, f.component, image.LineStride(), line.data(),
                     f.channels, f.component, f.PixelSize(), weights);
        ConvertLine(height, line.data(), f.channels, f.component, f.PixelSize(), image.PixelAddress({x, 0}),
                    f.channels, f.component, image.LineStride());
    }
}

// Values from -0.5 to 1.5, and in the half and float formats some
// infinities, so that sums clamp and become not-a-numbers.
Image RandomImage(const Vector2<int>& size, const PixelFormat& format) {
    Image image(size, format);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-0.5f, 1.5f);
    std::vector<float> row(std::size_t(size.x) * 4);
    for (int y = 0; y < size.y; ++y) {
        for (float& v : row) v = value(random);
        // Two rows of infinities in the same column: their spread rows meet in
        // column sums of both signs.
        if (y % 5 == 2 || y % 5 == 3) row[std::size_t(y / 5 % size.x) * 4] = std::numeric_limits<float>::infinity();
        ConvertLine(size.x, row.data(), 4, FLOAT_COMPONENT, 16, image.PixelAddress({0, y}), format.channels,
                    format.component, format.PixelSize());
    }
    return image;
}

::testing::AssertionResult SameBytes(const Image& a, const Image& b) {
    const std::size_t row = std::size_t(a.Size().x) * a.GetPixelFormat().PixelSize();
    for (int y = 0; y < a.Size().y; ++y)
        if (std::memcmp(a.PixelAddress({0, y}), b.PixelAddress({0, y}), row) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

// The columns are summed a row at a time, in strips for very wide kernels;
// every pixel keeps the bytes that convolving each column on its own gives,
// in all sixteen formats.
TEST(ImageFilter, ColumnsGiveTheBytesOfEachColumnConvolvedAlone) {
    const std::vector<float> cubic = CubicFilterKernel(3.0f).weights, uneven = {0.25f, -1.0f, 1.5f, 0.5f};
    for (int component = 0; component < 4; ++component)
        for (int channels = 1; channels <= 4; ++channels) {
            const PixelFormat format(channels, ComponentType(component));
            SCOPED_TRACE(format.Text().c_str());
            for (const std::vector<float>& weights : {cubic, uneven}) {
                Image image = RandomImage({37, 23}, format), expected = image.Copy();
                image.Filter(KernelOf(weights));
                LineByLineFilter(expected, weights);
                EXPECT_TRUE(SameBytes(image, expected)) << weights.size() << " taps";
            }
        }
    // 255 taps down 128 rows of four channels: the columns go in two strips.
    std::vector<float> wide(255);
    for (std::size_t j = 0; j < wide.size(); ++j) wide[j] = float(j % 7 + 1) / 1000.0f;
    for (const PixelFormat format : {BYTE_RGBA, FLOAT_RGBA}) {
        SCOPED_TRACE(format.Text().c_str());
        Image image = RandomImage({530, 128}, format), expected = image.Copy();
        image.Filter(KernelOf(wide));
        LineByLineFilter(expected, wide);
        EXPECT_TRUE(SameBytes(image, expected));
    }
}

}  // namespace
}  // namespace Nelo
