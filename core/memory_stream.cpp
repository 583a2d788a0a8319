/*
 * Streambuf adapters over a Memory block and over a line sink. The input buffer uses the block's
 * bytes as its get area without copying, so the block must outlive it and keep its size and
 * storage. The output buffer writes straight into the block's storage, grows the block by about
 * double when the put area fills or a seek goes past it, and keeps a high-water mark of the
 * furthest position written or sought; its destructor trims the block to that mark. The line
 * buffer gathers characters into a fixed array and passes each finished line to its owner's
 * WriteLine.
 */
#include "core/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/errors.h"

namespace Nelo {

namespace {

// Growth never goes below 256 bytes, so the first write into an empty block allocates 256 rather
// than 0.
constexpr std::uint32_t MINIMUM_GROWTH = 256;

// A position of -1 is how a streambuf seek reports failure.
std::streampos FailedSeek() { return std::streampos(std::streamoff(-1)); }

}  // namespace

// ---------------------------------------------------------------- memory input

MemoryInputBuffer::MemoryInputBuffer(const Memory* block) : block_(block) {
    // setg takes char pointers, hence the const_cast over the block's constant data.
    char* start = reinterpret_cast<char*>(const_cast<unsigned char*>(block_->Data()));
    setg(start, start, start + block_->Size());
}

MemoryInputBuffer::pos_type MemoryInputBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                       std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return FailedSeek();
    off_type target = offset;
    if (direction == std::ios_base::cur)
        target += gptr() - eback();
    else if (direction == std::ios_base::end)
        target += block_->Size();
    // Targets from 0 up to the size are valid, the size itself being end of input; on a 10-byte
    // block, seekoff(-3, end) lands at 7.
    if (target < 0 || target > static_cast<off_type>(block_->Size())) return FailedSeek();
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

MemoryInputBuffer::pos_type MemoryInputBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

// ---------------------------------------------------------------- memory output

MemoryOutputBuffer::MemoryOutputBuffer(Memory* block, bool truncate)
    : block_(block), high_water_(truncate ? 0 : block->Size()) {
    // Writing starts at offset 0 even without truncate; truncate only decides whether the old
    // bytes past the last write survive the destructor's trim.
    SetPutArea(0);
}

MemoryOutputBuffer::~MemoryOutputBuffer() {
    // Plain writes into the put area update no mark, so the final put position may lie past the
    // recorded one.
    high_water_ = std::max(high_water_, Current());
    try {
        // The trim keeps the bytes and drops the slack left by growth.
        block_->Resize(high_water_, true, false);
    } catch (...) {
        // No room for a trimmed copy: keep the storage, lower the size.
        block_->Shrink(high_water_);
    }
}

// The put area begins at offset base_, so the pointer distance from pbase is added to it to give
// an absolute offset.
std::uint32_t MemoryOutputBuffer::Current() const { return base_ + static_cast<std::uint32_t>(pptr() - pbase()); }

void MemoryOutputBuffer::SetPutArea(std::uint32_t from) {
    base_ = from;
    char* start = reinterpret_cast<char*>(block_->Data());
    // The put area runs from the given offset to the block's current end; a write past that end
    // calls overflow.
    setp(start + from, start + block_->Size());
}

// Twice the requested size and at least 256: Grow(300) gives a 600-byte block, with the added
// bytes zeroed.
void MemoryOutputBuffer::Grow(std::uint64_t at_least) {
    std::uint64_t size = std::max<std::uint64_t>(MINIMUM_GROWTH, 2 * at_least);
    if (size > std::numeric_limits<std::uint32_t>::max()) Error("Memory block too large (%llu)", static_cast<unsigned long long>(size));
    // Resize may move the storage, so the offset is saved first; the put area is then rebuilt from
    // base_ and advanced by the saved distance.
    std::uint32_t current = Current();
    block_->Resize(static_cast<std::uint32_t>(size), true, true);
    SetPutArea(base_);
    pbump(static_cast<int>(current - base_));
}

MemoryOutputBuffer::int_type MemoryOutputBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    // After a seek the put area can still have room, and then the character simply goes in.
    if (pptr() < epptr()) return sputc(traits_type::to_char_type(c));
    std::uint32_t size = block_->Size();
    // When the put area is full, the position equals the block size, so this records how far
    // writing reached before the block grows.
    high_water_ = std::max(high_water_, size);
    Grow(size);
    // The character goes at the old end, and the put area restarts one byte past it.
    block_->Data()[size] = static_cast<unsigned char>(c);
    SetPutArea(size + 1);
    return c;
}

