// The line resampling kernels from the float formats.
#include "image/kernels/resample_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, FloatGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, FloatGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, FloatRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, FloatRgba)

}  // namespace Nelo
