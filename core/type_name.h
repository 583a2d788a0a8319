#pragma once
// Readable type names and the marks that coloured debug dumps put around
// names and values.

#include "core/string.h"

namespace Nelo {

// The readable name of a type-information name (typeid(T).name()). With
// strip_namespace every "Nelo::" is removed. Raises "Failed to demangle: " +
// name when the runtime cannot demangle it.
String TypeName(const char* name, bool strip_namespace);

// Fixed ANSI colour sequences, written whatever the output is.
const String& DumpNameStart();   // magenta
const String& DumpNameEnd();     // reset
const String& DumpValueStart();  // cyan
const String& DumpValueEnd();    // reset
const String& DumpOtherStart();  // cyan
const String& DumpOtherEnd();    // reset

}  // namespace Nelo
