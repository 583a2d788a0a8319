#pragma once
// Softimage PIC files: full-frame 8-bit pictures with an RGB channel packet
// and an optional alpha packet in the mixed run-length encoding, read into
// ByteRgb or ByteRgba with the header's comment and pixel ratio. Scan lines
// are stored top-down. Writing is not offered.

#include "image/image.h"
#include "image/image_file_format.h"

namespace Nelo {

class SoftimageFormat : public ImageFileFormat {
public:
    // Known as "pic", "Softimage file format".
    SoftimageFormat();

    // object is the Image to fill; options and stream are not consulted.
    // The comment becomes the attribute "comment" as soon as it is read.
    // A width or height below 1 is refused before the image is allocated;
    // pixel data that ends before the picture is full raises "RLE data ended
    // early: " + path.
    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
};

}  // namespace Nelo
