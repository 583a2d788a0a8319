/*
 * Implements Memory, an owned byte block whose storage comes from malloc, realloc or
 * posix_memalign and is always returned with free, so plain and aligned blocks share one Release.
 * Operations that replace the whole contents, such as Load and Compress, fill a separate Memory
 * first and then move it in, so an error raised partway through leaves the block as it was. File
 * digests and copies stream through ReadInChunks with one reused transfer block. The text form is
 * written through the stream's formatting and parsed character by character from its buffer.
 */
#include "core/memory.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/errors.h"
#include "core/file_stream.h"
#include "core/file_system.h"

namespace Nelo {

namespace {

// One MiB: the largest chunk ReadInChunks hands on, and so the largest size of its transfer block.
constexpr std::uint32_t TRANSFER_BLOCK_SIZE = 1048576;
// Each wrapped text line holds 32 bytes, which is 64 hex digits.
constexpr std::uint32_t BYTES_PER_TEXT_LINE = 32;
// Transfers through int-sized interfaces go in pieces of at most this much.
constexpr std::uint32_t MAX_PIECE = 1u << 30;

// Both values are 32-bit counts widened to 64 bits, so their sum cannot wrap before the
// comparison; a 10-byte block accepts length 4 at offset 6 but not at offset 7.
void CheckBounds(std::uint64_t length, std::uint64_t offset, std::uint64_t size) {
    Assert(length + offset <= size, "Assert failed: _size+offset<=size");
}

// Subtracts the code just below each digit range: '7' (55) gives 7, 'C' (67) gives 67 - 55 = 12,
// and 'c' (99) gives 99 - 87 = 12.
int DigitValue(int c) {
    if (c < 'A') return c - 48;
    if (c < 'a') return c - 55;
    return c - 87;
}

// The next character that is not white space, or end of input.
int NextNonBlank(std::streambuf& buffer) {
    // sbumpc consumes what it returns, so the non-blank character found is taken out of the buffer
    // as well.
    int c = buffer.sbumpc();
    while (c != EOF && std::isspace(c)) c = buffer.sbumpc();
    return c;
}

}  // namespace

// ---------------------------------------------------------------- alignment

void* AlignedAllocate(std::size_t size, int alignment) {
    // posix_memalign's own EINVAL check, made first: the sanitizers treat
    // an invalid alignment as a fatal error rather than a return code.
    auto wanted = static_cast<std::size_t>(alignment);
    // A power of two shares no bits with itself minus one: 16 & 15 is 0, but 24 & 23 is 16. The
    // multiple of the pointer size is posix_memalign's second condition.
    bool valid = alignment > 0 && (wanted & (wanted - 1)) == 0 && wanted % sizeof(void*) == 0;
    void* pointer = nullptr;
    // An invalid alignment never reaches posix_memalign; it takes the same EINVAL path as
    // posix_memalign's own refusal.
    int result = valid ? posix_memalign(&pointer, wanted, size) : EINVAL;
    if (result == EINVAL) Error("Invalid aligned allocation: %zu at %d", size, alignment);
    if (result == ENOMEM) Error("Not enough memory to allocate aligned: %zu at %d", size, alignment);
    if (result != 0) Error("Unknown aligned allocation error");
    // The result is checked again after success; a misaligned pointer is freed before raising, so
    // it does not leak.
    if (reinterpret_cast<std::uintptr_t>(pointer) % static_cast<std::uintptr_t>(alignment) != 0) {
        std::free(pointer);
        Error("Alignment error: %p should be on %d", pointer, alignment);
    }
    return pointer;
}

// A non-positive alignment is rejected before the modulo, which also keeps it from dividing by
// zero.
void CheckAlignment(const void* pointer, int alignment) {
    if (alignment <= 0 || reinterpret_cast<std::uintptr_t>(pointer) % static_cast<std::uintptr_t>(alignment) != 0)
        Error("Alignment error: %p should be on %d", pointer, alignment);
}

// ---------------------------------------------------------------- block

unsigned char* Memory::Allocate(std::uint32_t size, int alignment) {
    // Zero bytes gives null rather than an allocation; free in Release accepts null, so empty
    // blocks need no special case.
    if (size == 0) return nullptr;
    // Alignment 1 bypasses AlignedAllocate, which would refuse it because 1 is not a multiple of
    // the pointer size.
    if (alignment == 1) {
        auto* data = static_cast<unsigned char*>(std::malloc(size));
        if (!data) Error("Could not allocate Memory (%u)", size);
        return data;
    }
    return static_cast<unsigned char*>(AlignedAllocate(size, alignment));
}

Memory::Memory(std::uint32_t size, int alignment)
    : data_(Allocate(size, alignment)), size_(size), alignment_(alignment) {}

// data_ and size_ start at null and 0, so the move assignment at the end of Load has nothing to
// release.
Memory::Memory(const String& path, int alignment) : alignment_(alignment) { Load(path); }

// The copy takes the source's alignment; the memcpy is skipped for size 0 because data_ is then
// null.
Memory::Memory(const Memory& other)
    : data_(Allocate(other.size_, other.alignment_)), size_(other.size_), alignment_(other.alignment_) {
    if (size_) std::memcpy(data_, other.data_, size_);
}

// The source is left empty but keeps its alignment, so a later Resize or Load on it allocates as
// before.
Memory::Memory(Memory&& other) noexcept : data_(other.data_), size_(other.size_), alignment_(other.alignment_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

// The early return on self-assignment matters: Release would free the bytes before they could be
// copied. If Allocate raises, this block is left empty with the new alignment.
Memory& Memory::operator=(const Memory& other) {
    if (this == &other) return *this;
    Release();
    alignment_ = other.alignment_;
    data_ = Allocate(other.size_, alignment_);
    size_ = other.size_;
    if (size_) std::memcpy(data_, other.data_, size_);
    return *this;
}

// Without the self check, a self-move would free the storage and then adopt the freed pointer.
Memory& Memory::operator=(Memory&& other) noexcept {
    if (this == &other) return *this;
    Release();
    data_ = other.data_;
    size_ = other.size_;
    alignment_ = other.alignment_;
    other.data_ = nullptr;
    other.size_ = 0;
    return *this;
}

Memory::~Memory() { Release(); }

// Resetting to null and 0 keeps the destructor and later assignments from freeing the same storage
// twice.
void Memory::Release() noexcept {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
}

void Memory::Resize(std::uint32_t size, bool keep, bool zero) {
    if (!keep) {
        // An allocation failure leaves an empty block behind.
        Release();
        data_ = Allocate(size, alignment_);
        size_ = size;
        return;
    }
    // With keep, a new size of 0 frees the storage outright instead of passing 0 to realloc.
    if (size == 0) {
        Release();
        return;
    }
    // kept counts the old bytes that survive: growing from 10 to 16 keeps 10 and zeroes 6, and
    // shrinking to 4 keeps 4.
    std::uint32_t kept = std::min(size, size_);
    if (alignment_ == 1) {
        // realloc moves large blocks by remapping pages rather than copying.
        auto* data = static_cast<unsigned char*>(std::realloc(data_, size));
        // On failure realloc leaves the old storage in place, so data_ and size_ still describe it
        // when this raises.
        if (!data) Error("Could not allocate Memory (%u)", size);
        if (zero && size > kept) std::memset(data + kept, 0, size - kept);
        data_ = data;
        size_ = size;
        return;
    }
    // realloc does not keep an alignment, so aligned blocks are copied into a fresh allocation;
    // the old storage is freed only after that allocation has succeeded.
    unsigned char* data = Allocate(size, alignment_);
    if (kept) std::memcpy(data, data_, kept);
    if (zero && size > kept) std::memset(data + kept, 0, size - kept);
    std::free(data_);
    data_ = data;
    size_ = size;
}

// Only the recorded size drops; the allocation keeps its full extent until Release, and free needs
// no size.
void Memory::Shrink(std::uint32_t size) noexcept {
    if (size >= size_) return;
    if (size == 0)
        Release();
    else
        size_ = size;
}

void Memory::CopyTo(void* destination, std::uint32_t length, std::uint32_t offset) const {
    CheckBounds(length, offset, size_);
    if (length) std::memcpy(destination, data_ + offset, length);
}

void Memory::CopyFrom(const void* source, std::uint32_t length, std::uint32_t offset) {
    CheckBounds(length, offset, size_);
    if (length) std::memcpy(data_ + offset, source, length);
}

void Memory::Clear() {
    if (size_) std::memset(data_, 0, size_);
}

bool Memory::IsPrintable() const {
    if (size_ == 0) return false;
    return std::all_of(data_, data_ + size_, [](unsigned char c) { return c >= 32 && c <= 127; });
}

// ---------------------------------------------------------------- transfer

void Memory::ReadFile(std::FILE* file) {
    // fread with an item size of 1 returns a byte count, so any short read, whether from end of
    // file or from an error, raises.
    if (size_ && std::fread(data_, 1, size_, file) != size_) Error("Could not read all data");
}

void Memory::WriteFile(std::FILE* file) const {
    if (size_ && std::fwrite(data_, 1, size_, file) != size_) Error("Could not write all data");
}

void Memory::ReadDescriptor(int descriptor) {
    // A single read or write must move the whole block; a partial transfer, which a pipe or socket
    // may return, raises rather than being retried.
    if (size_ && read(descriptor, data_, size_) != static_cast<ssize_t>(size_)) Error("Could not read all data");
}

void Memory::WriteDescriptor(int descriptor) const {
    if (size_ && write(descriptor, data_, size_) != static_cast<ssize_t>(size_)) Error("Could not write all data");
}

// The stream takes an int count, so the block goes in pieces of at most MAX_PIECE (1 GiB); a 3 GiB
// block takes three calls.
void Memory::ReadBinary(BinaryInputStream& stream) {
    for (std::uint32_t done = 0; done < size_;) {
        std::uint32_t piece = std::min(size_ - done, MAX_PIECE);
        stream.Read(data_ + done, static_cast<int>(piece), true);
        done += piece;
    }
}

void Memory::WriteBinary(BinaryOutputStream& stream) const {
    for (std::uint32_t done = 0; done < size_;) {
        std::uint32_t piece = std::min(size_ - done, MAX_PIECE);
        stream.Write(data_ + done, static_cast<int>(piece));
        done += piece;
    }
}

// fclose flushes the buffered data, so a write that fails only at that point, such as on a full
// disk, still raises. release passes the FILE to fclose so that the holder does not close it a
// second time.
void Memory::Save(const String& path) const {
    FileHolder file(std::fopen(path.c_str(), "wb"));
    Assert(file != nullptr, "Assert failed: f!=NULL");
    WriteFile(file.get());
    if (std::fclose(file.release()) != 0) Error("Could not write all data");
}

void Memory::Load(const String& path) {
    // Block sizes are 32 bits, so the length is checked before the cast below; a 5 GB file raises
    // instead of being loaded short.
    std::uint64_t length = FileLength(path);
    if (length > std::numeric_limits<std::uint32_t>::max())
        Error("File too large for a memory block (%llu bytes): %s", static_cast<unsigned long long>(length), path.c_str());
    FileHolder file(std::fopen(path.c_str(), "rb"));
    Assert(file != nullptr, "Assert failed: f!=NULL");
    // Read into a block of its own: a file that yields less than its length
    // (a directory, many files under /sys) leaves this block as it was, and
    // a failing constructor leaks nothing.
    Memory loaded(static_cast<std::uint32_t>(length), alignment_);
    loaded.ReadFile(file.get());
    *this = std::move(loaded);
}

void ReadInChunks(BinaryInputStream& input, std::uint64_t length, const ChunkConsumer& consume) {
    // The transfer block is the smaller of the length and 1 MiB: a 100-byte read allocates 100
    // bytes, and a zero length allocates nothing and runs no iterations.
    Memory transfer(static_cast<std::uint32_t>(std::min<std::uint64_t>(length, TRANSFER_BLOCK_SIZE)), 1);
    for (std::uint64_t done = 0; done < length;) {
        auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(length - done, TRANSFER_BLOCK_SIZE));
        // Every chunk goes into the same buffer, so consume must be done with the pointer before
        // its call returns.
        input.Read(transfer.Data(), static_cast<int>(piece), true);
        consume(transfer.Data(), piece);
        done += piece;
    }
}

// The empty inspector is skipped by the check inside the chunk lambda.
void CopyFile(const String& from, const String& to) { CopyFile(from, to, nullptr); }

void CopyFile(const String& from, const String& to, const ChunkConsumer& inspect) {
    // The length is taken once, before copying, so bytes appended to the source during the copy
    // are not copied.
    std::uint64_t length = FileLength(from);
    FileInputStream input(from);
    // Opening the destination truncates it: a copy onto the source itself
    // would lose the file.
    struct stat source, destination;
    // Two names for one file share a device and an inode, which catches hard links and symbolic
    // links (stat follows them) as well as equal paths. A destination that does not exist yet
    // fails stat and passes.
    if (stat(from.c_str(), &source) == 0 && stat(to.c_str(), &destination) == 0 &&
        source.st_dev == destination.st_dev && source.st_ino == destination.st_ino)
        Error("Cannot copy a file onto itself: %s to %s", from.c_str(), to.c_str());
    // The destination is opened once the first chunk has arrived, so that a
    // source that cannot be read leaves it untouched.
    std::optional<FileOutputStream> output;
    ReadInChunks(input, length, [&](const unsigned char* data, std::uint32_t count) {
        if (inspect) inspect(data, count);
        if (!output) output.emplace(to);
        output->Write(data, static_cast<int>(count));
    });
    // An empty source never runs the chunk lambda, so the destination is created here, giving an
    // empty copy.
    if (!output) output.emplace(to);
    // A full disk must not pass for a copy.
    if (!output->flush()) Error("Could not write all data: %s", to.c_str());
}

// ---------------------------------------------------------------- compression

void Memory::Compress(int level) {
    // Input that does not shrink still needs room for its stored form plus the gzip header and
    // trailer; 1% plus 100 bytes is reserved, so 1000 bytes get 1110 bytes of room.
    std::uint64_t capacity = std::uint64_t{size_} + size_ / 100 + 100;
    if (capacity > std::numeric_limits<std::uint32_t>::max()) Error("Memory block too large to compress (%u)", size_);
    Memory output(static_cast<std::uint32_t>(capacity), alignment_);

    z_stream stream{};
    stream.next_in = data_;
    stream.avail_in = size_;
    stream.next_out = output.data_;
    stream.avail_out = output.size_;
    // A windowBits of 31 is 15, the largest window, plus 16, which makes zlib write a gzip wrapper
    // rather than a zlib one; memLevel 8 is zlib's default.
    if (deflateInit2(&stream, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) Error("Error in zlib init");
    // The output space was sized once, so a single Z_FINISH call must finish the stream; only
    // Z_STREAM_END means that all the input has been compressed.
    int result = deflate(&stream, Z_FINISH);
    if (result != Z_STREAM_END) {
        deflateEnd(&stream);
        Error("Zlib did not compress all data: %d", result);
    }
    auto produced = static_cast<std::uint32_t>(stream.total_out);
    if (deflateEnd(&stream) != Z_OK) Error("Error in zlib end");
    // Resize with keep trims the block to the compressed length: a realloc at alignment 1, a copy
    // otherwise.
    output.Resize(produced, true, false);
    *this = std::move(output);
}

// ---------------------------------------------------------------- text form

void Memory::WriteText(OutputStream& stream, const String& prefix, const String& suffix, bool wrap) const {
    // A binary stream goes to Unimplemented rather than receiving hex text.
    if (stream.IsBinary()) Unimplemented();
    static const char digits[] = "0123456789abcdef";
    // Prefix and suffix are layout: written as they stand, never quoted.
    auto& text = static_cast<std::ostream&>(stream);
    // The header is '[', the decimal size and " hex ", so the 3 bytes 01 ab ff are written as [3
    // hex 01abff].
    text << '[' << size_ << " hex ";
    String line;
    line.reserve(2 * BYTES_PER_TEXT_LINE);
    for (std::uint32_t i = 0; i < size_; ++i) {
        // The high nibble comes first: 0xab gives 'a' and then 'b'.
        line += digits[data_[i] >> 4];
        line += digits[data_[i] & 15];
        // The break follows indices 31, 63 and so on, so every full line holds 64 digits; a block
        // of exactly 32 bytes ends with the suffix, a newline and the prefix before its closing
        // bracket.
        if (wrap && i % BYTES_PER_TEXT_LINE == BYTES_PER_TEXT_LINE - 1) {
            text << line << suffix << '\n' << prefix;
            line.clear();
        }
    }
    text << line << ']';
}

void Memory::ReadText(InputStream& stream) {
    if (stream.IsBinary()) Unimplemented();
    std::streambuf* buffer = stream.rdbuf();
    // White space may come before the opening bracket; a stream without a buffer raises the same
    // error.
    if (!buffer || NextNonBlank(*buffer) != '[') Error("Expecting [ bracket at start of memory block");
    long long length = -1;
    // The length is read as a signed 64-bit value so that a negative or oversized length is
    // reported below rather than wrapping into 32 bits.
    static_cast<std::istream&>(stream) >> length;
    String format;
    stream.ReadString(format);
    if (format != "hex") Error("Unexpected format for memory block data (%s)", format.c_str());
    if (length < 0) Error("Negative length of memory block (%lld)", length);
    if (length > std::numeric_limits<std::uint32_t>::max()) Error("Memory block too large (%lld)", length);
    auto size = static_cast<std::uint32_t>(length);

    // Two digits a byte: a length the stream cannot hold is refused before
    // allocating; where the stream cannot tell, the bytes are gathered first.
    std::int64_t remaining = stream.Remaining();
    // A block that claims 1000 bytes needs 2000 digit characters; with only 1500 characters
    // remaining, this raises before anything is allocated.
    if (remaining >= 0 && 2 * static_cast<std::int64_t>(size) > remaining)
        Error("Memory block text shorter than its length (%u bytes): %s", size, stream.Name().c_str());
    // White space may come before each byte, but its two digits must be adjacent: the low digit is
    // read without skipping blanks.
    auto next_byte = [&]() {
        int high = NextNonBlank(*buffer);
        int low = high == EOF ? EOF : buffer->sbumpc();
        if (low == EOF) Error("Expecting ] bracket at end of memory block");
        return static_cast<unsigned char>(DigitValue(high) * 16 + DigitValue(low));
    };
    if (remaining >= 0) {
        Resize(size, false, false);
        for (std::uint32_t i = 0; i < size; ++i) data_[i] = next_byte();
    } else {
        // The vector holds only the bytes actually read, so a length that overstates the text
        // fails at end of input having used no more memory than the text supplied.
        std::vector<unsigned char> bytes;
        for (std::uint32_t i = 0; i < size; ++i) bytes.push_back(next_byte());
        Resize(size, false, false);
        if (size) std::memcpy(data_, bytes.data(), size);
    }
    // Blanks may come before the closing bracket; anything else, including extra digits, raises.
    if (NextNonBlank(*buffer) != ']') Error("Expecting ] bracket at end of memory block");
}

// The whole block in text form with no prefix or suffix, wrapped every 32 bytes.
OutputStream& WriteMemory(OutputStream& stream, const Memory& block) {
    block.WriteText(stream, "", "", true);
    return stream;
}

InputStream& ReadMemory(InputStream& stream, Memory& block) {
    block.ReadText(stream);
    return stream;
}

}  // namespace Nelo
