/*
 * Applies a 3D colour table in place to one line of pixels: the format index picks a per-format
 * kernel that interpolates red, green and blue and writes them back, leaving alpha as it was.
 */
#include "image/kernels/lut3d_line.h"

#include "image/kernels/format_dispatch.h"

namespace Nelo {

namespace {
template <PixelType F>
void Lut3dPixels(int count, void* row, int stride, const ColourTable3d& table) {
    // Grey formats get an empty kernel, so their lines stay unchanged.
    if constexpr (!F::isGrey) {
        ForEachPixel<F>(count, row, stride, [&table](unsigned char* address) {
            F pixel = LoadPixel<F>(address);
            const Colour3<float> result = table.Interpolate(PixelToColour3(pixel));
            ComponentFromFloat(pixel.c[0], result.red);
            ComponentFromFloat(pixel.c[1], result.green);
            ComponentFromFloat(pixel.c[2], result.blue);
            StorePixel(address, pixel);
        });
    }
}

template <class F>
struct Lut3dEntry {
    static constexpr auto function = &Lut3dPixels<F>;
};
constexpr auto kernels = MakeFormatTable<Lut3dEntry>();
}  // namespace

void Lut3dLine(int count, void* row, int channels, int component, int stride, const ColourTable3d& table) {
    const Vector3<int> extents = table.Extents();
    // This is checked once per line, although Interpolate would also give each colour back
    // unchanged for such a table.
    if (table.Empty() || extents.x < 2 || extents.y < 2 || extents.z < 2) return;
    const int format = FormatIndex(channels, component);
    if (format >= 0) kernels[format](count, row, stride, table);
}

}  // namespace Nelo
