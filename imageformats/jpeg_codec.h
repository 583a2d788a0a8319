#pragma once
// libjpeg on the system's streams, and the decompressor and compressor with
// our error path, shared by the JPEG formats of both image types. The
// source and destination move the file through a buffer of their own.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>

#include <jpeglib.h>

#include "base/resources.h"
#include "core/memory.h"
#include "core/memory_stream.h"
#include "imageformats/file_replacement.h"
#include "imageformats/jpeg_errors.h"
#include "imageformats/stdio_file.h"

namespace Nelo {

class InputStream;
class OutputStream;

constexpr int JPEG_TRANSFER_SIZE = 10240;

// A stream source: libjpeg pulls the file from the stream. A stream that
// gives no more bytes fails with "Reached unexpected end of JPEG image data".
struct JpegStreamSource {
    jpeg_source_mgr manager;  // first, so the library's pointer is ours too
    InputStream* stream;
    JOCTET buffer[JPEG_TRANSFER_SIZE];
    int size;

    // Points info's source at this one, reading from stream.
    void Install(j_decompress_ptr info, InputStream* from);
};

// A stream destination: libjpeg pushes the file into the stream.
struct JpegStreamDestination {
    jpeg_destination_mgr manager;  // first, as above
    OutputStream* stream;
    JOCTET buffer[JPEG_TRANSFER_SIZE];
    int size;

    void Install(j_compress_ptr info, OutputStream* to);
};

// A decompressor or compressor with our error path, destroyed however the
// operation ends.
template <typename Info, void (*Create)(Info*, int, std::size_t), void (*Destroy)(Info*)>
struct JpegCodec {
    JpegErrors errors;
    Info info;
    bool created = false;
    // The library's errors in creating it raise.
    JpegCodec() {
        info.err = errors.Manager();
        errors.failure.Run([this] {
            Create(&info, JPEG_LIB_VERSION, sizeof(Info));
            created = true;
        });
    }
    JpegCodec(const JpegCodec&) = delete;
    JpegCodec& operator=(const JpegCodec&) = delete;
    ~JpegCodec() {
        if (created) Destroy(&info);
    }
};

using JpegDecompressor = JpegCodec<jpeg_decompress_struct, jpeg_CreateDecompress, jpeg_destroy_decompress>;
using JpegCompressor = JpegCodec<jpeg_compress_struct, jpeg_CreateCompress, jpeg_destroy_compress>;

// Points info at the stream through source when there is a stream, else at
// the file at path, opened into file; raises "Could not open JPEG (" + path
// + ")" when it cannot be opened.
void JpegReadFrom(j_decompress_ptr info, InputStream* stream, JpegStreamSource* source, StdioFile& file,
                  const String& path);

// The frame header (the SOFn segment) of a JPEG file: its marker (0xC0 for
// SOF0...) and the offset of the byte after it; end -1 when none comes
// before the first scan. read_at(offset, bytes, count) gives how many bytes
// it read at offset.
struct JpegFrameHeader {
    int marker = 0;
    long long end = -1;
};
using JpegReadAt = std::function<long long(long long offset, unsigned char* bytes, long long count)>;
JpegFrameHeader FindJpegFrameHeader(const JpegReadAt& read_at);

// Refuses a Huffman-coded frame, sequential or progressive (SOF0, SOF1,
// SOF2), whose coded bytes (those after its frame header, of size bytes in
// all) are fewer than one bit for each 8 x 8 block of each component, which
// the first scan that codes the block's DC value spends at least: "JPEG
// frame of W x H pixels needs at least N bytes of coded data; the file has
// M: " + path. Arithmetic-coded and lossless frames are bound by the pixel
// budget alone. Call after the header is read.
void CheckJpegCodedData(const jpeg_decompress_struct& info, const JpegFrameHeader& frame, long long size,
                        const String& path);

// The input of a JPEG reader: the file at path, or a stream, which cannot
// tell its length: it is read whole first (that costs no more than its
// data) and the library reads the copy.
class JpegInput {
public:
    // Points info at the input through source (for a stream) as
    // JpegReadFrom does; raises as it does.
    void Open(j_decompress_ptr info, InputStream* stream, JpegStreamSource* source, const String& path);
    // After the header is read, before anything is made for the picture:
    // CheckJpegCodedData over the input's bytes.
    void CheckCodedData(const jpeg_decompress_struct& info, const String& path) const;

private:
    Memory whole_{0, 1};
    std::optional<MemoryInputStream> held_;
    StdioFile file_;
};

// The option "quality" (default 80): its leading decimal digits; a text
// without any gives 0.
int JpegQuality(const Resources& options);

}  // namespace Nelo
