#pragma once
// The most pixels a read may allocate: whatever a file's header claims, no
// reader allocates an image beyond it. The read option "max_pixels" raises
// or lowers it; the read option "max_side", when given, also bounds the
// width and the height (a reader for a texture passes the largest the GL
// takes, so that a picture no texture can hold is never decoded).

#include "base/resources.h"
#include "core/string.h"
#include "image/image.h"

namespace Nelo {

inline constexpr long long DEFAULT_MAX_PIXELS = 1LL << 28;

// The budget of the read: the option "max_pixels" when given as a positive
// whole number, else DEFAULT_MAX_PIXELS.
long long MaxPixels(const Resources& options);

// Raises "Image of W x H pixels is over the limit of N pixels (read option
// max_pixels): " + path when width x height exceeds the budget, and "Image of
// W x H pixels is over the limit of N pixels on a side (read option
// max_side): " + path when a side exceeds the option's positive whole number.
void CheckPixelBudget(long long width, long long height, const Resources& options, const String& path);

// CheckPixelBudget, then image.Allocate.
void AllocateWithinBudget(Image& image, long long width, long long height, const PixelFormat& format,
                          const Resources& options, const String& path);

}  // namespace Nelo
