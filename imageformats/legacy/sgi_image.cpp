/*
 * Reads and writes SGI image files, from either a FILE or a library stream, through small source
 * and sink classes that the templated readers and writer use alike. ReadImage checks the 108-byte
 * header, then either ReadEncoded follows the start and length tables of run-length rows or
 * ReadVerbatim reads the planes in order. Both place channel z in byte z of a pixel word, and
 * FillMissing then completes the channels the file lacks. WriteImage emits the header, then the
 * packed rows after room left for the two tables, then seeks back to fill in those tables.
 * unpackrow and packrow do the per-row packet coding in each direction.
 */
#include "imageformats/legacy/sgi_image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/errors.h"
#include "core/stream.h"

namespace Nelo {

namespace {

constexpr int MAGIC = 474;
constexpr int HEADER_BYTES = 108;
// Row tables or verbatim samples start here, so the bytes between the 108-byte header and this
// offset are skipped on reading.
constexpr long DATA_OFFSET = 512;
// Width and height are 16-bit fields in the header.
constexpr int MAX_SIZE = 0xffff;

struct Free {
    void operator()(void* block) const { std::free(block); }
};
template <typename T>
using Block = std::unique_ptr<T[], Free>;

template <typename T>
Block<T> Allocate(std::size_t count) {
    // A count of zero still asks for one element, so an image with no pixels gets a non-null
    // block; sgialloc raises when malloc fails.
    return Block<T>(static_cast<T*>(sgialloc(std::max<std::size_t>(count, 1) * sizeof(T))));
}

// File fields are big-endian: bytes 0x01 0x02 read as 258.
unsigned Big16(const unsigned char* p) { return static_cast<unsigned>(p[0]) << 8 | p[1]; }
std::uint32_t Big32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void PutBig16(unsigned char* p, unsigned value) {
    p[0] = static_cast<unsigned char>(value >> 8);
    p[1] = static_cast<unsigned char>(value);
}
void PutBig32(unsigned char* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

[[noreturn]] void ShortRead(int bytes) { Error("Failed to read enough bytes (%d)", bytes); }

// Where the readers take their bytes: every read must deliver all it asks
// for; seeks are absolute.
class FileSource {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    void Read(void* data, int bytes) {
        // Any shortfall raises with the requested count, so callers never see partial data.
        if (bytes > 0 && std::fread(data, 1, static_cast<std::size_t>(bytes), file_) != static_cast<std::size_t>(bytes))
            ShortRead(bytes);
    }
    void Seek(std::uint32_t offset) { std::fseek(file_, static_cast<long>(offset), SEEK_SET); }
    // The bytes after the current position, or -1 when unknown.
    std::int64_t Remaining() {
        // The current position is restored after measuring, so the next read continues where it
        // was.
        const long here = std::ftell(file_);
        if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) return -1;
        const long end = std::ftell(file_);
        std::fseek(file_, here, SEEK_SET);
        return end < here ? -1 : end - here;
    }

private:
    std::FILE* file_;
};

class StreamSource {
public:
    explicit StreamSource(InputStream& stream) : stream_(stream) {}
    void Read(void* data, int bytes) { stream_.Read(data, bytes, true); }
    void Seek(std::uint32_t offset) {
        // Clearing first lets the seek succeed after an earlier read reached end of file, since
        // seekg does nothing on a stream with its fail state set.
        stream_.clear();
        stream_.seekg(static_cast<std::streamoff>(offset), std::ios_base::beg);
    }
    std::int64_t Remaining() { return stream_.Remaining(); }

private:
    InputStream& stream_;
};

// Where the writers put their bytes; a failure is remembered.
class FileSink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    void Write(const void* data, std::size_t bytes) {
        // After the first failure, later writes and seeks are skipped, and Ok reports the failure
        // once the writer is done.
        if (ok_ && bytes && std::fwrite(data, 1, bytes, file_) != bytes) ok_ = false;
    }
    void Seek(std::uint32_t offset) {
        if (ok_ && std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) ok_ = false;
    }
    bool Ok() const { return ok_; }

private:
    std::FILE* file_;
    bool ok_ = true;
};

class StreamSink {
public:
    explicit StreamSink(OutputStream& stream) : stream_(stream) {}
    void Write(const void* data, std::size_t bytes) {
        if (bytes) stream_.Write(data, static_cast<int>(bytes));
    }
    void Seek(std::uint32_t offset) { stream_.seekp(static_cast<std::streamoff>(offset), std::ios_base::beg); }
    // Reports no failure of its own; whatever the stream does on error happens inside Write.
    bool Ok() const { return true; }

private:
    OutputStream& stream_;
};

// storage is 1 for run-length rows; bytes_per_channel, width, height and channels come from the
// header offsets ReadImage reads.
struct Header {
    int storage;
    int bytes_per_channel;
    int width;
    int height;
    int channels;
};

// Channel z of pixel x of a row, as it lies in memory.
unsigned char* ChannelByte(std::uint32_t* row, int x, int z) { return reinterpret_cast<unsigned char*>(row + x) + z; }

// The channels the file lacks: opaque alpha after three, grey from the
// first channel below three.
void FillMissing(std::uint32_t* block, std::size_t count, int channels) {
    // With 4 channels nothing is filled. With 3, alpha is set to 255. Below 3, greyexpand rebuilds
    // every word from byte 0.
    if (channels == 3)
        for (std::size_t i = 0; i < count; ++i) *ChannelByte(block, static_cast<int>(i), 3) = 255;
    else if (channels < 3)
        greyexpand(block, count);
}

template <typename Source>
Block<std::uint32_t> ReadEncoded(Source& source, const Header& header) {
    // There is one table entry per row of each channel, found at index y + z * height. Each table
    // holds height * channels 32-bit values.
    const int width = header.width, height = header.height, channels = header.channels;
    const std::size_t rows = static_cast<std::size_t>(height) * channels;
    auto starts = Allocate<std::uint32_t>(rows);
    auto lengths = Allocate<std::uint32_t>(rows);
    source.Seek(DATA_OFFSET);
    // Each table is read raw and then converted in place from big-endian, entry by entry.
    for (auto* table : {starts.get(), lengths.get()}) {
        source.Read(table, static_cast<int>(rows * 4));
        for (std::size_t i = 0; i < rows; ++i) table[i] = Big32(reinterpret_cast<const unsigned char*>(table + i));
    }
    // Room for any row of the stored lengths; a longer entry raises in visit.
    const int line_size = 2 * width + 10;
    auto line = Allocate<unsigned char>(static_cast<std::size_t>(line_size));
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // Allocated with malloc directly, so an allocation failure raises this message instead of
    // sgialloc's.
    Block<std::uint32_t> block(static_cast<std::uint32_t*>(std::malloc(std::max<std::size_t>(pixels, 1) * 4)));
    if (!block) Error("SGI image failed to allocate aligned memory (%zu)", pixels * 4);

    // When the starts never decrease in row-then-channel order, the rows can be read in that order
    // with few or no seeks; otherwise the reader walks channel by channel.
    bool in_order = true;
    std::uint32_t previous = 0;
    for (int y = 0; y < height && in_order; ++y)
        for (int z = 0; z < channels && in_order; ++z) {
            const std::uint32_t start = starts[y + static_cast<std::size_t>(z) * height];
            in_order = start >= previous;
            previous = start;
        }

    // The first byte after both tables; for example height 3 with 4 channels gives 12 entries and
    // position 512 + 96 = 608.
    std::uint32_t position = static_cast<std::uint32_t>(DATA_OFFSET + 8 * rows);
    source.Seek(position);
    auto visit = [&](int y, int z) {
        const std::size_t index = y + static_cast<std::size_t>(z) * height;
        // Seeks only when the row does not start where the last one ended, so contiguous rows read
        // straight through.
        if (position != starts[index]) {
            position = starts[index];
            source.Seek(position);
        }
        if (lengths[index] > static_cast<std::uint32_t>(line_size)) Error("longimagedata: rlebuf is too small - bad poop");
        const int length = static_cast<int>(lengths[index]);
        source.Read(line.get(), length);
        position += static_cast<std::uint32_t>(length);
        std::uint32_t* row = block.get() + static_cast<std::size_t>(y) * width;
        // A malformed row makes visit return false, and the reader answers null without raising.
        const int filled = unpackrow(row, line.get(), length, z, width);
        if (filled < 0) return false;
        // A row that ends early leaves no byte unwritten.
        for (int x = filled; x < width; ++x) *ChannelByte(row, x, z) = 0;
        return true;
    };
    if (in_order) {
        for (int y = 0; y < height; ++y)
            for (int z = 0; z < channels; ++z)
                if (!visit(y, z)) return nullptr;
    } else {
        for (int z = 0; z < channels; ++z)
            for (int y = 0; y < height; ++y)
                if (!visit(y, z)) return nullptr;
    }
    return block;
}

template <typename Source>
Block<std::uint32_t> ReadVerbatim(Source& source, const Header& header) {
    const int width = header.width, height = header.height, channels = header.channels;
    // Verbatim files hold each channel as a whole plane, height rows of row_bytes each, one plane
    // after another.
    const int row_bytes = width * header.bytes_per_channel;
    // A file too short for its pixels fails before they are allocated.
    const std::int64_t remaining = source.Remaining();
    // The source is just past the header here, so the data begins 404 bytes on; for example 4 x 2
    // pixels, 3 channels, 2 bytes each needs 404 + 8 * 2 * 3 = 452 bytes. An unknown size (-1)
    // skips the check.
    if (remaining >= 0 &&
        remaining < DATA_OFFSET - HEADER_BYTES + static_cast<std::int64_t>(row_bytes) * height * channels)
        ShortRead(row_bytes);
    // Bytes of channels the file lacks stay as malloc left them until FillMissing writes them.
    auto block = Allocate<std::uint32_t>(static_cast<std::size_t>(width) * height);
    auto buffer = Allocate<unsigned char>(static_cast<std::size_t>(row_bytes));
    source.Seek(DATA_OFFSET);
    for (int z = 0; z < channels; ++z)
        for (int y = 0; y < height; ++y) {
            source.Read(buffer.get(), row_bytes);
            std::uint32_t* row = block.get() + static_cast<std::size_t>(y) * width;
            // Two-byte samples keep their most significant byte.
            for (int x = 0; x < width; ++x) *ChannelByte(row, x, z) = buffer[x * header.bytes_per_channel];
        }
    return block;
}

template <typename Source>
std::uint32_t* ReadImage(Source& source, int& width, int& height) {
    unsigned char bytes[HEADER_BYTES];
    source.Read(bytes, HEADER_BYTES);
    // Anything but the magic number answers null, which the format turns into its own error.
    if (static_cast<int>(Big16(bytes)) != MAGIC) return nullptr;
    // Bytes 4 and 5 hold the dimension field and are not read.
    const Header header{bytes[2], bytes[3], static_cast<int>(Big16(bytes + 6)), static_cast<int>(Big16(bytes + 8)),
                        static_cast<int>(Big16(bytes + 10))};
    width = header.width;
    height = header.height;
    if (header.channels < 1 || header.channels > 4) return nullptr;
    const bool encoded = header.storage == 1;
    // Run-length files must use one byte per channel; verbatim files may use one or two.
    if (encoded ? header.bytes_per_channel != 1 : header.bytes_per_channel != 1 && header.bytes_per_channel != 2)
        return nullptr;
    Block<std::uint32_t> block = encoded ? ReadEncoded(source, header) : ReadVerbatim(source, header);
    if (!block) return nullptr;
    // FillMissing sees the header's channel count, which is 1 to 4 by the check above.
    FillMissing(block.get(), static_cast<std::size_t>(width) * height, header.channels);
    // Ownership passes to the caller, who frees the block.
    return block.release();
}

template <typename Sink>
void WriteImage(Sink& sink, const std::uint32_t* pixels, int width, int height, int channels, int stride) {
    const std::size_t rows = static_cast<std::size_t>(height) * channels;
    // Each of the two tables takes 4 bytes per row of each channel.
    const std::uint32_t table_bytes = static_cast<std::uint32_t>(rows * 4);
    // Buffer for one packed row; for width 5 this is 15 bytes, above packrow's need of 5 + 0 + 6 =
    // 11.
    const int encode_size = static_cast<int>(1.05 * width + 10);
    auto starts = Allocate<std::uint32_t>(rows);
    auto lengths = Allocate<std::uint32_t>(rows);
    auto encoded = Allocate<unsigned char>(static_cast<std::size_t>(encode_size));

    unsigned char header[HEADER_BYTES] = {};
    PutBig16(header, MAGIC);
    header[2] = 1;
    header[3] = 1;
    // The dimension field is 3 for two or more channels and 2 for a single one.
    PutBig16(header + 4, channels >= 2 ? 3 : 2);
    PutBig16(header + 6, static_cast<unsigned>(width));
    PutBig16(header + 8, static_cast<unsigned>(height));
    PutBig16(header + 10, static_cast<unsigned>(channels));
    // The maximum pixel value, at offset 16.
    PutBig32(header + 16, 255);
    sink.Write(header, HEADER_BYTES);

    // The rows go after room for both tables; for example height 2 with 4 channels gives 8 entries
    // of 32 bytes per table, so the rows start at 576.
    std::uint32_t position = static_cast<std::uint32_t>(DATA_OFFSET) + 2 * table_bytes;
    sink.Seek(position);
    // The check runs once per row y, so a failed file sink stops after at most one more row's
    // channels.
    for (int y = 0; y < height && sink.Ok(); ++y)
        for (int z = 0; z < channels; ++z) {
            const int length = packrow(pixels + static_cast<std::ptrdiff_t>(y) * stride, z, width, encoded.get());
            if (length > encode_size) Error("longstoimage: rlebuf is too small - bad poop");
            sink.Write(encoded.get(), static_cast<std::size_t>(length));
            // Same indexing as ReadEncoded, so the tables list row 0 of channel 0, then row 1, and
            // so on.
            const std::size_t index = y + static_cast<std::size_t>(z) * height;
            starts[index] = position;
            lengths[index] = static_cast<std::uint32_t>(length);
            position += static_cast<std::uint32_t>(length);
        }
    sink.Seek(DATA_OFFSET);
    for (auto* table : {starts.get(), lengths.get()}) {
        // Each entry is converted to big-endian in place before its table is written.
        for (std::size_t i = 0; i < rows; ++i) PutBig32(reinterpret_cast<unsigned char*>(table + i), table[i]);
        sink.Write(table, table_bytes);
    }
}

void CheckWritable(int width, int height, int channels) {
    // Rejects sizes that PutBig16 would otherwise truncate into the header.
    if (width < 0 || width > MAX_SIZE || height < 0 || height > MAX_SIZE)
        Error("longstoimage: image size %d x %d does not fit an SGI file", width, height);
    Assert(channels >= 1 && channels <= 4, "Assert failed: channels>=1 && channels<=4");
}

// Closes the file however the read ends.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// Never answers null: a failed malloc raises with the size asked for.
void* sgialloc(std::size_t size) {
    void* block = std::malloc(size);
    if (!block) Error("SGI image failed to allocate memory (%zu)", size);
    return block;
}

int unpackrow(std::uint32_t* row, const unsigned char* encoded, int length, int z, int width) {
    // Worked example: the bytes 0x83 1 2 3 0x02 9 0 fill bytes z of five pixels with 1 2 3 9 9 and
    // answer 5; with width 4, the second packet fails the bound check and the call answers -1.
    int x = 0;
    for (int i = 0; i < length;) {
        const int control = encoded[i++];
        // The high bit marks literal bytes and the low seven bits give the count; a count of 0
        // ends the row.
        const int count = control & 0x7f;
        if (count == 0) break;
        if (x + count > width) return -1;
        if (control & 0x80) {
            // A literal packet must fit inside the given bytes.
            if (i + count > length) return -1;
            for (int k = 0; k < count; ++k) *ChannelByte(row, x++, z) = encoded[i++];
        } else {
            // A run packet needs one value byte after its control byte.
            if (i >= length) return -1;
            const unsigned char value = encoded[i++];
            for (int k = 0; k < count; ++k) *ChannelByte(row, x++, z) = value;
        }
    }
    return x;
}

int packrow(const std::uint32_t* row, int z, int width, unsigned char* output) {
    // Byte z of pixel x, matching ChannelByte on the read side.
    const auto at = [&](int x) { return reinterpret_cast<const unsigned char*>(row + x)[z]; };
    unsigned char* out = output;
    // Packets of at most 126 bytes: control byte, then the bytes or the value.
    const auto packets = [&](int count, unsigned char flag, auto&& emit) {
        while (count > 0) {
            // The control byte holds at most 127, and pieces stay at 126.
            const int piece = std::min(count, 126);
            *out++ = static_cast<unsigned char>(flag | piece);
            emit(piece);
            count -= piece;
        }
    };
    int s = 0;
    while (s < width) {
        // The literal part runs up to the first three equal bytes, or up to
        // the last two bytes of the row.
        int j = s + 2;
        while (j < width && !(at(j - 2) == at(j - 1) && at(j - 1) == at(j))) ++j;
        int x = s;
        // A count of zero emits nothing, which is the case when the row begins with three equal
        // bytes.
        packets(j - 2 - s, 0x80, [&](int piece) {
            for (int k = 0; k < piece; ++k) *out++ = at(x++);
        });
        // The run starts at the first of the equal bytes, or at width - 2 when none were found, so
        // the row's last one or two bytes are sent as runs.
        const int e = j - 2;
        const unsigned char value = at(e);
        int k = e + 1;
        while (k < width && at(k) == value) ++k;
        packets(k - e, 0, [&](int) { *out++ = value; });
        // Each pass through the loop emits at least a run of one, so s always advances.
        s = k;
    }
    *out++ = 0;
    return static_cast<int>(out - output);
}

void greyexpand(std::uint32_t* block, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t g = reinterpret_cast<const unsigned char*>(block + i)[0];
        // Alpha 255 goes in the top eight bits, next to the grey in the lower three bytes.
        block[i] = g | g << 8 | g << 16 | 255u << 24;
    }
}

