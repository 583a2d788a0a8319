#pragma once
// Readable type names and the marks that coloured debug dumps put around
// names and values.

#include "core/matrix.h"
#include "core/string.h"

namespace Nelo {

class OutputStream;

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

// Writes the matrix as four rows in the value marks, decimal points aligned
// per column, the first row after the marked label and ": " (no label when it
// is empty), then an empty line. Line feeds go to text streams only.
OutputStream& DumpMatrix(OutputStream& stream, const char* label, const Matrix& matrix);

}  // namespace Nelo
