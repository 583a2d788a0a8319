// The convolution kernels for lines of the float formats.
#include "image/kernels/convolve_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, FloatGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, FloatGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, FloatRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, FloatRgba)

}  // namespace Nelo
