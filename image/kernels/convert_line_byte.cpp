// The converters from the byte formats.
#include "image/kernels/convert_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, ByteGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, ByteGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, ByteRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_CONVERT_LINE, ByteRgba)

}  // namespace Nelo
