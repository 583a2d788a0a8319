/*
 * Reads 24- and 32-bit Targa truecolour files, verbatim or run-length encoded, and 500 by 500
 * elevation models. After the header is checked, the identifier and any colour map are skipped.
 * The pixels are then read row by row, or decoded by DecodeCountedRuns as one run across the whole
 * image. The first and third bytes of each pixel are exchanged, and 32-bit pixels are
 * premultiplied unless the extension area says they already are.
 */
#include "imageformats/targa_format.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/errors.h"
#include "core/file_stream.h"
#include "core/file_system.h"
#include "core/memory.h"
#include "imageformats/binary_field.h"
#include "imageformats/file_naming.h"
#include "imageformats/pixel_budget.h"
#include "imageformats/run_length.h"
#include "imageformats/straight_alpha.h"

namespace Nelo {

namespace {

[[noreturn]] void RefuseTarga(const char* text, const String& path) {
    Error("%s", (text + path + SAMPLE_FILE_REQUEST).c_str());
}

[[noreturn]] void RefuseSize(const char* what, int value, const String& path) {
    Error("%s", ("Targa image with invalid " + String(what) + " (" + std::to_string(value) + "): " + path).c_str());
}

// Targa colours are straight unless the extension area of a version 2 file
// types the alpha as premultiplied (4). The footer, when present, is the
// file's last 26 bytes; the type is byte 494 of the extension area.
bool StoredPremultiplied(FileInputStream& stream, std::uint64_t length) {
    // Footer bytes 0 to 3 hold the extension area's offset, little-endian, and bytes 8 to 25 hold
    // the signature with its closing zero byte.
    constexpr int FOOTER = 26, EXTENSION = 495, TYPE_AT = 494, PREMULTIPLIED = 4;
    // A file too short for the 18-byte header and a footer has no footer.
    if (length < 18 + FOOTER) return false;
    unsigned char footer[FOOTER];
    // Pixel reading may have left the stream at its end, so flags are cleared before each seek.
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(length - FOOTER));
    if (stream.Read(footer, FOOTER, false) != FOOTER ||
        std::memcmp(footer + 8, "TRUEVISION-XFILE.", 18) != 0)
        return false;
    const std::uint64_t extension = footer[0] | footer[1] << 8 | footer[2] << 16 | std::uint64_t(footer[3]) << 24;
    // The offset must lie past the header and the 495-byte area must end before the footer; in a
    // 10000-byte file the offset is at most 9479.
    if (extension < 18 || extension + EXTENSION > length - FOOTER) return false;
    unsigned char type = 0;
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(extension + TYPE_AT));
    return stream.Read(&type, 1, false) == 1 && type == PREMULTIPLIED;
}

constexpr int DEM_SIZE = 500;
constexpr std::uint32_t DEM_ROW_BYTES = DEM_SIZE * 2;

}  // namespace

TargaFormat::TargaFormat() { AddName("tga", "Targa file format"); }

