#pragma once
// Number conversion of RIB texts, the same in every locale: the leading part
// of the text is converted as the C library does in the "C" locale (a float is
// converted in double precision and then narrowed), and a text without a
// number gives 0.

#include <cstdint>
#include <string_view>

namespace Nelo {

float RibTextToFloat(std::string_view text);
// Decimal integer: optional sign and digits, stopping at the first other
// character ("2.9" gives 2, "1e3" gives 1); saturates at the int range.
int RibTextToInt(std::string_view text);

// A plain decimal (sign, digits, point, digits) taken apart as it is read:
// all of its digits as one integer and how many follow the point (-1 without
// a point). Exact while that integer is at most 2^53 and at most 22 digits
// follow the point: then both conversions below give what RibTextToFloat and
// RibTextToInt give for its text, without reading it again.
struct RibPlainNumber {
    std::uint64_t digits = 0;
    int fraction = -1;
    bool negative = false;
    bool exact = true;
};
// Reads a plain decimal from begin, never at or past end: where it stopped,
// or null when it has no digit.
const char* RibScanPlainNumber(const char* begin, const char* end, RibPlainNumber& number);
// Exact numbers only.
float RibPlainToFloat(const RibPlainNumber& number);
int RibPlainToInt(const RibPlainNumber& number);

}  // namespace Nelo
