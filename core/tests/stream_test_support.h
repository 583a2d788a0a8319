#pragma once
// Helpers shared by the stream tests.

#include <algorithm>
#include <functional>
#include <streambuf>
#include <string>

#include "core/errors.h"
#include "core/stream.h"
#include "core/tests/scratch_directory.h"

namespace Nelo::Testing {

// A buffer that cannot seek and hands out at most 1000 bytes a call, as a
// pipe does.
class PipeBuffer : public std::streambuf {
public:
    explicit PipeBuffer(std::string bytes) : bytes_(std::move(bytes)) {}

protected:
    int_type underflow() override {
        if (at_ == bytes_.size()) return traits_type::eof();
        std::size_t n = std::min<std::size_t>(1000, bytes_.size() - at_);
        char* start = bytes_.data() + at_;
        setg(start, start, start + n);
        at_ += n;
        return traits_type::to_int_type(*start);
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

class PipeInput : public InputStream {
public:
    explicit PipeInput(const std::string& bytes) : buffer_(bytes) {
        rdbuf(&buffer_);
        SetName("pipe");
    }

private:
    PipeBuffer buffer_;
};

inline std::string Hex(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) text += Format("%02x", c);
    return text;
}

inline std::string Unhex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

using Nelo::testing::MessageOf;

// A fresh directory, removed with everything in it at the end.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        if (!scratch_.Valid()) Error("Could not create a test directory");
    }
    String PathOf(const std::string& name) const { return scratch_ / name; }

private:
    Nelo::testing::ScratchDirectory scratch_;
};

}  // namespace Nelo::Testing
