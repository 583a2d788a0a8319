#pragma once
// OpenEXR files read through the library's RGBA interface into half RGBA
// images the size of the display window. Writing is not offered.

#include "image/image.h"
#include "image/image_file_format.h"

namespace Nelo {

class ExrFormat : public ImageFileFormat {
public:
    // Known as "exr", "OpenEXR file format".
    ExrFormat();

    // object is the Image to fill; options and stream are not consulted. The
    // pixels of the data window land where they belong in the display
    // window, row 0 at the bottom; the rest of the display window is (0, 0,
    // 0, 0). The attribute "channels" lists the file's channel names,
    // separated by commas, in the file's order. The library's failures are
    // raised as errors with its text.
    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
};

}  // namespace Nelo
