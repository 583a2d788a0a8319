#pragma once
// What the program was built from and where: fixed when the program is built.

#include "core/string.h"

namespace Nelo {

// The source revision number in decimal.
String BuildRevision();
// The name of the machine that built the program.
String BuildHost();
// The operating-system release of that machine.
String BuildOs();
// Day-month-year hours:minutes, the month as three English letters: "30-Apr-2008 11:34".
String BuildDate();
String BuildPlatform();
// Major, minor and patch number of the compiler, joined by ".".
String CompilerVersion();

}  // namespace Nelo
