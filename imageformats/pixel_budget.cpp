/*
 * Turns the read options into pixel limits and refuses an image over them before any memory is
 * taken. max_side bounds each side when it is valid, and max_pixels bounds the area, with
 * DEFAULT_MAX_PIXELS for a missing or malformed value.
 */
#include "imageformats/pixel_budget.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "core/errors.h"

namespace Nelo {

namespace {

// Whether the text is a positive whole number, which is then the value.
bool PositiveWhole(const String& text, long long& value) {
    // strtoll sets errno only on failure, so it is cleared first to tell an overflow from a stale
    // error.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    // Refused: text with no digits, trailing characters as in 12px, zero and negatives.
    return errno == 0 && end != text.c_str() && *end == '\0' && value > 0;
}

// The option "max_side" as a positive whole number, or 0 when it is not given.
long long MaxSide(const Resources& options) {
    String text;
    if (!options.GetText("max_side", text)) return 0;
    long long value = 0;
    if (!PositiveWhole(text, value)) {
        // A malformed max_side warns and leaves the sides unbounded.
        Warning("Invalid read option max_side (%s) - ignored", text.c_str());
        return 0;
    }
    return value;
}

}  // namespace

long long MaxPixels(const Resources& options) {
    String text;
    if (!options.GetText("max_pixels", text)) return DEFAULT_MAX_PIXELS;
    long long value = 0;
    if (!PositiveWhole(text, value)) {
        Warning("Invalid read option max_pixels (%s) - using %lld", text.c_str(), DEFAULT_MAX_PIXELS);
        return DEFAULT_MAX_PIXELS;
    }
    return value;
}

void CheckPixelBudget(long long width, long long height, const Resources& options, const String& path) {
    const long long side = MaxSide(options);
    // A side of 0 means the option was absent or invalid.
    if (side > 0 && (width > side || height > side))
        Error("Image of %lld x %lld pixels is over the limit of %lld pixels on a side (read option max_side): %s",
              width, height, side, path.c_str());
    const long long limit = MaxPixels(options);
    // Compared by division, so that no product overflows.
    if (width > 0 && height > 0 && (width > limit || height > limit / width))
        Error("Image of %lld x %lld pixels is over the limit of %lld pixels (read option max_pixels): %s", width,
              height, limit, path.c_str());
}

void AllocateWithinBudget(Image& image, long long width, long long height, const PixelFormat& format,
                          const Resources& options, const String& path) {
    CheckPixelBudget(width, height, options, path);
    // A max_pixels above the default can pass sizes that do not fit the int the image takes.
    if (width > INT_MAX || height > INT_MAX)
        Error("Image of %lld x %lld pixels is too large: %s", width, height, path.c_str());
    image.Allocate(Vector2<int>(static_cast<int>(width), static_cast<int>(height)), format);
}

}  // namespace Nelo
