// Pixel transfer, pixel access, sampling and region access.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "image/image.h"
#include "image/tests/image_testing.h"

namespace Nelo {
namespace {
namespace image_pixels_test {

using testing::BYTE_RGBA;
using testing::FLOAT_GREY;
using testing::FLOAT_RGBA;
using testing::MessageOf;
using testing::Numbered;
using testing::SamePixels;

// Tests moving pixels between images and reading them back: CopyFrom across formats and strides,
// GetPixel and SetPixel at and beyond the edges, bilinear sampling and region access. Framed wraps
// a byte vector whose bytes all start as FILL and lays pixels out with chosen gaps, so
// ChangedGapBytes can prove that writes touched pixel bytes only. Grey builds float grey images of
// known values for the sampling tests.
constexpr unsigned char FILL = 0xa5;

// Wrapped memory of a width x height image with `gap` bytes after each pixel
// and `row_gap` after each row, every byte FILL.
struct Framed {
    // Declared before image, so it is built first and its data() is valid when image wraps it.
    std::vector<unsigned char> bytes;
    Image image;
    // Line stride is width times (pixel size + gap) plus row_gap, with height such lines: 5x4
    // BYTE_RGBA with row_gap 3 gives 23-byte lines and 92 bytes.
    Framed(const Vector2<int>& size, const PixelFormat& format, int gap, int row_gap)
        : bytes(std::size_t(size.y) * (size.x * (format.PixelSize() + gap) + row_gap), FILL),
          image(size, bytes.data(), size.x * (format.PixelSize() + gap) + row_gap, format.PixelSize() + gap, format) {}
    // Bytes that belong to no pixel.
    int ChangedGapBytes() const {
        // A byte belongs to a pixel when its offset within its line lies inside width times pixel
        // stride and within the first PixelSize bytes of its slot; this needs a positive line
        // stride.
        const int pixel = image.GetPixelFormat().PixelSize();
        int changed = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::size_t in_row = i % std::size_t(image.LineStride());
            const bool in_pixel = in_row < std::size_t(image.Size().x * image.PixelStride()) &&
                                  in_row % std::size_t(image.PixelStride()) < std::size_t(pixel);
            if (!in_pixel && bytes[i] != FILL) ++changed;
        }
        return changed;
    }
};

TEST(ImageCopyFrom, BlockCopyBetweenContiguousImages) {
    const Image source = Numbered({5, 4}, FLOAT_RGBA);
    Image target({5, 4}, FLOAT_RGBA);
    target.CopyFrom(source);
    // Both images are packed, so the whole 5*4*16 bytes compare equal.
    EXPECT_EQ(std::memcmp(target.Data(), source.Data(), 5 * 4 * 16), 0);
}

TEST(ImageCopyFrom, RowCopiesKeepTheBytesBetweenRows) {
    const Image source = Numbered({5, 4});
    Framed target({5, 4}, BYTE_RGBA, 0, 3);
    target.image.CopyFrom(source);
    EXPECT_TRUE(SamePixels(target.image, source));
    EXPECT_EQ(target.ChangedGapBytes(), 0);
    // Rows go by each image's own line stride: a flipped view reverses them.
    Image flipped({5, 4}, BYTE_RGBA);
    flipped.CopyFrom(source.FlippedVertically(true));
    EXPECT_TRUE(SamePixels(flipped, source.FlippedVertically(false)));
    EXPECT_EQ(flipped.GetPixel({1, 0}), source.GetPixel({1, 3}));
    // Writing through a flipped view of the framed image puts source row 0 into its row 3.
    target.image.FlippedVertically(true).CopyFrom(source);
    EXPECT_EQ(target.image.GetPixel({2, 3}), source.GetPixel({2, 0}));
}

TEST(ImageCopyFrom, ConvertsFormatsAndStrides) {
    const Image source = Numbered({5, 4});
    // Another format: every pixel converted; bytes between pixels untouched.
    Framed wide({5, 4}, FLOAT_RGBA, 4, 8);
    wide.image.CopyFrom(source);
    EXPECT_EQ(wide.ChangedGapBytes(), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const Colour c = wide.image.GetPixel({x, y});
            // The numbered byte pixel at (x, y) holds green y*16 + x and alpha 255 - x - y before
            // conversion.
            EXPECT_EQ(c.green, float(y * 16 + x) * 0.003921569f);
            EXPECT_EQ(c.alpha, float(255 - x - y) * 0.003921569f);
        }
    // The same format through views that are not packed, with negative strides.
    Framed strided({4, 5}, BYTE_RGBA, 2, 0);
    strided.image.CopyFrom(source.Rotated(true));
    EXPECT_EQ(strided.ChangedGapBytes(), 0);
    EXPECT_TRUE(SamePixels(strided.image, source.Rotated(false)));
    Image back({5, 4}, BYTE_RGBA);
    // Three more quarter turns bring the rotated copy back to the source's orientation.
    back.CopyFrom(strided.image.Rotated(true).Rotated(true).Rotated(true));
    EXPECT_TRUE(SamePixels(back, source));
    // Grey of colour is the mean of red, green and blue.
    Image grey({5, 4}, FLOAT_GREY);
    grey.CopyFrom(source.Converted(FLOAT_RGBA));
    const Colour c = source.Converted(FLOAT_RGBA).GetPixel({3, 2});
    // The additions are grouped as the conversion groups them, so the float result matches
    // exactly.
    EXPECT_EQ(grey.GetPixel({3, 2}).red, ((c.red + c.green) + c.blue) * 0.33333334f);
}

TEST(ImageCopyFrom, SizesMustMatch) {
    const Image source = Numbered({5, 4});
    Image target = Numbered({4, 5});
    const char* const message = "Assert failed: Size()==image.Size()";
    EXPECT_EQ(MessageOf([&] { target.CopyFrom(source); }), message);
    // A size mismatch fails before any pixel of target is written.
    EXPECT_TRUE(SamePixels(target, Numbered({4, 5})));
    EXPECT_EQ(MessageOf([&] { (void)Image({4, 4}, FLOAT_RGBA, source); }), message);
}

TEST(ImagePixels, OutsideTheImageNothingIsReadOrWritten) {
    Framed framed({3, 2}, BYTE_RGBA, 0, 0);
    std::vector<unsigned char> before = framed.bytes;
    const Vector2<int> outside[] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {-1, -1}, {3, 2}, {INT_MIN, INT_MAX}};
    for (const Vector2<int>& p : outside) {
        EXPECT_EQ(framed.image.GetPixel(p), Colour(0, 0, 0, 0)) << p.x << " " << p.y;
        framed.image.SetPixel(p, Colour(1, 1, 1, 1));
    }
    EXPECT_EQ(framed.bytes, before);
    // Pixel (2, 1) of a packed 3x2 byte image starts at 1*12 + 2*4 = 20, so red is byte 20 and
    // blue byte 22; 0.5 is stored as 128 and reads back as 128 scaled, not as 0.5.
    framed.image.SetPixel({2, 1}, Colour(1, 0, 0.5f, 1));
    EXPECT_EQ(framed.bytes[20], 255);
    EXPECT_EQ(framed.bytes[22], 128);
    EXPECT_EQ(framed.image.GetPixel({2, 1}), Colour(1, 0, 128 * 0.003921569f, 1));
}

// A one-row float grey image of the values, read back as grey colours.
Image Grey(const std::vector<float>& values, int rows = 1) {
    // Row y adds y to every value, so rows differ by 1.
    Image image({int(values.size()), rows}, FLOAT_GREY);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < int(values.size()); ++x)
            image.SetPixel({x, y}, Colour(values[x] + float(y), values[x] + float(y), values[x] + float(y), 1));
    return image;
}

