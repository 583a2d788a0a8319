// The legacy format registry and the legacy image's entry points to it.

#include "imageformats/legacy/old_image_formats.h"

namespace Nelo {

namespace {

// Made before the registry that points at them (same translation unit, so
// in this order) and destroyed after it.
OldImage::SgiFormat sgi_format;
OldImage::JpegFormat jpeg_format;
OldImage::TiffFormat tiff_format;
OldImage::OtherFormat other_format;

}  // namespace

const FileFormatList OldImage::file_formats(&sgi_format, &jpeg_format, &tiff_format, &other_format);

// Delegating: a failed read leaves a constructed image, whose destructor
// frees whatever the format allocated.
OldImage::OldImage(const String& path, InputStream* stream) : OldImage() {
    file_formats.Read(path, this, nullptr, stream);
}

void OldImage::Save(const String& path, OutputStream* stream) const {
    file_formats.Write(path, const_cast<OldImage*>(this), nullptr, stream);
}

}  // namespace Nelo
