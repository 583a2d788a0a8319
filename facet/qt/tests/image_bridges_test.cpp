// Pictures between our images and Qt's: rows flip, red and blue swap.

#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include "core/tests/scratch_directory.h"
#include "facet/qt/image_bridges.h"

namespace Nelo {
namespace {

// The four byte channels that the bridges copy without converting.
constexpr PixelFormat RGBA(4, BYTE_COMPONENT);

// Copies the bytes in memory order from row 0, the bottom row, so the first four bytes make the
// bottom-left pixel.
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

    // Opaque pixels come back byte for byte, because premultiplying at alpha 255 changes nothing.
    const Image back = ToImage(qimage);
    ASSERT_EQ(back.Size(), image.Size());
    EXPECT_TRUE(std::equal(back.Data(), back.Data() + 8, image.Data()));
}

TEST(ImageBridgesTest, BytesGoToTheirChannels) {
    const QImage qimage = ToQImage(Pixels(1, 1, {10, 20, 30, 40}));
    ASSERT_EQ(qimage.format(), QImage::Format_ARGB32_Premultiplied);
    // The word is read as stored in the scan line, with no colour conversion on the way.
    const QRgb word = reinterpret_cast<const QRgb*>(qimage.constScanLine(0))[0];
    EXPECT_EQ(qAlpha(word), 40);
    EXPECT_EQ(qRed(word), 10);
    EXPECT_EQ(qGreen(word), 20);
    EXPECT_EQ(qBlue(word), 30);
    // Through a pixmap, which keeps opaque pixels exactly.
    const Image back = ToImage(QPixmap::fromImage(ToQImage(Pixels(1, 1, {10, 20, 30, 255}))));
    EXPECT_EQ(back.Data()[0], 10);
    EXPECT_EQ(back.Data()[1], 20);
    EXPECT_EQ(back.Data()[2], 30);
    EXPECT_EQ(back.Data()[3], 255);
}

// Our images keep premultiplied alpha: half-transparent red is (128, 0, 0, 128).
TEST(ImageBridgesTest, HalfTransparentPixelsAreTakenAsPremultiplied) {
    const Image red = Pixels(1, 1, {128, 0, 0, 128});
    const QImage qimage = ToQImage(red);
    // Qt reads the colour as straight red at half alpha...
    const QColor straight = qimage.pixelColor(0, 0);
    EXPECT_EQ(straight.alpha(), 128);
    // pixelColor undoes the premultiplication: 128 red at alpha 128 reads as 128 / 128 * 255,
    // which is 255.
    EXPECT_EQ(straight.red(), 255);
    EXPECT_EQ(straight.green(), 0);
    // ...and paints it over white as light red: 255 * 127/255 + 255 * 128/255 in
    // red, 255 * 127/255 in green and blue.
    QImage canvas(1, 1, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The painter is scoped so that it ends before the canvas is read.
        QPainter painter(&canvas);
        painter.drawImage(0, 0, qimage);
    }
    const QRgb painted = canvas.pixel(0, 0);
    EXPECT_NEAR(qRed(painted), 255, 1);
    EXPECT_NEAR(qGreen(painted), 127, 1);
    EXPECT_NEAR(qBlue(painted), 127, 1);
    // The bytes come back as they went.
    const Image back = ToImage(qimage);
    // The QImage is already premultiplied, so ToImage's conversion leaves its bytes as they are.
    EXPECT_TRUE(std::equal(back.Data(), back.Data() + 4, red.Data()));
}

TEST(ImageBridgesTest, StraightQtPixelsComeBackPremultiplied) {
    // 200, 100, 50 at alpha 128 times 128/255: 100.4, 50.2, 25.1.
    QImage straight(1, 1, QImage::Format_ARGB32);
    straight.setPixel(0, 0, qRgba(200, 100, 50, 128));
    QImage premultiplied(1, 1, QImage::Format_ARGB32_Premultiplied);
    premultiplied.setPixel(0, 0, qPremultiply(qRgba(200, 100, 50, 128)));
    // The straight image is converted by ToImage and its premultiplied twin is taken as it is;
    // both must reach the same bytes.
    for (const QImage& qimage : {straight, premultiplied}) {
        const Image image = ToImage(qimage);
        const unsigned char* pixel = image.Data();
        EXPECT_NEAR(pixel[0], 100, 1);
        EXPECT_NEAR(pixel[1], 50, 1);
        EXPECT_NEAR(pixel[2], 25, 1);
        // Alpha stays exact; only the colour channels are rounded, hence the tolerance of 1.
        EXPECT_EQ(pixel[3], 128);
    }
}

TEST(ImageBridgesTest, OnlyThirtyTwoBitImagesAreTaken) {
    const QImage grey(4, 4, QImage::Format_Grayscale8);
    // The grey image is 8 bits deep, so the Assert in ToImage raises its message.
    EXPECT_EQ(testing::MessageOf([&] { ToImage(grey); }), "Assert failed: image.depth()==32");
    QImage rgb(2, 1, QImage::Format_RGB32);
    rgb.fill(qRgb(1, 2, 3));
    // RGB32 is 32 bits deep but has no alpha, so its pixels come back opaque.
    EXPECT_EQ(ToImage(rgb).Data()[3], 255);
}

// The legacy counterpart of Pixels: bytes copied from pixel (0, 0) on.
OldImage OldPixels(int width, int height, std::initializer_list<unsigned char> bytes) {
    OldImage image(width, height);
    std::copy(bytes.begin(), bytes.end(), image.Pixel(0, 0));
    return image;
}

bool SameBytes(const OldImage& a, const OldImage& b) {
    // Sizes first, then the pixel memory from pixel (0, 0), compared for PixelCount elements.
    return a.Size() == b.Size() &&
           std::equal(a.ConstPixel(0, 0), a.ConstPixel(0, 0) + a.PixelCount(), b.ConstPixel(0, 0));
}

TEST(ImageBridgesTest, LegacyRowsFlipAndComeBackAsTheyWere) {
    // Bottom pixel red, top pixel blue.
    const OldImage image = OldPixels(1, 2, {255, 0, 0, 255, 0, 0, 255, 255});
    const QImage qimage = ToQImage(image);
    ASSERT_EQ(qimage.size(), QSize(1, 2));
    EXPECT_EQ(qimage.depth(), 32);
    EXPECT_TRUE(qimage.hasAlphaChannel());
    EXPECT_EQ(qimage.pixel(0, 0), qRgba(0, 0, 255, 255));
    EXPECT_EQ(qimage.pixel(0, 1), qRgba(255, 0, 0, 255));
    // Both the image and its pixmap copy must give back the same bytes, because straight
    // conversion leaves opaque pixels unchanged.
    EXPECT_TRUE(SameBytes(ToOldImage(qimage), image));
    EXPECT_TRUE(SameBytes(ToOldImage(QPixmap::fromImage(qimage)), image));
}

TEST(ImageBridgesTest, LegacyBytesGoToTheirChannels) {
    const OldImage image = OldPixels(2, 1, {10, 20, 30, 40, 1, 2, 3, 255});
    const QImage qimage = ToQImage(image);
    const QRgb pixel = qimage.pixel(0, 0);
    EXPECT_EQ(qAlpha(pixel), 40);
    EXPECT_EQ(qRed(pixel), 10);
    EXPECT_EQ(qGreen(pixel), 20);
    EXPECT_EQ(qBlue(pixel), 30);
    // The second pixel's bytes land in the second word, still straight.
    EXPECT_EQ(qimage.pixel(1, 0), qRgba(1, 2, 3, 255));
    EXPECT_TRUE(SameBytes(ToOldImage(qimage), image));
}

// The legacy image wants straight alpha, so the colour must be divided back out of the
// premultiplied words.
TEST(ImageBridgesTest, LegacyImagesComeBackStraightFromPremultipliedPixels) {
    QImage premultiplied(1, 1, QImage::Format_ARGB32_Premultiplied);
    premultiplied.setPixel(0, 0, qPremultiply(qRgba(200, 100, 50, 128)));
    for (const OldImage& image : {ToOldImage(premultiplied), ToOldImage(QPixmap::fromImage(premultiplied))}) {
        const unsigned char* pixel = reinterpret_cast<const unsigned char*>(image.ConstPixel(0, 0));
        // Premultiplied to about 100, 50 and 25 and then divided back out: rounding twice can cost
        // up to 2.
        EXPECT_NEAR(pixel[0], 200, 2);
        EXPECT_NEAR(pixel[1], 100, 2);
        EXPECT_NEAR(pixel[2], 50, 2);
        EXPECT_EQ(pixel[3], 128);
    }
    // Smooth scaling, as icons are scaled, keeps a translucent colour.
    QImage translucent(4, 4, QImage::Format_ARGB32);
    translucent.fill(qRgba(200, 100, 50, 128));
    // The scaled result is premultiplied; read without the straight conversion, red would come out
    // near 200 * 128 / 255, about 100, rather than 200.
    const QImage scaled = translucent.scaled(2, 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const OldImage small = ToOldImage(scaled);
    ASSERT_EQ(small.Size(), Vector2<int>(2, 2));
    const unsigned char* pixel = reinterpret_cast<const unsigned char*>(small.ConstPixel(1, 1));
    EXPECT_NEAR(pixel[0], 200, 2);
    EXPECT_NEAR(pixel[3], 128, 1);
}

TEST(ImageBridgesTest, LegacyImagesTakeOnlyThirtyTwoBitImages) {
    const QImage grey(4, 4, QImage::Format_Grayscale8);
    EXPECT_EQ(testing::MessageOf([&] { ToOldImage(grey); }), "Assert failed: image.depth()==32");
    // An indexed image is 8 bits deep too and fails the same depth check.
    const QImage indexed(2, 2, QImage::Format_Indexed8);
    EXPECT_EQ(testing::MessageOf([&] { ToOldImage(indexed); }), "Assert failed: image.depth()==32");
    QImage rgb(2, 1, QImage::Format_RGB32);
    rgb.fill(qRgb(1, 2, 3));
    // An opaque 32-bit image passes the check and gains alpha 255.
    const OldImage opaque = ToOldImage(rgb);
    const auto* pixel = reinterpret_cast<const unsigned char*>(opaque.ConstPixel(1, 0));
    EXPECT_EQ(pixel[0], 1);
    EXPECT_EQ(pixel[2], 3);
    EXPECT_EQ(pixel[3], 255);
}

TEST(ImageBridgesTest, ThreeChannelImagesGainOpaqueAlpha) {
    // Three byte channels are converted to four before the copy.
    Image rgb(Vector2<int>(1, 1), PixelFormat(3, BYTE_COMPONENT));
    rgb.Data()[0] = 7;
    rgb.Data()[1] = 8;
    rgb.Data()[2] = 9;
    EXPECT_EQ(ToQImage(rgb).pixel(0, 0), qRgba(7, 8, 9, 255));
}

TEST(ImageBridgesTest, ColoursScaleTo255AndTruncate) {
    // 1.0, 0.5 and 0.0 times 255 give 255, 127.5 and 0; truncation makes 127, and the alpha of
    // 0.25 is dropped.
    EXPECT_EQ(ToQColor(Colour(1.0f, 0.5f, 0.0f, 0.25f)), QColor(255, 127, 0));
    // 0.999 * 255 is 254.7, 0.1 * 255 is 25.5 and 0.2 * 255 is 51, each cut down to a whole
    // number.
    EXPECT_EQ(ToQColor(Colour(0.999f, 0.1f, 0.2f)), QColor(254, 25, 51));
}

}  // namespace
}  // namespace Nelo
