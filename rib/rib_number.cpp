/*
 * Converts RIB number texts to float and int the same way in every locale. RibTextToFloat tries
 * the inline plain-decimal scanner first, then from_chars, and only then strtod_l in a "C" locale
 * created once. RibTextToInt reads the sign and digits itself and saturates.
 */
#include "rib/rib_number.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

#include "core/string.h"

namespace Nelo {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The slow road for what the fast conversion refuses (hexadecimal, "inf",
// "nan", out-of-range values): strtod in the "C" locale on a terminated copy.
double SlowConversion(std::string_view text) {
    // Created on the first call and kept for the rest of the process; the copy below supplies the
    // terminator that strtod_l needs.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    String copy(text);
    return strtod_l(copy.c_str(), nullptr, c_locale);
}


}  // namespace

int RibPlainToInt(const RibPlainNumber& number) {
    // The digits before the point; an exact number has fewer than 16 digits.
    std::uint64_t whole = number.digits;
    // With 16 or more digits after the point, an exact number (at most 2^53 < 10^16) has no whole
    // part. Example: digits 12345 with fraction 2 gives 123.
    if (number.fraction > 0) whole = number.fraction < 16 ? whole / RIB_POWERS_OF_TEN[number.fraction] : 0;
    // One more for negatives, so "-2147483648" reaches INT_MIN without overflowing.
    const std::uint64_t limit = std::uint64_t(INT_MAX) + (number.negative ? 1 : 0);
    if (whole > limit) whole = limit;
    return number.negative ? static_cast<int>(-static_cast<long long>(whole)) : static_cast<int>(whole);
}

float RibTextToFloat(std::string_view text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    RibPlainNumber plain;
    // The whole text must be one exact plain decimal; trailing blanks or an exponent take the
    // slower roads below.
    if (const char* stop = RibScanPlainNumber(begin, end, plain); stop && stop == end && plain.exact)
        return RibPlainToFloat(plain);
    while (begin != end && IsBlank(*begin)) ++begin;
    const char* digits = begin;
    if (digits != end && *digits == '+') {
        ++digits;  // from_chars takes no plus sign
        // strtod reads "+-5" as no number, giving 0, but from_chars would read the "-5" left after
        // the plus.
        if (digits != end && *digits == '-') return 0;
    }
    double value = 0;
    if (std::from_chars(digits, end, value, std::chars_format::general).ec == std::errc())
        return static_cast<float>(value);
    // Reached when from_chars fails, including on a text without a number, which strtod_l turns
    // into 0.
    return static_cast<float>(SlowConversion(std::string_view(begin, static_cast<std::size_t>(end - begin))));
}

int RibTextToInt(std::string_view text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && IsBlank(*begin)) ++begin;
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
    long long value = 0;
    for (; begin != end && *begin >= '0' && *begin <= '9'; ++begin) {
        value = value * 10 + (*begin - '0');
        // Capping at INT_MAX + 1 keeps value from overflowing on long digit runs and still allows
        // INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
            break;
        }
    }
    if (negative) return static_cast<int>(-value);
    // Example: "99999999999" stops at the cap 2147483648 and gives INT_MAX; with a minus sign it
    // gives INT_MIN.
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace Nelo
