#include "imageformats/jpeg_codec.h"

#include <algorithm>
#include <cstdlib>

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

void JpegWriteTo(j_compress_ptr info, OutputStream* stream, JpegStreamDestination* destination, StdioFile& file,
                 std::optional<FileReplacement>& replacement, const String& path) {
    if (stream) {
        destination->Install(info, stream);
        return;
    }
    replacement.emplace(path);
    if (!file.Open(replacement->Path(), "wb")) Error("Could not save to JPEG (%s)", path.c_str());
    jpeg_stdio_dest(info, file.Get());
}

}  // namespace Nelo
