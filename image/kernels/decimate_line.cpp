#include "image/kernels/decimate_line.h"

#include "image/kernels/format_dispatch.h"

namespace Nelo {

namespace {
using DecimateKernel = void (*)(int, const void*, int, void*, int, const std::vector<float>&, int);

// The kernels themselves are instantiated in decimate_line_<component>.cpp.
template <class S, class D>
struct DecimateEntry {
    static void Run(int count, const void* source, int sourceStride, void* destination, int destinationStride,
                    const std::vector<float>& kernel, int d) {
        DecimateLine<S, D>(count, static_cast<const S*>(source), sourceStride, static_cast<D*>(destination),
                           destinationStride, kernel, d);
    }
    static constexpr DecimateKernel function = &Run;
};

constexpr auto kernels = MakePairTable<DecimateEntry>();
static_assert(kernels.size() == 256);
}  // namespace

void DecimateLine(int count, const void* source, int sourceChannels, int sourceComponent, int sourceStride,
                  void* destination, int destinationChannels, int destinationComponent, int destinationStride,
                  const std::vector<float>& kernel, int d) {
    // A factor below 1 has no outputs to speak of; refuse it here too, so no
    // kernel ever divides by it.
    if (d < 1) return;
    const int pair = FormatPairIndex(sourceChannels, sourceComponent, destinationChannels, destinationComponent);
    if (pair >= 0) kernels[pair](count, source, sourceStride, destination, destinationStride, kernel, d);
}

}  // namespace Nelo
