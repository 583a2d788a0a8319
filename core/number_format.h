#pragma once
// Numbers with units as people read them in logs and status lines: a value
// scaled to an exponent that is a multiple of 3, a chosen number of significant
// digits and the prefixed unit ("1.536 k", "250.0 ms", "44.10 kHz").

#include <cstdint>

#include "core/string.h"

namespace Nelo {

struct NumberFormat {
    int significant_digits = 4;
    int min_decimals = 0;
    // The largest mantissa shown before the next prefix up is taken.
    float unit_magnitude = 1000.0f;
    // When used, its size chooses the exponent and decimals, so that a column
    // of values shares one prefix.
    double reference_value = 0.0;
    bool use_reference_value = false;
    // When used, the smallest step worth showing sets the decimals.
    double resolution_step = 0.0;
    bool use_resolution_step = false;
    bool space_before_unit = true;
    // Every unit of a formatter is padded to one width.
    bool padded_units = false;
};

enum UnitKind {
    UNIT_SI = 0,
    UNIT_DURATION = 1,
    UNIT_FREQUENCY = 2,
    UNIT_SECONDS = 3,
    UNIT_COUNT = 4,
    UNIT_PERCENT = 5,
};

struct Mantissa {
    String text;
    int exponent;
};

// The value scaled to an exponent in [least, greatest], printed.
Mantissa FormatMantissa(double value, const NumberFormat& format, int least_exponent, int greatest_exponent);

String FormatSI(double value, const NumberFormat& format = NumberFormat());
String FormatSeconds(double seconds, const NumberFormat& format = NumberFormat());
String FormatFrequency(double hertz, const NumberFormat& format = NumberFormat());
// The fraction times 100.
String FormatPercent(double fraction, const NumberFormat& format = NumberFormat());
// Counts up to the unit magnitude print exactly, larger ones with a prefix.
String FormatCount(std::int64_t count, const NumberFormat& format);
String FormatMemory(std::int64_t bytes);
// Any kind outside UnitKind gives the empty text.
String FormatWithUnit(double value, int kind, const NumberFormat& format = NumberFormat());

// Days, hours, minutes and seconds: compact "1d01h01m", "1m59s", "3.5s", or
// spelled "1 day 1 hr 1 min", "1 min 1 sec", "1.0 secs".
String FormatDuration(float seconds, bool compact);

// The word with "s" unless the count is exactly 1.
String Plural(const String& word, long long count);
// "3 files".
String CountText(const String& word, long long count);

}  // namespace Nelo
