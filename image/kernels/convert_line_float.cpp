// The converters from the float formats.
#include "image/kernels/convert_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, FloatGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, FloatGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, FloatRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, FloatRgba)

}  // namespace Nelo
