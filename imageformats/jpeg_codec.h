#pragma once
// libjpeg on the system's streams, and the decompressor and compressor with
// our error path, shared by the JPEG formats of both image types. The
// source and destination move the file through a buffer of their own.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include <jpeglib.h>

#include "base/resources.h"
#include "imageformats/file_replacement.h"
#include "imageformats/jpeg_errors.h"
#include "imageformats/stdio_file.h"

namespace Nelo {

class InputStream;
class OutputStream;

constexpr int JPEG_TRANSFER_SIZE = 10240;
// The blocks in which a JPEG input is read.
constexpr std::size_t JPEG_BLOCK = 64 * 1024;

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

// The frame header (the SOFn segment) of a JPEG file: its marker (0xC0 for
// SOF0...) and the offset of the byte after it; end -1 when none comes
// before the first scan. read_at(offset, bytes, count) gives how many bytes
// it read at offset.
struct JpegFrameHeader {
    int marker = 0;
    long long end = -1;
};

// The walk to the frame header over the bytes of a file as they arrive, from
// its first: markers and fill bytes are passed over, segments skipped by
// their length, as the library does.
class JpegFrameScanner {
public:
    void Feed(const unsigned char* bytes, std::size_t count);
    // Whether the frame header was found, or the walk ended without one.
    bool Done() const { return state_ == State::DONE; }
    const JpegFrameHeader& Frame() const { return frame_; }

private:
    enum class State { START, IMAGE, BETWEEN, MARKER, LENGTH, LENGTH_LOW, SKIP, DONE };
    State state_ = State::START;
    long long position_ = 0;
    int marker_ = 0;
    long long length_start_ = 0;
    long long length_ = 0;
    long long skip_ = 0;
    JpegFrameHeader frame_;
};

// Refuses a Huffman-coded frame, sequential or progressive (SOF0, SOF1,
// SOF2), whose coded bytes (those after its frame header, of size bytes in
// all) are fewer than one bit for each 8 x 8 block of each component, which
// the first scan that codes the block's DC value spends at least: "JPEG
// frame of W x H pixels needs at least N bytes of coded data; the file has
// M: " + path. Arithmetic-coded and lossless frames are bound by the pixel
// budget alone. Call after the header is read.
void CheckJpegCodedData(const jpeg_decompress_struct& info, const JpegFrameHeader& frame, long long size,
                        const String& path);

// The bytes of coded data a frame needs (see CheckJpegCodedData), or -1
// for one that is bound by the pixel budget alone.
long long NeededJpegCodedBytes(const jpeg_decompress_struct& info, const JpegFrameHeader& frame);

// The input of a JPEG reader: the file at path, or a stream. The library
// pulls it through a source of ours in blocks, and the frame-header walk
// sees each byte the library takes before the frame, reading nothing itself.
// Of an input whose length is unknown (a stream, a pipe, a device) no more
// is read ahead than the coded-data check needs; the library gets those
// bytes next, then the rest. A stream that ends early fails with "Reached
// unexpected end of JPEG image data"; a file ends as libjpeg's own source
// ends one, with a warning.
class JpegInput {
public:
    JpegInput() = default;
    JpegInput(const JpegInput&) = delete;
    JpegInput& operator=(const JpegInput&) = delete;
    ~JpegInput();

    // Points info at the input; raises "Could not open JPEG (" + path + ")".
    void Open(j_decompress_ptr info, InputStream* stream, const String& path);
    // After the header is read, before anything is made for the picture:
    // CheckJpegCodedData over the input's bytes.
    void CheckCodedData(const jpeg_decompress_struct& info, const String& path);

    // The reads of files and streams by every JPEG input so far, for tests
    // that count them.
    static long long ReadsForTesting();

private:
    struct Source {
        jpeg_source_mgr manager;  // first, so the library's pointer is ours too
        JpegInput* input;
    };
    static void InitSource(j_decompress_ptr info);
    static boolean FillInputBuffer(j_decompress_ptr info);
    static void SkipInputData(j_decompress_ptr info, long bytes);
    static void TermSource(j_decompress_ptr info);
    // Reads up to count bytes; 0 at the end. Raises on a failed read.
    long long Pull(unsigned char* into, std::size_t count);

    Source source_{};
    InputStream* stream_ = nullptr;
    int descriptor_ = -1;
    String path_;
    // The length of a regular file; -1 for the others.
    long long size_ = -1;
    std::vector<unsigned char> buffer_;
    // Read ahead for the check; the library's next bytes.
    std::vector<unsigned char> ahead_;
    bool ahead_given_ = false;
    long long pulled_ = 0;
    JpegFrameScanner scanner_;
    JOCTET end_of_image_[2] = {0xFF, JPEG_EOI};
};

// The option "quality" (default 80): its leading decimal digits; a text
// without any gives 0.
int JpegQuality(const Resources& options);

}  // namespace Nelo
