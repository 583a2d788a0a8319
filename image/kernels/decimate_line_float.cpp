// The line decimation kernels from the float formats.
#include "image/kernels/decimate_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, FloatGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, FloatGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, FloatRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, FloatRgba)

}  // namespace Nelo
