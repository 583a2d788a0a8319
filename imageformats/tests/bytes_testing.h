#pragma once
// Building the bytes of hand-made files for the format tests.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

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
    Bytes& Le32(std::uint32_t value) { return Le16(static_cast<int>(value & 0xffff)).Le16(static_cast<int>(value >> 16)); }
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

struct TiffTag {
    int tag;
    int type;  // 3 SHORT, 4 LONG
    std::uint32_t value;
};

inline constexpr std::uint32_t TIFF_DATA_OFFSET = 0xffffffff;

// A little-endian TIFF of one directory whose tags hold single values (the
// value TIFF_DATA_OFFSET becomes the offset of data, which follows the directory).
inline std::string TiffFile(const std::vector<TiffTag>& tags, const std::string& data) {
    Bytes file;
    file.Text("II").Le16(42).Le32(8).Le16(static_cast<int>(tags.size()));
    const std::uint32_t offset = static_cast<std::uint32_t>(8 + 2 + 12 * tags.size() + 4);
    for (const TiffTag& t : tags) {
        file.Le16(t.tag).Le16(t.type).Le32(1);
        const std::uint32_t value = t.value == TIFF_DATA_OFFSET ? offset : t.value;
        if (t.type == 3)
            file.Le16(static_cast<int>(value)).Le16(0);
        else
            file.Le32(value);
    }
    return file.Le32(0).Text(data);
}

// One strip of data; samples_per_pixel 0 leaves the tag out.
inline std::string StripTiff(std::uint32_t width, std::uint32_t height, int bits, int samples_per_pixel, int compression,
                      const std::string& data) {
    std::vector<TiffTag> tags = {{256, 4, width}, {257, 4, height}, {258, 3, static_cast<std::uint32_t>(bits)},
                                 {259, 3, static_cast<std::uint32_t>(compression)},
                                 {262, 3, samples_per_pixel >= 3 ? 2u : 1u}, {273, 4, TIFF_DATA_OFFSET}};
    if (samples_per_pixel > 0) tags.push_back({277, 3, static_cast<std::uint32_t>(samples_per_pixel)});
    tags.push_back({278, 4, height});
    tags.push_back({279, 4, static_cast<std::uint32_t>(data.size())});
    return TiffFile(tags, data);
}

// A JPEG's bytes with the frame header (SOF0, SOF1 or SOF2, found by
// walking the segments from the start of the image) claiming width x
// height pixels; how many bytes follow that header goes to coded_bytes. The
// bytes unchanged and coded_bytes 0 without a frame header.
inline std::string JpegClaiming(std::string jpeg, int width, int height, std::size_t& coded_bytes) {
    coded_bytes = 0;
    for (std::size_t at = 2; at + 4 <= jpeg.size();) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        const std::size_t length = static_cast<unsigned char>(jpeg[at + 2]) * 256u + static_cast<unsigned char>(jpeg[at + 3]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            // Marker, length and precision, then the height and the width.
            jpeg.replace(at + 5, 4, Bytes().Be16(height).Be16(width).Str());
            coded_bytes = jpeg.size() - (at + 2 + length);
            break;
        }
        at += 2 + length;
    }
    return jpeg;
}

}  // namespace Nelo::testing
