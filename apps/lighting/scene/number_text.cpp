/*
 * Reads and writes the numbers of parameter texts through a "C" locale made once, so the process's
 * own locale never changes the decimal mark.
 */
#include "apps/lighting/scene/number_text.h"

#include <locale.h>

#include <cstdlib>

#include "base/resources.h"
#include "core/errors.h"

namespace Nelo::Kestrel {

int ReadFloats(const String& text, float* values, int count) {
    // Built on the first call and kept for the process; strtod_l with it reads "1.5" the same
    // under a locale whose decimal mark is a comma.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const char* position = text.c_str();
    for (int read = 0; read < count; ++read) {
        char* end = nullptr;
        const double value = strtod_l(position, &end, c_locale);
        // No progress means no number here: " 1 x 2" with count 3 returns 1, leaving values[1] and
        // values[2] as they were.
        if (end == position) return read;
        values[read] = FloatFromDouble(value);
        position = end;
    }
    return count;
}

Vector3<float> ReadTriple(const String& text) {
    float p[3] = {0, 0, 0};
    if (ReadFloats(text, p, 3) != 3) Error("%s", "Assert failed: sscanf(value,\"%f %f %f\",&x,&y,&z)==3");
    return Vector3<float>(p[0], p[1], p[2]);
}

String FloatsText(std::span<const float> values) {
    String text;
    for (float value : values) {
        if (!text.empty()) text += ' ';
        text += FloatText(value);
    }
    return text;
}

}  // namespace Nelo::Kestrel
