/*
 * Gives standard streams a binary mode: on a binary InputStream or OutputStream each number
 * travels through ToWire as a fixed-width Wire type, and texts use the length-prefixed form of
 * WriteBinaryString. On a text stream the same operators use std::istream and std::ostream
 * formatting, with ReadString and WriteString adding quotes. Lengths taken from the data go
 * through ReadCounted, which asks Deliverable how much is there before allocating. Exceptions from
 * a stream buffer become Nelo errors through RaiseReadFailure, which must be called inside a catch
 * handler.
 */
#include "core/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <system_error>
#include <utility>

#include "core/errors.h"

namespace Nelo {

namespace {

// Characters that make WriteString quote a text on a quoted stream.
constexpr const char* QUOTE_CHARACTERS = " \"\t\n\v\f\r";

// Lengths from a stream whose remaining size is unknown are read in pieces of
// this size, so a damaged length costs at most this much beyond the data.
constexpr std::int64_t READ_CHUNK = 65536;

// The bytes the stream can deliver, as far as it is needed to decide whether
// wanted bytes are there: what the stream buffer already holds, else what
// seeking tells; -1 when unknown.
std::int64_t Deliverable(BinaryInputStream& stream, std::int64_t wanted) {
    // For a Nelo InputStream, bytes already buffered settle the question without seeking, and a
    // null buffer means nothing can arrive.
    if (auto* input = dynamic_cast<InputStream*>(&stream)) {
        std::streambuf* buffer = input->rdbuf();
        if (!buffer) return 0;
        // Returns wanted rather than the full in_avail count, since only "at least wanted" matters
        // to ReadCounted.
        if (buffer->in_avail() >= wanted) return wanted;
    }
    // Other streams, and InputStreams holding too little in the buffer, fall back to Remaining,
    // which is -1 unless overridden.
    return stream.Remaining();
}

// Reads exactly length bytes into a new text without trusting the length:
// it is checked against the stream first, or read in bounded pieces.
String ReadCounted(BinaryInputStream& stream, std::int64_t length) {
    if (length < 0) Error("Negative length in binary stream (%lld)", static_cast<long long>(length));
    if (length == 0) return String();
    std::int64_t available = Deliverable(stream, length);
    // A known size that is too small raises before any resize, so a damaged length near two
    // gigabytes allocates nothing.
    if (available >= 0 && length > available)
        Error("Failed to read enough bytes (%lld)", static_cast<long long>(length));
    String result;
    // Enough is known to be there: one allocation and one Read that must deliver everything.
    if (available >= 0) {
        result.resize(static_cast<std::size_t>(length));
        stream.Read(result.data(), static_cast<int>(length), true);
        return result;
    }
    // Size unknown: the text grows one piece at a time and a short piece raises, so memory stays
    // within one piece of what actually arrived. A length of 200000 is read as 65536, 65536, 65536
    // and 3392 bytes.
    while (static_cast<std::int64_t>(result.size()) < length) {
        std::size_t done = result.size();
        auto piece = static_cast<int>(std::min(READ_CHUNK, length - static_cast<std::int64_t>(done)));
        result.resize(done + static_cast<std::size_t>(piece));
        if (stream.Read(result.data() + done, piece, false) != piece)
            Error("Failed to read enough bytes (%lld)", static_cast<long long>(length));
    }
    return result;
}

template <typename Wire, typename T>
void CheckFitsWire(T value) {
    // The check is compiled only where T can hold values Wire cannot, through more value bits or
    // different signedness. With a 64-bit long written as int32, 3000000000 raises; unsigned int
    // to uint32 skips the check.
    if constexpr (std::numeric_limits<T>::digits > std::numeric_limits<Wire>::digits ||
                  std::is_signed_v<T> != std::is_signed_v<Wire>) {
        if (!std::in_range<Wire>(value))
            Error("Value out of range for %d bytes in a binary stream: %s", static_cast<int>(sizeof(Wire)),
                  std::to_string(value).c_str());
    }
}

// The name a failure gives a standard stream: its own for our streams.
String NameOf(const std::istream& stream) {
    auto* input = dynamic_cast<const InputStream*>(&stream);
    return input ? input->Name() : String("InputStream");
}

// Reads characters while keep_going accepts them, in blocks of 255. The
// character that stops the read stays in the stream unless consume_stop.
template <typename Predicate>
String ReadSpan(std::istream& stream, Predicate keep_going, bool consume_stop) {
    String result;
    // The second argument true stops the sentry from skipping white space, so a span starts at
    // exactly the current character.
    std::istream::sentry sentry(stream, true);
    if (!sentry) return result;
    std::streambuf* buffer = stream.rdbuf();
    char block[255];
    std::size_t pending = 0;
    bool any = false;
    std::ios_base::iostate state = std::ios_base::goodbit;
    for (;;) {
        int c = std::char_traits<char>::eof();
        try {
            // sgetc only peeks; sbumpc takes the character once it is accepted, or when it is a
            // stop that consume_stop asks to drop.
            c = buffer->sgetc();
        } catch (...) {
            // Called inside the handler so that the rethrow in RaiseReadFailure sees the buffer's
            // exception.
            RaiseReadFailure(NameOf(stream), 1);
        }
        if (c == std::char_traits<char>::eof()) {
            state |= std::ios_base::eofbit;
            break;
        }
        if (!keep_going(static_cast<char>(c))) {
            if (consume_stop) {
                buffer->sbumpc();
                any = true;
            }
            break;
        }
        buffer->sbumpc();
        any = true;
        // Characters gather in the local block and are appended 255 at a time instead of one
        // append per character.
        block[pending++] = static_cast<char>(c);
        if (pending == sizeof block) {
            result.append(block, pending);
            pending = 0;
        }
    }
    result.append(block, pending);
    // Fail is set only when end of file came before anything was consumed: an empty stream gives
    // failbit and eofbit, "abc" at end of file gives "abc" with eofbit alone, and ReadLine of "\n"
    // gives the empty text with no flag.
    if (!any && (state & std::ios_base::eofbit)) state |= std::ios_base::failbit;
    stream.setstate(state);
    return result;
}

}  // namespace

// ---------------------------------------------------------------- binary bases

void RaiseReadFailure(const String& name, int bytes) {
    // Rethrows the exception being handled, so this must run inside a catch block; outside one,
    // std::terminate is called.
    try {
        throw;
    } catch (const Exception&) {
        throw;
    } catch (const std::system_error& failure) {
        const std::error_category& category = failure.code().category();
        // Only generic and system categories carry an errno value, which is copied into errno for
        // SystemError to report; a system_error of any other category falls through to the plain
        // failure below.
        if (category == std::generic_category() || category == std::system_category()) {
            errno = failure.code().value();
            SystemError("Could not read input stream: %s", name.c_str());
        }
    } catch (...) {
        // Any other failure of the buffer: the bytes did not arrive.
    }
    Error("Failed to read enough bytes (%d)", bytes);
}

BinaryInputStream::~BinaryInputStream() = default;

// Unknown by default, so ReadCounted reads such streams in bounded pieces.
std::int64_t BinaryInputStream::Remaining() { return -1; }

String BinaryInputStream::ReadBytes(int n) {
    String bytes = ReadCounted(*this, n);
    // find gives npos when there is no zero byte and min then keeps the full size; "ab\0cd" with n
    // 5 gives "ab". All n bytes are consumed either way.
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return bytes;
}

void BinaryInputStream::Skip(int n) {
    // Dropped bytes pass through a fixed buffer, so Skip(10000) reads 4096, 4096 and 1808 bytes
    // without allocating.
    char scrap[4096];
    while (n > 0) {
        int piece = std::min(n, static_cast<int>(sizeof scrap));
        if (Read(scrap, piece, false) != piece) Error("Failed to read enough bytes (%d)", 1);
        n -= piece;
    }
}

BinaryOutputStream::~BinaryOutputStream() = default;

void WriteBinaryString(const String& text, BinaryOutputStream& stream) {
    // The length goes out as a signed 32-bit value, so a longer text raises instead of wrapping.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        Error("Text too long for a binary stream (%zu bytes)", text.size());
    auto length = Detail::ToWire(static_cast<std::int32_t>(text.size()), stream.IsSwapped());
    stream.Write(&length, sizeof length);
    // An empty text writes only the four length bytes.
    if (!text.empty()) stream.Write(text.data(), static_cast<int>(text.size()));
}

void ReadBinaryString(String& text, BinaryInputStream& stream) {
    std::int32_t length = 0;
    stream.Read(&length, sizeof length, true);
    // ToWire reverses the same bytes whichever way it is applied, so it also decodes; text is
    // assigned only after ReadCounted returns, so it stays untouched when that raises.
    text = ReadCounted(stream, Detail::ToWire(length, stream.IsSwapped()));
}

// ---------------------------------------------------------------- input

InputStream::InputStream() : std::istream(nullptr) {}

InputStream::~InputStream() = default;

int InputStream::Read(void* data, int bytes, bool must_read_all) {
    std::streambuf* buffer = rdbuf();
    std::streamsize got = 0;
    // A missing buffer or a count of zero or less reads nothing; with must_read_all and zero bytes
    // that is no failure, since 0 is not less than 0.
    if (buffer && bytes > 0) {
        try {
            got = buffer->sgetn(static_cast<char*>(data), bytes);
        } catch (...) {
            RaiseReadFailure(name_, bytes);
        }
    }
    if (must_read_all && got < bytes) Error("Failed to read enough bytes (%d)", bytes);
    return static_cast<int>(got);
}

std::int64_t InputStream::Remaining() {
    std::streambuf* buffer = rdbuf();
    if (!buffer) return 0;
    // Seeking by zero from the current position reports where reading stands without moving it.
    std::streampos here = buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    if (here == std::streampos(-1)) return -1;
    std::streampos end = buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    // Seeking to the end moved the read position, so it is set back before the result is used,
    // also when the end is unknown.
    buffer->pubseekpos(here, std::ios_base::in);
    if (end == std::streampos(-1)) return -1;
    // A position past the end counts as nothing left rather than a negative size.
    return std::max<std::int64_t>(0, end - here);
}

template <typename Wire, typename T>
InputStream& InputStream::ReadNumber(T& value) {
    // Text streams use standard formatted extraction into T and ignore Wire.
    if (!binary_) {
        static_cast<std::istream&>(*this) >> value;
        return *this;
    }
    Wire wire;
    Read(&wire, sizeof wire, true);
    wire = Detail::ToWire(wire, swap_);
    // Any non-zero byte reads as true, not only 1.
    if constexpr (std::is_same_v<T, bool>)
        value = wire != 0;
    else
        value = static_cast<T>(wire);
    return *this;
}

InputStream& InputStream::operator>>(bool& value) { return ReadNumber<std::uint8_t>(value); }
InputStream& InputStream::operator>>(char& value) { return ReadNumber<char>(value); }
InputStream& InputStream::operator>>(signed char& value) { return ReadNumber<std::int8_t>(value); }
InputStream& InputStream::operator>>(unsigned char& value) { return ReadNumber<std::uint8_t>(value); }
InputStream& InputStream::operator>>(short& value) { return ReadNumber<std::int16_t>(value); }
InputStream& InputStream::operator>>(unsigned short& value) { return ReadNumber<std::uint16_t>(value); }
InputStream& InputStream::operator>>(int& value) { return ReadNumber<std::int32_t>(value); }
InputStream& InputStream::operator>>(unsigned int& value) { return ReadNumber<std::uint32_t>(value); }
// long and unsigned long take four bytes on the wire whatever the host's width of long.
InputStream& InputStream::operator>>(long& value) { return ReadNumber<std::int32_t>(value); }
InputStream& InputStream::operator>>(unsigned long& value) { return ReadNumber<std::uint32_t>(value); }
InputStream& InputStream::operator>>(long long& value) { return ReadNumber<std::int64_t>(value); }
InputStream& InputStream::operator>>(unsigned long long& value) { return ReadNumber<std::uint64_t>(value); }
InputStream& InputStream::operator>>(float& value) { return ReadNumber<float>(value); }
InputStream& InputStream::operator>>(double& value) { return ReadNumber<double>(value); }

InputStream& InputStream::operator>>(std::string& text) {
    String read;
    ReadString(read);
    // The target changes only when the read succeeded.
    if (!fail()) text = std::move(read);
    return *this;
}

InputStream& InputStream::operator>>(std::istream& (*manipulator)(std::istream&)) {
    manipulator(*this);
    return *this;
}

InputStream& InputStream::operator>>(std::ios_base& (*manipulator)(std::ios_base&)) {
    manipulator(*this);
    return *this;
}

InputStream& InputStream::ReadString(String& text) {
    if (binary_) {
        ReadBinaryString(text, *this);
        return *this;
    }
    *this >> std::ws;
    // At end of file peek gives eof, which takes the bare-word path and leaves the stream failed
    // with text unchanged.
    if (peek() != '"') {
        std::string word;
        static_cast<std::istream&>(*this) >> word;
        if (!fail()) text = std::move(word);
        return *this;
    }
    get();
    String result;
    // The opening quote is already consumed; the loop runs to the closing quote, and end of file
    // anywhere in it raises instead of returning part of the text.
    for (;;) {
        int c = get();
        if (c == std::char_traits<char>::eof())
            Error("Unexpectedly reach end of file inside a quoted string: %s", name_.c_str());
        if (c == '"') break;
        if (c != '\\') {
            result += static_cast<char>(c);
            continue;
        }
        c = get();
        if (c == std::char_traits<char>::eof())
            Error("Unexpectedly reach end of file inside a quoted escape character: %s", name_.c_str());
        // The input "a\"b" yields a"b, and \n, \t and \r give newline, tab and carriage return.
        switch (c) {
            case '"':
            case '\'':
            case '\\': result += static_cast<char>(c); break;
            case 'n': result += '\n'; break;
            case 't': result += '\t'; break;
            case 'r': result += '\r'; break;
            default: result += '\\'; break;
        }
    }
    text = std::move(result);
    return *this;
}

// ---------------------------------------------------------------- output

OutputStream::OutputStream() : std::ostream(nullptr) {}

OutputStream::~OutputStream() = default;

void OutputStream::Write(const void* data, int bytes) {
    if (bytes > 0) write(static_cast<const char*>(data), bytes);
}

String OutputStream::Name() const { return "OutputStream"; }

template <typename Wire, typename T>
OutputStream& OutputStream::WriteNumber(T value) {
    if (!binary_) {
        static_cast<std::ostream&>(*this) << value;
        return *this;
    }
    CheckFitsWire<Wire>(value);
    Wire wire = Detail::ToWire(static_cast<Wire>(value), swap_);
    Write(&wire, sizeof wire);
    return *this;
}

OutputStream& OutputStream::operator<<(bool value) { return WriteNumber<std::uint8_t>(value); }

OutputStream& OutputStream::operator<<(char value) {
    if (!binary_) Write(&value, 1);
    return *this;
}

OutputStream& OutputStream::operator<<(signed char value) { return WriteNumber<std::int8_t>(value); }
OutputStream& OutputStream::operator<<(unsigned char value) { return WriteNumber<std::uint8_t>(value); }
OutputStream& OutputStream::operator<<(short value) { return WriteNumber<std::int16_t>(value); }
OutputStream& OutputStream::operator<<(unsigned short value) { return WriteNumber<std::uint16_t>(value); }
OutputStream& OutputStream::operator<<(int value) { return WriteNumber<std::int32_t>(value); }
OutputStream& OutputStream::operator<<(unsigned int value) { return WriteNumber<std::uint32_t>(value); }
OutputStream& OutputStream::operator<<(long value) { return WriteNumber<std::int32_t>(value); }
OutputStream& OutputStream::operator<<(unsigned long value) { return WriteNumber<std::uint32_t>(value); }
OutputStream& OutputStream::operator<<(long long value) { return WriteNumber<std::int64_t>(value); }
OutputStream& OutputStream::operator<<(unsigned long long value) { return WriteNumber<std::uint64_t>(value); }
OutputStream& OutputStream::operator<<(float value) { return WriteNumber<float>(value); }
OutputStream& OutputStream::operator<<(double value) { return WriteNumber<double>(value); }

OutputStream& OutputStream::WriteCharacters(const char* text, std::size_t length) {
    if (binary_)
        WriteBinaryString(String(text, length), *this);
    else
        static_cast<std::ostream&>(*this) << std::string_view(text, length);
    return *this;
}

OutputStream& OutputStream::operator<<(const char* text) {
    // A null pointer writes as the empty text.
    if (!text) text = "";
    return WriteCharacters(text, std::char_traits<char>::length(text));
}

// std::string goes through WriteString and is quoted where needed, while string_view and const
// char* are written unquoted.
OutputStream& OutputStream::operator<<(const std::string& text) { return WriteString(String(text)); }

OutputStream& OutputStream::operator<<(std::string_view text) { return WriteCharacters(text.data(), text.size()); }

OutputStream& OutputStream::operator<<(std::ostream& (*manipulator)(std::ostream&)) {
    manipulator(*this);
    return *this;
}

OutputStream& OutputStream::operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
    manipulator(*this);
    return *this;
}

