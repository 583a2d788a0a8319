#include "imageformats/jpeg_codec.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/stream.h"

namespace Nelo {

namespace {

JpegStreamSource& SourceOf(j_decompress_ptr info) { return *reinterpret_cast<JpegStreamSource*>(info->src); }

void InitSource(j_decompress_ptr info) {
    SourceOf(info).manager.next_input_byte = nullptr;
    SourceOf(info).manager.bytes_in_buffer = 0;
}

boolean FillInputBuffer(j_decompress_ptr info) {
    JpegStreamSource& source = SourceOf(info);
    LibraryFailure& failure = JpegErrors::Of(info).failure;
    int got = 0;
    if (!Caught(failure, [&] { got = source.stream->Read(source.buffer, source.size, false); }))
        failure.Fail(failure.Message());
    if (got <= 0) failure.Fail("Reached unexpected end of JPEG image data");
    source.manager.next_input_byte = source.buffer;
    source.manager.bytes_in_buffer = static_cast<std::size_t>(got);
    return TRUE;
}

// Moves the stream forward; a stream that cannot seek is read and dropped.
void SkipInStream(JpegStreamSource& source, long bytes) {
    std::streambuf* buffer = source.stream->rdbuf();
    if (buffer && buffer->pubseekoff(bytes, std::ios_base::cur, std::ios_base::in) != std::streampos(-1)) return;
    while (bytes > 0) {
        const int got = source.stream->Read(source.buffer, static_cast<int>(std::min<long>(bytes, source.size)), false);
        if (got <= 0) return;
        bytes -= got;
    }
}

void SkipInputData(j_decompress_ptr info, long bytes) {
    if (bytes <= 0) return;
    JpegStreamSource& source = SourceOf(info);
    if (static_cast<std::size_t>(bytes) <= source.manager.bytes_in_buffer) {
        source.manager.next_input_byte += bytes;
        source.manager.bytes_in_buffer -= static_cast<std::size_t>(bytes);
        return;
    }
    bytes -= static_cast<long>(source.manager.bytes_in_buffer);
    source.manager.next_input_byte = source.buffer;
    source.manager.bytes_in_buffer = 0;
    LibraryFailure& failure = JpegErrors::Of(info).failure;
    if (!Caught(failure, [&] { SkipInStream(source, bytes); })) failure.Fail(failure.Message());
}

void TermSource(j_decompress_ptr) {}

JpegStreamDestination& DestinationOf(j_compress_ptr info) {
    return *reinterpret_cast<JpegStreamDestination*>(info->dest);
}

void WriteOut(j_compress_ptr info, int bytes) {
    JpegStreamDestination& destination = DestinationOf(info);
    LibraryFailure& failure = JpegErrors::Of(info).failure;
    if (!Caught(failure, [&] { destination.stream->Write(destination.buffer, bytes); }))
        failure.Fail(failure.Message());
}

void InitDestination(j_compress_ptr info) {
    JpegStreamDestination& destination = DestinationOf(info);
    destination.manager.next_output_byte = destination.buffer;
    destination.manager.free_in_buffer = static_cast<std::size_t>(destination.size);
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
    WriteOut(info, DestinationOf(info).size);
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    JpegStreamDestination& destination = DestinationOf(info);
    WriteOut(info, static_cast<int>(destination.manager.next_output_byte - destination.buffer));
}

}  // namespace

JpegFrameHeader FindJpegFrameHeader(const JpegReadAt& read_at) {
    unsigned char bytes[2];
    if (read_at(0, bytes, 2) != 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return {};
    // Each step moves past at least one byte: the walk ends with the file.
    for (long long position = 2;;) {
        if (read_at(position++, bytes, 1) != 1) return {};
        // Bytes between segments are passed over, as the library does.
        if (bytes[0] != 0xFF) continue;
        int marker = 0xFF;
        while (marker == 0xFF) {
            if (read_at(position++, bytes, 1) != 1) return {};
            marker = bytes[0];
        }
        // Markers without a segment.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        // The end of the image or the first scan before any frame.
        if (marker == 0xD9 || marker == 0xDA) return {};
        if (read_at(position, bytes, 2) != 2) return {};
        const long long length = (static_cast<long long>(bytes[0]) << 8) | bytes[1];
        // SOF0 to SOF15 but for the Huffman tables (C4), JPG (C8) and arithmetic conditioning (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return {marker, position + length};
        position += std::max(length, 2LL);
    }
}

void CheckJpegCodedData(const jpeg_decompress_struct& info, const JpegFrameHeader& frame, long long size,
                        const String& path) {
    constexpr int SOF0 = 0xC0, SOF2 = 0xC2;
    if (frame.end < 0 || frame.marker < SOF0 || frame.marker > SOF2 || info.num_components <= 0) return;
    const long long coded_bytes = size - frame.end;
    int max_h = 1, max_v = 1;
    for (int i = 0; i < info.num_components; ++i) {
        max_h = std::max(max_h, info.comp_info[i].h_samp_factor);
        max_v = std::max(max_v, info.comp_info[i].v_samp_factor);
    }
    // A component's blocks: its width and height, rounded up, in blocks of 8.
    const long long width = info.image_width, height = info.image_height;
    long long blocks = 0;
    for (int i = 0; i < info.num_components; ++i) {
        const long long across = (width * info.comp_info[i].h_samp_factor + 8LL * max_h - 1) / (8LL * max_h);
        const long long down = (height * info.comp_info[i].v_samp_factor + 8LL * max_v - 1) / (8LL * max_v);
        blocks += across * down;
    }
    const long long needed = (blocks + 7) / 8;
    if (coded_bytes < needed)
        Error("JPEG frame of %lld x %lld pixels needs at least %lld bytes of coded data; the file has %lld: %s", width,
              height, needed, std::max(coded_bytes, 0LL), path.c_str());
}

void JpegInput::Open(j_decompress_ptr info, InputStream* stream, JpegStreamSource* source, const String& path) {
    if (stream) {
        {
            MemoryOutputStream copy(&whole_, true);
            char buffer[JPEG_TRANSFER_SIZE];
            for (int got; (got = stream->Read(buffer, sizeof buffer, false)) > 0;) copy.Write(buffer, got);
        }
        held_.emplace(&whole_);
    }
    JpegReadFrom(info, held_ ? &*held_ : nullptr, source, file_, path);
}

void JpegInput::CheckCodedData(const jpeg_decompress_struct& info, const String& path) const {
    long long size = -1;
    JpegFrameHeader frame;
    if (held_) {
        size = whole_.Size();
        frame = FindJpegFrameHeader([&](long long offset, unsigned char* bytes, long long count) {
            const long long got = std::clamp(size - offset, 0LL, count);
            if (got > 0) std::memcpy(bytes, whole_.Data() + offset, static_cast<std::size_t>(got));
            return got;
        });
    } else if ((size = OpenFileLength(file_.Get())) >= 0) {
        const int descriptor = fileno(file_.Get());
        frame = FindJpegFrameHeader([&](long long offset, unsigned char* bytes, long long count) {
            return static_cast<long long>(::pread(descriptor, bytes, static_cast<std::size_t>(count), offset));
        });
    }
    CheckJpegCodedData(info, frame, size, path);
}

int JpegQuality(const Resources& options) {
    String text;
    if (!options.GetText("quality", text)) text = "80";
    return std::atoi(text.c_str());
}

void JpegStreamSource::Install(j_decompress_ptr info, InputStream* from) {
    stream = from;
    size = JPEG_TRANSFER_SIZE;
    manager.init_source = InitSource;
    manager.fill_input_buffer = FillInputBuffer;
    manager.skip_input_data = SkipInputData;
    manager.resync_to_restart = jpeg_resync_to_restart;
    manager.term_source = TermSource;
    manager.bytes_in_buffer = 0;
    manager.next_input_byte = nullptr;
    info->src = &manager;
}

void JpegStreamDestination::Install(j_compress_ptr info, OutputStream* to) {
    stream = to;
    size = JPEG_TRANSFER_SIZE;
    manager.init_destination = InitDestination;
    manager.empty_output_buffer = EmptyOutputBuffer;
    manager.term_destination = TermDestination;
    info->dest = &manager;
}

void JpegReadFrom(j_decompress_ptr info, InputStream* stream, JpegStreamSource* source, StdioFile& file,
                  const String& path) {
    if (stream) {
        source->Install(info, stream);
        return;
    }
    if (!file.Open(path, "rb")) Error("Could not open JPEG (%s)", path.c_str());
    jpeg_stdio_src(info, file.Get());
}

}  // namespace Nelo
