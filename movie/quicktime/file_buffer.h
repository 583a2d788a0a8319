#pragma once
// An append-only byte store for data that may outgrow memory: the bytes stay
// in one memory block up to a limit, and the append that would pass it moves
// everything to a temporary file, where later appends go.

#include <cstdint>

#include "core/file_stream.h"
#include "core/memory.h"
#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class FileBuffer {
public:
    static constexpr std::int64_t MEMORY_LIMIT = 50000000;

    FileBuffer();
    // Closes the file and removes it when one was made.
    ~FileBuffer();
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    // Returns the offset at which the bytes begin. The temporary file is made
    // by TemporaryFilename("FileBuffer"); failing to make, open or write it
    // raises.
    std::uint64_t Append(const void* data, std::uint64_t length);
    // Writes every stored byte in order, as raw bytes. A file-backed buffer
    // closes its file for this and reopens it on the next append.
    void CopyTo(OutputStream& out);

    std::uint64_t Size() const { return size_; }
    bool InMemory() const { return !memory_.IsNull(); }
    // The temporary file, or the empty text while the bytes are in memory.
    const String& FileName() const { return file_name_; }

private:
    void MoveToFile();
    void AppendToFile(const void* data, std::uint64_t length);

    String file_name_;
    std::uint64_t size_ = 0;
    std::int64_t memory_limit_ = MEMORY_LIMIT;
    bool file_made_ = false;
    // The block grows geometrically: its size is the capacity, of which the
    // first size_ bytes are stored.
    OwnedPointer<Memory> memory_;
    OwnedPointer<FileOutputStream> stream_;
};

// Copies size bytes from offset start of the file at path to out, through
// memory in pieces of 1 MiB. Gives 0 when every byte was copied, or else the
// length of the first piece that the file did not give whole (the pieces
// before it are written), for the caller to report. Failing to open the file
// raises.
int CopyFileBytes(const String& path, std::uint64_t start, std::uint64_t size, OutputStream& out);

}  // namespace Nelo
