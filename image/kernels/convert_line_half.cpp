// The converters from the half formats.
#include "image/kernels/convert_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, HalfGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, HalfGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, HalfRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, HalfRgba)

}  // namespace Nelo
