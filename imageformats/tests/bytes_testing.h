#pragma once
// Building the bytes of hand-made files for the format tests.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace Nelo::testing {

class Bytes {
public:
    Bytes& U8(int value) {
        text_.push_back(static_cast<char>(value));
        return *this;
    }
    Bytes& U8s(std::initializer_list<int> values) {
        for (int v : values) U8(v);
        return *this;
    }
    Bytes& Be16(int value) { return U8(value >> 8).U8(value); }
    Bytes& Be32(std::int64_t value) { return Be16(static_cast<int>(value >> 16)).Be16(static_cast<int>(value)); }
    Bytes& Le16(int value) { return U8(value).U8(value >> 8); }
    Bytes& BeFloat(float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Be32(bits);
    }
    Bytes& LeFloat(float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Le16(static_cast<int>(bits)).Le16(static_cast<int>(bits >> 16));
    }
    Bytes& Text(const std::string& text) {
        text_ += text;
        return *this;
    }
    // Zero bytes up to the given length.
    Bytes& PadTo(std::size_t length) {
        if (text_.size() < length) text_.resize(length, '\0');
        return *this;
    }
    std::size_t Size() const { return text_.size(); }
    operator const std::string&() const { return text_; }
    const std::string& Str() const { return text_; }

private:
    std::string text_;
};

// An IFF chunk: tag, big-endian size (the data's, unless given), data, and
// zero padding to the alignment.
inline std::string IffChunk(const std::string& tag, const std::string& data, int alignment, std::int64_t size = -1) {
    Bytes chunk;
    chunk.Text(tag).Be32(size < 0 ? static_cast<std::int64_t>(data.size()) : size).Text(data);
    while ((chunk.Size() - 8) % static_cast<std::size_t>(alignment)) chunk.U8(0);
    return chunk;
}

inline std::string IffGroup(const std::string& type, const std::string& chunks, int alignment) {
    return IffChunk("FOR4", type + chunks, alignment);
}

}  // namespace Nelo::testing
