// The over kernels for over lines of the float formats.
#include "image/kernels/over_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, FloatGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, FloatGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, FloatRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, FloatRgba)

}  // namespace Nelo
