#pragma once
// In-place operations on every channel, alpha included, of every pixel of a
// line by a colour operand: a grey line takes the mean of red, green and blue
// ((red + green) + blue) times 1/3, a grey-alpha line that mean and alpha.
// Integer formats saturate; half and float keep values outside 0 to 1.
// Nothing happens for a count of 0 or less or a format outside the sixteen.

#include "core/colour.h"

namespace Nelo {

// Each channel v becomes powf(v, k).
void PowerLine(int count, void* row, int channels, int component, int stride, const Colour& operand);
// Each channel v becomes v + k.
void AddLine(int count, void* row, int channels, int component, int stride, const Colour& operand);
// Each channel v becomes k times v.
void MultiplyLine(int count, void* row, int channels, int component, int stride, const Colour& operand);

}  // namespace Nelo
