/*
 * Tests the Nelo stream classes over in-memory buffers. The same << and >> statements produce
 * formatted text or packed binary, with optional byte swapping, quoting of texts and checked
 * reads. TestOutput and TestInput attach a std::stringbuf directly, while PipeInput refills at
 * most 1000 bytes at a time and cannot report its size, so length checks are covered on both kinds
 * of input. Failures are compared by exception message through MessageOf.
 */
#include "core/stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <iomanip>
#include <sstream>
#include <vector>

#include "core/errors.h"
#include "core/tests/stream_test_support.h"

namespace Nelo {
namespace {

// Streams over a standard string buffer, to test the base classes alone.
class TestOutput : public OutputStream {
public:
    // The stream writes through whatever buffer rdbuf installs, here the object's own stringbuf,
    // which is what Bytes reads back.
    TestOutput() { rdbuf(&buffer_); }
    std::string Bytes() const { return buffer_.str(); }

private:
    std::stringbuf buffer_;
};

class TestInput : public InputStream {
public:
    explicit TestInput(const std::string& bytes) : buffer_(bytes) {
        rdbuf(&buffer_);
        // The name appears in read error messages, as the quoted-input cases below expect.
        SetName("test input");
    }

private:
    std::stringbuf buffer_;
};

using Testing::Hex;
using Testing::MessageOf;
using Testing::PipeInput;
using Testing::Unhex;

TEST(StreamTest, SameStatementsGiveTextOrDenseBinary) {
    TestOutput text;
    text << 7 << ' ' << 3.5;
    EXPECT_EQ(text.Bytes(), "7 3.5");

    TestOutput binary;
    binary.SetBinary(true);
    binary << 7 << ' ' << 3.5;
    // In binary the int takes four bytes, low byte first, the space character writes nothing, and
    // 3.5 becomes the eight bytes of a double.
    EXPECT_EQ(Hex(binary.Bytes()), "07000000" "0000000000000c40");
}

struct WidthCase {
    const char* name;
    std::function<void(OutputStream&)> write;
    const char* plain;
    const char* swapped;
};

TEST(StreamTest, BinaryWidthsAndByteOrder) {
    // Each row is written twice: once as is, and once with SetSwap, which reverses every
    // multi-byte value. Single bytes and string contents stay unchanged; only a string's four-byte
    // length flips. In these rows long and unsigned long take four bytes.
    const WidthCase cases[] = {
        {"int 1", [](OutputStream& s) { s << 1; }, "01000000", "00000001"},
        {"short", [](OutputStream& s) { s << static_cast<short>(0x0102); }, "0201", "0102"},
        {"unsigned short", [](OutputStream& s) { s << static_cast<unsigned short>(0xfffe); }, "feff", "fffe"},
        {"unsigned", [](OutputStream& s) { s << 0x01020304u; }, "04030201", "01020304"},
        {"long is 4 bytes", [](OutputStream& s) { s << -2L; }, "feffffff", "fffffffe"},
        {"unsigned long is 4 bytes", [](OutputStream& s) { s << 0xffffffffUL; }, "ffffffff", "ffffffff"},
        {"long long", [](OutputStream& s) { s << 0x0102030405060708LL; }, "0807060504030201", "0102030405060708"},
        {"float", [](OutputStream& s) { s << 1.0f; }, "0000803f", "3f800000"},
        {"double", [](OutputStream& s) { s << 1.0; }, "000000000000f03f", "3ff0000000000000"},
        {"unsigned char", [](OutputStream& s) { s << static_cast<unsigned char>(200); }, "c8", "c8"},
        {"bool", [](OutputStream& s) { s << true; }, "01", "01"},
        {"C string", [](OutputStream& s) { s << "hex"; }, "03000000686578", "00000003686578"},
        {"String", [](OutputStream& s) { s << String("hex"); }, "03000000686578", "00000003686578"},
        {"empty text", [](OutputStream& s) { s << String(); }, "00000000", "00000000"},
        {"character vanishes", [](OutputStream& s) { s << 'x' << '\n'; }, "", ""},
    };
    for (const auto& row : cases) {
        TestOutput plain;
        plain.SetBinary(true);
        row.write(plain);
        EXPECT_EQ(Hex(plain.Bytes()), row.plain) << row.name;
        TestOutput swapped;
        swapped.SetBinary(true);
        swapped.SetSwap();
        row.write(swapped);
        EXPECT_EQ(Hex(swapped.Bytes()), row.swapped) << row.name;
    }
}

TEST(StreamTest, LongOutsideThirtyTwoBitsRaisesOnBinaryOnly) {
    TestOutput binary;
    binary.SetBinary(true);
    // A long that does not fit in four bytes raises with the value in the message, and nothing is
    // written. INT_MIN minus one fails the same way, while a text stream prints the full value.
    EXPECT_EQ(MessageOf([&] { binary << 0x100000000L; }),
              "Value out of range for 4 bytes in a binary stream: 4294967296");
    EXPECT_EQ(MessageOf([&] { binary << static_cast<long>(INT_MIN) - 1; }),
              "Value out of range for 4 bytes in a binary stream: -2147483649");
    EXPECT_EQ(MessageOf([&] { binary << 0x100000000UL; }),
              "Value out of range for 4 bytes in a binary stream: 4294967296");
    EXPECT_EQ(binary.Bytes(), "");

    TestOutput text;
    text << 0x100000000L;
    EXPECT_EQ(text.Bytes(), "4294967296");
}

TEST(StreamTest, NumbersRoundTripThroughBinaryWithAndWithoutSwap) {
    for (bool swap : {false, true}) {
        TestOutput out;
        out.SetBinary(true);
        if (swap) out.SetSwap();
        out << static_cast<short>(-3) << static_cast<unsigned short>(65535) << -70000 << 4000000000u << -5L
            << 4000000000UL << -(1LL << 40) << (1ULL << 63) << 0.25f << -1e300 << false << static_cast<signed char>(-7)
            << String("with \"quotes\"\n");

        TestInput in(out.Bytes());
        in.SetBinary(true);
        if (swap) in.SetSwap();
        // Only binary input without swapping counts as raw.
        EXPECT_EQ(in.IsRawBinary(), !swap);
        short s;
        unsigned short us;
        int i;
        unsigned u;
        long l;
        unsigned long ul;
        long long ll;
        unsigned long long ull;
        float f;
        double d;
        // b starts true, so reading false is seen to overwrite it.
        bool b = true;
        signed char sc;
        String text;
        in >> s >> us >> i >> u >> l >> ul >> ll >> ull >> f >> d >> b >> sc >> text;
        EXPECT_EQ(s, -3);
        EXPECT_EQ(us, 65535);
        EXPECT_EQ(i, -70000);
        EXPECT_EQ(u, 4000000000u);
        EXPECT_EQ(l, -5L);
        EXPECT_EQ(ul, 4000000000UL);
        EXPECT_EQ(ll, -(1LL << 40));
        EXPECT_EQ(ull, 1ULL << 63);
        EXPECT_EQ(f, 0.25f);
        EXPECT_EQ(d, -1e300);
        EXPECT_FALSE(b);
        EXPECT_EQ(sc, -7);
        EXPECT_EQ(text, "with \"quotes\"\n");
        char rest;
        // A non-strict one-byte read returns 0, which shows that the reads consumed exactly what
        // was written.
        EXPECT_EQ(in.Read(&rest, 1, false), 0);
    }
}

TEST(StreamTest, ShortReadsRaiseOnlyWhenAllMustArrive) {
    TestInput strict("12345");
    char buffer[8];
    // The strict read raises naming the requested count, 8, though five bytes were there.
    EXPECT_EQ(MessageOf([&] { strict.Read(buffer, 8, true); }), "Failed to read enough bytes (8)");

    TestInput lenient("12345");
    EXPECT_EQ(lenient.Read(buffer, 8, false), 5);
    EXPECT_EQ(std::string(buffer, 5), "12345");
    // The character stream's state is left alone.
    EXPECT_TRUE(lenient.good());
}

TEST(StreamTest, ReadBytesEndsAtFirstZeroAndSkipCountsSingleBytes) {
    TestInput in(Unhex("4142004300000000" "5a"));
    // Eight bytes are consumed, but the result stops at the first zero and gives "AB", leaving
    // only the byte 5a.
    EXPECT_EQ(in.ReadBytes(8), "AB");
    EXPECT_EQ(in.ReadBytes(0), "");
    in.Skip(1);
    // Skip(1) takes the last byte; the failing Skip(3) names a single byte, not 3.
    EXPECT_EQ(MessageOf([&] { in.Skip(3); }), "Failed to read enough bytes (1)");
}

TEST(StreamTest, DamagedBinaryStringLengthsRaiseBeforeAllocating) {
    struct Case {
        const char* name;
        std::string bytes;
        bool pipe;
        const char* message;
    };
    // The four-byte length comes first. ffffffff is -1 and 00000080 is INT_MIN, so both raise as
    // negative. ffffff7f is 2147483647, far beyond the bytes present, so the read raises naming
    // that length, even on the pipe where Remaining cannot tell the size.
    const Case cases[] = {
        {"negative", Unhex("ffffffff") + "abc", false, "Negative length in binary stream (-1)"},
        {"negative on pipe", Unhex("00000080"), true, "Negative length in binary stream (-2147483648)"},
        {"beyond a seekable stream", Unhex("ffffff7f") + "abc", false, "Failed to read enough bytes (2147483647)"},
        {"beyond a pipe", Unhex("ffffff7f") + std::string(5000, 'x'), true, "Failed to read enough bytes (2147483647)"},
        {"a byte short", Unhex("04000000") + "abc", false, "Failed to read enough bytes (4)"},
        {"length cut", Unhex("0400"), false, "Failed to read enough bytes (4)"},
    };
    for (const auto& row : cases) {
        String text = "unchanged";
        std::string message;
        if (row.pipe) {
            PipeInput in(row.bytes);
            in.SetBinary(true);
            message = MessageOf([&] { in >> text; });
        } else {
            TestInput in(row.bytes);
            in.SetBinary(true);
            message = MessageOf([&] { in >> text; });
        }
        EXPECT_EQ(message, row.message) << row.name;
        // On every failure the target text keeps its old value.
        EXPECT_EQ(text, "unchanged") << row.name;
    }
}

TEST(StreamTest, LongBinaryStringsArriveThroughPipesInChunks) {
    // The text needs more than 200 refills of the 1000-byte pipe buffer. The single 'z' at 123456
    // shows the chunks land in order, and the int after the text shows that no byte is lost or
    // added.
    std::string long_text(200000, 'q');
    long_text[123456] = 'z';
    TestOutput out;
    out.SetBinary(true);
    out << String(long_text) << 9;

    PipeInput in(out.Bytes());
    in.SetBinary(true);
    // A pipe cannot report its size, so Remaining gives -1.
    EXPECT_EQ(in.Remaining(), -1);
    String text;
    int after = 0;
    in >> text >> after;
    EXPECT_EQ(text, long_text);
    EXPECT_EQ(after, 9);
}

TEST(StreamTest, RemainingLeavesThePositionAlone) {
    TestInput in("abcdef");
    in.get();
    // One of six bytes was read, leaving five, and the next get still returns 'b'.
    EXPECT_EQ(in.Remaining(), 5);
    EXPECT_EQ(in.get(), 'b');
}

TEST(StreamTest, ReadLineKeepsCarriageReturnAndEndsQuietly) {
    std::istringstream in("ab\r\ncd");
    // The carriage return of a CRLF ending stays in the line. A last line without a newline comes
    // back whole with eof set, and a call after the end gives an empty line and sets fail.
    EXPECT_EQ(ReadLine(in), "ab\r");
    EXPECT_EQ(ReadLine(in), "cd");
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(ReadLine(in), "");
    EXPECT_TRUE(in.fail());

    std::istringstream blank_lines("\n\nx\n");
    // Empty lines come back as empty strings without setting fail, so the stream state tells them
    // apart from the end of input.
    EXPECT_EQ(ReadLine(blank_lines), "");
    EXPECT_EQ(ReadLine(blank_lines), "");
    EXPECT_FALSE(blank_lines.fail());
    EXPECT_EQ(ReadLine(blank_lines), "x");
}

TEST(StreamTest, ReadUntilAndReadWhileLeaveTheStopCharacter) {
    std::istringstream in("key;rest");
    // Reading stops before any character of the set and leaves that character in the stream.
    EXPECT_EQ(ReadUntil(in, ",;"), "key");
    EXPECT_EQ(in.peek(), ';');

    std::istringstream digits("12345abc");
    EXPECT_EQ(ReadWhile(digits, "0123456789"), "12345");
    EXPECT_EQ(digits.peek(), 'a');
    // When no character matches, the result is an empty string and fail stays clear.
    EXPECT_EQ(ReadWhile(digits, "0123456789"), "");
    EXPECT_FALSE(digits.fail());

    // Longer than the 255-character gathering block.
    std::string long_text(1000, 'k');
    // Characters 254 and 255 sit on either side of the block edge, so a dropped or doubled
    // character there would show. With no ';' the whole text is read and eof is set.
    long_text[254] = 'a';
    long_text[255] = 'b';
    std::istringstream whole(long_text);
    EXPECT_EQ(ReadUntil(whole, ";"), long_text);
    EXPECT_TRUE(whole.eof());
}

TEST(StreamTest, QuotedTextsRoundTrip) {
    const char* texts[] = {"plain", "", "two words", "say \"hi\"", "back\\slash and space", "tab\there",
                           "cr\rlf\n", "a\\b", " ", "\\"};
    TestOutput out;
    // Quoted output lets the reader get back texts that are empty or hold spaces, quotes,
    // backslashes or control characters. The space written after each text separates it from the
    // next.
    out.SetQuoted(true);
    for (const char* text : texts) out << String(text) << ' ';
    TestInput in(out.Bytes());
    for (const char* text : texts) {
        // Each read starts from "stale", so a text that read nothing would show.
        String read = "stale";
        in >> read;
        EXPECT_EQ(read, text);
    }
    // A backslash alone does not make a text quoted.
    TestOutput single;
    single.SetQuoted(true);
    single << String("a\\b");
    EXPECT_EQ(single.Bytes(), "a\\b");
    // Unquoted streams write the characters unchanged.
    TestOutput unquoted;
    unquoted << String("two words") << "\"c\"";
    EXPECT_EQ(unquoted.Bytes(), "two words\"c\"");
}

// Every text, whatever its bytes, reads back as written from a quoted text
// stream, also among others; the reader stops a bare word at any white space.
TEST(StreamTest, RandomTextsSurviveAQuotedStream) {
    unsigned seed = 2024;
    // A fixed-seed linear congruential generator yields the same 2000 texts on every run. Their
    // lengths run from 0 to 11, and their bytes cover all 256 values, zero included.
    auto next = [&] { return (seed = seed * 1103515245 + 12345) >> 16; };
    std::vector<String> texts;
    for (int i = 0; i < 2000; ++i) {
        String text;
        for (unsigned length = next() % 12; length > 0; --length) text += static_cast<char>(next() % 256);
        texts.push_back(text);
    }
    // Each white space character alone in a word, which the reader would cut.
    for (const char* text : {"a\vb", "a\fb", "\v", "x\f"}) texts.push_back(text);
    TestOutput out;
    out.SetQuoted(true);
    for (const String& text : texts) out << text << ' ';
    TestInput in(out.Bytes());
    for (const String& text : texts) {
        String read = "stale";
        in >> read;
        // Comparing in hex keeps unprintable bytes readable in a failure message.
        EXPECT_EQ(Hex(read), Hex(text));
    }
}

TEST(StreamTest, QuotedInputEscapesAndEndsOfFile) {
    struct Case {
        const char* input;
        const char* text;     // expected text, or null for a failure
        const char* message;  // expected failure
    };
    // Leading spaces are skipped, and a bare word ends at white space. An unknown escape such as
    // \q yields a backslash and drops the letter. Input that ends inside quotes, or right after a
    // backslash, raises with the stream's name.
    const Case cases[] = {
        {"  \"a\\tb\"", "a\tb", nullptr},
        {"\"a\\qb\"", "a\\b", nullptr},
        {"\"\\'\\\"\\\\\\n\\r\"", "'\"\\\n\r", nullptr},
        {"  word next", "word", nullptr},
        {"\"open", nullptr, "Unexpectedly reach end of file inside a quoted string: test input"},
        {"\"open\\", nullptr, "Unexpectedly reach end of file inside a quoted escape character: test input"},
    };
    for (const auto& row : cases) {
        TestInput in(row.input);
        String text = "unchanged";
        std::string message = MessageOf([&] { in.ReadString(text); });
        if (row.text) {
            EXPECT_EQ(message, "(no exception)") << row.input;
            EXPECT_EQ(text, row.text) << row.input;
        } else {
            EXPECT_EQ(message, row.message) << row.input;
            // A failed read leaves the target unchanged.
            EXPECT_EQ(text, "unchanged") << row.input;
        }
    }
}

TEST(StreamTest, TextNumbersUseStandardFormattingAndChainsStayNelo) {
    TestOutput out;
    // Text output follows standard stream formatting, so setprecision, hex and dec act as on
    // std::ostream, and endl writes a newline.
    out << std::setprecision(3) << 3.14159 << ' ' << std::hex << 255 << std::dec << ' ' << 10L << std::endl;
    EXPECT_EQ(out.Bytes(), "3.14 ff 10\n");

    // A manipulator with an argument keeps the chain binary.
    TestOutput binary;
    binary.SetBinary(true);
    binary << std::setw(8) << 1 << "x";
    // setw writes nothing in binary, the int takes four bytes, and "x" becomes a one-byte text
    // after its four-byte length.
    EXPECT_EQ(Hex(binary.Bytes()), "01000000" "0100000078");

    TestInput in("  12 -4.5 word");
    int i = 0;
    double d = 0;
    std::string word;
    in >> i >> d >> word;
    EXPECT_EQ(i, 12);
    EXPECT_EQ(d, -4.5);
    EXPECT_EQ(word, "word");
    in >> i;
    // Reading an int at the end of input sets fail, as on a standard stream.
    EXPECT_TRUE(in.fail());
}

TEST(StreamTest, NamesAndFlags) {
    TestOutput out;
    // Without SetName an output stream is called "OutputStream"; SetQuoted returns the stream, so
    // calls can chain.
    EXPECT_EQ(out.Name(), "OutputStream");
    EXPECT_FALSE(out.IsBinary());
    EXPECT_FALSE(out.IsQuoted());
    EXPECT_TRUE(out.SetQuoted(true).IsQuoted());
    TestInput in("");
    EXPECT_EQ(in.Name(), "test input");
    EXPECT_FALSE(in.IsRawBinary());
    in.SetBinary(true);
    // Even an empty input counts as raw binary once binary is set without a swap.
    EXPECT_TRUE(in.IsRawBinary());
}

}  // namespace
}  // namespace Nelo
