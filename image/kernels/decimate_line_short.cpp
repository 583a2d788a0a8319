// The line decimation kernels from the short formats.
#include "image/kernels/decimate_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, ShortGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, ShortGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, ShortRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, ShortRgba)

}  // namespace Nelo
