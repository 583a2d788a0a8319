/*
 * Checks how the QuickTime field types turn into bytes and text and back. Each binary case is
 * written once with the swap flag set and once without. The hex of the bytes is compared, then the
 * bytes are read back through BinaryInput, and every byte must be used. The text tests write
 * through WrittenText and read through StringInputStream, where a fixed-point field keeps only a
 * raw integer scaled by its fraction bits. The last test checks the marked name and value lines
 * that PrintField writes.
 */
#include "movie/quicktime/field_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "movie/quicktime/tests/quicktime_test_support.h"

namespace Nelo::QuickTime {
namespace {

using Testing::BinaryInput;
using Testing::Hex;
using Testing::MessageOf;
using Testing::Unhex;
using Testing::Written;
using Testing::WrittenText;

// One value, its bytes with and without the swap flag, and whether those
// bytes read back to the value.
struct BinaryCase {
    // Names the row in failure messages, with " swapped" or " plain" added by the loop.
    std::string label;
    // Writes the value; the lambda holds its own copy of it.
    std::function<void(OutputStream&)> write;
    // Reads one field into a default-made value and reports whether it equals the expected
    // read-back value, which may differ from what was written.
    std::function<bool(InputStream&)> reads_back;
    // Hex expected when the swap flag is true; for fixed-point fields this is big-endian, e.g.
    // 0x0102 as "0102".
    std::string swapped;
    // Hex expected without the swap flag, e.g. 0x0102 as "0201"; single bytes, Int24, codes and
    // counted strings come out the same either way.
    std::string plain;
};

// Builds a row whose read-back value is given apart from the written value, for fields that lose
// bits or whose input is replaced by zeros as it is written.
template <typename T>
BinaryCase Case(const std::string& label, const T& value, const std::string& swapped, const std::string& plain,
                const T& read_back) {
    return {label, [value](OutputStream& out) { out << value; },
            [read_back](InputStream& in) {
                T field;
                in >> field;
                return field == read_back;
            },
            swapped, plain};
}

// Builds a row for a value that reads back unchanged.
template <typename T>
BinaryCase Case(const std::string& label, const T& value, const std::string& swapped, const std::string& plain) {
    return Case(label, value, swapped, plain, value);
}

TEST(FieldTypesTest, BinaryFormsFollowTheirTypesByteOrder) {
    const std::string long_name(255, 'n');
    // Int24 keeps three bytes, so 0x12345678 loses its top byte. A four-character code of any
    // other length writes four zero bytes and so reads back empty. A counted string is its length
    // byte followed by its characters, the 12 characters of export_movie giving the leading 0c.
    const std::vector<BinaryCase> cases = {
        Case("int8", Int8(-2), "fe", "fe"),
        Case("int8 0x20", Int8(0x20), "20", "20"),
        Case("int8 0x0a", Int8(0x0a), "0a", "0a"),
        // Bits 24 to 31 are dropped and read back as zeros.
        Case("int24", Int24(0x12345678), "345678", "345678", Int24(0x345678)),
        Case("int24 15", Int24(15), "00000f", "00000f"),
        Case("int24 negative", Int24(-1), "ffffff", "ffffff", Int24(0xffffff)),
        Case("8.8", FixedPoint88(0x0102), "0102", "0201"),
        Case("16.16", FixedPoint1616(0x00018000), "00018000", "00800100"),
        Case("2.30", FixedPoint230(0x40000000), "40000000", "00000040"),
        Case("code", FourCharacterCode("moov"), "6d6f6f76", "6d6f6f76"),
        Case("code with a blank", FourCharacterCode("raw "), "72617720", "72617720"),
        Case("short code", FourCharacterCode("abc"), "00000000", "00000000", FourCharacterCode("")),
        Case("long code", FourCharacterCode("abcde"), "00000000", "00000000", FourCharacterCode("")),
        Case("empty code", FourCharacterCode(""), "00000000", "00000000"),
        Case("counted", CountedString("export_movie"), "0c6578706f72745f6d6f766965", "0c6578706f72745f6d6f766965"),
        Case("empty counted", CountedString(""), "00", "00"),
    };
    // Each row runs in both byte orders; Remaining of zero shows the read took exactly the bytes
    // the write produced.
    for (const auto& row : cases) {
        for (bool swap : {true, false}) {
            SCOPED_TRACE(row.label + (swap ? " swapped" : " plain"));
            std::string bytes = Written(swap, row.write);
            EXPECT_EQ(Hex(bytes), swap ? row.swapped : row.plain);
            BinaryInput in(bytes, swap);
            EXPECT_TRUE(row.reads_back(in));
            EXPECT_EQ(in.Remaining(), 0);
        }
    }
}

// 0x20 and 0x0a are bytes a text reader would treat as blank space; in binary form they are read
// as values, and the Int24 after them starts at the third byte.
TEST(FieldTypesTest, OneByteFieldsSkipNoByte) {
    BinaryInput in(Unhex("200a00000f"), false);
    Int8 space, line;
    Int24 flags;
    in >> space >> line >> flags;
    EXPECT_EQ(space.value, 32);
    EXPECT_EQ(line.value, 10);
    EXPECT_EQ(flags.value, 15);
}

// A counted string's length goes in one byte, so 255 characters is the largest: 256 bytes in all,
// the first holding 255.
TEST(FieldTypesTest, CountedStringsHoldAtMost255Characters) {
    std::string bytes = Written(true, [](OutputStream& out) { out << CountedString(String(255, 'n')); });
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 255);
    CountedString back;
    BinaryInput in(bytes, true);
    in >> back;
    EXPECT_EQ(back.value, String(255, 'n'));

