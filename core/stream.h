#pragma once
// Standard character streams with a binary interface mixed in. The same
// insertion and extraction statements give formatted text on a text stream
// and raw little-endian bytes (byte-reversed when swapping) on a binary one.

#include <bit>
#include <concepts>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/string.h"

namespace Nelo {

// Widths of the binary form: those of the 32-bit machines the files come
// from, whatever the width of the host's types.
static_assert(sizeof(std::int16_t) == 2 && sizeof(std::int32_t) == 4 && sizeof(std::int64_t) == 8);
static_assert(sizeof(float) == 4 && sizeof(double) == 8);

class BinaryInputStream {
public:
    virtual ~BinaryInputStream();
    // Reads up to bytes bytes into data and returns how many arrived. With
    // must_read_all, fewer raise "Failed to read enough bytes (<bytes>)".
    virtual int Read(void* data, int bytes, bool must_read_all) = 0;
    // The bytes the stream can still deliver, or -1 when that is unknown
    // (a pipe). Lengths read from a stream are checked against it.
    virtual std::int64_t Remaining();

    void SetSwap() { swap_ = true; }
    bool IsSwapped() const { return swap_; }

    // Exactly n bytes, as a text that ends at the first zero byte.
    String ReadBytes(int n);
    // Reads and drops n bytes.
    void Skip(int n);

protected:
    bool swap_ = false;
};

class BinaryOutputStream {
public:
    virtual ~BinaryOutputStream();
    virtual void Write(const void* data, int bytes) = 0;

    void SetSwap() { swap_ = true; }
    bool IsSwapped() const { return swap_; }

protected:
    bool swap_ = false;
};

// Byte order on the wire: least significant byte first, reversed when the
// stream swaps.
namespace Detail {
template <typename T>
T ToWire(T value, bool swap) {
    bool reverse = (std::endian::native == std::endian::big) != swap;
    if (reverse && sizeof(T) > 1) {
        auto* bytes = reinterpret_cast<unsigned char*>(&value);
        for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    }
    return value;
}
}  // namespace Detail

class InputStream : public std::istream, public BinaryInputStream {
public:
    InputStream();
    ~InputStream() override;

    // Failures of the stream buffer raise as RaiseReadFailure does.
    int Read(void* data, int bytes, bool must_read_all) override;
    // Asks the stream buffer by seeking; -1 where it cannot seek.
    std::int64_t Remaining() override;

    bool IsBinary() const { return binary_; }
    void SetBinary(bool binary) { binary_ = binary; }
    // Binary without swapping: arrays of numbers may be read in one Read.
    bool IsRawBinary() const { return binary_ && !swap_; }

    String Name() const { return name_; }
    void SetName(const String& name) { name_ = name; }

    // A bare word or a quoted text on a text stream; the binary string form
    // on a binary one.
    InputStream& ReadString(String& text);

    InputStream& operator>>(bool& value);
    InputStream& operator>>(char& value);
    InputStream& operator>>(signed char& value);
    InputStream& operator>>(unsigned char& value);
    InputStream& operator>>(short& value);
    InputStream& operator>>(unsigned short& value);
    InputStream& operator>>(int& value);
    InputStream& operator>>(unsigned int& value);
    InputStream& operator>>(long& value);
    InputStream& operator>>(unsigned long& value);
    InputStream& operator>>(long long& value);
    InputStream& operator>>(unsigned long long& value);
    InputStream& operator>>(float& value);
    InputStream& operator>>(double& value);
    InputStream& operator>>(String& text) { return ReadString(text); }
    InputStream& operator>>(std::string& text);
    InputStream& operator>>(std::istream& (*manipulator)(std::istream&));
    InputStream& operator>>(std::ios_base& (*manipulator)(std::ios_base&));

private:
    // Text: formatted extraction into T. Binary: Wire-sized bytes.
    template <typename Wire, typename T>
    InputStream& ReadNumber(T& value);

    String name_ = "InputStream";
    bool binary_ = false;
};

class OutputStream : public std::ostream, public BinaryOutputStream {
public:
    OutputStream();
    ~OutputStream() override;

    void Write(const void* data, int bytes) override;
    virtual String Name() const;

