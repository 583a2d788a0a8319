#pragma once
// Two small readers of fixed layouts: true-colour Targa files (24 or 32
// bits, uncompressed or run-length, bottom-up at the origin) into ByteRgb or
// ByteRgba, and digital elevation models of 500 x 500 16-bit samples into
// ShortGrey. Neither writes.

#include "base/file_format.h"
#include "image/image.h"
#include "image/image_file_format.h"

namespace Nelo {

class TargaFormat : public ImageFileFormat {
public:
    // Known as "tga", "Targa file format".
    TargaFormat();

    // object is the Image to fill; options and stream are not consulted.
    // A colour map attached to the picture is skipped. Sizes below 1, and
    // pixel data the file cannot hold, are refused before the image is
    // allocated.
    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
};

// Not in the registry: reached only when called directly.
class DemFormat : public FileFormat {
public:
    // Known as "dem", "Digital evelevation model format".
    DemFormat();

    // object is the Image to fill; stream must be null. The file's first
    // row is the top row. A file shorter than 500000 bytes raises before
    // any row is copied.
    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
};

}  // namespace Nelo
