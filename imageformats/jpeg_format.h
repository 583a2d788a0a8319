#pragma once
// JPEG files through libjpeg (interface 62): read as 8-bit grey or RGB,
// written from any pixel format as 8-bit grey or RGB, on a path or a stream.

#include "base/file_format.h"
#include "image/image.h"

namespace Nelo {

class Image::JpegFormat : public FileFormat {
public:
    // Names "jpg" and "jpeg".
    JpegFormat();
    ~JpegFormat() override;

    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
    // Option "quality" (default 80).
    void Write(const String& path, void* object, const Resources& options, OutputStream* stream) override;
};

}  // namespace Nelo
