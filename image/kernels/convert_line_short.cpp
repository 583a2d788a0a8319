// The converters from the short formats.
#include "image/kernels/convert_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, ShortGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, ShortGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, ShortRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, ShortRgba)

}  // namespace Nelo
