/*
 * Checks the number formatters against fixed tables of inputs and the exact strings expected from
 * them. Each table is walked in a loop, and the failing input is streamed after the assertion so
 * that a mismatch names it. The tables cover several cases: memory and count values with metric
 * prefixes, seconds, SI values, frequencies and percentages, format options on NumberFormat, the
 * dispatch by unit kind, durations in compact and spelled form, and plural words.
 */
#include "core/number_format.h"

#include <gtest/gtest.h>

namespace Nelo {
namespace {

// One table row: the number given to a formatter and the exact text it must return.
struct Case {
    double value;
    const char* expected;
};

TEST(NumberFormatTest, Memory) {
    // The expected strings show four significant digits once a prefix is chosen, as with 65536
    // giving 65.54 k. Values up to 1000 stay whole, while 1001 already takes k. 999999 gives
    // 1000.0 k, not 1.000 M. A negative value keeps its sign in front.
    const Case cases[] = {
        {0, "0"},           {5, "5"},           {999, "999"},           {1000, "1000"},
        {1001, "1.001 k"},  {1536, "1.536 k"},  {65536, "65.54 k"},     {999999, "1000.0 k"},
        {1000000, "1.000 M"}, {1048576, "1.049 M"}, {123456789, "123.5 M"}, {5000000000.0, "5.000 G"},
        {-5000, "-5.000 k"},
    };
    // The table holds doubles, so each value is cast to the int64_t that FormatMemory takes.
    for (const Case& c : cases) EXPECT_EQ(FormatMemory(static_cast<std::int64_t>(c.value)), c.expected) << c.value;
    NumberFormat padded;
    padded.padded_units = true;
    // With padded_units, a value that gets no prefix still ends with a blank, so that "5 " lines
    // up with "5.000 k".
    EXPECT_EQ(FormatCount(5, padded), "5 ");
    // The largest int64 value, about 9.223e18, reaches the E prefix.
    EXPECT_EQ(FormatCount(INT64_MAX, NumberFormat()), "9.223 E");
}

TEST(NumberFormatTest, UnitsAndPrefixes) {
    // Seconds take only the smaller prefixes (ms, us): 12345 stays "12345 s", with no k.
    const Case seconds[] = {
        {0, "0.000 s"},     {0.0005, "500.0 us"}, {0.00123, "1.230 ms"}, {0.25, "250.0 ms"},
        {1.5, "1.500 s"},   {59.9, "59.90 s"},    {120, "120.0 s"},      {12345, "12345 s"},
    };
    for (const Case& c : seconds) EXPECT_EQ(FormatSeconds(c.value), c.expected) << c.value;
    // FormatSI leaves an empty prefix as a trailing blank ("1.500 "). Above G it grows the
    // mantissa instead, so 3e12 gives 3000 G.
    const Case si[] = {
        {0.001234, "1.234 m"}, {0.5, "500.0 m"}, {1.5, "1.500 "},   {12345, "12.35 k"},
        {25000000, "25.00 M"}, {3e12, "3000 G"}, {-0.002, "-2.000 m"},
    };
    for (const Case& c : si) EXPECT_EQ(FormatSI(c.value), c.expected) << c.value;
    // The table expects no milli prefix for frequencies: 0.5 gives "0.500 Hz".
    const Case frequencies[] = {
        {50, "50.00 Hz"}, {440, "440.0 Hz"}, {44100, "44.10 kHz"}, {2.4e9, "2.400 GHz"}, {0.5, "0.500 Hz"},
    };
    for (const Case& c : frequencies) EXPECT_EQ(FormatFrequency(c.value), c.expected) << c.value;
    // The value is a fraction, scaled by 100: 0.1234 gives 12.34 %, and 12.5 gives 1250 %.
    const Case percents[] = {
        {0.5, "50.00 %"}, {0.1234, "12.34 %"}, {0.00012, "0.012 %"}, {-0.5, "-50.00 %"}, {12.5, "1250 %"},
    };
    for (const Case& c : percents) EXPECT_EQ(FormatPercent(c.value), c.expected) << c.value;
}

TEST(NumberFormatTest, FormatOptions) {
    NumberFormat padded;
    padded.padded_units = true;
    EXPECT_EQ(FormatSeconds(2, padded), "2.000 s ");
    EXPECT_EQ(FormatFrequency(50, padded), "50.00 Hz ");
    EXPECT_EQ(FormatSI(1.5, padded), "1.500  ");

    NumberFormat tight;
    tight.space_before_unit = false;
    EXPECT_EQ(FormatSeconds(0.25, tight), "250.0ms");
    EXPECT_EQ(FormatPercent(0.5, tight), "50.00%");
    EXPECT_EQ(FormatMemory(1536), "1.536 k");
    EXPECT_EQ(FormatCount(1536, tight), "1.536k");

    NumberFormat reference;
    // A reference value fixes the prefix: with 5000 the k prefix is used, so 20 prints as 0.020 k
    // rather than 20.00.
    reference.use_reference_value = true;
    reference.reference_value = 5000;
    EXPECT_EQ(FormatSI(20, reference), "0.020 k");
    // For zero, the reference picks exponent 0. Without one, zero takes -3, the upper end of the
    // range -9 to -3.
    EXPECT_EQ(FormatMantissa(0, reference, -9, 9).exponent, 0);
    EXPECT_EQ(FormatMantissa(0, NumberFormat(), -9, -3).exponent, -3);

    NumberFormat decimals;
    // min_decimals forces at least two decimals even where the value would otherwise print whole
    // (12345 s).
    decimals.min_decimals = 2;
    EXPECT_EQ(FormatSeconds(12345, decimals), "12345.00 s");

    // The resolution step sets the number of decimals written for pi. Steps of 0.1, 0.25 and 0.5
    // give one decimal, 0.02 gives two, 1 gives none, and 0.001 and 0.01 give three.
    const Case steps[] = {
        {0.1, "3.1 "}, {0.25, "3.1 "}, {0.5, "3.1 "}, {0.02, "3.14 "}, {1, "3 "}, {0.001, "3.142 "}, {0.01, "3.142 "},
    };
    for (const Case& c : steps) {
        NumberFormat step;
        step.use_resolution_step = true;
        step.resolution_step = c.value;
        EXPECT_EQ(FormatSI(3.14159, step), c.expected) << c.value;
    }
}

TEST(NumberFormatTest, WithUnitKinds) {
    // Each unit kind sends the value to its formatter. 1536.9 as a count gives 1.536 k, dropping
    // the fraction before formatting. The unknown kinds 6 and -1 give an empty string.
    EXPECT_EQ(FormatWithUnit(1.5, UNIT_SI), "1.500 ");
    EXPECT_EQ(FormatWithUnit(119.5, UNIT_DURATION), "1m59s");
    EXPECT_EQ(FormatWithUnit(440, UNIT_FREQUENCY), "440.0 Hz");
    EXPECT_EQ(FormatWithUnit(0.25, UNIT_SECONDS), "250.0 ms");
    EXPECT_EQ(FormatWithUnit(1536.9, UNIT_COUNT), "1.536 k");
    EXPECT_EQ(FormatWithUnit(0.5, UNIT_PERCENT), "50.00 %");
    EXPECT_EQ(FormatWithUnit(1, 6), "");
    EXPECT_EQ(FormatWithUnit(1, -1), "");
}

// A duration, with its expected compact form (FormatDuration(..., true)) and spelled-out form
// (false).
struct DurationCase {
    float seconds;
    const char* compact;
    const char* spelled;
};

TEST(NumberFormatTest, Durations) {
    // Under a minute, durations keep one decimal below 10 s (9.96 rounds to 10.0) and whole
    // seconds from there on. A minute or more pads the seconds to two digits, and an hour or more
    // drops the seconds. For example, 90061 = 86400 + 3600 + 60 + 1 gives 1d01h01m.
    const DurationCase cases[] = {
        {0, "0.0s", "0.0 secs"},
        {1, "1.0s", "1.0 secs"},
        {3.5f, "3.5s", "3.5 secs"},
        {9.96f, "10.0s", "10.0 secs"},
        {42, "42s", "42 secs"},
        {61, "1m01s", "1 min 1 sec"},
        {119.5f, "1m59s", "1 min 59 secs"},
        {3599, "59m59s", "59 mins 59 secs"},
        {3600, "1h00m", "1 hr 0 mins"},
        {3723, "1h02m", "1 hr 2 mins"},
        {90061, "1d01h01m", "1 day 1 hr 1 min"},
        {-75, "-1m15s", "-1 min 15 secs"},
    };
    for (const DurationCase& c : cases) {
        EXPECT_EQ(FormatDuration(c.seconds, true), c.compact) << c.seconds;
        EXPECT_EQ(FormatDuration(c.seconds, false), c.spelled) << c.seconds;
    }
}

TEST(NumberFormatTest, PluralWords) {
    // Only a count of exactly 1 keeps the singular; 0 and -1 both take the plural.
    EXPECT_EQ(Plural("file", 1), "file");
    EXPECT_EQ(Plural("file", 0), "files");
    EXPECT_EQ(Plural("file", -1), "files");
    EXPECT_EQ(CountText("file", 3), "3 files");
    EXPECT_EQ(CountText("file", 1), "1 file");
}

}  // namespace
}  // namespace Nelo
