#pragma once
// The report of a GLX frame-buffer configuration: one line of NAME=value pairs.

#include <cstddef>

#include "core/stream.h"
#include "core/string.h"
#include "gl/glx_types.h"

namespace Nelo {

struct NamedValue {
    const char* name;
    int value;
};

// The name of the first entry whose value matches, else "UNKNOWN".
String TableName(const NamedValue* table, std::size_t count, int value);
// The text from the position to its end; a negative position counts as 0 and
// one beyond the end gives the empty text.
String StringTail(const String& text, int position);

// Writes all 35 attributes of the configuration as "NAME=value " (the name
// without "GLX_"), in a fixed order; an attribute GLX rejects is written as
// "NAME=[BAD_ATTRIBUTE] " and so on. No line end: the caller ends the line.
void PrintFBConfig(OutputStream& out, Display* display, GLXFBConfig config);

}  // namespace Nelo
