// The line resampling kernels from the half formats.
#include "image/kernels/resample_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, HalfGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, HalfGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, HalfRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, HalfRgba)

}  // namespace Nelo
