#pragma once
// The arithmetic of the panel layout tree, kept apart from the widgets: the
// "sizes" text of a splitter node and the sizes a splitter takes when one of
// its widgets is split in two or removed.

#include <vector>

#include "core/string.h"

namespace Nelo::Facet {

// The parts of the text between blanks, tabs, carriage returns and line
// feeds, each read as strtol reads base 10 ("12ab" gives 12, "ab" gives 0).
// Values beyond int clamp to its range.
std::vector<int> ParseSizes(const String& text);
// "%d" each, joined by single blanks; the empty text for no sizes.
String SizesText(const std::vector<int>& sizes);

// The entry at `at` split in two: at / 2 first, the rest second. Sizes with
// no entry at `at` come back unchanged.
std::vector<int> InsertedSizes(const std::vector<int>& sizes, int at);
// The entry at `at` removed, its size given to its next neighbour, or to its
// previous one when it is the last. Fewer than two sizes, or no entry at
// `at`, come back unchanged.
std::vector<int> MergedSizes(const std::vector<int>& sizes, int at);

}  // namespace Nelo::Facet
