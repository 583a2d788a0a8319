#pragma once
// Number conversion of RIB texts, the same in every locale: the leading part
// of the text is converted as the C library does in the "C" locale (a float is
// converted in double precision and then narrowed), and a text without a
// number gives 0.

#include <string_view>

namespace Nelo {

float RibTextToFloat(std::string_view text);
// Decimal integer: optional sign and digits, stopping at the first other
// character ("2.9" gives 2, "1e3" gives 1); saturates at the int range.
int RibTextToInt(std::string_view text);

}  // namespace Nelo
