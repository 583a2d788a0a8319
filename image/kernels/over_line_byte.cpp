// The over kernels for over lines of the byte formats.
#include "image/kernels/over_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, ByteGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, ByteGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, ByteRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_OVER_LINE, ByteRgba)

}  // namespace Nelo
