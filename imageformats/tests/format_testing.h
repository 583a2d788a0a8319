#pragma once
// Helpers for the image format tests: the fixtures with the pixels the
// independent tool decodes from them, file contents, and comparison.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/file_format.h"
#include "core/file_stream.h"
#include "core/memory.h"
#include "core/memory_stream.h"
#include "image/tests/image_testing.h"

namespace Nelo::testing {

inline const PixelFormat BYTE_GREY(1, BYTE_COMPONENT);
inline const PixelFormat BYTE_GREY_ALPHA(2, BYTE_COMPONENT);
inline const PixelFormat BYTE_RGB(3, BYTE_COMPONENT);
inline const PixelFormat SHORT_GREY(1, SHORT_COMPONENT);
inline const PixelFormat SHORT_RGB(3, SHORT_COMPONENT);
inline const PixelFormat SHORT_RGBA(4, SHORT_COMPONENT);
inline const PixelFormat HALF_RGBA(4, HALF_COMPONENT);
inline const PixelFormat FLOAT_RGB(3, FLOAT_COMPONENT);

inline std::string DataPath(const std::string& name) { return std::string(NELO_TEST_DATA) + "/" + name; }

inline std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The tool's pixels of a fixture: 16-bit RGBA, least significant byte
// first, top row first.
inline std::vector<std::uint16_t> ToolPixels(const std::string& name) {
    const std::string bytes = Contents(DataPath(name + ".rgba"));
    std::vector<std::uint16_t> values(bytes.size() / 2);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return values;
}

// Whether the image holds the tool's pixels of the fixture, each component
// within tolerance (in 1/65535), the file's first row at the image's top
// row, or at row 0 when bottom_up.
// With premultiplied, the tool's straight colours are first multiplied by
// its alpha.
inline ::testing::AssertionResult MatchesTool(const Image& image, const std::string& name, int tolerance,
                                              bool bottom_up = false, bool premultiplied = false) {
    const std::vector<std::uint16_t> expected = ToolPixels(name);
    const Vector2<int> size = image.Size();
    if (expected.size() != static_cast<std::size_t>(size.x) * size.y * 4 || expected.empty())
        return ::testing::AssertionFailure() << "the tool has " << expected.size() / 4 << " pixels, the image "
                                             << size.x << "x" << size.y;
    for (int j = 0; j < size.y; ++j)
        for (int x = 0; x < size.x; ++x) {
            const Colour c = image.GetPixel({x, bottom_up ? j : size.y - 1 - j});
            const float got[4] = {c.red, c.green, c.blue, c.alpha};
            for (int k = 0; k < 4; ++k) {
                const std::size_t at = (static_cast<std::size_t>(j) * size.x + x) * 4;
                const int want = premultiplied && k < 3
                                     ? static_cast<int>((long(expected[at + k]) * expected[at + 3] + 32767) / 65535)
                                     : expected[at + k];
                const long value = std::lround(got[k] * 65535.0);
                if (std::abs(value - want) > tolerance)
                    return ::testing::AssertionFailure() << "file row " << j << " pixel " << x << " channel " << k
                                                         << ": " << value << ", the tool " << want;
            }
        }
    return ::testing::AssertionSuccess();
}

// Reads a fixture by path or, with by_stream, from a file stream.
inline Image ReadFixture(FileFormat& format, const std::string& name, bool by_stream) {
    Image image;
    const std::string path = DataPath(name);
    if (by_stream) {
        FileInputStream stream(path);
        format.Read(path, &image, Resources(), &stream);
    } else {
        format.Read(path, &image, Resources(), nullptr);
    }
    return image;
}

// Reads bytes through a memory stream.
inline Image ReadBytes(FileFormat& format, const std::string& bytes, const Resources& options = Resources()) {
    Memory block;
    block.Resize(static_cast<std::uint32_t>(bytes.size()), false, false);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(block.Data()));
    MemoryInputStream stream(&block);
    Image image;
    format.Read("memory", &image, options, &stream);
    return image;
}

// Writes the image through a memory stream; returns the bytes.
inline std::string WriteBytes(FileFormat& format, const Image& image, const Resources& options = Resources()) {
    Memory block;
    {
        MemoryOutputStream stream(&block, true);
        format.Write("memory", const_cast<Image*>(&image), options, &stream);
    }
    return std::string(reinterpret_cast<const char*>(block.Data()), block.Size());
}

}  // namespace Nelo::testing
