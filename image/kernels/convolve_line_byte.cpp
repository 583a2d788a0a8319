// The convolution kernels for lines of the byte formats.
#include "image/kernels/convolve_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, ByteGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, ByteGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, ByteRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVOLVE_LINE, ByteRgba)

}  // namespace Nelo
