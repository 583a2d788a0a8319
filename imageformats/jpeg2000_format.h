#pragma once
// Raw JPEG 2000 codestreams through openjp2: three-component RGB without
// offsets or subsampling, at full size or reduced by whole resolution levels
// (option "reduce"), into ByteRgb or ShortRgb. Writing is not offered.

#include "image/image.h"
#include "image/image_file_format.h"

namespace Nelo {

class Jpeg2000Format : public ImageFileFormat {
public:
    // Known as "j2c", "JPEG 2K file format".
    Jpeg2000Format();

    // object is the Image to fill; the file is read by path. Errors read
    // "JPEG2000 image: " + message + ": " + path. A "reduce" below 0, or not
    // below the codestream's number of resolutions, is refused.
    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
    // Raises "Unimplemented": nothing is written.
    void Write(const String& path, void* object, const Resources& options, OutputStream* stream) override;
};

}  // namespace Nelo
