#pragma once
// DPX film scans of 10-bit RGB read into 8-bit RGB images through the film
// curves. Writing is not offered.

#include "base/file_format.h"
#include "image/image.h"

namespace Nelo {

class Image::DpxFormat : public FileFormat {
public:
    // Known as "dpx", "DPX file format".
    DpxFormat();
    ~DpxFormat() override;

    // object is the Image to fill; options choose the film curves (see
    // Lut::FromReadOptions); the stream is not used. A file whose magic is
    // "SDPX" is big-endian, one whose magic is "XPDS" little-endian, header
    // numbers and pixel words alike. The first image element must be RGB
    // (descriptor 50) of 10 bits, one 32-bit word per pixel with red in the
    // highest bits, unencoded; the file's first line is the image's top row.
    // Raises "Unsupported DPX colour type", "Unsupported DPX depth",
    // "Unsupported DPX packing", "Unsupported DPX encoding", and "Failed to
    // read enough bytes (<n>)" for a file that ends early, before the image
    // is allocated when the header declares more lines than the file holds.
    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
    // Raises "Unimplemented".
    void Write(const String& path, void* object, const Resources& options, OutputStream* stream) override;
};

}  // namespace Nelo
