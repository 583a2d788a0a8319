#pragma once
// Number conversion of RIB texts, the same in every locale: the leading part
// of the text is converted as the C library does in the "C" locale (a float is
// converted in double precision and then narrowed), and a text without a
// number gives 0.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A plain decimal as the scanner hands it out: its parts and its text.
struct RibPlainToken {
    RibPlainNumber number;
    std::string_view text;
};

inline constexpr std::uint64_t RIB_POWERS_OF_TEN[] = {1,
                                                      10,
                                                      100,
                                                      1000,
                                                      10000,
                                                      100000,
                                                      1000000,
                                                      10000000,
                                                      100000000,
                                                      1000000000,
                                                      10000000000,
                                                      100000000000,
                                                      1000000000000,
                                                      10000000000000,
                                                      100000000000000,
                                                      1000000000000000,
                                                      10000000000000000,
                                                      100000000000000000,
                                                      1000000000000000000,
                                                      10000000000000000000u};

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
    if (p != end) {
        // Without a branch: signs come in no order a predictor could follow.
        const char c = *p;
        number.negative = c == '-';
        p += (c == '-') | (c == '+');
    }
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

#if defined(__SSE2__)
// The value of the first length digit characters at text (0 to 16 of them;
// 16 characters must be readable there).
inline std::uint64_t RibDigitsValue(const char* text, int length) {
    std::uint64_t first, second;
    std::memcpy(&first, text, 8);
    std::memcpy(&second, text + 8, 8);
    // Shifts in two halves, as a shift by 64 would be undefined: the bytes
    // past the digits move out, and RibEightDigits takes the zeros that come
    // in at the low end as leading zeros.
    if (length <= 8) {
        const int half = 32 - 4 * length;
        return RibEightDigits((first << half) << half);
    }
    const int half = 64 - 4 * length;
    return RibEightDigits(first) * RIB_POWERS_OF_TEN[length - 8] + RibEightDigits((second << half) << half);
}

// The common case of RibScanPlainNumber and the blanks after it, settled by
// sixteen characters classified at once: a plain decimal followed by blanks
// (spaces and tabs) and then another character that is neither NUL nor
// begins an exponent ("e" or "E" right after the digits), all within the
// first sixteen characters at begin. Then number is set as RibScanPlainNumber
// sets it (such a number has at most 15 digits and is exact), stop is where
// the number ends, and the result is where the blanks end. Else null, and
// RibScanPlainNumber decides. 32 characters must be readable from begin.
[[gnu::always_inline]] inline const char* RibScanShortPlainNumber(const char* begin, RibPlainNumber& number, const char*& stop) {
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
    const __m128i offset = _mm_sub_epi8(text, _mm_set1_epi8('0'));
    const unsigned digit = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset)));
    const unsigned point = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('.'))));
    const unsigned blank = unsigned(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(text, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(text, _mm_set1_epi8('\t')))));
    const unsigned nul = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_setzero_si128())));
    const unsigned exponent =
        unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(text, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'))));
    const char first = begin[0];
    const int sign = (first == '-') | (first == '+');
    const int whole = std::countr_one(digit >> sign);
    const int after_whole = sign + whole;
    const int has_point = int((point >> after_whole) & 1);
    // Without a point, no fraction: the mask of -0 keeps none of its count.
    const int fraction = std::countr_one(digit >> (after_whole + 1)) & -has_point;
    const int length = after_whole + has_point + fraction;
    if (length >= 16 || whole + fraction == 0) return nullptr;
    const int end = length + std::countr_one(blank >> length);
    if (end >= 16 || (((nul >> end) | (exponent >> length)) & 1)) return nullptr;
    const std::uint64_t fraction_digits = RibDigitsValue(begin + after_whole + has_point, fraction);
    number.digits = RibDigitsValue(begin + sign, whole) * RIB_POWERS_OF_TEN[fraction] + fraction_digits;
    number.fraction = has_point ? fraction : -1;
    number.negative = first == '-';
    number.exact = true;
    stop = begin + length;
    return begin + end;
}
#endif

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
