/*
 * Chooses the convolution kernel for a pair of run-time formats. A compile-time table of 256
 * entries, one for each source and destination format, holds a Run wrapper per pair. ConvolveLine
 * finds the pair index and calls that entry, or does nothing when the index is negative.
 */
#include "image/kernels/convolve_line.h"

#include "image/kernels/format_dispatch.h"

namespace Nelo {

namespace {
using ConvolveKernel = void (*)(int, const void*, int, void*, int, const std::vector<float>&);

// The kernels themselves are instantiated in convolve_line_<component>.cpp.
template <class S, class D>
struct ConvolveEntry {
    // Run casts back to the typed pointers that the template takes, so every table entry can share
    // the untyped ConvolveKernel signature.
    static void Run(int count, const void* source, int sourceStride, void* destination, int destinationStride,
                    const std::vector<float>& kernel) {
        ConvolveLine<S, D>(count, static_cast<const S*>(source), sourceStride, static_cast<D*>(destination),
                           destinationStride, kernel);
    }
    static constexpr ConvolveKernel function = &Run;
};

constexpr auto kernels = MakePairTable<ConvolveEntry>();
static_assert(kernels.size() == 256);
}  // namespace

void ConvolveLine(int count, const void* source, int sourceChannels, int sourceComponent, int sourceStride,
                  void* destination, int destinationChannels, int destinationComponent, int destinationStride,
                  const std::vector<float>& kernel) {
    const int pair = FormatPairIndex(sourceChannels, sourceComponent, destinationChannels, destinationComponent);
    // The weights are passed by reference through Run to the typed kernel.
    if (pair >= 0) kernels[pair](count, source, sourceStride, destination, destinationStride, kernel);
}

}  // namespace Nelo
