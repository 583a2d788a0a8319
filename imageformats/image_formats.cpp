// The image format registry and the image's entry points to it: loading
// constructor and Save. They live here so that the image core does not
// depend on the formats.

#include "base/file_format.h"
#include "image/image.h"
#include "imageformats/cineon_format.h"
#include "imageformats/dpx_format.h"
#include "imageformats/exr_format.h"
#include "imageformats/hdr_format.h"
#include "imageformats/jpeg2000_format.h"
#include "imageformats/jpeg_format.h"
#include "imageformats/maya_format.h"
#include "imageformats/png_format.h"
#include "imageformats/sgi_format.h"
#include "imageformats/softimage_format.h"
#include "imageformats/targa_format.h"
#include "imageformats/tiff_format.h"

namespace Nelo {

namespace {

// One object per format, made before the registry that points at them (same
// translation unit, so in this order) and destroyed after it.
Image::JpegFormat jpeg_format;
HdrFormat hdr_format;
// Made with the others but not listed: elevation models are read only by
// callers that name the format object.
DemFormat dem_format;
Image::TiffFormat tiff_format;
Image::PngFormat png_format;
Image::CineonFormat cineon_format;
Image::DpxFormat dpx_format;
ExrFormat exr_format;
SgiFormat sgi_format;
SoftimageFormat softimage_format;
MayaFormat maya_format;
TargaFormat targa_format;
Jpeg2000Format jpeg2000_format;

}  // namespace

// The order of preference among formats that score alike.
const FileFormatList Image::file_formats(&jpeg_format, &hdr_format, &tiff_format, &png_format, &cineon_format,
                                         &dpx_format, &exr_format, &sgi_format, &softimage_format, &maya_format,
                                         &targa_format, &jpeg2000_format);

Image::Image(const String& path, InputStream* stream, const Resources* options) : Image() {
    file_formats.Read(path, this, options, stream);
}

void Image::Save(const String& path, OutputStream* stream, const Resources* options) const {
    file_formats.Write(path, const_cast<Image*>(this), options, stream);
}

}  // namespace Nelo
