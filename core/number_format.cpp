/*
 * Turns numbers into readable text with a metric prefix or unit, and durations into days, hours,
 * minutes and seconds. FormatMantissa picks an exponent that is a multiple of 3 within the bounds
 * it is given, scales the value and prints it with a count of decimals taken from the significant
 * digits or the resolution step. Each unit formatter passes its UnitTable's bounds to
 * FormatMantissa and then appends the unit the table holds for the chosen exponent. Plural
 * supplies the word forms of the spelled durations.
 */
#include "core/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Nelo {

namespace {

// The units of one formatter, one per exponent from least to greatest in steps of 3.
struct UnitTable {
    // The smallest and largest exponents the table has a unit for; in every table here both are
    // multiples of 3.
    int least;
    int greatest;
    const char* units[7];
    const char* padded[7];

    const char* Unit(int exponent, bool padded_units) const {
        // Exponent -3 in SI_UNITS gives index (-3 - -9) / 3 = 2, the "m"; callers pass only
        // exponents already clamped into [least, greatest].
        int index = (exponent - least) / 3;
        return padded_units ? padded[index] : units[index];
    }
};

// The padded list replaces the empty or shorter unit with blanks, so that every entry of one table
// has the same width.
constexpr UnitTable SI_UNITS{-9, 9, {"n", "u", "m", "", "k", "M", "G"}, {"n", "u", "m", " ", "k", "M", "G"}};
constexpr UnitTable SECOND_UNITS{-9, 0, {"ns", "us", "ms", "s"}, {"ns", "us", "ms", "s "}};
constexpr UnitTable FREQUENCY_UNITS{0, 9, {"Hz", "kHz", "MHz", "GHz"}, {"Hz ", "kHz", "MHz", "GHz"}};
constexpr UnitTable COUNT_UNITS{0, 18, {"", "k", "M", "G", "T", "P", "E"}, {" ", "k", "M", "G", "T", "P", "E"}};

// Exact powers of ten for the exponents used here.
double PowerOfTen(int exponent) {
    double power = 1.0;
    for (int i = 0; i < std::abs(exponent); ++i) power *= 10.0;
    return exponent < 0 ? 1.0 / power : power;
}

double Scaled(double value, int exponent) {
    // Either way the factor applied is a positive power of ten, so no reciprocal of ten enters the
    // scaling.
    return exponent >= 0 ? value / PowerOfTen(exponent) : value * PowerOfTen(-exponent);
}

// A rounded-up or -down logarithm as an int, NaN and infinities clamped into range.
int ClampedInt(double value, int least, int greatest) {
    // NaN takes 0, pulled into the range; clamping before the cast keeps infinities and huge
    // values from overflowing the int.
    if (std::isnan(value)) return std::clamp(0, least, greatest);
    return static_cast<int>(std::clamp(value, static_cast<double>(least), static_cast<double>(greatest)));
}

String WithUnit(const Mantissa& mantissa, const UnitTable& table, const NumberFormat& format) {
    String text = mantissa.text;
    if (format.space_before_unit) text += ' ';
    return text + table.Unit(mantissa.exponent, format.padded_units);
}

String FormatOver(double value, const UnitTable& table, const NumberFormat& format) {
    return WithUnit(FormatMantissa(value, format, table.least, table.greatest), table, format);
}

}  // namespace

Mantissa FormatMantissa(double value, const NumberFormat& format, int least, int greatest) {
    const float third = 0.33333334f;
    // Only the size matters here; the sign stays in value and reaches the printed text through
    // Scaled.
    float size = static_cast<float>(std::fabs(format.use_reference_value ? format.reference_value : value));

    // Slightly more than a third, so that exactly unit_magnitude times 1000
    // goes one prefix up.
    double k = std::ceil((std::log10(static_cast<double>(size)) -
                          std::log10(static_cast<double>(format.unit_magnitude))) *
                         static_cast<double>(third));
    // For 1536 with unit_magnitude 1000: (3.186 - 3) * 0.333 = 0.062, ceiled to 1, gives exponent
    // 3. ClampedInt allows one step past each end of the range, and the next line clamps into the
    // table's bounds.
    int exponent = 3 * ClampedInt(k, least / 3 - 1, greatest / 3 + 1);
    exponent = std::clamp(exponent, least, greatest);
    // Zero would otherwise take the least exponent from its infinite negative logarithm; it is
    // shown unprefixed, or at greatest when that is negative.
    if (value == 0.0) exponent = std::min(0, greatest);

    float scaled = size * static_cast<float>(PowerOfTen(-exponent));
    // Places before the point: 1.536 gives ceil(0.186) = 1 and 500 gives 3; a value below 1 still
    // counts as 1 digit.
    int digits = scaled > 0 ? ClampedInt(std::ceil(std::log10(static_cast<double>(scaled))), 1, 400) : 1;

    int decimals;
    if (format.use_resolution_step) {
        float step = static_cast<float>(format.resolution_step * PowerOfTen(-exponent));
        // A step of 0.5 at exponent 0 gives floor(log10 0.5) = -1 and so 1 decimal; a step of 0
        // gives the largest count, 400.
        decimals = -ClampedInt(std::floor(std::log10(static_cast<double>(step))), -400, 400);
    } else {
        // With the default 4 significant digits, 1.536 (1 digit) gets 3 decimals and 500 (3
        // digits) gets 1, printing "500.0".
        decimals = format.significant_digits - digits;
    }
    // min_decimals can only raise the count, and the result always lies in 0 to 400.
    decimals = std::clamp(std::max(decimals, format.min_decimals), 0, 400);

    char number_format[16];
    // Builds a format such as "%.3f" for the count chosen above.
    std::snprintf(number_format, sizeof number_format, "%%.%df", decimals);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, number_format, Scaled(value, exponent));
    return {String(buffer), exponent};
}

