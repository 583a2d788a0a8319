/*
 * Converts pictures both ways between Qt's QImage and the two image types, flipping the row order
 * and moving each pixel between a QRgb word and red, green, blue, alpha bytes. Conversions from Qt
 * first bring any 32-bit image into one known word layout: straight alpha for the legacy image and
 * premultiplied alpha for Image. A shared row reader then copies the words out. Conversions to Qt
 * write the bytes into a QImage whose format matches what the bytes hold.
 */
#include "facet/qt/image_bridges.h"

#include <QtGui/QPixmap>

#include "core/errors.h"

namespace Nelo {

namespace {

// Four byte channels per pixel, the only layout the copies below read and write.
constexpr PixelFormat RGBA_BYTES(4, BYTE_COMPONENT);

// Smooth scaling hands back premultiplied pixels; copied as they stand,
// translucent pixels would come out darker.
QImage Straight(const QImage& image) {
    Assert(image.depth() == 32, "Assert failed: image.depth()==32");
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Bytes red, green, blue, alpha of one row of a 32-bit QImage, read bottom
// up; the words are copied as they stand.
void RowFromQt(const QImage& words, int y, unsigned char* target) {
    const auto* source = reinterpret_cast<const QRgb*>(words.constScanLine(words.height() - 1 - y));
    for (int x = 0; x < words.width(); ++x, target += 4) {
        const QRgb pixel = source[x];
        target[0] = static_cast<unsigned char>(qRed(pixel));
        target[1] = static_cast<unsigned char>(qGreen(pixel));
        target[2] = static_cast<unsigned char>(qBlue(pixel));
        target[3] = static_cast<unsigned char>(qAlpha(pixel));
    }
}

// The words of a 32-bit QImage with premultiplied alpha, as our images keep them.
QImage Premultiplied(const QImage& image) {
    Assert(image.depth() == 32, "Assert failed: image.depth()==32");
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QImage ToQImage(const OldImage& image) {
    const int width = image.Width();
    const int height = image.Height();
    QImage result(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* target = reinterpret_cast<QRgb*>(result.scanLine(height - 1 - y));
        // Four bytes per pixel from the start of row y; the legacy bytes hold straight alpha, so
        // they go into a straight-alpha format.
        const auto* pixel = reinterpret_cast<const unsigned char*>(image.ConstPixel(0, y));
        for (int x = 0; x < width; ++x, pixel += 4) target[x] = qRgba(pixel[0], pixel[1], pixel[2], pixel[3]);
    }
    return result;
}

OldImage ToOldImage(const QImage& image) {
    const QImage straight = Straight(image);
    OldImage result(straight.width(), straight.height());
    for (int y = 0; y < result.Height(); ++y) RowFromQt(straight, y, result.Pixel(0, y));
    return result;
}

OldImage ToOldImage(const QPixmap& pixmap) { return ToOldImage(pixmap.toImage()); }

Image ToImage(const QImage& image) {
    const QImage premultiplied = Premultiplied(image);
    // The image is made at the converted QImage's size before its rows are filled.
    Image result(Vector2<int>(premultiplied.width(), premultiplied.height()), RGBA_BYTES);
    for (int y = 0; y < premultiplied.height(); ++y)
        RowFromQt(premultiplied, y, result.PixelAddress(Vector2<int>(0, y)));
    return result;
}

Image ToImage(const QPixmap& pixmap) { return ToImage(pixmap.toImage()); }

QImage ToQImage(const Image& image) {
    const Image* source = &image;
    Image converted;
    // Only another pixel format pays for a copy; a three-channel image comes out with alpha 255,
    // as the tests expect.
    if (image.GetPixelFormat() != RGBA_BYTES) {
        converted = image;
        converted.ConvertTo(RGBA_BYTES);
        source = &converted;
    }
    const Vector2<int> size = source->Size();
    QImage result(size.x, size.y, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.y; ++y) {
        auto* target = reinterpret_cast<QRgb*>(result.scanLine(size.y - 1 - y));
        for (int x = 0; x < size.x; ++x) {
            // Each pixel is read by its address, so the loop does not rely on how the converted
            // image lays out its rows.
            const unsigned char* pixel = source->PixelAddress(Vector2<int>(x, y));
            target[x] = qRgba(pixel[0], pixel[1], pixel[2], pixel[3]);
        }
    }
    return result;
}

QColor ToQColor(const Colour& colour) {
    QColor result;
    // Each channel is cut to a whole number: 0.5 gives 127.5 and then 127.
    result.setRgb(static_cast<int>(colour.red * 255), static_cast<int>(colour.green * 255),
                  static_cast<int>(colour.blue * 255));
    return result;
}

}  // namespace Nelo
