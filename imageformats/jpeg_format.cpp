#include "imageformats/jpeg_format.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/stream.h"
#include "imageformats/jpeg_errors.h"
#include "imageformats/stdio_file.h"

namespace Nelo {

namespace {

constexpr int TRANSFER_SIZE = 10240;

// The stream source: libjpeg pulls the file from the caller's stream through
// a buffer of our own.
struct StreamSource {
    jpeg_source_mgr manager;  // first, so the library's pointer is ours too
    InputStream* stream;
    JOCTET buffer[TRANSFER_SIZE];
    int size;
};

StreamSource& SourceOf(j_decompress_ptr info) { return *reinterpret_cast<StreamSource*>(info->src); }

void InitSource(j_decompress_ptr info) {
    SourceOf(info).manager.next_input_byte = nullptr;
    SourceOf(info).manager.bytes_in_buffer = 0;
}

boolean FillInputBuffer(j_decompress_ptr info) {
    StreamSource& source = SourceOf(info);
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
void SkipInStream(StreamSource& source, long bytes) {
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
    StreamSource& source = SourceOf(info);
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

// The stream destination: libjpeg pushes the file through a buffer of our
// own into the caller's stream.
struct StreamDestination {
    jpeg_destination_mgr manager;  // first, as above
    OutputStream* stream;
    JOCTET buffer[TRANSFER_SIZE];
    int size;
};

StreamDestination& DestinationOf(j_compress_ptr info) { return *reinterpret_cast<StreamDestination*>(info->dest); }

void WriteOut(j_compress_ptr info, int bytes) {
    StreamDestination& destination = DestinationOf(info);
    LibraryFailure& failure = JpegErrors::Of(info).failure;
    if (!Caught(failure, [&] { destination.stream->Write(destination.buffer, bytes); }))
        failure.Fail(failure.Message());
}

void InitDestination(j_compress_ptr info) {
    StreamDestination& destination = DestinationOf(info);
    destination.manager.next_output_byte = destination.buffer;
    destination.manager.free_in_buffer = static_cast<std::size_t>(destination.size);
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
    WriteOut(info, DestinationOf(info).size);
    InitDestination(info);
    return TRUE;
}

void TermDestination(j_compress_ptr info) {
    StreamDestination& destination = DestinationOf(info);
    WriteOut(info, static_cast<int>(destination.manager.next_output_byte - destination.buffer));
}

// A decompressor with our error path; destroyed however the read ends.
struct Decompressor {
    JpegErrors errors;
    jpeg_decompress_struct info;
    bool created = false;
    Decompressor() { info.err = errors.Manager(); }
    ~Decompressor() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

struct Compressor {
    JpegErrors errors;
    jpeg_compress_struct info;
    bool created = false;
    Compressor() { info.err = errors.Manager(); }
    ~Compressor() {
        if (created) jpeg_destroy_compress(&info);
    }
};

// "quality": the leading decimal digits; a text without any gives 0.
int Quality(const Resources& options) {
    String text;
    if (!options.GetText("quality", text)) text = "80";
    return std::atoi(text.c_str());
}

}  // namespace

Image::JpegFormat::JpegFormat() {
    AddName("jpg", "JPEG file format");
    AddName("jpeg", "JPEG file format");
}

Image::JpegFormat::~JpegFormat() = default;

void Image::JpegFormat::Read(const String& path, void* object, const Resources&, InputStream* stream) {
    Image& image = *static_cast<Image*>(object);
    auto decompressor = std::make_unique<Decompressor>();
    jpeg_decompress_struct* info = &decompressor->info;
    LibraryFailure& errors = decompressor->errors.failure;
    errors.Run([&] {
        jpeg_create_decompress(info);
        decompressor->created = true;
    });

    std::unique_ptr<StreamSource> source;
    StdioFile file;
    if (stream) {
        source = std::make_unique<StreamSource>();
        source->stream = stream;
        source->size = TRANSFER_SIZE;
        source->manager.init_source = InitSource;
        source->manager.fill_input_buffer = FillInputBuffer;
        source->manager.skip_input_data = SkipInputData;
        source->manager.resync_to_restart = jpeg_resync_to_restart;
        source->manager.term_source = TermSource;
        source->manager.bytes_in_buffer = 0;
        source->manager.next_input_byte = nullptr;
        info->src = &source->manager;
    } else {
        if (!file.Open(path, "rb")) Error("Could not open JPEG (%s)", path.c_str());
        jpeg_stdio_src(info, file.Get());
    }

    errors.Run([&] { jpeg_read_header(info, TRUE); });
    const int channels = info->num_components == 1 ? 1 : 3;
    image.Allocate(Vector2<int>(static_cast<int>(info->image_width), static_cast<int>(info->image_height)),
                   PixelFormat(channels, BYTE_COMPONENT));
    info->out_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    const int height = static_cast<int>(info->image_height);
    errors.Run([&] {
        jpeg_start_decompress(info);
        // The file's first row is the image's top row.
        for (int i = 0; i < height; ++i) {
            JSAMPROW row = image.PixelAddress(Vector2<int>(0, height - 1 - i));
            jpeg_read_scanlines(info, &row, 1);
        }
        jpeg_finish_decompress(info);
    });
}

void Image::JpegFormat::Write(const String& path, void* object, const Resources& options, OutputStream* stream) {
    const Image& image = *static_cast<const Image*>(object);
    auto compressor = std::make_unique<Compressor>();
    jpeg_compress_struct* info = &compressor->info;
    LibraryFailure& errors = compressor->errors.failure;
    errors.Run([&] {
        jpeg_create_compress(info);
        compressor->created = true;
    });

    std::unique_ptr<StreamDestination> destination;
    StdioFile file;
    if (stream) {
        destination = std::make_unique<StreamDestination>();
        destination->stream = stream;
        destination->size = TRANSFER_SIZE;
        destination->manager.init_destination = InitDestination;
        destination->manager.empty_output_buffer = EmptyOutputBuffer;
        destination->manager.term_destination = TermDestination;
        info->dest = &destination->manager;
    } else {
        if (!file.Open(path, "wb")) Error("Could not save to JPEG (%s)", path.c_str());
        jpeg_stdio_dest(info, file.Get());
    }

    const Vector2<int> size = image.Size();
    const int channels = image.GetPixelFormat().channels < 3 ? 1 : 3;
    const PixelFormat format(channels, BYTE_COMPONENT);
    const int quality = Quality(options);
    errors.Run([&] {
        info->image_width = static_cast<JDIMENSION>(size.x);
        info->image_height = static_cast<JDIMENSION>(size.y);
        info->input_components = channels;
        info->in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_set_defaults(info);
        jpeg_set_quality(info, quality, TRUE);
        jpeg_start_compress(info, TRUE);
    });
    for (int i = 0; i < size.y; ++i) {
        // One row at a time, packed: the library reads the row as plain bytes.
        const Image converted = image.Row(size.y - 1 - i, true).Converted(format);
        const Image row = converted.Packed();
        JSAMPROW pointer = row.Data();
        errors.Run([&] { jpeg_write_scanlines(info, &pointer, 1); });
    }
    errors.Run([&] { jpeg_finish_compress(info); });
    if (!file.Close()) Error("Could not save to JPEG (%s)", path.c_str());
}

}  // namespace Nelo
