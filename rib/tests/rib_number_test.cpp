#include "rib/rib_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <climits>
#include <cmath>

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
