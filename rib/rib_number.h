#pragma once
// Number conversion of RIB texts, the same in every locale: the leading part
// of the text is converted as the C library does in the "C" locale (a float is
// converted in double precision and then narrowed), and a text without a
// number gives 0.

#include <bit>
#include <cstdint>
#include <cstring>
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

inline constexpr std::uint64_t RIB_POWERS_OF_TEN[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// How many of the eight characters in chunk (the first in its lowest byte,
// as loaded on a little-endian machine) are decimal digits before the first
// other one. A byte is a digit when its high half is 3 and stays 3 after
// adding 6; a carry out of a byte only reaches later bytes, which lie past a
// character that is no digit already.
inline int RibDigitsAhead(std::uint64_t chunk) {
    constexpr std::uint64_t HIGH = 0xF0F0F0F0F0F0F0F0, THREES = 0x3030303030303030, SIXES = 0x0606060606060606;
    const std::uint64_t other = ((chunk & HIGH) ^ THREES) | (((chunk + SIXES) & HIGH) ^ THREES);
    return other == 0 ? 8 : std::countr_zero(other) / 8;
}

// The value of eight digit characters in chunk, the first the most
// significant; a byte of 0x30 or 0 both count as the digit 0.
inline std::uint64_t RibEightDigits(std::uint64_t chunk) {
    constexpr std::uint64_t MASK = 0x000000FF000000FF;
    constexpr std::uint64_t MUL1 = 100 + (1000000ULL << 32), MUL2 = 1 + (10000ULL << 32);
    std::uint64_t value = chunk & 0x0F0F0F0F0F0F0F0F;
    value = (value * 10) + (value >> 8);
    return (((value & MASK) * MUL1) + (((value >> 16) & MASK) * MUL2)) >> 32;
}

// Reads a plain decimal from begin, never at or past end: where it stopped,
// or null when it has no digit. Inline, as is the float conversion: the
// scanner and the parser run them for most of a scene's bytes.
inline const char* RibScanPlainNumber(const char* begin, const char* end, RibPlainNumber& number) {
    const char* p = begin;
    number = RibPlainNumber();
    if (p != end && (*p == '-' || *p == '+')) number.negative = *p++ == '-';
    // Up to 19 digits fit an unsigned 64-bit integer; more wrap around and
    // leave the number inexact.
    std::uint64_t digits = 0;
    auto run = [&] {
        const char* first = p;
        // Eight characters at a time while eight remain: the digits before
        // the first other character, converted together.
        if constexpr (std::endian::native == std::endian::little) {
            while (end - p >= 8) {
                std::uint64_t chunk;
                std::memcpy(&chunk, p, 8);
                const int length = RibDigitsAhead(chunk);
                if (length > 0)
                    digits = digits * RIB_POWERS_OF_TEN[length] + RibEightDigits(chunk << (64 - 8 * length));
                p += length;
                if (length < 8) return static_cast<int>(p - first);
            }
        }
        for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p)
            digits = digits * 10 + std::uint64_t(*p - '0');
        return static_cast<int>(p - first);
    };
    int count = run();
    if (p != end && *p == '.') {
        ++p;
        number.fraction = run();
        count += number.fraction;
    }
    if (count == 0) return nullptr;
    number.digits = digits;
    number.exact = count <= 19 && digits <= (std::uint64_t(1) << 53) && number.fraction <= 22;
    return p;
}

// Exact numbers only, for both conversions. Clinger's exact path: an integer
// of at most 2^53 and a power of ten of at most 10^22 are both exact doubles,
// so one division rounds the quotient correctly and gives the very double
// that from_chars gives.
inline float RibPlainToFloat(const RibPlainNumber& number) {
    static constexpr double POWERS[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double value = double(number.digits);
    if (number.fraction > 0) value /= POWERS[number.fraction];
    return static_cast<float>(number.negative ? -value : value);
}

int RibPlainToInt(const RibPlainNumber& number);

}  // namespace Nelo
