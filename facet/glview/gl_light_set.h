#pragma once
// The fixed-function lighting of a GL view: the light model and up to eight
// GL lights, built from one of the five viewport lighting presets. Positions
// and directions are eye coordinates when the set is applied with the
// identity modelview matrix, so the lights move with the camera.

#include <vector>

#include "core/string.h"

namespace Nelo {

inline constexpr int LIGHTING_PRESET_COUNT = 5;
// GL guarantees this many lights; later lights of a set are never applied.
inline constexpr int GL_LIGHT_SET_MAXIMUM = 8;

// One GL light; a plain value.
class GlLight {
public:
    enum Type { DIRECTIONAL = 0, POINT = 1, SPOT = 2 };

    // Light i becomes GL_LIGHT0 + i.
    void Apply(int i) const;

    int type = DIRECTIONAL;
    float ambient[4] = {0, 0, 0, 0};
    float diffuse[4] = {1, 1, 1, 1};
    float specular[4] = {1, 1, 1, 1};
    float position[3] = {0, 0, 0};
    // Where the light shines to (directional and spot lights).
    float direction[3] = {0, 0, -1};
    float spot_exponent = 0;
    float spot_cutoff = 45;
    float constant_attenuation = 1;
    float linear_attenuation = 0;
    float quadratic_attenuation = 0;
};

class GlLightModel {
public:
    void Apply() const;

    float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    bool local_viewer = false;
    bool two_side = false;
};

class GlLightSet {
public:
    // The light model's defaults and no lights.
    GlLightSet() = default;
    // A preset: by name when index is -1 (an unknown name raises "No such
    // lighting preset (<name>)"), else the row at index, the name ignored. An
    // index outside the table raises "No such lighting preset (<index>)".
    GlLightSet(const String& name, int index);

    // The light model, lights 0 to 7 enabled or disabled, and GL_LIGHTING on.
    void Apply() const;

private:
    GlLightModel model_;
    std::vector<GlLight> lights_;
};

// The preset's row, or -1; names compare byte for byte.
int LightingPresetIndex(const String& name);
bool LightingPresetExists(const String& name);
// The preset names in byte order.
Strings LightingPresetNames();

}  // namespace Nelo