OutputStream& OutputStream::WriteString(const String& text) {
    if (binary_) {
        WriteBinaryString(text, *this);
        return *this;
    }
    // Quoted wherever ReadString would not read the text back as one bare
    // word: white space of any kind (isspace in the "C" locale), a double quote.
    if (quoted_ && (text.empty() || text.find_first_of(QUOTE_CHARACTERS) != String::npos)) {
        // The empty text is quoted too: as a bare word it would write nothing, and ReadString
        // would read the next word in its place.
        String quoted = Quote(text, true);
        return WriteCharacters(quoted.data(), quoted.size());
    }
    return WriteCharacters(text.data(), text.size());
}

// ---------------------------------------------------------------- text helpers

String ReadUntil(std::istream& stream, const String& delimiters) {
    // Stops before the first delimiter; on "key=value" with "=" it returns "key" and leaves
    // "=value".
    return ReadSpan(stream, [&](char c) { return delimiters.find(c) == String::npos; }, false);
}

// Returns the longest leading run made only of the given characters.
String ReadWhile(std::istream& stream, const String& characters) {
    return ReadSpan(stream, [&](char c) { return characters.find(c) != String::npos; }, false);
}

String ReadLine(std::istream& stream) {
    // The newline is consumed but not kept; a last line without one ends at end of file.
    return ReadSpan(stream, [](char c) { return c != '\n'; }, true);
}

}  // namespace Nelo
