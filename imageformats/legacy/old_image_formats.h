#pragma once
// The formats of the legacy image, by extension: SGI through the SGI image
// routines, JPEG through libjpeg, TIFF through libtiff, and a format that
// refuses the other common extensions by name. Each works on the file at the
// path or, when given one, on the stream; the path then only chooses it.

#include "base/file_format.h"
#include "imageformats/legacy/old_image.h"

namespace Nelo {

class OldImage::SgiFormat : public FileFormat {
public:
    // Name "sgi".
    SgiFormat();
    ~SgiFormat() override;
    // Files the routines do not take raise "Could not load SGI (" + path + ")".
    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
    // Four channels, run-length encoded.
    void Write(const String& path, void* object, const Resources& options, OutputStream* stream) override;
};

class OldImage::JpegFormat : public FileFormat {
public:
    // Names "jpg" and "jpeg".
    JpegFormat();
    ~JpegFormat() override;
    // Alpha 255. Stream reads and writes use one process-wide transfer
    // buffer, so only one runs at a time.
    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
    // Red, green and blue; option "quality" (default 80).
    void Write(const String& path, void* object, const Resources& options, OutputStream* stream) override;
};

class OldImage::TiffFormat : public FileFormat {
public:
    // Names "tif" and "tiff".
    TiffFormat();
    ~TiffFormat() override;
    // Any picture libtiff can turn into RGBA.
    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
    // 8-bit RGBA with associated alpha, uncompressed, one row per strip.
    void Write(const String& path, void* object, const Resources& options, OutputStream* stream) override;
};

class OldImage::OtherFormat : public FileFormat {
public:
    // "png", "gif", "xbm", "xpm", "xwd", "bmp", "pnm", "ppm", "tga", "psd".
    OtherFormat();
    ~OtherFormat() override;
    // Both raise "PNG not currently supported: " + path.
    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
    void Write(const String& path, void* object, const Resources& options, OutputStream* stream) override;
};

}  // namespace Nelo