std::uint32_t* longimagedata(const String& path, int& width, int& height) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    // SystemError adds the system's reason to the message, and the closer shuts the file however
    // the read ends.
    if (!file) SystemError("longimagedata: can't open image file %s", path.c_str());
    FileSource source(file.get());
    return ReadImage(source, width, height);
}

std::uint32_t* longimagedata(InputStream& stream, int& width, int& height) {
    StreamSource source(stream);
    return ReadImage(source, width, height);
}

int longstoimage(const std::uint32_t* pixels, int width, int height, int channels, const String& path, int stride) {
    CheckWritable(width, height, channels);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        std::fputs("longstoimage: can't open output file\n", stderr);
        return 0;
    }
    FileSink sink(file.get());
    WriteImage(sink, pixels, width, height, channels, stride);
    // The file is released from its closer and closed here, so a write that fails only when
    // buffered data is flushed on close is still reported.
    const bool closed = std::fclose(file.release()) == 0;
    if (!sink.Ok() || !closed) {
        std::fputs("longstoimage: not enough space for image!!\n", stderr);
        return 0;
    }
    return 1;
}

int longstoimage(const std::uint32_t* pixels, int width, int height, int channels, OutputStream& stream,
                 int stride) {
    // The same size and channel checks run before any byte reaches the stream.
    CheckWritable(width, height, channels);
    StreamSink sink(stream);
    WriteImage(sink, pixels, width, height, channels, stride);
    return 1;
}

}  // namespace Nelo
