#pragma once
// SGI image files (magic 474): 8- and 16-bit run-length encoded and 8-bit
// verbatim files of one to four channels, read into byte or short images.
// Rows are stored bottom-up, as the image keeps them. Writing is not offered.

#include "image/image.h"
#include "image/image_file_format.h"

namespace Nelo {

class SgiFormat : public ImageFileFormat {
public:
    // Known as "sgi" and "rgb", "SGI file format".
    SgiFormat();

    // object is the Image to fill; options and stream are not consulted.
    // Errors read "SGI image " + message + ": " + path. Sizes below 1, more
    // than four channels, and run-length rows outside the file are refused
    // before the image is allocated.
    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
};

}  // namespace Nelo
