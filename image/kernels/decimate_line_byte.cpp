// The line decimation kernels from the byte formats.
#include "image/kernels/decimate_line_kernel.h"

namespace Nelo {

NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, ByteGrey)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, ByteGreyAlpha)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, ByteRgb)
NELO_FOR_EACH_FORMAT(NELO_INSTANTIATE_DECIMATE_LINE, ByteRgba)

}  // namespace Nelo
