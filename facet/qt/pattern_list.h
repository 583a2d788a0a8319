#pragma once
// Wildcard patterns ("image/*") that a whole text must match. Qt 5's
// wildcard regular expressions (Core5Compat) let "*" cross "/", as MIME types need.

#include <QtCore5Compat/QRegExp>

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class PatternList {
public:
    explicit PatternList(const String& text);
    // One case-sensitive pattern per part of the text between blanks and commas.
    void Set(const String& text);
    // True when any pattern matches the whole text; false for no patterns.
    bool Match(const String& text) const;
    std::size_t Number() const { return patterns_.Number(); }

private:
    OwnedVector<QRegExp> patterns_;
};

}  // namespace Nelo
