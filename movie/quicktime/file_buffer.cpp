/*
 * Collects appended bytes in a growing memory block up to memory_limit_. Past that it moves
 * everything to a temporary file and appends there from then on. Append returns each piece's
 * offset within the buffer, whichever store holds it. CopyTo writes the whole contents to another
 * stream, first flushing and closing the file stream. The destructor removes any temporary file,
 * and CopyFileBytes is the block copy of a file range that CopyTo uses.
 */
#include "movie/quicktime/file_buffer.h"

#include <algorithm>
#include <vector>

#include "core/errors.h"
#include "core/file_system.h"

namespace Nelo {

namespace {

// CopyFileBytes moves data through a buffer of at most 1 MiB.
constexpr std::uint32_t TRANSFER_BLOCK_SIZE = 1048576;
// Transfers through the int-sized stream interfaces go in pieces of at most
// this much.
constexpr std::uint64_t MAX_PIECE = 1u << 30;

// Each piece is at most 1 GiB, so the int cast of its length never overflows.
void WritePieces(OutputStream& out, const unsigned char* data, std::uint64_t length) {
    for (std::uint64_t done = 0; done < length;) {
        std::uint64_t piece = std::min(length - done, MAX_PIECE);
        out.Write(data + done, static_cast<int>(piece));
        done += piece;
    }
}

}  // namespace

// The buffer starts in memory with an owned, empty block.
FileBuffer::FileBuffer() : memory_(new Memory(0, 1), true) {}

FileBuffer::~FileBuffer() {
    // The stream is dropped first so the file is closed before it is removed.
    stream_.Set(nullptr, false);
    if (file_made_) Remove(file_name_);
}

std::uint64_t FileBuffer::Append(const void* data, std::uint64_t length) {
    if (InMemory()) {
        auto limit = static_cast<std::uint64_t>(memory_limit_);
        // Two comparisons avoid the overflow of size_ + length. Example: with a limit of 100 and
        // 60 bytes held, 50 more exceed the 40 left and move the buffer to a file.
        if (size_ <= limit && length <= limit - size_) {
            std::uint64_t wanted = size_ + length;
            if (wanted > memory_->Size()) {
                // Doubling, up to the limit, keeps a long run of appends from
                // copying the whole store each time.
                std::uint64_t capacity = std::max(wanted, std::min<std::uint64_t>(2 * memory_->Size(), limit));
                // The capacity never passes the limit, since wanted and the capped doubling both
                // stay within it. Example: a 1000-byte store needing 1200 under a 4096 limit grows
                // to 2000.
                memory_->Resize(static_cast<std::uint32_t>(capacity), true, false);
            }
            memory_->CopyFrom(data, static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(size_));
        } else {
            // The memory is released once the file holds everything, so the branch below appends
            // this piece to the file.
            MoveToFile();
        }
    }
    if (!InMemory()) AppendToFile(data, length);
    // The offset counts bytes across both stores, so it is the same whether the piece landed in
    // memory or in the file.
    std::uint64_t offset = size_;
    size_ += length;
    return offset;
}

void FileBuffer::MoveToFile() {
    file_name_ = TemporaryFilename("FileBuffer");
    file_made_ = true;
    try {
        stream_.Set(new FileOutputStream(file_name_, false), true);
        WritePieces(*stream_, memory_->Data(), size_);
        // The stream state is tested once, after all pieces, and any failure takes the cleanup
        // path below.
        if (!*stream_) Error("Could not write all data: %s", file_name_.c_str());
    } catch (...) {
        // The bytes stay in memory; the partial file goes.
        stream_.Set(nullptr, false);
        Remove(file_name_);
        file_made_ = false;
        file_name_.clear();
        throw;
    }
    // Memory is freed only after the file holds every byte; on failure it is kept.
    memory_.Set(nullptr, false);
}

void FileBuffer::AppendToFile(const void* data, std::uint64_t length) {
    // After CopyTo has closed the stream, the next append opens the file again.
    if (stream_.IsNull()) stream_.Set(new FileOutputStream(file_name_, true), true);
    WritePieces(*stream_, static_cast<const unsigned char*>(data), length);
    // A full disk must not lose frames quietly.
    if (!*stream_) Error("Could not write all data: %s", file_name_.c_str());
}

void FileBuffer::CopyTo(OutputStream& out) {
    if (InMemory()) {
        WritePieces(out, memory_->Data(), size_);
        return;
    }
    if (!stream_.IsNull()) {
        // The flush result is taken before the stream is dropped, whose closing would lose the
        // failure state.
        bool written = static_cast<bool>(stream_->flush());
        stream_.Set(nullptr, false);
        if (!written) Error("Could not write all data: %s", file_name_.c_str());
    }
    // A nonzero result is the size of the piece that could not be read in full.
    if (const int piece = CopyFileBytes(file_name_, 0, size_, out)) Error("Failed to read enough bytes (%d)", piece);
}

int CopyFileBytes(const String& path, std::uint64_t start, std::uint64_t size, OutputStream& out) {
    FileInputStream in(path);
    in.seekg(static_cast<std::streamoff>(start));
    // The buffer is no larger than the copy needs; a size of 0 skips the loop and returns 0.
    std::vector<char> transfer(static_cast<std::size_t>(std::min<std::uint64_t>(size, TRANSFER_BLOCK_SIZE)));
    for (std::uint64_t done = 0; done < size;) {
        const auto piece = static_cast<int>(std::min<std::uint64_t>(size - done, TRANSFER_BLOCK_SIZE));
        // A failed open or seek fails the stream and stops the copy at the first piece, returning
        // that piece's size; inside the loop a piece is never 0.
        if (!in || in.Read(transfer.data(), piece, false) != piece) return piece;
        out.Write(transfer.data(), piece);
        done += static_cast<std::uint64_t>(piece);
    }
    return 0;
}

}  // namespace Nelo
