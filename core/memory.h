#pragma once
// The system's sized, owned byte block: bounds-checked copies, whole-block
// file, descriptor and stream transfer, gzip compression and a hexadecimal
// text form "[<size> hex <digits>]".

#include <cstdint>
#include <cstdio>
#include <functional>

#include "core/stream.h"
#include "core/string.h"

namespace Nelo {

class Memory {
public:
    // size bytes of undefined contents. An alignment of 1 is plain malloc;
    // any other must be a power of two and a multiple of the pointer size.
    explicit Memory(std::uint32_t size = 0, int alignment = 1);
    // The whole file at path (see Load).
    explicit Memory(const String& path, int alignment = 1);
    Memory(const Memory& other);
    Memory(Memory&& other) noexcept;
    Memory& operator=(const Memory& other);
    Memory& operator=(Memory&& other) noexcept;
    ~Memory();

    // Null for size 0; raises "Could not allocate Memory (<size>)" when
    // malloc fails. Release with free.
    static unsigned char* Allocate(std::uint32_t size, int alignment);

    // With keep, the first min(old, new) bytes survive and, with zero, the
    // added bytes are cleared. Without keep the contents are undefined.
    void Resize(std::uint32_t size, bool keep, bool zero);
    // Lowers the size without moving the bytes or allocating; never raises.
    void Shrink(std::uint32_t size) noexcept;

    unsigned char* Data() { return data_; }
    const unsigned char* Data() const { return data_; }
    std::uint32_t Size() const { return size_; }
    int Alignment() const { return alignment_; }

    // Both raise "Assert failed: _size+offset<=size" beyond the block.
    void CopyTo(void* destination, std::uint32_t length, std::uint32_t offset) const;
    void CopyFrom(const void* source, std::uint32_t length, std::uint32_t offset);
    void CopyToAll(void* destination) const { CopyTo(destination, size_, 0); }
    void CopyFromAll(const void* source) { CopyFrom(source, size_, 0); }
    void Clear();
    // Not empty, and every byte in 32..127.
    bool IsPrintable() const;

    // Whole-block transfer of exactly Size() bytes; no length is written.
    void ReadFile(std::FILE* file);
    void WriteFile(std::FILE* file) const;
    void ReadDescriptor(int descriptor);
    void WriteDescriptor(int descriptor) const;
    void ReadBinary(BinaryInputStream& stream);
    void WriteBinary(BinaryOutputStream& stream) const;
    void Save(const String& path) const;
    // The block takes the file's length; a file too long for a block raises.
    // A failed load leaves the block as it was.
    void Load(const String& path);

    // Replaces the contents by their gzip form at a zlib level of 0 to 9.
    // A failed compression leaves the block unchanged.
    void Compress(int level);

    // The text form on a text stream; wrap puts suffix, a newline and prefix
    // after every 32nd byte.
    void WriteText(OutputStream& stream, const String& prefix, const String& suffix, bool wrap) const;
    // Reads the text form. A length that the stream cannot hold raises
    // before anything is allocated.
    void ReadText(InputStream& stream);

private:
    void Release() noexcept;

    unsigned char* data_ = nullptr;
    std::uint32_t size_ = 0;
    int alignment_ = 1;
};

OutputStream& WriteMemory(OutputStream& stream, const Memory& block);
InputStream& ReadMemory(InputStream& stream, Memory& block);
inline OutputStream& operator<<(OutputStream& stream, const Memory& block) { return WriteMemory(stream, block); }
inline InputStream& operator>>(InputStream& stream, Memory& block) { return ReadMemory(stream, block); }

using ChunkConsumer = std::function<void(const unsigned char* data, std::uint32_t length)>;

// Reads exactly length bytes through one reused transfer block of 1 MiB,
// handing each chunk on; a short read raises "Failed to read enough bytes
// (<chunk>)".
void ReadInChunks(BinaryInputStream& input, std::uint64_t length, const ChunkConsumer& consume);

// Copies a file's bytes through a transfer block of 1 MiB. A destination
// that is the source itself (another name or link for it), and a source that
// cannot be opened or whose first chunk cannot be read, are refused before
// the destination is touched.
void CopyFile(const String& from, const String& to);
// The same, handing each chunk to inspect before it is written.
void CopyFile(const String& from, const String& to, const ChunkConsumer& inspect);

// posix_memalign with the system's failures as errors.
void* AlignedAllocate(std::size_t size, int alignment);
// Raises "Alignment error: %p should be on %d".
void CheckAlignment(const void* pointer, int alignment);

}  // namespace Nelo
