// The line decimation kernels from the half formats.
#include "image/kernels/decimate_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, HalfGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, HalfGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, HalfRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, HalfRgba)

}  // namespace Nelo
