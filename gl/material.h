#pragma once
// Fixed-function GL materials: the default material and 30 named presets
// (metals, stones, plastics and rubbers).

#include "core/string.h"

namespace Nelo {

inline constexpr int MATERIAL_PRESET_COUNT = 30;

// A plain value; callers may change the fields directly.
class GlMaterial {
public:
    // The default material: ambient 0.2, diffuse 0.8, specular 1, emission 0
    // (alpha 1 throughout), shininess 40.
    GlMaterial();
    // A preset: by name when index is -1 (an unknown name raises "No such
    // material preset (<name>)"), else the row at index, name ignored. Presets
    // have emission (0, 0, 0, 0). An index outside the table raises an assertion.
    GlMaterial(const String& name, int index);

    // glMaterialfv of ambient, diffuse, specular and emission, then glMaterialf
    // of the shininess, to the face (GL_FRONT, GL_BACK or GL_FRONT_AND_BACK).
    void Apply(unsigned int face) const;

    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emission[4];
    float shininess;
};

// The preset's row, or -1; names compare byte for byte.
int MaterialPresetIndex(const String& name);
bool MaterialPresetExists(const String& name);
// The preset names in byte order.
Strings MaterialPresetNames();

}  // namespace Nelo
