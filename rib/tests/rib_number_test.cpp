#include "rib/rib_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

namespace Nelo {
namespace {

TEST(RibNumberTest, FloatsConvertTheLeadingPart) {
    const std::pair<const char*, float> cases[] = {
        {"0.5", 0.5f},       {"-2e-3", -2e-3f}, {"+.5", 0.5f},   {"1.", 1.0f},     {"7E+2", 700.0f},
        {"1 2 3", 1.0f},     {"\"x\"", 0.0f},   {"", 0.0f},      {"+-1", 0.0f},    {"  3", 3.0f},
        {"1e", 1.0f},        {"-", 0.0f},       {"0.1", 0.1f},   {"1e-50", 0.0f},  {"16777217", 16777216.0f},
        {"3.4028234663852886e38", 3.4028234663852886e38f},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(RibTextToFloat(text), value) << text;
    EXPECT_EQ(RibTextToFloat("1e999"), INFINITY);
    EXPECT_EQ(RibTextToFloat("-1e999"), -INFINITY);
}

// Plain decimals take a shorter road that must give the correctly rounded
// double, as from_chars does, before the rounding to float.
TEST(RibNumberTest, PlainDecimalsRoundAsFromChars) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const int whole = int(random() % 12), fraction = int(random() % 24);
        for (int d = 0; d < whole; ++d) text += char('0' + random() % 10);
        if (fraction > 0 || random() % 2) text += '.';
        for (int d = 0; d < fraction; ++d) text += char('0' + random() % 10);
        double expected = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), expected).ec != std::errc()) continue;
        ASSERT_EQ(RibTextToFloat(text), static_cast<float>(expected)) << text;
        RibPlainNumber plain;
        const char* stop = RibScanPlainNumber(text.data(), text.data() + text.size(), plain);
        ASSERT_EQ(stop, text.data() + text.size()) << text;
        if (!plain.exact) continue;
        ASSERT_EQ(RibPlainToFloat(plain), static_cast<float>(expected)) << text;
        ASSERT_EQ(RibPlainToInt(plain), RibTextToInt(text)) << text;
    }
    for (const char* text : {"2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999.5", "-0.9", "7."}) {
        RibPlainNumber plain;
        RibScanPlainNumber(text, text + std::strlen(text), plain);
        EXPECT_EQ(RibPlainToInt(plain), RibTextToInt(text)) << text;
    }
    // Halfway cases and the edges of the exact range.
    for (const char* text : {"9007199254740993", "9007199254740992.5", "0.1000000000000000055511151231257827",
                             "1.00000005960464477539062500", "3.4028235677973366e38", "16777216.5", "-0", "0.0000"})
        EXPECT_EQ(RibTextToFloat(text), static_cast<float>(std::strtod(text, nullptr))) << text;
    EXPECT_TRUE(std::signbit(RibTextToFloat("-0")));
}

// Eight characters at a time: the run of digits ends at the first other
// byte whatever follows it, and its value is that of the digits.
TEST(RibNumberTest, EightCharactersAtATime) {
    if constexpr (std::endian::native != std::endian::little) {
        GTEST_SKIP() << "the eight-character path serves little-endian machines";
    }
    std::mt19937_64 random(5);
    const unsigned char others[] = {0x00, '/', ':', ' ', '.', 'e', 0x2F, 0x3A, 0x40, 0xC0, 0xF9, 0xFA, 0xFF};
    for (int length = 0; length <= 8; ++length)
        for (unsigned char other : others)
            for (int trial = 0; trial < 20; ++trial) {
                unsigned char bytes[8];
                std::uint64_t value = 0;
                for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(random());
                for (int i = 0; i < length; ++i) {
                    bytes[i] = static_cast<unsigned char>('0' + random() % 10);
                    value = value * 10 + (bytes[i] - '0');
                }
                if (length < 8) bytes[length] = other;
                std::uint64_t chunk;
                std::memcpy(&chunk, bytes, 8);
                ASSERT_EQ(RibDigitsAhead(chunk), length) << int(other);
                if (length > 0) {
                    ASSERT_EQ(RibEightDigits(chunk << (64 - 8 * length)), value);
                }
            }
}

#if defined(__SSE2__)
// What the scanner makes of a plain number at begin and the blanks after it
// one character at a time: where the blanks end, or null when that is no
// token of its shortcut.
const char* LongRoad(const char* begin, const char* end, RibPlainNumber& number, const char*& stop) {
    stop = RibScanPlainNumber(begin, end, number);
    if (!stop || stop == end || *stop == 'e' || *stop == 'E') return nullptr;
    const char* after = stop;
    while (after != end && (*after == ' ' || *after == '\t')) ++after;
    return after == end || *after == '\0' ? nullptr : after;
}

