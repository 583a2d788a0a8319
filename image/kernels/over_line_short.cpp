// The over kernels for over lines of the short formats.
#include "image/kernels/over_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, ShortGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, ShortGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, ShortRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, ShortRgba)

}  // namespace Nelo
