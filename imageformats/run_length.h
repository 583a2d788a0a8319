#pragma once
// What the run-length decoders of the SGI, Softimage PIC, Targa and Maya IFF
// readers share: a source that never reads past its bytes and a
// destination that never writes past its last value. Each format keeps its
// own packet rules.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/string.h"

namespace Nelo {

// Raises "RLE data ended early: " + path.
[[noreturn]] void RaiseRunLengthEnded(const String& path);
// Raises "RLE decompression failed (<over> over)".
[[noreturn]] void RaiseRunLengthOverrun(long long over);

// Encoded bytes, taken from the front.
class RunLengthSource {
public:
    // path names the file in the message of a source that ends early.
    RunLengthSource(const unsigned char* data, std::size_t size, const String& path)
        : data_(data), size_(size), path_(path) {}

    // The next n bytes; raises when fewer are left.
    const unsigned char* Take(std::size_t n) {
        if (n > size_ - position_) RaiseRunLengthEnded(path_);
        const unsigned char* at = data_ + position_;
        position_ += n;
        return at;
    }
    unsigned char Byte() { return *Take(1); }
    std::size_t Position() const { return position_; }
    bool AtEnd() const { return position_ == size_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    const String& path_;
};

// count values of value_size bytes, step bytes apart from start.
class RunLengthTarget {
public:
    RunLengthTarget(unsigned char* start, std::ptrdiff_t step, long long count, std::size_t value_size)
        : start_(start), step_(step), count_(count), value_size_(value_size) {}

    bool Full() const { return done_ == count_; }
    // Before a packet of n values stores anything: raises with the bytes of
    // destination the packet would pass the last value by.
    void Reserve(long long n) const {
        if (n > count_ - done_) RaiseRunLengthOverrun((n - (count_ - done_)) * step_);
    }
    // Stores one value of value_size bytes (reserved before).
    void Put(const unsigned char* value) {
        std::memcpy(start_ + done_ * step_, value, value_size_);
        ++done_;
    }
    void Repeat(const unsigned char* value, long long n) {
        for (long long i = 0; i < n; ++i) Put(value);
    }
    void Copy(const unsigned char* values, long long n) {
        for (long long i = 0; i < n; ++i) Put(values + i * static_cast<long long>(value_size_));
    }

private:
    unsigned char* start_;
    std::ptrdiff_t step_;
    long long count_;
    long long done_ = 0;
    std::size_t value_size_;
};

// The packets shared by Targa and Maya IFF: a control byte c gives n =
// (c & 0x7F) + 1 values; bit 7 set repeats the one value that follows, clear
// copies the n that follow. Fills the whole target.
void DecodeCountedRuns(RunLengthSource& source, RunLengthTarget& target, std::size_t value_size);

}  // namespace Nelo
