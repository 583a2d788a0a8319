#pragma once

#include <limits>

namespace Nelo {

// A value range, minimum then maximum. The default range is empty: minimum
// the largest value, maximum the lowest.
template <typename T>
struct Range {
    T min = std::numeric_limits<T>::max();
    T max = std::numeric_limits<T>::lowest();

    constexpr Range() = default;
    constexpr Range(T minimum, T maximum) : min(minimum), max(maximum) {}
    friend constexpr bool operator==(const Range&, const Range&) = default;

    constexpr bool IsEmpty() const { return max < min; }
};

}  // namespace Nelo
