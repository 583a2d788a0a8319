/*
 * Implements the field encodings. Each operator first asks whether the stream is binary. A binary
 * stream gets the file bytes: one byte, three big-endian bytes, the raw fixed-point bits through
 * the swap-aware number helpers, four-byte codes and length-prefixed strings. A text stream gets a
 * number or a string word. The fixed-point templates are defined only here and instantiated at the
 * end for the three aliases.
 */
#include "movie/quicktime/field_types.h"

#include <cmath>
#include <ios>

#include "core/errors.h"

namespace Nelo::QuickTime {

namespace {

// Integers in the text form: as the stream writes a long, through unsigned
// long when the stream shows hexadecimal or octal.
void WriteInteger(OutputStream& stream, long value) {
    // In hex or octal the value goes out as unsigned long, so a negative value shows its bit
    // pattern: an Int8 of -1 widens to long -1 and prints as all ones across the width of unsigned
    // long.
    if (stream.flags() & (std::ios_base::hex | std::ios_base::oct))
        stream << static_cast<unsigned long>(value);
    else
        stream << value;
}

// The two text types: their binary field form, or a string word.
template <typename Text>
OutputStream& WriteText(OutputStream& stream, const Text& field) {
    if (stream.IsBinary())
        WriteBinary(stream, field);
    else
        stream.WriteString(field.value);
    return stream;
}

template <typename Text>
InputStream& ReadText(InputStream& stream, Text& field) {
    if (stream.IsBinary())
        ReadBinary(stream, field);
    else
        stream.ReadString(field.value);
    return stream;
}

}  // namespace

// ---------------------------------------------------------------- output

OutputStream& operator<<(OutputStream& stream, const Int8& field) {
    if (stream.IsBinary())
        stream.Write(&field.value, 1);
    else
        WriteInteger(stream, field.value);
    return stream;
}

OutputStream& operator<<(OutputStream& stream, const Int24& field) {
    if (!stream.IsBinary()) {
        WriteInteger(stream, field.value);
        return stream;
    }
    // Shifting the unsigned copy keeps the shifts defined for negative values; bits 24 to 31 are
    // dropped. Example: 0x00010203 gives the bytes 01 02 03.
    auto bits = static_cast<std::uint32_t>(field.value);
    unsigned char bytes[3] = {static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 8),
                              static_cast<unsigned char>(bits)};
    stream.Write(bytes, 3);
    return stream;
}

template <typename Raw, int Bits>
OutputStream& operator<<(OutputStream& stream, const FixedPoint<Raw, Bits>& field) {
    if (stream.IsBinary()) {
        WriteBinaryNumber(stream, field.raw);
    } else {
        // The precision stays set on the stream after this call.
        stream.precision(9);
        // The divisor is 256, 65536 or 2^30. Example: a FixedPoint1616 with raw 0x00018000 prints
        // 1.5.
        stream << static_cast<double>(field.raw) / static_cast<double>(1ull << Bits);
    }
    return stream;
}

OutputStream& operator<<(OutputStream& stream, const FourCharacterCode& field) { return WriteText(stream, field); }

OutputStream& operator<<(OutputStream& stream, const CountedString& field) { return WriteText(stream, field); }

void WriteBinary(BinaryOutputStream& stream, const FourCharacterCode& field) {
    // A value of any length other than 4 writes four zero bytes rather than a truncated or padded
    // text.
    static const char ZEROS[4] = {};
    stream.Write(field.value.Length() == 4 ? field.value.data() : ZEROS, 4);
}

void WriteBinary(BinaryOutputStream& stream, const CountedString& field) {
    // The single length byte can count at most 255 characters.
    Assert(field.value.Length() < 256, "Assert failed: value.Length()<256");
    auto length = static_cast<unsigned char>(field.value.Length());
    stream.Write(&length, 1);
    stream.Write(field.value.data(), length);
}

// ---------------------------------------------------------------- input

InputStream& operator>>(InputStream& stream, Int8& field) {
    if (stream.IsBinary()) {
        stream.Read(&field.value, 1, true);
        return stream;
    }
    long number = 0;
    // The text is read as a long and keeps its low 8 bits. Example: 200 gives the byte 0xC8,
    // stored as -56, and 300 gives 44.
    static_cast<std::istream&>(stream) >> number;
    if (!stream.fail()) field.value = static_cast<std::int8_t>(static_cast<std::uint8_t>(number));
    return stream;
}

InputStream& operator>>(InputStream& stream, Int24& field) {
    if (stream.IsBinary()) {
        unsigned char bytes[3];
        stream.Read(bytes, 3, true);
        // Assembled most significant byte first whatever the swap flag. Bit 23 is not
        // sign-extended, so FF FF FF reads as 16777215, not -1.
        field.value = static_cast<std::int32_t>(std::uint32_t{bytes[0]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[2]);
        return stream;
    }
    std::int32_t number = 0;
    static_cast<std::istream&>(stream) >> number;
    // The text form keeps the full 32-bit number; the upper byte is dropped only when it is
    // written in binary.
    if (!stream.fail()) field.value = number;
    return stream;
}

template <typename Raw, int Bits>
InputStream& operator>>(InputStream& stream, FixedPoint<Raw, Bits>& field) {
    if (stream.IsBinary()) {
        // The same byte reversal as WriteBinaryNumber, so a write followed by a read returns the
        // raw bits.
        field.raw = ReadBinaryNumber<Raw>(stream);
        return stream;
    }
    float number = 0;
    static_cast<std::istream&>(stream) >> number;
    if (stream.fail()) return stream;
    // The scale is a power of two, so the single-precision product is exact.
    // Numbers beyond 64 bits, whose low bits are zero anyway, and NaN give 0.
    float scaled = number * static_cast<float>(1ull << Bits);
    // The bound keeps the conversion below 2^63, where the int64 cast is defined, and NaN fails
    // the comparison. Example: "1.5" for FixedPoint1616 scales to 98304.
    std::int64_t whole = std::fabs(scaled) < 9.2e18f ? static_cast<std::int64_t>(scaled) : 0;
    // Passing through uint64 makes a negative number wrap to Raw's two's-complement bits. Example:
    // -1.0 as FixedPoint88 scales to -256 and is stored as 0xFF00.
    field.raw = static_cast<Raw>(static_cast<std::uint64_t>(whole));
    return stream;
}

InputStream& operator>>(InputStream& stream, FourCharacterCode& field) { return ReadText(stream, field); }

InputStream& operator>>(InputStream& stream, CountedString& field) { return ReadText(stream, field); }

void ReadBinary(BinaryInputStream& stream, FourCharacterCode& field) { field.value = stream.ReadBytes(4); }

void ReadBinary(BinaryInputStream& stream, CountedString& field) {
    unsigned char length = 0;
    stream.Read(&length, 1, true);
    // The length byte comes first; its value, 0 to 255, is how many bytes are read as the text.
    field.value = stream.ReadBytes(length);
}

// The templates live in this file, so only the three aliases listed here can be written or read
// elsewhere.
template OutputStream& operator<<(OutputStream&, const FixedPoint88&);
template OutputStream& operator<<(OutputStream&, const FixedPoint1616&);
template OutputStream& operator<<(OutputStream&, const FixedPoint230&);
template InputStream& operator>>(InputStream&, FixedPoint88&);
template InputStream& operator>>(InputStream&, FixedPoint1616&);
template InputStream& operator>>(InputStream&, FixedPoint230&);

}  // namespace Nelo::QuickTime
