#pragma once
// Pictures of one colour for the tests of icons and image bridges.

#include "image/image.h"

namespace Nelo::testing {

// Four byte channels, every pixel (red, green, blue, alpha).
inline Image SolidImage(int width, int height, unsigned char red, unsigned char green, unsigned char blue,
                        unsigned char alpha = 255) {
    Image image(Vector2<int>(width, height), PixelFormat(4, BYTE_COMPONENT));
    for (long long i = 0; i < static_cast<long long>(width) * height; ++i) {
        unsigned char* pixel = image.Data() + 4 * i;
        pixel[0] = red;
        pixel[1] = green;
        pixel[2] = blue;
        pixel[3] = alpha;
    }
    return image;
}

}  // namespace Nelo::testing
