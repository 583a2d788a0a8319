// The line resampling kernels from the byte formats.
#include "image/kernels/resample_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, ByteGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, ByteGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, ByteRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_RESAMPLE_LINE, ByteRgba)

}  // namespace Nelo
