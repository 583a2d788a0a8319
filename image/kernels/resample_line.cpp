/*
 * Type-erased entry to the resampling kernels: a compile-time table holds one ResampleEntry::Run
 * per source and destination format pair, and ResampleLine calls the entry at the index
 * FormatPairIndex gives, skipping the call when that index is negative.
 */
#include "image/kernels/resample_line.h"

#include "image/kernels/format_dispatch.h"

namespace Nelo {

namespace {
using ResampleKernel = void (*)(const void*, int, void*, int, const ResampleTable&);

// The kernels themselves are instantiated in resample_line_<component>.cpp.
template <class S, class D>
struct ResampleEntry {
    // Strides stay in bytes; only the line pointers change type.
    static void Run(const void* source, int sourceStride, void* destination, int destinationStride,
                    const ResampleTable& table) {
        ResampleLine<S, D>(static_cast<const S*>(source), sourceStride, static_cast<D*>(destination),
                           destinationStride, table);
    }
    static constexpr ResampleKernel function = &Run;
};

constexpr auto kernels = MakePairTable<ResampleEntry>();
// Sixteen formats each way make 256 pairs; the build fails if the table has any other size.
static_assert(kernels.size() == 256);
}  // namespace

void ResampleLine(const void* source, int sourceChannels, int sourceComponent, int sourceStride, void* destination,
                  int destinationChannels, int destinationComponent, int destinationStride,
                  const ResampleTable& table) {
    const int pair = FormatPairIndex(sourceChannels, sourceComponent, destinationChannels, destinationComponent);
    if (pair >= 0) kernels[pair](source, sourceStride, destination, destinationStride, table);
}

}  // namespace Nelo