String FormatSI(double value, const NumberFormat& format) { return FormatOver(value, SI_UNITS, format); }

String FormatSeconds(double seconds, const NumberFormat& format) { return FormatOver(seconds, SECOND_UNITS, format); }

String FormatFrequency(double hertz, const NumberFormat& format) { return FormatOver(hertz, FREQUENCY_UNITS, format); }

String FormatPercent(double fraction, const NumberFormat& format) {
    // Both exponent bounds are 0, so no prefix is chosen: 0.25 becomes 25, with 2 digits and 2
    // decimals, "25.00 %" by default.
    String text = FormatMantissa(fraction * 100.0, format, 0, 0).text;
    if (format.space_before_unit) text += ' ';
    return text + "%";
}

String FormatCount(std::int64_t count, const NumberFormat& format) {
    Mantissa mantissa = FormatMantissa(static_cast<double>(count), format, COUNT_UNITS.least, COUNT_UNITS.greatest);
    // Unscaled counts print exactly with %lld instead of the mantissa text, so 999 stays "999";
    // the unit follows with no space before it.
    if (mantissa.exponent == 0)
        return Format("%lld", static_cast<long long>(count)) + COUNT_UNITS.Unit(0, format.padded_units);
    return WithUnit(mantissa, COUNT_UNITS, format);
}

// Steps of 1000, as for any count, with the default format.
String FormatMemory(std::int64_t bytes) { return FormatCount(bytes, NumberFormat()); }

String FormatWithUnit(double value, int kind, const NumberFormat& format) {
    switch (kind) {
        case UNIT_SI: return FormatSI(value, format);
        // The format is not passed on; durations here always take the compact form.
        case UNIT_DURATION: return FormatDuration(static_cast<float>(value), true);
        case UNIT_FREQUENCY: return FormatFrequency(value, format);
        case UNIT_SECONDS: return FormatSeconds(value, format);
        case UNIT_COUNT: {
            // Truncated towards zero; out-of-range values saturate.
            double limit = 9.2e18;
            double clamped = std::isnan(value) ? 0.0 : std::clamp(value, -limit, limit);
            return FormatCount(static_cast<std::int64_t>(clamped), format);
        }
        case UNIT_PERCENT: return FormatPercent(value, format);
        default: return String();
    }
}

String FormatDuration(float seconds, bool compact) {
    if (seconds < 0) {
        String negative("-");
        // The sign is printed once and the size formatted as a positive duration.
        negative += FormatDuration(-seconds, compact);
        return negative;
    }
    // Durations beyond what the parts can count, and NaN, print as plain seconds.
    if (!(seconds < 1e15f)) return Format(compact ? "%.1fs" : "%.1f secs", static_cast<double>(seconds));

    // Divides by 60 through a float product: 3725 s gives 62 minutes, so 1 hour, 0 days and 2
    // minutes over, and rest = 3725 - 3720 = 5 seconds.
    long long total_minutes = static_cast<long long>(seconds * 0.016666668f);
    long long total_hours = total_minutes / 60;
    long long days = total_hours / 24;
    long long hours = total_hours - 24 * days;
    long long minutes = total_minutes - 60 * total_hours;
    float rest = seconds - 60.0f * static_cast<float>(total_minutes);
    long long whole = static_cast<long long>(rest);

    // The largest nonzero part chooses the form, and seconds appear only under an hour: 3725 s
    // prints "1h02m" here and "1 hr 2 mins" spelled out.
    if (compact) {
        if (days > 0) return Format("%lldd%02lldh%02lldm", days, hours, minutes);
        if (hours > 0) return Format("%lldh%02lldm", hours, minutes);
        if (minutes > 0) return Format("%lldm%02llds", minutes, whole);
        // Under ten seconds one decimal is kept, so 3.5 prints "3.5s"; from ten seconds on the
        // whole seconds are truncated.
        if (rest < 10) return Format("%.1fs", static_cast<double>(rest));
        return Format("%llds", whole);
    }
    if (days > 0)
        return Format("%lld %s %lld %s %lld %s", days, Plural("day", days).c_str(), hours, Plural("hr", hours).c_str(),
                      minutes, Plural("min", minutes).c_str());
    if (hours > 0)
        return Format("%lld %s %lld %s", hours, Plural("hr", hours).c_str(), minutes, Plural("min", minutes).c_str());
    if (minutes > 0)
        return Format("%lld %s %lld %s", minutes, Plural("min", minutes).c_str(), whole, Plural("sec", whole).c_str());
    if (rest < 10) return Format("%.1f secs", static_cast<double>(rest));
    return Format("%lld %s", whole, Plural("sec", whole).c_str());
}

// Zero takes the plural too: "0 secs".
String Plural(const String& word, long long count) { return count == 1 ? word : String(word + "s"); }

String CountText(const String& word, long long count) { return Format("%lld ", count) + Plural(word, count); }

}  // namespace Nelo
