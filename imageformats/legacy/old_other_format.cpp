/*
 * Claims ten common extensions for the legacy image, and both reading and writing any of them
 * raise an error that names the path.
 */
#include "core/errors.h"
#include "imageformats/legacy/old_image_formats.h"

namespace Nelo {

namespace {

struct Name {
    const char* name;
    const char* description;
};

constexpr Name NAMES[] = {
    {"png", "PNG file format"}, {"gif", "GIF file format"}, {"xbm", "XBM file format"}, {"xpm", "XPM file format"},
    {"xwd", "XWD file format"}, {"bmp", "BMP file format"}, {"pnm", "PNM file format"}, {"ppm", "PPM file format"},
    {"tga", "TGA file format"}, {"psd", "PSD file format"},
};

// Declared noreturn, so Read and Write need no code after the call; the message says PNG whatever
// the extension.
[[noreturn]] void Refuse(const String& path) { Error("PNG not currently supported: %s", path.c_str()); }

}  // namespace

OldImage::OtherFormat::OtherFormat() {
    // Each entry registers one name with its description, ten in all.
    for (const Name& name : NAMES) AddName(name.name, name.description);
}

OldImage::OtherFormat::~OtherFormat() = default;

void OldImage::OtherFormat::Read(const String& path, void*, const Resources&, InputStream*) { Refuse(path); }

void OldImage::OtherFormat::Write(const String& path, void*, const Resources&, OutputStream*) { Refuse(path); }

}  // namespace Nelo