MemoryOutputBuffer::pos_type MemoryOutputBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                         std::ios_base::openmode which) {
    if (!(which & std::ios_base::out)) return FailedSeek();
    std::uint32_t current = Current();
    // The mark is raised before moving, so a backward seek keeps the furthest point written, and a
    // seek from the end measures from the mark rather than from the allocated size with its slack.
    high_water_ = std::max(high_water_, current);
    off_type target = offset;
    if (direction == std::ios_base::cur)
        target += current;
    else if (direction == std::ios_base::end)
        target += high_water_;
    // A target must be at least 0 and below the largest 32-bit value.
    if (target < 0 || target >= static_cast<off_type>(std::numeric_limits<std::uint32_t>::max()))
        return FailedSeek();
    // A seek at or past the end grows the block to twice the target, zero-filled, so any gap the
    // seek leaves reads as zeros.
    if (target >= static_cast<off_type>(block_->Size())) Grow(static_cast<std::uint64_t>(target));
    SetPutArea(static_cast<std::uint32_t>(target));
    return pos_type(target);
}

MemoryOutputBuffer::pos_type MemoryOutputBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

// ---------------------------------------------------------------- streams

MemoryInputStream::MemoryInputStream(const Memory* block) : buffer_(block) {
    rdbuf(&buffer_);
    SetName("MemoryInputStream");
}

// No name is set here; Name is overridden instead.
MemoryOutputStream::MemoryOutputStream(Memory* block, bool truncate) : buffer_(block, truncate) { rdbuf(&buffer_); }

MemoryOutputStream::~MemoryOutputStream() {
    try {
        flush();
    } catch (...) {
        // Nothing to report from a destructor.
    }
}

String MemoryOutputStream::Name() const { return "MemoryOutputStream"; }

StringInputStream::StringInputStream(const Nelo::String& text)
    : buffer_(text, std::ios_base::in | std::ios_base::out) {
    rdbuf(&buffer_);
    SetName("StringInputStream");
}

StringOutputStream::StringOutputStream() : buffer_(std::ios_base::in | std::ios_base::out) { rdbuf(&buffer_); }

String StringOutputStream::Name() const { return "StringOutputStream"; }

// The stream is flushed first so that anything it still holds reaches the string buffer before str
// copies it.
String StringOutputStream::String() {
    flush();
    return buffer_.str();
}

// ---------------------------------------------------------------- lines

LineOutputStreamBuffer::LineOutputStreamBuffer(LineOutputStream* owner) : owner_(owner) {}

void LineOutputStreamBuffer::EmitLine() {
    // The line ends at the first zero byte among the pending characters.
    Nelo::String line(line_, strnlen(line_, static_cast<std::size_t>(count_)));
    count_ = 0;
    owner_->WriteLine(line);
}

// This buffer sets no put area, so every character arrives through overflow.
LineOutputStreamBuffer::int_type LineOutputStreamBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
    char character = traits_type::to_char_type(c);
    // A newline ends the line and is not kept; a carriage return is kept as the last character of
    // its line, so CR LF yields a line ending in CR followed by an empty line.
    if (character == '\n') {
        EmitLine();
    } else if (character == '\r') {
        line_[count_++] = character;
        EmitLine();
    } else {
        // A line is emitted before the character that would take the last slot, so long text
        // splits into lines of SIZE - 1 characters.
        if (count_ == SIZE - 1) EmitLine();
        line_[count_++] = character;
    }
    return c;
}

LineOutputStream::LineOutputStream() : buffer_(this) { rdbuf(&buffer_); }

LineOutputStream::~LineOutputStream() = default;

String LineOutputStream::Name() const { return "LineOutputStream"; }

// At this level a finished line is dropped.
void LineOutputStream::WriteLine(const Nelo::String&) {}

void LineOutputStream::FlushLine() {
    // A line is emitted only when characters are pending, so flushing right after a newline adds
    // no empty line.
    if (buffer_.Pending()) buffer_.EmitLine();
}

}  // namespace Nelo
