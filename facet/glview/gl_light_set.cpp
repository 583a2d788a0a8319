/*
 * Turns a row of a fixed table of lighting presets into a light model and a list of directional GL
 * lights, and sends them to the fixed-function GL state. A GlLightSet is built once from a preset
 * name or a row number. Its Apply first sets the model's global ambient, then calls GlLight::Apply
 * for each of its lights in turn, enabling GL_LIGHT0 onward and disabling the remaining slots.
 * Preset names are looked up through a name index built from the same table, so a row's position
 * is its index.
 */
#include "facet/glview/gl_light_set.h"

#include <GL/gl.h>

#include "core/enumeration.h"
#include "core/errors.h"

namespace Nelo {

namespace {

// Every preset light is directional, white light scaled by its colour.
struct PresetLight {
    float colour[3];
    float direction[3];
    float specular_factor;
};

struct LightingPreset {
    const char* name;
    int light_count;
    float ambient[3];
    PresetLight lights[4];
};

// Rows are in index order, so LightingPresetIndex returns a row's position here. Only the first
// light_count entries of lights are read; the unused entries stay zero.
constexpr LightingPreset PRESETS[LIGHTING_PRESET_COUNT] = {
    {"headlight", 1, {0.2f, 0.2f, 0.2f}, {{{1, 1, 1}, {0, 0, -1}, 1}}},
    {"modelling",
     3,
     {0.2f, 0.2f, 0.2f},
     {{{0.1f, 0.1f, 0.2f}, {0, 1, -1}, 0},
      {{0.5f, 0.5f, 0.7f}, {-2, -1, -1}, 0.3f},
      {{0.9f, 0.7f, 0.7f}, {2, -1, -1}, 0.4f}}},
    {"three point",
     3,
     {0.2f, 0.2f, 0.2f},
     {{{0.8f, 0.8f, 0.8f}, {1, -1, 1}, 0.3f},
      {{0.8f, 0.8f, 0.7f}, {-1, -1, -1}, 0.5f},
      {{0.075f, 0.1f, 0.1f}, {1, 1, -1}, 0}}},
    {"normals", 3, {0, 0, 0}, {{{1, 0, 0}, {-1, 0, -1}, 0}, {{0, 1, 0}, {0, -1, -1}, 0}, {{0, 0, 1}, {0, 0, -1}, 0}}},
    {"backlit", 2, {0.2f, 0.2f, 0.2f}, {{{1, 1, 1}, {1, -1, 1}, 0.3f}, {{0.2f, 0.2f, 0.2f}, {0, 0, -1}, 0}}},
};

// Built on first use and kept for the life of the process.
const NameIndex& PresetIndex() {
    // A function-local static is initialised once, even when the first calls are concurrent; each
    // name maps to its row number.
    static const NameIndex index = [] {
        NameIndex built;
        for (int i = 0; i < LIGHTING_PRESET_COUNT; ++i) NameIndexSet(&built, PRESETS[i].name, i);
        return built;
    }();
    return index;
}

}  // namespace

void GlLight::Apply(int i) const {
    // GlLightSet::Apply passes i from 0 to 7, so light is one of GL_LIGHT0 to GL_LIGHT7.
    const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
    glLightfv(light, GL_AMBIENT, ambient);
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_SPECULAR, specular);
    if (type == DIRECTIONAL) {
        // A directional light's position points from the scene to the light.
        const float towards_light[4] = {-direction[0], -direction[1], -direction[2], 0};
        // The w of 0 makes GL treat the light as directional. Attenuation does not apply to such a
        // light, but the constant term is still set.
        glLightfv(light, GL_POSITION, towards_light);
        glLightf(light, GL_CONSTANT_ATTENUATION, constant_attenuation);
        return;
    }
    const float at[4] = {position[0], position[1], position[2], 1};
    glLightfv(light, GL_POSITION, at);
    glLightf(light, GL_CONSTANT_ATTENUATION, constant_attenuation);
    glLightf(light, GL_LINEAR_ATTENUATION, linear_attenuation);
    glLightf(light, GL_QUADRATIC_ATTENUATION, quadratic_attenuation);
    if (type == SPOT) {
        glLightfv(light, GL_SPOT_DIRECTION, direction);
        glLightf(light, GL_SPOT_CUTOFF, spot_cutoff);
        glLightf(light, GL_SPOT_EXPONENT, spot_exponent);
    } else {
        // A cutoff of 180 is GL's value for a non-spot light. It also replaces any cutoff that an
        // earlier spot light left in this slot.
        glLightf(light, GL_SPOT_CUTOFF, 180);
    }
}

void GlLightModel::Apply() const {
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, local_viewer ? 1 : 0);
    glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, two_side ? 1 : 0);
}

GlLightSet::GlLightSet(const String& name, int index) {
    if (index == -1) {
        index = LightingPresetIndex(name);
        if (index == -1) Error("%s", ("No such lighting preset (" + name + ")").c_str());
    }
    if (index < 0 || index >= LIGHTING_PRESET_COUNT) Error("No such lighting preset (%d)", index);
    const LightingPreset& preset = PRESETS[index];
    model_.ambient[0] = preset.ambient[0];
    model_.ambient[1] = preset.ambient[1];
    model_.ambient[2] = preset.ambient[2];
    // The table stores only three components, so alpha is fixed at 1.
    model_.ambient[3] = 1;
    lights_.reserve(static_cast<std::size_t>(preset.light_count));
    for (int l = 0; l < preset.light_count; ++l) {
        const PresetLight& row = preset.lights[l];
        GlLight light;
        // Example: the third "modelling" light has colour {0.9, 0.7, 0.7} and factor 0.4. That
        // gives diffuse {0.9, 0.7, 0.7} and specular {0.36, 0.28, 0.28}. Alpha stays 1 from
        // GlLight's defaults, and the type, ambient and other fields keep their defaults too.
        const float k = row.specular_factor;
        for (int c = 0; c < 3; ++c) {
            light.diffuse[c] = row.colour[c];
            light.specular[c] = row.colour[c] * k;
            light.direction[c] = row.direction[c];
        }
        lights_.push_back(light);
    }
}

void GlLightSet::Apply() const {
    model_.Apply();
    // Slots past the set's lights are disabled so that lights from a previously applied set do not
    // stay on. Lights past the eighth are never sent.
    for (int i = 0; i < GL_LIGHT_SET_MAXIMUM; ++i) {
        const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
        if (static_cast<std::size_t>(i) < lights_.size()) {
            lights_[static_cast<std::size_t>(i)].Apply(i);
            glEnable(light);
        } else {
            glDisable(light);
        }
    }
    glEnable(GL_LIGHTING);
}

int LightingPresetIndex(const String& name) { return NameIndexLookup(&PresetIndex(), name); }

bool LightingPresetExists(const String& name) { return LightingPresetIndex(name) != -1; }

Strings LightingPresetNames() { return NameIndexNames(&PresetIndex()); }

}  // namespace Nelo
