/*
 * Turns one pixel of a format chosen at run time into a Colour and back. Each direction keeps a
 * compile-time table with one entry per format. ReadColour and WriteColour look up the format's
 * index and call that entry, doing nothing when the index is negative.
 */
#include "image/kernels/colour_access.h"

#include "image/kernels/format_dispatch.h"

namespace Nelo {

namespace {
template <class F>
struct ReadEntry {
    static void Read(const void* address, Colour& colour) {
        FloatRgba pixel;
        // Reading goes through FloatRgba, so every format widens to four float channels before it
        // becomes a Colour.
        ConvertPixel(pixel, LoadPixel<F>(address));
        colour = AsColour(pixel);
    }
    static constexpr auto function = &Read;
};

template <class F>
struct WriteEntry {
    static void Write(void* address, const Colour& colour) {
        F pixel;
        // Writing narrows the Colour with the same ConvertPixel that the line converters use.
        ConvertPixel(pixel, AsPixel(colour));
        StorePixel(address, pixel);
    }
    static constexpr auto function = &Write;
};

constexpr auto readers = MakeFormatTable<ReadEntry>();
constexpr auto writers = MakeFormatTable<WriteEntry>();
}  // namespace

void ReadColour(const void* pixel, int channels, int component, Colour& colour) {
    const int format = FormatIndex(channels, component);
    if (format >= 0) readers[format](pixel, colour);
}

void WriteColour(void* pixel, int channels, int component, const Colour& colour) {
    const int format = FormatIndex(channels, component);
    if (format >= 0) writers[format](pixel, colour);
}

}  // namespace Nelo
