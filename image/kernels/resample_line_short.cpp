// The line resampling kernels from the short formats.
#include "image/kernels/resample_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, ShortGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, ShortGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, ShortRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, ShortRgba)

}  // namespace Nelo
