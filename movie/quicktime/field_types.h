#pragma once
// The encodings of QuickTime atom fields that plain integers do not have.
// Each type reads and writes itself on a Nelo stream: the binary form of a
// movie file on a binary stream, a text form on a text stream. Fixed-point
// values follow the stream's swap flag; Int24 is most significant byte first
// on every stream.

#include <cstdint>

#include "core/log.h"
#include "core/stream.h"
#include "core/string.h"
#include "core/type_name.h"

namespace Nelo::QuickTime {

// A one-byte field, typically an atom's version.
struct Int8 {
    std::int8_t value = 0;
    constexpr Int8() = default;
    constexpr Int8(int value) : value(static_cast<std::int8_t>(value)) {}
    constexpr bool operator==(const Int8&) const = default;
};

// A three-byte field, typically an atom's flags; bits 24 to 31 are not stored.
struct Int24 {
    std::int32_t value = 0;
    constexpr Int24() = default;
    constexpr Int24(std::int32_t value) : value(value) {}
    constexpr bool operator==(const Int24&) const = default;
};

// Fixed-point numbers held as their raw bits: the number is raw / 2^Bits.
template <typename Raw, int Bits>
struct FixedPoint {
    Raw raw = 0;
    constexpr FixedPoint() = default;
    constexpr FixedPoint(Raw raw) : raw(raw) {}
    constexpr bool operator==(const FixedPoint&) const = default;
};

using FixedPoint88 = FixedPoint<std::uint16_t, 8>;
using FixedPoint1616 = FixedPoint<std::uint32_t, 16>;
using FixedPoint230 = FixedPoint<std::uint32_t, 30>;

// Four bytes in the file; a text of any other length writes four zeros.
struct FourCharacterCode {
    String value;
    FourCharacterCode() = default;
    FourCharacterCode(const String& value) : value(value) {}
    FourCharacterCode(const char* value) : value(value) {}
    bool operator==(const FourCharacterCode&) const = default;
};

// A length byte and the characters: at most 255 of them.
struct CountedString {
    String value;
    CountedString() = default;
    CountedString(const String& value) : value(value) {}
    CountedString(const char* value) : value(value) {}
    bool operator==(const CountedString&) const = default;
};

OutputStream& operator<<(OutputStream& stream, const Int8& field);
OutputStream& operator<<(OutputStream& stream, const Int24& field);
// The text form sets the stream's precision to 9 significant digits.
template <typename Raw, int Bits>
OutputStream& operator<<(OutputStream& stream, const FixedPoint<Raw, Bits>& field);
OutputStream& operator<<(OutputStream& stream, const FourCharacterCode& field);
// Raises "Assert failed: value.Length()<256" on a binary stream.
OutputStream& operator<<(OutputStream& stream, const CountedString& field);

// A failed text extraction sets the stream's failure state and leaves the
// field as it was.
InputStream& operator>>(InputStream& stream, Int8& field);
InputStream& operator>>(InputStream& stream, Int24& field);
// The text form reads a number in single precision and keeps the low bits of
// the number times 2^Bits, truncated towards zero.
template <typename Raw, int Bits>
InputStream& operator>>(InputStream& stream, FixedPoint<Raw, Bits>& field);
InputStream& operator>>(InputStream& stream, FourCharacterCode& field);
InputStream& operator>>(InputStream& stream, CountedString& field);

// A number through the binary interface, byte-reversed under the swap flag.
template <typename T>
void WriteBinaryNumber(BinaryOutputStream& stream, T value) {
    value = Detail::ToWire(value, stream.IsSwapped());
    stream.Write(&value, sizeof value);
}

template <typename T>
T ReadBinaryNumber(BinaryInputStream& stream) {
    T value;
    stream.Read(&value, sizeof value, true);
    return Detail::ToWire(value, stream.IsSwapped());
}

// The binary forms of the two text types on any binary stream.
void WriteBinary(BinaryOutputStream& stream, const FourCharacterCode& field);
void WriteBinary(BinaryOutputStream& stream, const CountedString& field);
void ReadBinary(BinaryInputStream& stream, FourCharacterCode& field);
void ReadBinary(BinaryInputStream& stream, CountedString& field);

// One field line of a debug print: the marked name and ": ", the marked
// value in its text form, then two blanks. The newline before it is the
// caller's.
template <typename T>
void PrintField(Log& log, const String& name, const T& value) {
    log << DumpNameStart() << name << ": " << DumpNameEnd() << DumpValueStart() << value << DumpValueEnd() << "  ";
}

}  // namespace Nelo::QuickTime