TEST(ImageSample, BilinearBetweenCentresAndHeldAtTheEdges) {
    const Image row = Grey({0, 1, 3, 7});
    const struct {
        float x;
        float expected;
    } rows[] = {
        {0.5f, 0},      {1.5f, 1},  {2.5f, 3},  {3.5f, 7},  {1.0f, 0.5f}, {2.25f, 1 + 2 * 0.75f}, {3.0f, 5},
        // Before the first centre and left of the image: pixel 0, never extrapolated.
        {0.25f, 0},     {0.0f, 0},  {-0.5f, 0}, {-7.0f, 0},
        // From the last centre on: the last pixel.
        {3.75f, 7},     {4.0f, 7},  {1e9f, 7},
    };
    // Centres sit at x + 0.5: 1.0 lies halfway between values 0 and 1, and 2.25 is three quarters
    // of the way from centre 1.5 to 2.5, giving 1 + 2*0.75.
    for (const auto& r : rows) {
        const Colour c = row.Sample({r.x, 0.5f});
        EXPECT_EQ(c, Colour(r.expected, r.expected, r.expected, 1)) << r.x;
    }
    // The same in y, on a three-row image whose rows differ by 1.
    const Image rows3 = Grey({0, 10}, 3);
    const struct {
        Vector2<float> p;
        float expected;
    } columns[] = {
        {{0.5f, 0.25f}, 0}, {{0.5f, -3}, 0},  {{0.5f, 1.0f}, 0.5f}, {{0.5f, 2.5f}, 2},
        {{0.5f, 9}, 2},     {{1.0f, 1.0f}, 5.5f}, {{1.5f, 0.0f}, 10}, {{2.0f, 3.0f}, 12},
    };
    // At (1.0, 1.0) x halfway between 0 and 10 gives 5 and y halfway between rows 0 and 1 adds
    // 0.5; (2.0, 3.0) lies beyond the last centres on both axes, giving 12.
    for (const auto& r : columns)
        EXPECT_EQ(rows3.Sample(r.p).red, r.expected) << r.p.x << " " << r.p.y;
    // A default image and a zero-width image both sample as transparent black.
    EXPECT_EQ(Image().Sample({0.5f, 0.5f}), Colour(0, 0, 0, 0));
    EXPECT_EQ(Image({0, 3}, FLOAT_GREY).Sample({0.5f, 0.5f}), Colour(0, 0, 0, 0));
}

