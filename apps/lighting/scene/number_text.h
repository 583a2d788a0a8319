#pragma once
// Numbers in the parameter texts of scene objects (points, colours, the
// geometry cache's boxes, the renderer's variables), read and written in the
// "C" numeric locale whatever locale the process has selected, so that a
// scene reads and writes alike under every locale.

#include <span>

#include "core/string.h"
#include "core/vector.h"

namespace Nelo::Kestrel {

// Reads up to count numbers apart by blanks, as "%f" reads them: returns how
// many were read before the end or the first text that is no number. A
// number beyond the float range becomes the largest float or an infinity,
// as FloatFromDouble rounds it.
int ReadFloats(const String& text, float* values, int count);

// The three numbers of a point or colour text; raises unless the text begins
// with three.
Vector3<float> ReadTriple(const String& text);

// The numbers as "%.9g" writes them, with a decimal point, apart by single
// blanks; each reads back to the same float.
String FloatsText(std::span<const float> values);

}  // namespace Nelo::Kestrel