    bool IsBinary() const { return binary_; }
    void SetBinary(bool binary) { binary_ = binary; }
    bool IsQuoted() const { return quoted_; }
    OutputStream& SetQuoted(bool quoted) {
        quoted_ = quoted;
        return *this;
    }

    // Quoted where needed on a quoted text stream; the binary string form on
    // a binary one.
    OutputStream& WriteString(const String& text);

    OutputStream& operator<<(bool value);
    // A single character: one byte on a text stream, nothing on a binary one.
    OutputStream& operator<<(char value);
    OutputStream& operator<<(signed char value);
    OutputStream& operator<<(unsigned char value);
    OutputStream& operator<<(short value);
    OutputStream& operator<<(unsigned short value);
    OutputStream& operator<<(int value);
    OutputStream& operator<<(unsigned int value);
    // 4 bytes on a binary stream; values beyond 32 bits raise.
    OutputStream& operator<<(long value);
    OutputStream& operator<<(unsigned long value);
    OutputStream& operator<<(long long value);
    OutputStream& operator<<(unsigned long long value);
    OutputStream& operator<<(float value);
    OutputStream& operator<<(double value);
    OutputStream& operator<<(const char* text);
    OutputStream& operator<<(const String& text) { return WriteString(text); }
    OutputStream& operator<<(const std::string& text);
    OutputStream& operator<<(std::string_view text);
    OutputStream& operator<<(std::ostream& (*manipulator)(std::ostream&));
    OutputStream& operator<<(std::ios_base& (*manipulator)(std::ios_base&));

private:
    template <typename Wire, typename T>
    OutputStream& WriteNumber(T value);
    // Characters unchanged, or the binary string form.
    OutputStream& WriteCharacters(const char* text, std::size_t length);

    bool binary_ = false;
    bool quoted_ = false;
};

// Anything else that a standard stream can insert or extract (manipulators
// with arguments, user types) goes through the standard operators, and the
// chain goes on with the Nelo stream. Numbers and texts have their own
// operators above.
namespace Detail {
template <typename T>
concept OwnTransfer = std::is_arithmetic_v<std::remove_cvref_t<T>> || std::is_enum_v<std::remove_cvref_t<T>> ||
                      std::is_function_v<std::remove_cvref_t<T>> ||
                      std::is_convertible_v<const std::remove_cvref_t<T>&, std::string_view> ||
                      std::is_convertible_v<const std::remove_cvref_t<T>&, const char*> ||
                      std::is_same_v<std::remove_cvref_t<T>, String> ||
                      std::is_same_v<std::remove_cvref_t<T>, std::string>;
}  // namespace Detail

template <typename Stream, typename T>
    requires(std::derived_from<Stream, OutputStream> && !Detail::OwnTransfer<T> &&
             requires(std::ostream& stream, const T& value) { stream << value; })
OutputStream& operator<<(Stream& stream, const T& value) {
    static_cast<std::ostream&>(stream) << value;
    return stream;
}
template <typename Stream, typename T>
    requires(std::derived_from<Stream, InputStream> && !Detail::OwnTransfer<T> &&
             requires(std::istream& stream, T&& value) { stream >> std::forward<T>(value); })
InputStream& operator>>(Stream& stream, T&& value) {
    static_cast<std::istream&>(stream) >> std::forward<T>(value);
    return stream;
}

// The binary string form: a signed 32-bit length, then the bytes.
void WriteBinaryString(const String& text, BinaryOutputStream& stream);
// A negative length, or one beyond what the stream can still deliver, raises
// before anything is allocated; where that is unknown the bytes are read in
// bounded chunks. The text changes only on success.
void ReadBinaryString(String& text, BinaryInputStream& stream);

// Called in a handler of what a stream buffer threw: a Nelo::Exception goes
// on as it is; a failure that carries the system's cause (a read error, a
// directory read as a file) raises SystemError "Could not read input stream:
// <name>"; anything else "Failed to read enough bytes (<bytes>)".
[[noreturn]] void RaiseReadFailure(const String& name, int bytes);

// Text-reading helpers on any standard stream. Failures of the stream buffer
// raise as RaiseReadFailure does. The character that stops a
// read is left in the stream (the newline of ReadLine is consumed).
String ReadUntil(std::istream& stream, const String& delimiters);
String ReadWhile(std::istream& stream, const String& characters);
String ReadLine(std::istream& stream);

}  // namespace Nelo
