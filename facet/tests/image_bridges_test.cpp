// Pictures between our images and Qt's: rows flip, red and blue swap.

#include <gtest/gtest.h>

#include <QtGui/QPixmap>

#include "core/tests/scratch_directory.h"
#include "facet/image_bridges.h"

namespace Nelo {
namespace {

// Four byte channels per pixel, in the order red, green, blue, alpha.
constexpr PixelFormat RGBA(4, BYTE_COMPONENT);

// Bytes are copied from the start of the data, first pixel first. There must be no more than width
// × height × 4 of them.
Image Pixels(int width, int height, std::initializer_list<unsigned char> bytes) {
    Image image(Vector2<int>(width, height), RGBA);
    std::copy(bytes.begin(), bytes.end(), image.Data());
    return image;
}

TEST(ImageBridgesTest, RowsFlipAndTheBottomRowBecomesTheLastScanLine) {
    // Bottom pixel red, top pixel blue.
    const Image image = Pixels(1, 2, {255, 0, 0, 255, 0, 0, 255, 255});
    const QImage qimage = ToQImage(image);
    ASSERT_EQ(qimage.size(), QSize(1, 2));
    EXPECT_TRUE(qimage.hasAlphaChannel());
    EXPECT_EQ(qimage.pixel(0, 0), qRgba(0, 0, 255, 255));
    EXPECT_EQ(qimage.pixel(0, 1), qRgba(255, 0, 0, 255));

    const Image back = ToImage(qimage);
    ASSERT_EQ(back.Size(), image.Size());
    // Eight bytes are both pixels.
    EXPECT_TRUE(std::equal(back.Data(), back.Data() + 8, image.Data()));
}

TEST(ImageBridgesTest, BytesGoToTheirChannels) {
    const QImage qimage = ToQImage(Pixels(1, 1, {10, 20, 30, 40}));
    const QRgb pixel = qimage.pixel(0, 0);
    EXPECT_EQ(qAlpha(pixel), 40);
    EXPECT_EQ(qRed(pixel), 10);
    EXPECT_EQ(qGreen(pixel), 20);
    EXPECT_EQ(qBlue(pixel), 30);
    // Through a pixmap, which keeps opaque pixels exactly.
    const Image back = ToImage(QPixmap::fromImage(ToQImage(Pixels(1, 1, {10, 20, 30, 255}))));
    EXPECT_EQ(back.Data()[0], 10);
    EXPECT_EQ(back.Data()[1], 20);
    EXPECT_EQ(back.Data()[2], 30);
    EXPECT_EQ(back.Data()[3], 255);
}

TEST(ImageBridgesTest, PremultipliedPixelsComeBackStraight) {
    QImage premultiplied(1, 1, QImage::Format_ARGB32_Premultiplied);
    // Premultiplying 200 at alpha 128 stores about 100. Undoing it rounds, hence the tolerance of
    // 2.
    premultiplied.setPixel(0, 0, qPremultiply(qRgba(200, 100, 50, 128)));
    const Image image = ToImage(premultiplied);
    const unsigned char* pixel = image.Data();
    EXPECT_NEAR(pixel[0], 200, 2);
    EXPECT_NEAR(pixel[1], 100, 2);
    EXPECT_NEAR(pixel[2], 50, 2);
    EXPECT_EQ(pixel[3], 128);
}

TEST(ImageBridgesTest, OnlyThirtyTwoBitImagesAreTaken) {
    const QImage grey(4, 4, QImage::Format_Grayscale8);
    EXPECT_EQ(testing::MessageOf([&] { ToImage(grey); }), "Assert failed: image.depth()==32");
    QImage rgb(2, 1, QImage::Format_RGB32);
    rgb.fill(qRgb(1, 2, 3));
    // RGB32 is also 32 bits deep and is accepted; its pixels come back fully opaque.
    EXPECT_EQ(ToImage(rgb).Data()[3], 255);
}

TEST(ImageBridgesTest, ThreeChannelImagesGainOpaqueAlpha) {
    Image rgb(Vector2<int>(1, 1), PixelFormat(3, BYTE_COMPONENT));
    rgb.Data()[0] = 7;
    rgb.Data()[1] = 8;
    rgb.Data()[2] = 9;
    EXPECT_EQ(ToQImage(rgb).pixel(0, 0), qRgba(7, 8, 9, 255));
}

TEST(ImageBridgesTest, ColoursScaleTo255AndTruncate) {
    // The values are truncated: 0.5 × 255 = 127.5 gives 127, 0.999 × 255 ≈ 254.7 gives 254, and
    // 0.1 × 255 = 25.5 gives 25. The expected colour is opaque although the colour's alpha is
    // 0.25.
    EXPECT_EQ(ToQColor(Colour(1.0f, 0.5f, 0.0f, 0.25f)), QColor(255, 127, 0));
    EXPECT_EQ(ToQColor(Colour(0.999f, 0.1f, 0.2f)), QColor(254, 25, 51));
}

}  // namespace
}  // namespace Nelo
