// The convolution kernels for lines of the short formats.
#include "image/kernels/convolve_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, ShortGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, ShortGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, ShortRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, ShortRgba)

}  // namespace Nelo
