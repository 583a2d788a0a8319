#pragma once
// Pictures between the system's images and Qt's. Qt keeps rows top down and
// pixels as QRgb words; our images keep row 0 at the bottom and bytes red,
// green, blue, alpha: every conversion flips the rows and swaps red and blue.

#include <QtGui/QColor>
#include <QtGui/QImage>

#include "core/colour.h"
#include "image/image.h"
#include "imageformats/legacy/old_image.h"

class QPixmap;

namespace Nelo {

// The legacy image: a 32-bit QImage with alpha of the same size.
QImage ToQImage(const OldImage& image);
// Any 32-bit QImage is taken as straight (not premultiplied) alpha first;
// other depths raise "Assert failed: image.depth()==32".
OldImage ToOldImage(const QImage& image);
OldImage ToOldImage(const QPixmap& pixmap);
// Four byte channels with premultiplied alpha, as our images keep them in
// memory: any 32-bit QImage is taken to premultiplied alpha first; other depths
// raise "Assert failed: image.depth()==32".
Image ToImage(const QImage& image);
Image ToImage(const QPixmap& pixmap);
// A premultiplied 32-bit QImage with alpha of the same size, the bytes taken as
// premultiplied; an image of another pixel format is converted to four byte
// channels on the way.
QImage ToQImage(const Image& image);
// Each channel times 255, truncated; alpha is not used.
QColor ToQColor(const Colour& colour);

}  // namespace Nelo
