#pragma once
// Helpers for the film scan tests: Cineon and DPX files built byte by byte,
// the codes that the fixture script read from its fixtures, and the pixels
// of a read image.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "image/image.h"
#include "image/lut.h"

namespace Nelo::testing {

inline void PutWord(std::string& bytes, std::size_t offset, std::uint32_t value, bool little_endian = false) {
    if (bytes.size() < offset + 4) bytes.resize(offset + 4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>(value >> (little_endian ? 8 * i : 24 - 8 * i));
}

inline std::uint32_t GetWord(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
    return value;
}

// Three 10-bit codes in a word of packing 5 (channel 0 in bits 31-22) or 6
// (bits 29-20).
inline std::uint32_t PackCodes(int r, int g, int b, int packing = 5) {
    const int low = packing == 5 ? 2 : 0;
    return std::uint32_t(r) << (low + 20) | std::uint32_t(g) << (low + 10) | std::uint32_t(b) << low;
}

// A Cineon file: the header fields the readers look at, zero elsewhere, then
// the words big-endian from the image offset.
inline std::string CineonBytes(std::uint32_t width, std::uint32_t height, int packing,
                               const std::vector<std::uint32_t>& words, std::uint32_t image_offset = 2048) {
    std::string bytes(image_offset, '\0');
    PutWord(bytes, 0, 0x802A5FD7);
    PutWord(bytes, 4, image_offset);
    PutWord(bytes, 8, 1024);
    PutWord(bytes, 12, 1024);
    bytes[193] = 3;
    bytes[198] = 10;
    PutWord(bytes, 200, width);
    PutWord(bytes, 204, height);
    bytes[681] = static_cast<char>(packing);
    for (std::uint32_t word : words) PutWord(bytes, bytes.size(), word);
    return bytes;
}

struct DpxHeader {
    std::uint32_t width = 2;
    std::uint32_t height = 1;
    std::uint32_t offset = 2048;
    int descriptor = 50;
    int bits = 10;
    int packing = 1;
    int encoding = 0;
    bool little_endian = false;
};

// A DPX file: the header fields the reader looks at (packing and encoding
// only where the offset leaves room for them), zero elsewhere, then the words.
inline std::string DpxBytes(const DpxHeader& h, const std::vector<std::uint32_t>& words) {
    std::string bytes(std::max<std::uint32_t>(h.offset, 804), '\0');
    bytes.replace(0, 4, h.little_endian ? "XPDS" : "SDPX");
    PutWord(bytes, 4, h.offset, h.little_endian);
    PutWord(bytes, 772, h.width, h.little_endian);
    PutWord(bytes, 776, h.height, h.little_endian);
    bytes[800] = static_cast<char>(h.descriptor);
    bytes[803] = static_cast<char>(h.bits);
    if (h.offset >= 808) {
        const int halves[] = {h.packing, h.encoding};
        for (int i = 0; i < 2; ++i) {
            bytes[804 + 2 * i] = static_cast<char>(h.little_endian ? halves[i] : halves[i] >> 8);
            bytes[805 + 2 * i] = static_cast<char>(h.little_endian ? halves[i] >> 8 : halves[i]);
        }
    }
    for (std::uint32_t word : words) PutWord(bytes, bytes.size(), word, h.little_endian);
    return bytes;
}

// The 8-bit RGB pixel at (x, y), row 0 at the bottom.
inline std::array<int, 3> PixelAt(const Image& image, int x, int y) {
    const unsigned char* p = image.PixelAddress({x, y});
    return {p[0], p[1], p[2]};
}

// Reads a file straight through a format object.
template <typename Format>
Image ReadFilm(const std::string& path, const Resources& options = Resources()) {
    Format format;
    Image image;
    format.Read(path, &image, options, nullptr);
    return image;
}

// The 2 x 2 test picture as words of a packing, top line first: the film's
// white, grey and black (685, 445, 95) and (1023, 511, 0) above (600, 600,
// 600) and (0, 1023, 95), whose spare bits are set.
inline std::vector<std::uint32_t> KnownPictureWords(int packing = 5) {
    const std::uint32_t spare = packing == 5 ? 3 : 0xC0000000;
    return {PackCodes(685, 445, 95, packing), PackCodes(1023, 511, 0, packing),
            PackCodes(600, 600, 600, packing) | spare, PackCodes(0, 1023, 95, packing) | spare};
}

// Reads the test picture with default options and with "linear" (the caller
// unsets "NELO_FILM_LUT") and compares its pixels.
template <typename Format>
void ExpectKnownPicture(const std::string& path) {
    using Pixel = std::array<int, 3>;
    const struct {
        const char* options;
        Pixel top_left, top_right, bottom_left, bottom_right;
    } cases[] = {
        {"", {255, 38, 0}, {255, 65, 0}, {131, 131, 131}, {0, 255, 0}},
        {"linear=1", {170, 110, 23}, {255, 127, 0}, {149, 149, 149}, {0, 255, 23}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const Image image = ReadFilm<Format>(path, Resources(c.options, true));
        ASSERT_EQ(image.Size(), Vector2<int>(2, 2));
        ASSERT_EQ(image.GetPixelFormat(), PixelFormat(3, BYTE_COMPONENT));
        EXPECT_EQ(PixelAt(image, 0, 1), c.top_left);
        EXPECT_EQ(PixelAt(image, 1, 1), c.top_right);
        EXPECT_EQ(PixelAt(image, 0, 0), c.bottom_left);
        EXPECT_EQ(PixelAt(image, 1, 0), c.bottom_right);
    }
}

// The codes the fixture script read from a fixture, top row first.
struct FixtureCodes {
    int width = 0, height = 0;
    std::vector<std::array<int, 3>> codes;
};

inline FixtureCodes ReadFixtureCodes(const std::string& path) {
    std::ifstream file(path + ".codes");
    FixtureCodes result;
    file >> result.width >> result.height;
    std::array<int, 3> code;
    while (file >> code[0] >> code[1] >> code[2]) result.codes.push_back(code);
    return result;
}

// Reads a fixture with "linear" and compares its pixels with the codes the
// script read: the identity curves turn each code c into 255 c / 1023.
template <typename Format>
void ExpectFixtureCodes(const std::string& path) {
    const FixtureCodes expected = ReadFixtureCodes(path);
    const Image image = ReadFilm<Format>(path, Resources("linear=1", true));
    ASSERT_EQ(image.Size(), Vector2<int>(expected.width, expected.height));
    ASSERT_EQ(expected.codes.size(), static_cast<std::size_t>(expected.width) * expected.height);
    ASSERT_FALSE(expected.codes.empty());
    CodeTable red, green, blue;
    Lut::Identity().MakeCodeTables(red, green, blue);
    for (int row = 0; row < expected.height; ++row)
        for (int x = 0; x < expected.width; ++x) {
            const auto& code = expected.codes[static_cast<std::size_t>(row * expected.width + x)];
            EXPECT_EQ(PixelAt(image, x, expected.height - 1 - row),
                      (std::array<int, 3>{red[code[0]], green[code[1]], blue[code[2]]}))
                << x << ", " << row;
        }
}

// The message of a failing read into an image of 1 x 1 pixels, and that
// image's size afterwards: still 1 x 1 when nothing was allocated.
struct FailedRead {
    std::string message;
    Vector2<int> size;
};

template <typename Format>
FailedRead ReadFailure(const std::string& path) {
    Format format;
    Image image({1, 1}, PixelFormat(4, BYTE_COMPONENT));
    std::string message = "(no exception)";
    try {
        format.Read(path, &image, Resources(), nullptr);
    } catch (const Exception& e) {
        message = e.Message();
    }
    return {message, image.Size()};
}

// text with its "%s" replaced by path.
inline std::string PathSubstituted(const std::string& text, const std::string& path) {
    const std::size_t at = text.find("%s");
    return at == std::string::npos ? text : text.substr(0, at) + path + text.substr(at + 2);
}

// Whether text has the shape of pattern, where '9' stands for any digit.
inline bool Shaped(const std::string& text, const std::string& pattern) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (pattern[i] == '9' ? text[i] < '0' || text[i] > '9' : text[i] != pattern[i]) return false;
    return true;
}

}  // namespace Nelo::testing
