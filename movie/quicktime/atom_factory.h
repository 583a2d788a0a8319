#pragma once
// The atom factory of the reading path: a four-character type becomes a new
// atom of the class that the type calls for, ready for its body to be read.

#include "core/string.h"
#include "movie/quicktime/atom.h"

namespace Nelo::QuickTime {

// A new atom, owned by the caller, whose type is the given text. A type that
// is not known gives an unknown atom that keeps its bytes.
Atom* CreateAtom(const String& type);

}  // namespace Nelo::QuickTime
