#include "imageformats/exr_format.h"

#include <Imath/ImathBox.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfRgbaFile.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>

#include "core/errors.h"
#include "imageformats/pixel_budget.h"

namespace Nelo {

namespace {

// The size of an inclusive window; raises when it does not fit an image.
Vector2<int> WindowSize(const Imath::Box2i& window, const String& path) {
    const long long width = static_cast<long long>(window.max.x) - window.min.x + 1;
    const long long height = static_cast<long long>(window.max.y) - window.min.y + 1;
    if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX)
        Error("Invalid OpenEXR window of %lld x %lld pixels in %s", width, height, path.c_str());
    return {static_cast<int>(width), static_cast<int>(height)};
}

void ReadExr(const String& path, Image& image, const Resources& options) {
    Imf::RgbaInputFile file(path.c_str());
    const Imath::Box2i data = file.dataWindow(), display = file.displayWindow();
    const Vector2<int> dataSize = WindowSize(data, path), displaySize = WindowSize(display, path);
    AllocateWithinBudget(image, displaySize.x, displaySize.y, PixelFormat(4, HALF_COMPONENT), options, path);
    const std::size_t lineStride = static_cast<std::size_t>(image.LineStride());
    // Pixels outside the data window are 0.
    if (data != display) std::memset(image.Data(), 0, lineStride * static_cast<std::size_t>(displaySize.y));
    const bool inside = data.min.x >= display.min.x && data.max.x <= display.max.x && data.min.y >= display.min.y &&
                        data.max.y <= display.max.y;
    if (inside) {
        // Straight into the image: file pixel (x, y) lands at image pixel
        // (x - display.min.x, display.max.y - y), the rows going downwards.
        // The base and the stride wrap around like the library's own sums.
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(image.Data()) -
                                    static_cast<std::uintptr_t>(static_cast<std::intptr_t>(display.min.x)) * sizeof(Imf::Rgba) +
                                    static_cast<std::uintptr_t>(static_cast<std::intptr_t>(display.max.y)) * lineStride;
        file.setFrameBuffer(reinterpret_cast<Imf::Rgba*>(base), 1, static_cast<std::size_t>(0) - lineStride / sizeof(Imf::Rgba));
        file.readPixels(data.min.y, data.max.y);
        return;
    }
    // A data window reaching outside the display window: read it whole, then
    // paste what lies inside.
    CheckPixelBudget(dataSize.x, dataSize.y, options, path);
    Image temporary(dataSize, PixelFormat(4, HALF_COMPONENT));
    Imf::Rgba* origin = reinterpret_cast<Imf::Rgba*>(temporary.Data());
    file.setFrameBuffer(Imf::ComputeBasePointer(origin, data), 1, static_cast<std::size_t>(dataSize.x));
    file.readPixels(data.min.y, data.max.y);
    const Image flipped = temporary.FlippedVertically(true);
    const long long offsetX = static_cast<long long>(data.min.x) - display.min.x;
    const long long offsetY = static_cast<long long>(display.max.y) - data.max.y;
    // Offsets beyond int lie entirely outside the image.
    if (offsetX > INT_MIN && offsetX < INT_MAX && offsetY > INT_MIN && offsetY < INT_MAX)
        image.Paste(flipped, {static_cast<int>(offsetX), static_cast<int>(offsetY)}, false, 1.0f);
}

}  // namespace

ExrFormat::ExrFormat() { AddName("exr", "OpenEXR file format"); }

void ExrFormat::Read(const String& path, void* object, const Resources& options, InputStream*) {
    Image& image = *static_cast<Image*>(object);
    try {
        ReadExr(path, image, options);
    } catch (const Exception&) {
        throw;
    } catch (const std::exception& e) {
        Error("%s", e.what());
    }
}

}  // namespace Nelo
