#pragma once
// Helpers of the grid-stream tests: file contents, and expected bytes built
// field by field.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace grid_stream_support {

inline std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Native byte order, as the files are written.
class Bytes {
public:
    template <class T>
    Bytes& Put(T value) {
        char raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        text_.append(raw, sizeof value);
        return *this;
    }
    Bytes& I32(std::int32_t value) { return Put(value); }
    Bytes& U32(std::uint32_t value) { return Put(value); }
    Bytes& I64(std::int64_t value) { return Put(value); }
    Bytes& F32(float value) { return Put(value); }
    Bytes& Floats(std::initializer_list<float> values) {
        for (float value : values) F32(value);
        return *this;
    }
    Bytes& Text(const std::string& text) {
        text_ += text;
        return *this;
    }
    const std::string& Str() const { return text_; }
    std::size_t Size() const { return text_.size(); }

private:
    std::string text_;
};

}  // namespace grid_stream_support
