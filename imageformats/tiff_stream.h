#pragma once
// libtiff on the system's streams: the client procedures of TIFFClientOpen.
// They never throw; a failure of the stream is recorded in the client data
// and reported to libtiff as a failure result, and the caller raises the
// recorded text once libtiff has given up.

#include <tiffio.h>

#include "core/string.h"

namespace Nelo {

class InputStream;
class OutputStream;

// The client data: one of the two streams, and the first failure met.
struct TiffStream {
    InputStream* input = nullptr;
    OutputStream* output = nullptr;
    String failure;
};

// Opens a handle on the stream in data with the procedures below; mode "rm"
// for reading (no memory mapping), "w" for writing. Null on failure.
TIFF* OpenTiffStream(const String& name, const char* mode, TiffStream& data);

}  // namespace Nelo
