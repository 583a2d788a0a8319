/*
 * Type-erased entry to the over kernels: a compile-time table holds one OverEntry::Run per pair of
 * over and destination formats, each casting the raw line pointers back to its pixel types.
 */
#include "image/kernels/over_line.h"

#include "image/kernels/format_dispatch.h"

namespace Nelo {

namespace {
using OverKernel = void (*)(int, const void*, int, void*, int, float);

// The kernels themselves are instantiated in over_line_<component>.cpp.
template <class S, class D>
struct OverEntry {
    static void Run(int count, const void* over, int overStride, void* row, int stride, float k) {
        OverLine<S, D>(count, static_cast<const S*>(over), overStride, static_cast<D*>(row), stride, k);
    }
    static constexpr OverKernel function = &Run;
};

constexpr auto kernels = MakePairTable<OverEntry>();
}  // namespace

void OverLine(int count, const void* overRow, int overChannels, int overComponent, int overStride, void* row,
              int channels, int component, int stride, float k) {
    const int pair = FormatPairIndex(overChannels, overComponent, channels, component);
    // A negative pair index skips the call, leaving the row untouched.
    if (pair >= 0) kernels[pair](count, overRow, overStride, row, stride, k);
}

}  // namespace Nelo
