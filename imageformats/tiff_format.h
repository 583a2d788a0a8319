#pragma once
// TIFF files through libtiff 4.5: read as 1 to 4 interleaved channels of 8-
// or 16-bit unsigned or 16- or 32-bit float samples, top-down or bottom-up;
// written from the image's own components with a choice of compression.

#include "base/file_format.h"
#include "image/image.h"

namespace Nelo {

class Image::TiffFormat : public FileFormat {
public:
    // Names "tif" and "tiff".
    TiffFormat();
    ~TiffFormat() override;

    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
    // Options "compression" ("none", "lzw", "jpeg", "packbits", "deflate";
    // default "none") and "comment" (default empty, always written).
    void Write(const String& path, void* object, const Resources& options, OutputStream* stream) override;
};

}  // namespace Nelo