TEST(ImageSample, TextureCoordinatesSpanTheImage) {
    Image image({2, 2}, FLOAT_RGBA);
    image.SetPixel({0, 0}, Colour(0, 0, 0, 0));
    image.SetPixel({1, 0}, Colour(1, 0, 0, 1));
    image.SetPixel({0, 1}, Colour(0, 1, 0, 1));
    image.SetPixel({1, 1}, Colour(0, 0, 1, 1));
    // Texture coordinates are scaled by the size: 0.5 maps to 1.0, halfway between both centres,
    // so the four pixels are averaged; 0.25 maps to 0.5, the centre of pixel 0.
    EXPECT_EQ(image.SampleTexture({0.5f, 0.5f}), Colour(0.25f, 0.25f, 0.25f, 0.75f));
    EXPECT_EQ(image.SampleTexture({0.25f, 0.25f}), Colour(0, 0, 0, 0));
    EXPECT_EQ(image.SampleTexture({1, 1}), Colour(0, 0, 1, 1));
    // Through the texture interface as well.
    const VirtualTexture& texture = image;
    // (0.75, 0.25) maps to (1.5, 0.5), the centre of pixel (1, 0).
    EXPECT_EQ(texture.SampleTexture({0.75f, 0.25f}), Colour(1, 0, 0, 1));
}

TEST(ImageRegions, GetSetAndGetImage) {
    Image image = Numbered({6, 5});
    // The region is a view into image's buffer starting at pixel (1, 2).
    const auto region = image.GetImage(Box2i(1, 2, 4, 5));
    EXPECT_TRUE(region->IsExternal());
    EXPECT_EQ(region->Size(), Vector2<int>(3, 3));
    EXPECT_EQ(region->Data(), image.PixelAddress({1, 2}));

    Image got({3, 2}, FLOAT_RGBA);
    // Get fills got, a float 3x2 region starting at (2, 1), converting from bytes.
    image.Get({2, 1}, got);
    EXPECT_TRUE(SamePixels(got, image.Cropped(Box2i(2, 1, 5, 3), false).Converted(FLOAT_RGBA)));

    // Set writes the 2x2 float patch at (4, 3), filling the top-right corner up to the edges.
    image.Set({4, 3}, Numbered({2, 2}, FLOAT_RGBA));
    const Image original = Numbered({6, 5}), patch = Numbered({2, 2});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool inside = x >= 4 && y >= 3;
            EXPECT_EQ(image.GetPixel({x, y}), inside ? patch.GetPixel({x - 4, y - 3}) : original.GetPixel({x, y}))
                << x << " " << y;
        }
    // Through the interface, the default GetImage is replaced by a view.
    const VirtualImage& virtual_image = image;
    EXPECT_EQ(virtual_image.GetImage(Box2i(0, 0, 2, 2))->Data(), image.Data());
}

}  // namespace image_pixels_test
}  // namespace
}  // namespace Nelo
