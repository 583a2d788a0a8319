/*
 * Reads SGI images after checking the header fields and the pixel budget. In verbatim files each
 * channel is a whole plane of bytes; the planes are read one after another into a shared grey
 * image and copied into their channel. Run-length files carry a table of row starts and a table of
 * row lengths, checked against the file's length. Each row is read into one reused buffer and
 * decoded by DecodeSgiRow into its channel of one image row. Both paths premultiply alpha at the
 * end.
 */
#include "imageformats/sgi_format.h"

#include <algorithm>
#include <cstdint>
#include <vector>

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

String Number(long long value) { return std::to_string(value); }

// One encoded row: a control unit (a byte, or a 16-bit word whose low byte
// counts) with n in bits 0 to 6; bit 7 set copies n values, clear repeats
// the one value that follows n times. A count of 0 stores nothing.
void DecodeSgiRow(RunLengthSource& source, RunLengthTarget& target, std::size_t value_size) {
    // The row must supply exactly width values. A source that runs dry raises through Take, and a
    // packet that would pass the row's end raises through Reserve.
    while (!target.Full()) {
        const unsigned char* unit = source.Take(value_size);
        unsigned control = unit[0];
        if (value_size == 2) {
            std::uint16_t word;
            std::memcpy(&word, unit, 2);
            control = word & 0xFF;
        }
        // For example 0x83 copies the three values that follow and 0x03 repeats the next value
        // three times. 0x00 or 0x80 consume only their control unit.
        const long long n = control & 0x7F;
        if (n == 0) continue;
        target.Reserve(n);
        if (control & 0x80)
            target.Copy(source.Take(static_cast<std::size_t>(n) * value_size), n);
        else
            target.Repeat(source.Take(value_size), n);
    }
}

}  // namespace

SgiFormat::SgiFormat() {
    AddName("sgi", "SGI file format");
    AddName("rgb", "SGI file format");
}

void SgiFormat::Read(const String& path, void* object, const Resources& options, InputStream*) {
    NamingFile(path, [&] {
        Image& image = *static_cast<Image*>(object);
        SetErrorAffixes("SGI image ", ": " + path);
        FileInputStream stream(path);
        stream.SetBinary(true);
        stream.SetSwap();
        if (ReadField<std::uint16_t>(stream) != 474) RaiseError("has invalid magic");
        const int storage = ReadField<std::int8_t>(stream);
        if (storage < 0 || storage > 1) RaiseError("has unknown type (" + Number(storage) + ")");
        const int bytes = ReadField<std::int8_t>(stream);
        if (bytes < 1 || bytes > 2) RaiseError("has unknown bytes per pixel (" + Number(bytes) + ")");
        if (ReadField<std::uint16_t>(stream) != 3) RaiseError("only supports 2D images");
        const int width = ReadField<std::int16_t>(stream);
        const int height = ReadField<std::int16_t>(stream);
        const int channels = ReadField<std::int16_t>(stream);
        // Skips the remaining header fields and reads past the 80-byte name, leaving the colour
        // map field next.
        stream.Skip(12);
        stream.ReadBytes(80);
        if (ReadField<std::int32_t>(stream) != 0) RaiseError("does not support colour maps");
        if (width < 1) RaiseError("has invalid width (" + Number(width) + ")");
        if (height < 1) RaiseError("has invalid height (" + Number(height) + ")");
        if (channels < 1 || channels > 4) RaiseError("has invalid number of channels (" + Number(channels) + ")");
        if (storage == 0 && bytes == 2) RaiseError("does not support sixteen bit non-RLE");
        const PixelFormat format(channels, bytes == 1 ? BYTE_COMPONENT : SHORT_COMPONENT);
        // Pixel data and the row tables start after the 512-byte header.
        stream.seekg(512);
        const long long plane = static_cast<long long>(width) * height;
        CheckPixelBudget(width, height, options, path);

        if (storage == 0) {
            // Refused before the image is allocated: planes the file cannot hold.
            if (stream.Remaining() < plane * channels) Error("Failed to read enough bytes (%lld)", plane);
            image.Allocate({width, height}, format);
            // One byte plane is reused for every channel; CopyFrom places it in channel c through
            // a one-channel view.
            Image grey({width, height}, PixelFormat(1, BYTE_COMPONENT));
            for (int c = 0; c < channels; ++c) {
                const int got = stream.Read(grey.Data(), static_cast<int>(plane), false);
                if (got != plane) Error("Failed to read enough bytes (%lld)", plane);
                Image channel = image.Channels(c, 1, true);
                channel.CopyFrom(grey);
            }
            PremultiplyStraightAlpha(image);
            return;
        }

        // Both tables have one entry per row and channel, channel-major: entry c * height + y.
        // With height 4, row 2 of channel 1 is entry 6.
        const std::size_t rows = static_cast<std::size_t>(height) * channels;
        std::vector<std::uint32_t> starts(rows), lengths(rows);
        for (std::uint32_t& start : starts) stream >> start;
        for (std::uint32_t& length : lengths) stream >> length;
        const std::uint64_t file_length = FileLength(path);
        std::uint32_t longest = 0;
        for (std::size_t i = 0; i < rows; ++i) {
            // Summed in 64 bits, so a start near the 32-bit limit cannot wrap past the check.
            if (std::uint64_t(starts[i]) + lengths[i] > file_length)
                RaiseError("has a run-length row outside the file (row " + Number(static_cast<long long>(i % height)) +
                           ", channel " + Number(static_cast<long long>(i / height)) + ")");
            longest = std::max(longest, lengths[i]);
        }
        image.Allocate({width, height}, format);
        // Sized for the longest row, so every row's bytes fit the one buffer.
        Memory buffer(longest);
        // Position of the stream, compared with each row's start so that rows stored back to back
        // are read without a seek.
        long long current = stream.tellg();
        const std::size_t value_size = static_cast<std::size_t>(bytes);
        for (int y = 0; y < height; ++y)
            for (int c = 0; c < channels; ++c) {
                const std::size_t entry = static_cast<std::size_t>(c) * height + y;
                if (starts[entry] != current) {
                    // Clears any end-of-file state before seeking to the row.
                    stream.clear();
                    stream.seekg(starts[entry]);
                    current = starts[entry];
                }
                // A 16-bit row takes an even number of bytes; a length of 7 reads 6.
                const std::uint32_t length = bytes == 2 ? lengths[entry] / 2 * 2 : lengths[entry];
                stream.Read(buffer.Data(), static_cast<int>(length), true);
                // Swaps each pair of bytes before decoding, so the control word and the stored
                // values are in swapped order.
                if (bytes == 2)
                    for (std::uint32_t i = 0; i < length; i += 2) std::swap(buffer.Data()[i], buffer.Data()[i + 1]);
                RunLengthSource source(buffer.Data(), length, path);
                // Writes channel c of row y: width values, one pixel stride apart.
                RunLengthTarget target(image.ComponentAddress({0, y}, c), image.PixelStride(), width, value_size);
                DecodeSgiRow(source, target, value_size);
                // Where the stream is, also after an odd 16-bit length.
                current += length;
            }
        // SGI files hold straight colours.
        PremultiplyStraightAlpha(image);
    });
}

}  // namespace Nelo
