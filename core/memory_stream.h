#pragma once
// Streams over memory blocks and texts, and the line stream that hands each
// complete line to a virtual operation (the base of the logs).

#include <sstream>
#include <streambuf>

#include "core/memory.h"
#include "core/stream.h"

namespace Nelo {

// Reads a block in place. The block must not be resized while it is read.
class MemoryInputBuffer : public std::streambuf {
public:
    explicit MemoryInputBuffer(const Memory* block);

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    const Memory* block_;
};

// Writes into a block and grows it by doubling (at least to 256 bytes).
// While the buffer lives the block's size is its capacity; on destruction
// the block is trimmed to the furthest position written or sought.
class MemoryOutputBuffer : public std::streambuf {
public:
    MemoryOutputBuffer(Memory* block, bool truncate);
    ~MemoryOutputBuffer() override;

protected:
    int_type overflow(int_type c) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    std::uint32_t Current() const;
    // Grows the block to 256 bytes or twice at_least, keeping the contents.
    void Grow(std::uint64_t at_least);
    void SetPutArea(std::uint32_t from);

    Memory* block_;
    std::uint32_t base_ = 0;
    std::uint32_t high_water_ = 0;
};

class MemoryInputStream : public InputStream {
public:
    // Reads the block from its first byte; the caller keeps it alive.
    explicit MemoryInputStream(const Memory* block);

private:
    MemoryInputBuffer buffer_;
};

class MemoryOutputStream : public OutputStream {
public:
    // Writes from position 0. With truncate the block ends up holding exactly
    // what was written; without, bytes not overwritten stay.
    MemoryOutputStream(Memory* block, bool truncate);
    // Flushes, then gives the block its final size.
    ~MemoryOutputStream() override;
    String Name() const override;

private:
    MemoryOutputBuffer buffer_;
};

class StringInputStream : public InputStream {
public:
    // Reads a private copy of text.
    explicit StringInputStream(const Nelo::String& text);

private:
    std::stringbuf buffer_;
};

class StringOutputStream : public OutputStream {
public:
    StringOutputStream();
    Nelo::String Name() const override;
    // Everything written so far; writing may go on.
    Nelo::String String();

private:
    std::stringbuf buffer_;
};

class LineOutputStream;

// Gathers characters and hands each line to its owner: at a newline
// (dropped), at a carriage return (kept), or when 2047 characters wait.
class LineOutputStreamBuffer : public std::streambuf {
public:
    static constexpr int SIZE = 2048;

    explicit LineOutputStreamBuffer(LineOutputStream* owner);
    void EmitLine();
    bool Pending() const { return count_ > 0; }

protected:
    int_type overflow(int_type c) override;

private:
    char line_[SIZE];
    int count_ = 0;
    LineOutputStream* owner_;
};

class LineOutputStream : public OutputStream {
public:
    LineOutputStream();
    // A partial line still pending is dropped: subclasses that want it call
    // FlushLine in their own destructors.
    ~LineOutputStream() override;
    String Name() const override;
    // Receives each line; does nothing here.
    virtual void WriteLine(const Nelo::String& line);
    // Hands a pending partial line on.
    void FlushLine();

private:
    LineOutputStreamBuffer buffer_;
};

}  // namespace Nelo
