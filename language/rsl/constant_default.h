#pragma once
// The value a shader parameter's default gives, as text, where the lighting
// application can read it without running the shader. The translator writes
// it after "// DEFAULT" in the trick variant and the scene import starts the
// parameter at it, so that the renderer and the relit preview start alike.

#include "core/string.h"

namespace Nelo {

namespace Babel {
class Expression;
}

// A number as written, or a negated one ("- 1" gives "-1", "-(-2)" gives
// "2"); the empty text for anything else.
String NumberText(const Babel::Expression* expression);

// A constant exactly as written, or a call of color, point, vector or normal
// on one or three numbers (as NumberText reads them), apart by single blanks:
// one number stands for all three components, as in RSL. Any other default
// of number constants combined by unary minus, + - * /, radians and degrees,
// at the top or in such a call, is computed in double and each value rounded
// once to float, as "%.9g" writes it ("2*3-1" gives "5", "- 0.0" gives
// "-0"); a division by zero or a value that is not finite is no constant. A
// call that names a space gives the empty text, apart from a point in
// "shader" space when shader_points is set (a light's points are in its own
// space). The empty text for anything else.
String ConstantDefault(const Babel::Expression& expression, bool shader_points = false);

// The parameter types whose default, when ConstantDefault cannot read it,
// starts at 0: float, color, point, vector and normal.
bool IsNumberType(const String& type);

// The space a call of a type names ("shader" in point "shader" (0, 0, 1)), the
// empty text when it names none.
String CallSpace(const Babel::Expression& expression);

}  // namespace Nelo
