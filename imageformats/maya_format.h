#pragma once
// Maya IFF images: 8- or 16-bit RGB with optional alpha, stored as raw or
// run-length encoded tiles in an IFF chunk file, read into ByteRgb(a) or
// ShortRgb(a) with the pixel aspect and text chunks. Writing is not offered.

#include <cstdint>

#include "image/image.h"
#include "image/image_file_format.h"
#include "imageformats/iff_parser.h"

namespace Nelo {

class MayaFormat : public ImageFileFormat {
public:
    // Known as "iff", "Maya file format".
    MayaFormat();

    // object is the Image to fill; options and stream are not consulted.
    void Read(const String& path, void* object, const Resources& options, InputStream* stream) override;
};

// Reads one file into image in its constructor, or raises. Pixels that no
// tile covers are 0. A header whose size is over the pixel budget of the
// options, or more than the rest of the file could hold, is refused before
// the image is allocated.
class MayaImageFileReader : public IffParser {
public:
    MayaImageFileReader(const String& path, Image* image, const Resources& options = Resources());

protected:
    // "TBHD", "RGBA", "ESXY", "AUTH", "DATE", "HIST" and "VERS"; the rest go
    // to the parser's default.
    void HandleChunk(const String& tag, std::int32_t size) override;

private:
    void ReadHeader();
    void ReadTile(std::int32_t size);
    void ReadAspect();

    Image* image_;
    const Resources& options_;
    bool header_seen_ = false;
    bool rle_ = false;
    bool has_alpha_ = false;
    bool sixteen_bit_ = false;
    int tiles_left_ = 0;
};

// One run-length stream into count bytes step apart from destination, from
// source; returns the source bytes used. Raises "RLE decompression failed
// (<n> over)" for packets past the last byte and "RLE data ended early: " +
// name when the source ends first.
std::size_t DecompressRle(const unsigned char* source, std::size_t source_size, unsigned char* destination,
                          long long count, int step, const String& name);

}  // namespace Nelo