    // One character more trips the length assertion during the write.
    EXPECT_EQ(MessageOf([] { Written(true, [](OutputStream& out) { out << CountedString(String(256, 'n')); }); }),
              "Assert failed: value.Length()<256");
    // The text form has no such limit.
    EXPECT_EQ(WrittenText([](OutputStream& out) { out << CountedString(String(256, 'n')); }).size(), 256u);
}

// The code's bytes 61 62 00 00 give "ab". The counted string has length 3 with bytes x, zero, y,
// and its value stops at the zero to give "x".
TEST(FieldTypesTest, TextsEndAtTheirFirstZeroByte) {
    BinaryInput in(Unhex("61620000" "03780079"), true);
    FourCharacterCode code;
    CountedString text;
    in >> code >> text;
    EXPECT_EQ(code.value, "ab");
    EXPECT_EQ(text.value, "x");
}

// Two bytes are available for a four-byte 16.16 field, and the stream reports the count it wanted.
TEST(FieldTypesTest, ShortInputFailsInTheStream) {
    BinaryInput in(Unhex("0001"), true);
    FixedPoint1616 rate;
    EXPECT_EQ(MessageOf([&] { in >> rate; }), "Failed to read enough bytes (4)");
}

// 0x00018000 is 1 plus 0x8000/65536, printed as 1.5. 0xffff0000 prints as 65535, so the text form
// treats the raw value as unsigned, and 0x5555/65536 prints to nine places as 0.333328247. Int24
// prints every bit of 0x12345678, unlike its binary form, and Int8(-1) in hex prints sign-extended
// to 64 bits. Codes and counted strings print with no separator, and quoting wraps the code in
// double quotes.
TEST(FieldTypesTest, TextFormsWriteNumbers) {
    const struct {
        std::function<void(OutputStream&)> write;
        std::string text;
    } cases[] = {
        {[](OutputStream& out) { out << FixedPoint1616(0x00018000); }, "1.5"},
        {[](OutputStream& out) { out << FixedPoint1616(0x00010000); }, "1"},
        {[](OutputStream& out) { out << FixedPoint1616(0xffff0000); }, "65535"},
        {[](OutputStream& out) { out << FixedPoint88(0x0100); }, "1"},
        {[](OutputStream& out) { out << FixedPoint230(0x40000000); }, "1"},
        {[](OutputStream& out) { out << FixedPoint1616(0x00005555); }, "0.333328247"},
        {[](OutputStream& out) { out << Int8(-5); }, "-5"},
        {[](OutputStream& out) { out << Int24(0x12345678); }, "305419896"},
        {[](OutputStream& out) { out << std::hex << Int8(-1); }, "ffffffffffffffff"},
        {[](OutputStream& out) { out << FourCharacterCode("raw ") << CountedString("export_movie"); },
         "raw export_movie"},
        {[](OutputStream& out) { out.SetQuoted(true) << FourCharacterCode("raw "); }, "\"raw \""},
    };
    for (const auto& row : cases) EXPECT_EQ(WrittenText(row.write), row.text);
}

// Each text is read three times from one line, once into each fixed-point size. The raw value
// keeps only the low bits of the number times 2 to the fraction width. For "300" in 8.8, 300 × 256
// = 0x12c00 keeps 0x2c00, and in 2.30 every kept bit is zero. "-1" and "65535" land on the same
// raw values, and "1e30" reads as zero without failing the stream.
TEST(FieldTypesTest, TextFormsReadNumbersIntoRawValues) {
    const struct {
        const char* text;
        std::uint32_t raw_88;
        std::uint32_t raw_1616;
        std::uint32_t raw_230;
    } cases[] = {
        {"1", 0x0100, 0x00010000, 0x40000000},
        {"1.5", 0x0180, 0x00018000, 0x60000000},
        {"0.5", 0x0080, 0x00008000, 0x20000000},
        {"-1", 0xff00, 0xffff0000, 0xc0000000},
        {"65535", 0xff00, 0xffff0000, 0xc0000000},
        {"300", 0x2c00, 0x012c0000, 0x00000000},
        {"1e30", 0, 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        StringInputStream in(String(row.text) + " " + row.text + " " + row.text);
        FixedPoint88 a;
        FixedPoint1616 b;
        FixedPoint230 c;
        in >> a >> b >> c;
        EXPECT_FALSE(in.fail());
        EXPECT_EQ(a.raw, row.raw_88);
        EXPECT_EQ(b.raw, row.raw_1616);
        EXPECT_EQ(c.raw, row.raw_230);
    }
}

// 260 in an Int8 wraps to 4, 70000 fits an Int24 whole, the printed third reads back to the raw
// 0x5555 it came from, and the quoted code keeps its trailing blank.
TEST(FieldTypesTest, TextFormsReadBack) {
    StringInputStream in("-5 260 70000 0.333328247 \"raw \" export_movie");
    Int8 small;
    Int8 wrapped;
    Int24 flags;
    FixedPoint1616 third;
    FourCharacterCode code;
    CountedString name;
    in >> small >> wrapped >> flags >> third >> code >> name;
    EXPECT_EQ(small.value, -5);
    EXPECT_EQ(wrapped.value, 4);
    EXPECT_EQ(flags.value, 70000);
    EXPECT_EQ(third.raw, 0x00005555u);
    EXPECT_EQ(code.value, "raw ");
    EXPECT_EQ(name.value, "export_movie");
}

// A word where a number should be sets the stream's fail state and leaves the raw value the field
// already held, here 7.
TEST(FieldTypesTest, MalformedTextFailsTheStreamAndKeepsTheValue) {
    StringInputStream in("many");
    FixedPoint1616 rate(7);
    in >> rate;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(rate.raw, 7u);
}

// PrintField writes the name and value markers followed by two blanks; the 16.16 value prints as
// 1.5, the unsigned short 0x8000 as 32768 and the int as -3.
TEST(FieldTypesTest, FieldLinesMarkNameAndValue) {
    Testing::CapturedLog captured;
    PrintField(captured.log, "rate", FixedPoint1616(0x00018000));
    captured.log << '\n';
    PrintField(captured.log, "mode", static_cast<unsigned short>(0x8000));
    captured.log << '\n';
    PrintField(captured.log, "id", -3);
    EXPECT_EQ(captured.Text(), Testing::Named("rate") + Testing::Valued("1.5") + "  \n" + Testing::Named("mode") +
                                   Testing::Valued("32768") + "  \n" + Testing::Named("id") + Testing::Valued("-3") +
                                   "  \n");
}

}  // namespace
}  // namespace Nelo::QuickTime
