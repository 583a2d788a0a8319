#pragma once
// Cineon film scans read into 8-bit RGB images through the film curves.
// Writing is not offered.

#include "base/file_format.h"
#include "image/image.h"

namespace Nelo {

class Image::CineonFormat : public FileFormat {
public:
    // Known as "cin" and "cineon", "Cineon file format".
    CineonFormat();
    ~CineonFormat() override;

    // object is the Image to fill; options choose the film curves (see
    // Lut::FromReadOptions); the stream is not used. Every pixel is one
    // 32-bit word of three 10-bit codes (packing 5 or 6); the file's first
    // line is the image's top row. Raises "Could not open Cineon file: " +
    // path when the file is not a readable Cineon file, and "Problem with
    // line <n> of Cineon image <path>" for the first line that the file
    // cannot hold in full, before the image is allocated.
    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
    // Raises "Unimplemented".
    void Write(const String& path, void* object, const Resources& options, OutputStream* stream) override;
};

}  // namespace Nelo
