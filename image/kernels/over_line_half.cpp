// The over kernels for over lines of the half formats.
#include "image/kernels/over_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, HalfGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, HalfGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, HalfRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, HalfRgba)

}  // namespace Nelo
