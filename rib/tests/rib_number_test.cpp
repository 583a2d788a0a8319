#include "rib/rib_number.h"

#include <gtest/gtest.h>

#include <clocale>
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
