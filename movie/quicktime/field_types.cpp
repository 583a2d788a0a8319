#include "movie/quicktime/field_types.h"

#include <cmath>
#include <ios>

#include "core/errors.h"

namespace Nelo::QuickTime {

namespace {

// Integers in the text form: as the stream writes a long, through unsigned
// long when the stream shows hexadecimal or octal.
void WriteInteger(OutputStream& stream, long value) {
    if (stream.flags() & (std::ios_base::hex | std::ios_base::oct))
        stream << static_cast<unsigned long>(value);
    else
        stream << value;
}

template <typename Raw>
void WriteRaw(BinaryOutputStream& stream, Raw raw) {
    raw = Detail::ToWire(raw, stream.IsSwapped());
    stream.Write(&raw, sizeof raw);
}

template <typename Raw>
Raw ReadRaw(BinaryInputStream& stream) {
    Raw raw;
    stream.Read(&raw, sizeof raw, true);
    return Detail::ToWire(raw, stream.IsSwapped());
}

// The text form of a fixed-point number: raw / scale with 9 significant
// digits; the precision stays on the stream.
void WriteFixed(OutputStream& stream, std::uint32_t raw, double scale) {
    stream.precision(9);
    stream << static_cast<double>(raw) / scale;
}

// The low bits of the number times the scale, truncated towards zero, so that
// negative numbers land on their two's complement. Numbers beyond 64 bits
// (whose low bits are zero anyway) and NaN give 0.
// The scales are powers of two, so the single-precision product is exact.
template <typename Raw>
void ReadFixed(InputStream& stream, float scale, Raw& raw) {
    float number = 0;
    static_cast<std::istream&>(stream) >> number;
    if (stream.fail()) return;
    float scaled = number * scale;
    std::int64_t whole = std::fabs(scaled) < 9.2e18f ? static_cast<std::int64_t>(scaled) : 0;
    raw = static_cast<Raw>(static_cast<std::uint64_t>(whole));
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
    auto bits = static_cast<std::uint32_t>(field.value);
    unsigned char bytes[3] = {static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 8),
                              static_cast<unsigned char>(bits)};
    stream.Write(bytes, 3);
    return stream;
}

OutputStream& operator<<(OutputStream& stream, const FixedPoint88& field) {
    if (stream.IsBinary())
        WriteRaw(stream, field.raw);
    else
        WriteFixed(stream, field.raw, 256.0);
    return stream;
}

OutputStream& operator<<(OutputStream& stream, const FixedPoint1616& field) {
    if (stream.IsBinary())
        WriteRaw(stream, field.raw);
    else
        WriteFixed(stream, field.raw, 65536.0);
    return stream;
}

OutputStream& operator<<(OutputStream& stream, const FixedPoint230& field) {
    if (stream.IsBinary())
        WriteRaw(stream, field.raw);
    else
        WriteFixed(stream, field.raw, 1073741824.0);
    return stream;
}

OutputStream& operator<<(OutputStream& stream, const FourCharacterCode& field) {
    if (stream.IsBinary())
        WriteBinary(stream, field);
    else
        stream.WriteString(field.value);
    return stream;
}

OutputStream& operator<<(OutputStream& stream, const CountedString& field) {
    if (stream.IsBinary())
        WriteBinary(stream, field);
    else
        stream.WriteString(field.value);
    return stream;
}

void WriteBinary(BinaryOutputStream& stream, const FourCharacterCode& field) {
    static const char ZEROS[4] = {};
    stream.Write(field.value.Length() == 4 ? field.value.data() : ZEROS, 4);
}

void WriteBinary(BinaryOutputStream& stream, const CountedString& field) {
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
    static_cast<std::istream&>(stream) >> number;
    if (!stream.fail()) field.value = static_cast<std::int8_t>(static_cast<std::uint8_t>(number));
    return stream;
}

InputStream& operator>>(InputStream& stream, Int24& field) {
    if (stream.IsBinary()) {
        unsigned char bytes[3];
        stream.Read(bytes, 3, true);
        field.value = static_cast<std::int32_t>(std::uint32_t{bytes[0]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[2]);
        return stream;
    }
    std::int32_t number = 0;
    static_cast<std::istream&>(stream) >> number;
    if (!stream.fail()) field.value = number;
    return stream;
}

InputStream& operator>>(InputStream& stream, FixedPoint88& field) {
    if (stream.IsBinary())
        field.raw = ReadRaw<std::uint16_t>(stream);
    else
        ReadFixed(stream, 256.0f, field.raw);
    return stream;
}

InputStream& operator>>(InputStream& stream, FixedPoint1616& field) {
    if (stream.IsBinary())
        field.raw = ReadRaw<std::uint32_t>(stream);
    else
        ReadFixed(stream, 65536.0f, field.raw);
    return stream;
}

InputStream& operator>>(InputStream& stream, FixedPoint230& field) {
    if (stream.IsBinary())
        field.raw = ReadRaw<std::uint32_t>(stream);
    else
        ReadFixed(stream, 1073741824.0f, field.raw);
    return stream;
}

InputStream& operator>>(InputStream& stream, FourCharacterCode& field) {
    if (stream.IsBinary())
        ReadBinary(stream, field);
    else
        stream.ReadString(field.value);
    return stream;
}

InputStream& operator>>(InputStream& stream, CountedString& field) {
    if (stream.IsBinary())
        ReadBinary(stream, field);
    else
        stream.ReadString(field.value);
    return stream;
}

void ReadBinary(BinaryInputStream& stream, FourCharacterCode& field) { field.value = stream.ReadBytes(4); }

void ReadBinary(BinaryInputStream& stream, CountedString& field) {
    unsigned char length = 0;
    stream.Read(&length, 1, true);
    field.value = stream.ReadBytes(length);
}

}  // namespace Nelo::QuickTime
