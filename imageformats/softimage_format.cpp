/*
 * Reads Softimage PIC pictures. The header gives the comment, pixel ratio and size. A chain of
 * channel packet headers follows, and only an RGB packet with an optional alpha packet, both in
 * the mixed run-length encoding, is accepted. All data after the headers is loaded into one buffer
 * that a single RunLengthSource walks. For each scan line DecodePicLine fills the RGB bytes and
 * then, if present, the alpha byte of every pixel.
 */
#include "imageformats/softimage_format.h"

#include <cstdint>

#include "core/errors.h"
#include "core/file_stream.h"
#include "core/file_system.h"
#include "core/memory.h"
#include "imageformats/binary_field.h"
#include "imageformats/file_naming.h"
#include "imageformats/pixel_budget.h"
#include "imageformats/run_length.h"

namespace Nelo {

namespace {

// The four bytes of one channel packet header: chain flag, bits per component, encoding and
// channel mask.
struct ChannelPacket {
    int chained, bits, encoding, mask;
};

[[noreturn]] void Refuse(const char* text, const String& path) { Error("%s", (text + path).c_str()); }

// One packet's line of the mixed encoding: c below 128 is c + 1 literal
// pixels; 128 a 16-bit count n, then one pixel repeated n times; above 128
// one pixel repeated c - 127 times.
void DecodePicLine(RunLengthSource& source, RunLengthTarget& target, std::size_t pixel_size) {
    // Each control byte's pixels are reserved before any are stored, so a packet longer than the
    // line raises.
    while (!target.Full()) {
        const unsigned char control = source.Byte();
        if (control < 128) {
            // For example 2 copies the 3 pixels that follow.
            target.Reserve(control + 1);
            target.Copy(source.Take((control + 1) * pixel_size), control + 1);
            continue;
        }
        // For example 130 repeats the next pixel 3 times; 255 gives 128.
        long long n = control - 127;
        if (control == 128) {
            const unsigned char* count = source.Take(2);
            // The count is big-endian. A count of 0 still consumes its pixel and stores nothing.
            n = count[0] << 8 | count[1];
        }
        target.Reserve(n);
        target.Repeat(source.Take(pixel_size), n);
    }
}

}  // namespace

SoftimageFormat::SoftimageFormat() { AddName("pic", "Softimage file format"); }

void SoftimageFormat::Read(const String& path, void* object, const Resources& options, InputStream*) {
    NamingFile(path, [&] {
        Image& image = *static_cast<Image*>(object);
        FileInputStream stream(path);
        stream.SetBinary(true);
        stream.SetSwap();
        if (ReadField<std::uint32_t>(stream) != 0x5380F634) Refuse("Does not appear to be a Softimage file: ", path);
        stream.Skip(4);
        image.Attributes().SetText("comment", stream.ReadBytes(80));
        if (ReadField<std::uint32_t>(stream) != 0x50494354) Refuse("Does not appear to be a Softimage image file: ", path);
        const int width = ReadField<std::int16_t>(stream);
        const int height = ReadField<std::int16_t>(stream);
        const float ratio = ReadField<float>(stream);
        image.SetPixelAspect(ratio);
        if (ReadField<std::int16_t>(stream) != 3)
            Refuse("Softimage images with non-full frames not currently supported: ", path);
        stream.Skip(2);
        // Only the first two packets are kept; the rest are counted.
        ChannelPacket packets[2] = {};
        int count = 0;
        // Reads packet headers until one has a zero chain byte, so count ends as the number of
        // packets. Each header's bits and encoding are checked as it is read.
        for (bool chained = true; chained; ++count) {
            ChannelPacket packet;
            packet.chained = ReadField<std::uint8_t>(stream);
            packet.bits = ReadField<std::uint8_t>(stream);
            packet.encoding = ReadField<std::uint8_t>(stream);
            packet.mask = ReadField<std::uint8_t>(stream);
            if (packet.bits != 8) Refuse("Softimage images with more than 8 bits per component not supported: ", path);
            if (packet.encoding != 0 && packet.encoding != 2)
                Refuse("Softimage images with neither uncompressed nor RLE data not supported: ", path);
            // Packets past the second are only counted, keeping writes within the two slots.
            if (count < 2) packets[count] = packet;
            chained = packet.chained != 0;
        }
        if (count > 2) Refuse("Softimage images with more than two channel packets not supported: ", path);
        const bool alpha = count == 2;
        if (alpha && packets[0].encoding != packets[1].encoding)
            Refuse("Softimage images with non-matching channel compressions not supported: ", path);
        // Mask 0xE0 marks the first packet as RGB and 0x10 the second as alpha; only encoding 2 is
        // decoded.
        if (packets[0].mask != 0xE0) Refuse("Softimage images without RGB channels not supported: ", path);
        if (alpha && packets[1].mask != 0x10)
            Refuse("Softimage images with non-alpha secondary channel not supported: ", path);
        if (packets[0].encoding != 2) Refuse("Softimage images with uncompressed data currently not supported: ", path);
        if (width < 1 || height < 1)
            Error("%s", ("Softimage image with invalid size (" + std::to_string(width) + " x " + std::to_string(height) +
                         "): " + path)
                            .c_str());

        CheckPixelBudget(width, height, options, path);
        const std::uint64_t rest = FileLength(path) - static_cast<std::uint64_t>(stream.tellg());
        // Memory takes a 32-bit size, so more than UINT32_MAX bytes of data is refused.
        if (rest > UINT32_MAX) Refuse("Softimage image too large: ", path);
        // Each packet of a line gives at most 65535 pixels for its control
        // byte and one pixel, and no packet spans two lines: the lines the
        // header declares must fit in what follows it, or the data ends
        // before them, which is refused before the picture is made.
        const std::uint64_t runs = (static_cast<std::uint64_t>(width) + 65534) / 65535;
        // For width 100000 and height 10 with alpha, runs is 2 and the data must hold at least 10
        // * 2 * 6 = 120 bytes.
        if (static_cast<std::uint64_t>(height) * runs * (alpha ? 4 + 2 : 4) > rest) RaiseRunLengthEnded(path);
        image.Allocate({width, height}, PixelFormat(alpha ? 4 : 3, BYTE_COMPONENT));
        Memory data(static_cast<std::uint32_t>(rest));
        data.ReadBinary(stream);
        RunLengthSource source(data.Data(), data.Size(), path);
        for (int i = 0; i < height; ++i) {
            // The file's first line fills image row height - 1, and its last line fills row 0.
            unsigned char* row = image.PixelAddress({0, height - 1 - i});
            RunLengthTarget rgb(row, image.PixelStride(), width, 3);
            DecodePicLine(source, rgb, 3);
            if (alpha) {
                // Alpha is the byte after RGB in each pixel, decoded from the line's second packet
                // with the same shared source.
                RunLengthTarget a(row + 3, image.PixelStride(), width, 1);
                DecodePicLine(source, a, 1);
            }
        }
    });
}

}  // namespace Nelo