// The sixteen-character road settles exactly the tokens of the long road
// that end within sixteen characters, with the same parts; text is padded
// with a character that ends no token.
::testing::AssertionResult SameRoad(const std::string& text, bool* short_road = nullptr) {
    char buffer[48];
    std::memset(buffer, ';', sizeof buffer);
    std::memcpy(buffer, text.data(), std::min(text.size(), sizeof buffer));
    RibPlainNumber fast, slow;
    const char *fast_stop = nullptr, *slow_stop = nullptr;
    const char* fast_end = RibScanShortPlainNumber(buffer, fast, fast_stop);
    const char* slow_end = LongRoad(buffer, buffer + sizeof buffer, slow, slow_stop);
    if (short_road) *short_road = fast_end != nullptr;
    const std::string shown = "\"" + text + "\" (" + std::to_string(text.size()) + " characters)";
    if (!fast_end) {
        if (slow_end && slow_end - buffer < 16) return ::testing::AssertionFailure() << "short road missed " << shown;
        return ::testing::AssertionSuccess();
    }
    if (!slow_end) return ::testing::AssertionFailure() << "short road took " << shown;
    if (fast_end != slow_end || fast_stop != slow_stop || fast.digits != slow.digits ||
        fast.fraction != slow.fraction || fast.negative != slow.negative || fast.exact != slow.exact || !fast.exact)
        return ::testing::AssertionFailure() << "roads differ on " << shown << ": digits " << fast.digits << "/"
                                             << slow.digits << ", fraction " << fast.fraction << "/" << slow.fraction;
    return ::testing::AssertionSuccess();
}

// Every number form with every follower: the short road takes the common
// short forms, leaves the rest to the long road, and converts what it takes
// as from_chars does.
TEST(RibNumberTest, SixteenCharactersAtATime) {
    const char* forms[] = {"0", "7", "-7", "+7", "42.", "-1.", "+3.", ".5", "-.5", "+.25", "-0", "-0.0", "0.000001",
                           "-0.123456", "123.456", "0.5000000", "999999999999999", "-99999999999999",
                           "1234567.8901234", "00000000000001.5", "-.000000000001", "16777217", "1e5", "-.5e-3",
                           "6E2", "1.", "-", "+", ".", "-.", "+-1", "1234567890123456789", "12345678901234567890",
                           "-12345678901234567890.5", "1.7976931348623157e308", "3.5e38", "1.4e-45",
                           "0.000000000000000000000000000000000000000000001", "9007199254740993",
                           "0.1000000000000000055511151231257827", "1.00000005960464477539062500"};
    const std::string tails[] = {" ", "\t", "  \t ", "]", "\n", "\r\n", "[", "\"s\"", "#", "", std::string(1, '\0'),
                                 " " + std::string(1, '\0'), "e", "E3", " e", "x", ".", "-", std::string(15, ' ')};
    const std::size_t common = 16;  // the first forms, which a blank after them must send the short road
    for (std::size_t f = 0; f < std::size(forms); ++f)
        for (const std::string& tail : tails) {
            const std::string text = forms[f];
            bool short_road = false;
            ASSERT_TRUE(SameRoad(text + tail, &short_road));
            if (tail == " " && f < common) {
                EXPECT_TRUE(short_road) << text;
            }
            if (!short_road) continue;
            RibPlainNumber number;
            const char* stop = nullptr;
            std::string padded = text + tail + std::string(32, ';');
            RibScanShortPlainNumber(padded.data(), number, stop);
            double expected = 0;
            const char* digits = text.data() + (text[0] == '+');  // from_chars takes no plus sign
            ASSERT_EQ(std::from_chars(digits, text.data() + text.size(), expected).ec, std::errc()) << text;
            EXPECT_EQ(RibPlainToFloat(number), static_cast<float>(expected)) << text;
            EXPECT_EQ(std::signbit(RibPlainToFloat(number)), std::signbit(expected)) << text;
            EXPECT_EQ(RibPlainToInt(number), RibTextToInt(text)) << text;
        }
}

// Random texts of number characters, blanks and others at every length
// around sixteen: both roads agree.
TEST(RibNumberTest, SixteenCharactersAgreeWithTheLongRoad) {
    std::mt19937_64 random(3);
    const char alphabet[] = "0123456789012345678901234567890123456789-+..  \teEx\n]";
    for (int i = 0; i < 300000; ++i) {
        std::string text(random() % 22, ' ');
        for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
        if (random() % 50 == 0 && !text.empty()) text[random() % text.size()] = '\0';
        ASSERT_TRUE(SameRoad(text));
    }
}
#endif

TEST(RibNumberTest, IntegersStopAtTheFirstOtherCharacter) {
    const std::pair<const char*, int> cases[] = {
        {"2.9", 2},         {"1e3", 1},           {"-7", -7},           {"+5", 5},
        {"", 0},            {"x", 0},             {"640.7", 640},       {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN}, {"-2147483648", INT_MIN}, {"2147483647", INT_MAX},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(RibTextToInt(text), value) << text;
}

// Scene files are the same in every locale: a decimal comma changes nothing.
TEST(RibNumberTest, LocaleDoesNotMatter) {
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    std::string previous = saved ? saved : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    EXPECT_EQ(RibTextToFloat("0.5"), 0.5f);
    EXPECT_EQ(RibTextToFloat("1e999"), INFINITY);
    std::setlocale(LC_NUMERIC, previous.c_str());
}

}  // namespace
}  // namespace Nelo
