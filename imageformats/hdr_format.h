#pragma once
// Radiance HDR pictures (RGBE pixels, flat or run-length scan lines) read
// into float RGB images. Writing is not offered.

#include <cstdio>

#include "image/image.h"
#include "image/image_file_format.h"

namespace Nelo {

class HdrFormat : public ImageFileFormat {
public:
    // Known as "hdr", "Radiance HDR format".
    HdrFormat();

    // object is the Image to fill; options and stream are not consulted.
    // The header runs to its first empty line, then comes the resolution
    // line "-Y height +X width"; the first scan line is the top row. Raises
    // "Unsupported Radiance HDR header: " + path for any other resolution
    // line, and "Problem with line <n> of Radiance HDR image <path>" for a
    // scan line that ends early or does not fit the picture's width.
    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
};

// Reads one scan line of width RGBE pixels (4 bytes each) into line; false at
// a premature end of the file, a run-length length field other than width,
// or runs and repeat markers that would leave the line.
bool ReadHdrScanLine(int width, std::FILE* file, unsigned char* line);

}  // namespace Nelo
