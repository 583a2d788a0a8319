// The convolution kernels for lines of the half formats.
#include "image/kernels/convolve_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, HalfGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, HalfGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, HalfRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, HalfRgba)

}  // namespace Nelo
