#pragma once
// Helpers for the image tests: images whose pixels all differ, and pixel
// comparison through GetPixel.

#include <gtest/gtest.h>

#include "core/tests/scratch_directory.h"
#include "image/image.h"

namespace Nelo::testing {

inline const PixelFormat BYTE_RGBA(4, BYTE_COMPONENT);
inline const PixelFormat FLOAT_RGBA(4, FLOAT_COMPONENT);
inline const PixelFormat FLOAT_GREY(1, FLOAT_COMPONENT);

// A colour that differs for every pixel of images up to 16 x 16 and that
// every format holds exactly (multiples of 1/255, alpha varying too).
inline Colour NumberedColour(const Vector2<int>& p) {
    const float step = 1.0f / 255.0f;
    return Colour(float(p.x * 16 + p.y) * step, float(p.y * 16 + p.x) * step, float(p.x + p.y) * step,
                  float(255 - p.x - p.y) * step);
}

// An owned image with NumberedColour at every pixel.
inline Image Numbered(const Vector2<int>& size, const PixelFormat& format = BYTE_RGBA) {
    Image image(size, format);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) image.SetPixel({x, y}, NumberedColour({x, y}));
    return image;
}

// Same size and the same colour at every pixel.
inline ::testing::AssertionResult SamePixels(const Image& a, const Image& b) {
    if (a.Size() != b.Size())
        return ::testing::AssertionFailure()
               << "sizes " << a.Size().x << "x" << a.Size().y << " and " << b.Size().x << "x" << b.Size().y;
    for (int y = 0; y < a.Size().y; ++y)
        for (int x = 0; x < a.Size().x; ++x) {
            const Colour p = a.GetPixel({x, y}), q = b.GetPixel({x, y});
            if (!(p == q))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << "): " << p.red << " " << p.green << " " << p.blue << " "
                       << p.alpha << " and " << q.red << " " << q.green << " " << q.blue << " " << q.alpha;
        }
    return ::testing::AssertionSuccess();
}

}  // namespace Nelo::testing
