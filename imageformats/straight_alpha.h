#pragma once
// Images hold their colours premultiplied by alpha. Formats that store them
// straight (PNG, TIFF with unassociated alpha, Targa, SGI) multiply on load
// and their writers divide.

#include "image/image.h"

namespace Nelo {

// Multiplies every colour channel of the image by its pixel's alpha, in
// place; an image without alpha (one or three channels) is left alone.
// Integer components round to nearest; half and float multiply in single
// precision.
void PremultiplyStraightAlpha(Image& image);

}  // namespace Nelo
