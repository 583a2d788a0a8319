#include "imageformats/dpx_format.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file_stream.h"
#include "imageformats/file_naming.h"
#include "imageformats/film_scan.h"
#include "imageformats/pixel_budget.h"

namespace Nelo {

namespace {

// Numbers of the file in the byte order of its magic.
struct DpxOrder {
    bool littleEndian;

    std::uint32_t Word(const unsigned char* bytes) const {
        return littleEndian ? std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
                                  std::uint32_t(bytes[3]) << 24
                            : std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                                  std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
    }
    std::uint16_t Half(const unsigned char* bytes) const {
        return static_cast<std::uint16_t>(littleEndian ? bytes[0] | bytes[1] << 8 : bytes[0] << 8 | bytes[1]);
    }
};

std::uint8_t ReadByte(InputStream& stream) {
    unsigned char byte;
    stream.Read(&byte, 1, true);
    return byte;
}

// Drops count bytes; a file that ends first raises as a one-byte read.
void SkipBytes(InputStream& stream, std::uint64_t count) {
    while (count > 0) {
        const int piece = static_cast<int>(std::min<std::uint64_t>(count, INT_MAX));
        stream.Skip(piece);
        count -= static_cast<std::uint64_t>(piece);
    }
}

[[noreturn]] void RaiseShortLine(long long lineBytes) {
    Error("Failed to read enough bytes (%s)", std::to_string(lineBytes).c_str());
}

}  // namespace

Image::DpxFormat::DpxFormat() { AddName("dpx", "DPX file format"); }

Image::DpxFormat::~DpxFormat() = default;

void Image::DpxFormat::Read(const String& path, void* object, const Resources& options, InputStream*) {
    NamingFile(path, [&] {
        Image& image = *static_cast<Image*>(object);
        const std::shared_ptr<const FilmCodeTables> shared_tables = FilmCodeTablesFor(options);
        const FilmCodeTables& tables = *shared_tables;
        FileInputStream stream(path);
        // The header, read straight through to the image data.
        unsigned char bytes[8];
        stream.Read(bytes, 4, true);
        const std::string magic(reinterpret_cast<const char*>(bytes), 4);
        Assert(magic == "SDPX" || magic == "XPDS", "Assert failed: String(magick)==\"SDPX\" || String(magick)==\"XPDS\"");
        const DpxOrder order{magic == "XPDS"};
        stream.Read(bytes, 4, true);
        const std::uint32_t dataOffset = order.Word(bytes);
        SkipBytes(stream, 772 - 8);
        stream.Read(bytes, 8, true);
        const std::uint32_t width = order.Word(bytes);
        const std::uint32_t height = order.Word(bytes + 4);
        SkipBytes(stream, 800 - 780);
        if (ReadByte(stream) != 50) Error("Unsupported DPX colour type");
        ReadByte(stream);  // transfer characteristic
        ReadByte(stream);  // colorimetric characteristic
        if (ReadByte(stream) != 10) Error("Unsupported DPX depth");
        std::uint64_t position = 804;
        // Packing and encoding of the element, when the header reaches them:
        // only one word per pixel, unencoded, is read.
        if (dataOffset >= 808) {
            for (int i = 0; i < 4; ++i) bytes[i] = ReadByte(stream);
            if (order.Half(bytes) != 1) Error("Unsupported DPX packing");
            if (order.Half(bytes + 2) != 0) Error("Unsupported DPX encoding");
            position = 808;
        }
        // An offset inside the fields above leaves nothing to stop the skip but
        // the end of the file.
        SkipBytes(stream, dataOffset >= position ? dataOffset - position : std::uint64_t(dataOffset) + (1ULL << 32) - position);

        // The declared lines must be in the file before the picture is allocated;
        // the shortfall is reported as the first missing line's read would be.
        const long long lineBytes = 4LL * width;
        if (lineBytes > INT_MAX) RaiseShortLine(lineBytes);
        const std::int64_t remaining = stream.Remaining();
        if (remaining >= 0 && WholeLines(remaining, lineBytes) < height) RaiseShortLine(lineBytes);
        if (height > INT_MAX) RaiseShortLine(lineBytes);
        AllocateWithinBudget(image, width, height, PixelFormat(3, BYTE_COMPONENT), options, path);
        // A picture without pixels reads no line and needs no line buffer.
        if (width == 0 || height == 0) return;
        std::vector<unsigned char> line(static_cast<std::size_t>(lineBytes), 0);
        for (int i = 0; i < static_cast<int>(height); ++i) {
            stream.Read(line.data(), static_cast<int>(lineBytes), true);
            unsigned char* row = image.PixelAddress({0, static_cast<int>(height) - 1 - i});
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint32_t word = order.Word(&line[4 * x]);
                tables.Store(row + 3 * static_cast<std::ptrdiff_t>(x), word >> 22, (word >> 12) & 0x3FF,
                             (word >> 2) & 0x3FF);
            }
        }
    });
}

void Image::DpxFormat::Write(const String&, void*, const Resources&, OutputStream*) { Unimplemented(); }

}  // namespace Nelo
