#pragma once
// PNG files through libpng 1.6: read as 1 to 4 channels of 8 or 16 bits
// (palettes expanded, transparency as alpha, interlaced files too), written
// as 8- or 16-bit grey, grey and alpha, RGB or RGBA with a "comment" text.

#include "base/file_format.h"
#include "image/image.h"

namespace Nelo {

class Image::PngFormat : public FileFormat {
public:
    // Name "png".
    PngFormat();
    ~PngFormat() override;

    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
    // Option "comment" (default empty), always written.
    void Write(const String& path, void* object, const Resources& options, OutputStream* stream) override;
};

}  // namespace Nelo
