/*
 * Registers the "sgi" name and connects OldImage to the SGI block reader and writer. Reading takes
 * the stream when one is given and the path otherwise, and raises when no block comes back.
 * Writing refuses an image without pixels and sends four channels through WriteImageFile's output
 * stream.
 */
#include "core/errors.h"
#include "core/stream.h"
#include "imageformats/file_replacement.h"
#include "imageformats/legacy/old_image_formats.h"
#include "imageformats/legacy/sgi_image.h"

namespace Nelo {

OldImage::SgiFormat::SgiFormat() { AddName("sgi", "Silicon Graphics file format"); }

OldImage::SgiFormat::~SgiFormat() = default;

void OldImage::SgiFormat::Read(const String& path, void* object, const Resources&, InputStream* stream) {
    OldImage& image = *static_cast<OldImage*>(object);
    int width = 0, height = 0;
    // Both readers set width and height from the header, even when they then answer null.
    std::uint32_t* block = stream ? longimagedata(*stream, width, height) : longimagedata(path, width, height);
    if (!block) Error("Could not load SGI (%s)", path.c_str());
    image.Adopt(block, width, height);
}

void OldImage::SgiFormat::Write(const String& path, void* object, const Resources&, OutputStream* stream) {
    const OldImage& image = *static_cast<const OldImage*>(object);
    RefuseEmptyImage({image.width_, image.height_}, path);
    // A file goes through the replacement's stream, which names the file and
    // the system's reason when a write fails.
    WriteImageFile(path, stream, [&](OutputStream& out) {
        // Four channels with the image's own stride, so a view's rows are read from inside its
        // parent's wider rows.
        if (longstoimage(image.data_, image.width_, image.height_, 4, out, image.stride_) == 0)
            Error("Could not save SGI (%s)", path.c_str());
    });
}

}  // namespace Nelo
