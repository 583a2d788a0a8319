/*
 * Plain vector arithmetic behind the splitters: the layout's "sizes" text read and written, and
 * the sizes a splitter takes when one widget splits in two or leaves, so that the other widgets
 * keep theirs.
 */
#include "facet/panels/panel_layout.h"

#include <climits>
#include <cstdlib>

namespace Nelo::Facet {

std::vector<int> ParseSizes(const String& text) {
    std::vector<int> sizes;
    for (const String* part : Split(text, " \t\r\n")) {
        const long value = std::strtol(part->c_str(), nullptr, 10);
        // strtol returns a long, which may be wider than int, so the value is clamped before it is
        // narrowed.
        sizes.push_back(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value));
    }
    return sizes;
}

String SizesText(const std::vector<int>& sizes) {
    String text;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0) text += ' ';
        text += String(sizes[i]);
    }
    return text;
}

std::vector<int> InsertedSizes(const std::vector<int>& sizes, int at) {
    if (at < 0 || static_cast<std::size_t>(at) >= sizes.size()) return sizes;
    std::vector<int> result;
    result.reserve(sizes.size() + 1);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (static_cast<int>(i) == at) {
            // An odd size gives the extra unit to the second half: {100, 301} at 1 gives {100,
            // 150, 151}.
            result.push_back(sizes[i] / 2);
            result.push_back(sizes[i] - sizes[i] / 2);
        } else {
            result.push_back(sizes[i]);
        }
    }
    return result;
}

std::vector<int> MergedSizes(const std::vector<int>& sizes, int at) {
    const int n = static_cast<int>(sizes.size());
    if (n < 2 || at < 0 || at >= n) return sizes;
    // The last entry merges into the one before it: {100, 200, 300} at 2 gives k = 1 and {100,
    // 500}, while at 0 gives {300, 300}.
    const int k = at <= n - 2 ? at : n - 2;
    std::vector<int> result;
    result.reserve(sizes.size() - 1);
    for (int i = 0; i < n; ++i) {
        if (i == k) {
            result.push_back(sizes[k] + sizes[k + 1]);
            ++i;
        } else {
            result.push_back(sizes[i]);
        }
    }
    return result;
}

}  // namespace Nelo::Facet
