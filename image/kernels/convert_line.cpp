/*
 * Picks a line converter for pixel formats known only at run time. A constant table holds one
 * ConvertLine<S, D> pointer for each ordered pair of the sixteen formats. Both entry points map
 * the four format numbers to a pair index and treat a negative index as having no converter.
 */
#include "image/kernels/convert_line.h"

#include "image/kernels/format_dispatch.h"

namespace Nelo {

namespace {
// The converters themselves are instantiated in convert_line_<component>.cpp.
template <class S, class D>
struct ConverterEntry {
    static constexpr LineConverter function = &ConvertLine<S, D>;
};

constexpr auto converters = MakePairTable<ConverterEntry>();
// Sixteen source formats by sixteen destination formats; any other size means a format is missing
// from the pair table.
static_assert(converters.size() == 256);
}  // namespace

LineConverter FindLineConverter(int sourceChannels, int sourceComponent, int destinationChannels,
                                int destinationComponent) {
    const int pair = FormatPairIndex(sourceChannels, sourceComponent, destinationChannels, destinationComponent);
    // A caller converting many lines can fetch this pointer once and skip the per-line lookup that
    // ConvertLine makes.
    return pair < 0 ? nullptr : converters[pair];
}

void ConvertLine(int count, const void* source, int sourceChannels, int sourceComponent, int sourceStride,
                 void* destination, int destinationChannels, int destinationComponent, int destinationStride) {
    const int pair = FormatPairIndex(sourceChannels, sourceComponent, destinationChannels, destinationComponent);
    if (pair >= 0) converters[pair](count, source, sourceStride, destination, destinationStride);
}

}  // namespace Nelo
