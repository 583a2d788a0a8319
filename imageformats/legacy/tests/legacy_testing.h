#pragma once
// Helpers for the legacy image tests: pixel words and SGI files composed
// byte by byte.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// format_testing.h takes the file format from its includer.
#include "base/file_format.h"
#include "imageformats/tests/format_testing.h"

namespace Nelo::testing {

constexpr std::uint32_t Rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

inline std::uint32_t Big32At(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

struct SgiFile {
    static void Put16(std::string& bytes, std::size_t offset, unsigned value) {
        bytes[offset] = static_cast<char>(value >> 8);
        bytes[offset + 1] = static_cast<char>(value);
    }
    static void Put32(std::string& bytes, std::size_t offset, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(value >> (24 - 8 * i));
    }
    static std::string Header(int width, int height, int channels, int storage, int bytes_per_channel) {
        std::string bytes(512, '\0');
        Put16(bytes, 0, 474);
        bytes[2] = static_cast<char>(storage);
        bytes[3] = static_cast<char>(bytes_per_channel);
        Put16(bytes, 4, channels > 1 ? 3 : 2);
        Put16(bytes, 6, static_cast<unsigned>(width));
        Put16(bytes, 8, static_cast<unsigned>(height));
        Put16(bytes, 10, static_cast<unsigned>(channels));
        return bytes;
    }

    // Samples in file order: channel by channel, row by row, most
    // significant byte first.
    static std::string Verbatim(int width, int height, int channels, int bytes_per_channel,
                                const std::vector<unsigned char>& samples) {
        return Header(width, height, channels, 0, bytes_per_channel) + std::string(samples.begin(), samples.end());
    }

    // rows[y][z] holds the bytes of channel z of row y, each row one literal
    // packet led by control (0x80 | count unless given). Stored last row
    // first when reversed, so that the start table runs backwards.
    static std::string Encoded(int width, int height, const std::vector<std::vector<std::vector<unsigned char>>>& rows,
                               bool reversed = false, int control = -1) {
        const int channels = static_cast<int>(rows.front().size());
        std::string bytes = Header(width, height, channels, 1, 1);
        const std::size_t entries = static_cast<std::size_t>(height) * channels;
        bytes.resize(512 + 8 * entries, '\0');
        std::vector<std::pair<int, int>> order;
        for (int y = 0; y < height; ++y)
            for (int z = 0; z < channels; ++z) order.emplace_back(y, z);
        if (reversed) std::reverse(order.begin(), order.end());
        for (const auto& [y, z] : order) {
            const std::vector<unsigned char>& row = rows[y][z];
            std::string encoded(1, static_cast<char>(control >= 0 ? control : 0x80 | row.size()));
            encoded.append(row.begin(), row.end());
            encoded += '\0';
            const std::size_t index = static_cast<std::size_t>(y + z * height);
            Put32(bytes, 512 + 4 * index, static_cast<std::uint32_t>(bytes.size()));
            Put32(bytes, 512 + 4 * (entries + index), static_cast<std::uint32_t>(encoded.size()));
            bytes += encoded;
        }
        return bytes;
    }
};

}  // namespace Nelo::testing