void TargaFormat::Read(const String& path, void* object, const Resources& options, InputStream*) {
    NamingFile(path, [&] {
        Image& image = *static_cast<Image*>(object);
        FileInputStream stream(path);
        stream.SetBinary(true);
        const int identifier = ReadField<std::uint8_t>(stream);
        const int map_type = ReadField<std::uint8_t>(stream);
        const int type = ReadField<std::uint8_t>(stream);
        // Type 2 is read verbatim and type 10 as run-length packets; any other type is refused.
        if (type != 2 && type != 10) RefuseTarga("Targa format currently only supports RGB images: ", path);
        // The two bytes before the map length are read and ignored.
        ReadField<std::uint16_t>(stream);
        const int map_length = ReadField<std::uint16_t>(stream);
        const int map_entry_bits = ReadField<std::uint8_t>(stream);
        const int x0 = ReadField<std::int16_t>(stream);
        const int y0 = ReadField<std::int16_t>(stream);
        if (x0 != 0 || y0 != 0) RefuseTarga("Targa format currently only supports images at the origin: ", path);
        const int width = ReadField<std::int16_t>(stream);
        const int height = ReadField<std::int16_t>(stream);
        const int depth = ReadField<std::uint8_t>(stream);
        const int descriptor = ReadField<std::uint8_t>(stream);
        // Any other depth, or any other descriptor value, is refused.
        if (!((depth == 32 && (descriptor == 0 || descriptor == 8)) || (depth == 24 && descriptor == 0)))
            RefuseTarga("Targa format currently does not support this format: ", path);
        if (width < 1) RefuseSize("width", width, path);
        if (height < 1) RefuseSize("height", height, path);
        stream.Skip(identifier);
        // A colour map of 256 entries of 24 bits skips (6144 + 7) / 8 = 768 bytes.
        if (map_type == 1) stream.Skip((map_length * map_entry_bits + 7) / 8);

        const int pixel_size = depth / 8;
        const long long pixels = static_cast<long long>(width) * height;
        CheckPixelBudget(width, height, options, path);
        // Bytes left after the header, identifier and colour map. For run-length data, 1000 pixels
        // of 4 bytes need at least 8 * 5 = 40 bytes, and more than UINT32_MAX is refused because
        // Memory takes a 32-bit size.
        const std::int64_t available = stream.Remaining();
        if (type == 2) {
            if (available < pixels * pixel_size) Error("Failed to read enough bytes (%lld)", pixels * pixel_size);
            image.Allocate({width, height}, PixelFormat(pixel_size, BYTE_COMPONENT));
            for (int y = 0; y < height; ++y) stream.Read(image.PixelAddress({0, y}), width * pixel_size, true);
        } else {
            // Every packet gives at most 128 pixels for 1 + pixel_size bytes.
            if (available < (pixels + 127) / 128 * (1 + pixel_size) || available > UINT32_MAX) RaiseRunLengthEnded(path);
            image.Allocate({width, height}, PixelFormat(pixel_size, BYTE_COMPONENT));
            Memory data(static_cast<std::uint32_t>(available));
            data.ReadBinary(stream);
            RunLengthSource source(data.Data(), data.Size(), path);
            // The target is the whole image as one sequence of pixels, so packets may run across
            // rows.
            RunLengthTarget target(image.Data(), pixel_size, pixels, static_cast<std::size_t>(pixel_size));
            DecodeCountedRuns(source, target, static_cast<std::size_t>(pixel_size));
        }
        unsigned char* pixel = image.Data();
        // Exchanges the first and third bytes of every pixel; alpha, when present, stays fourth.
        for (long long i = 0; i < pixels; ++i, pixel += pixel_size) std::swap(pixel[0], pixel[2]);
        // The footer is looked for only in 32-bit files, whose fourth byte is alpha.
        if (pixel_size == 4 && !StoredPremultiplied(stream, FileLength(path))) PremultiplyStraightAlpha(image);
    });
}

DemFormat::DemFormat() { AddName("dem", "Digital evelevation model format"); }

void DemFormat::Read(const String& path, void* object, const Resources&, InputStream* stream) {
    Image& image = *static_cast<Image*>(object);
    // Allocated before the length check, so a short file leaves the image at 500 by 500.
    image.Allocate({DEM_SIZE, DEM_SIZE}, PixelFormat(1, SHORT_COMPONENT));
    Assert(stream == nullptr, "Assert failed: stream==NULL");
    const Memory data(path);
    // Needs 500 rows of 1000 bytes, 500000 in all; bytes past that are ignored.
    if (data.Size() < DEM_ROW_BYTES * DEM_SIZE)
        Error("%s", ("Elevation model too short (" + std::to_string(data.Size()) + " bytes of " +
                     std::to_string(DEM_ROW_BYTES * DEM_SIZE) + "): " + path)
                        .c_str());
    // File row i fills image row 499 - i; the 16-bit samples are copied as stored.
    for (int i = 0; i < DEM_SIZE; ++i)
        std::memcpy(image.PixelAddress({0, DEM_SIZE - 1 - i}), data.Data() + i * DEM_ROW_BYTES, DEM_ROW_BYTES);
}

}  // namespace Nelo
