/*
 * Builds fixed-function GL materials either from defaults or from a built-in table of named
 * presets, and looks presets up by name. Each table row holds ambient, diffuse and specular RGB
 * plus a shininess fraction. A name index is built from the rows on first use and maps each name
 * to its row. The preset constructor, MaterialPresetIndex, MaterialPresetExists and
 * MaterialPresetNames all go through that index. Apply then sends a material's four colours and
 * shininess to GL for one face.
 */
#include "gl/material.h"

#include <GL/gl.h>

#include "core/enumeration.h"
#include "core/errors.h"

namespace Nelo {

namespace {

// One table row. Its colours are RGB only and gain an alpha of 1 when copied into a material.
struct MaterialPreset {
    const char* name;
    float ambient[3], diffuse[3], specular[3];
    float shininess;  // a fraction of 128
};

// The row order gives the indices that GlMaterial(name, index) accepts. The array size is fixed by
// MATERIAL_PRESET_COUNT, so more rows than the count fail to compile.
constexpr MaterialPreset PRESETS[MATERIAL_PRESET_COUNT] = {
    {"white", {0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, {1, 1, 1}, 0.3f},
    {"emerald", {0.0215f, 0.1745f, 0.0215f}, {0.0756f, 0.6142f, 0.0756f}, {0.633f, 0.7278f, 0.633f}, 0.6f},
    {"jade", {0.135f, 0.2225f, 0.1575f}, {0.54f, 0.89f, 0.63f}, {0.3162f, 0.3162f, 0.3162f}, 0.1f},
    {"obsidian", {0.0537f, 0.05f, 0.0662f}, {0.1827f, 0.17f, 0.2252f}, {0.3327f, 0.3286f, 0.3464f}, 0.3f},
    {"pearl", {0.25f, 0.2072f, 0.2072f}, {1, 0.829f, 0.829f}, {0.2966f, 0.2966f, 0.2966f}, 0.088f},
    {"ruby", {0.1745f, 0.0117f, 0.0117f}, {0.6142f, 0.0413f, 0.0413f}, {0.7278f, 0.6269f, 0.6269f}, 0.6f},
    {"turquoise", {0.1f, 0.1872f, 0.1745f}, {0.396f, 0.7415f, 0.691f}, {0.2972f, 0.3082f, 0.3066f}, 0.1f},
    {"brass", {0.3294f, 0.2235f, 0.0274f}, {0.7803f, 0.5686f, 0.1137f}, {0.9921f, 0.9411f, 0.8078f}, 0.21794872f},
    {"bronze", {0.2125f, 0.1275f, 0.054f}, {0.714f, 0.4284f, 0.1814f}, {0.3935f, 0.2719f, 0.1667f}, 0.2f},
    {"chrome", {0.25f, 0.25f, 0.25f}, {0.4f, 0.4f, 0.4f}, {0.7745f, 0.7745f, 0.7745f}, 0.6f},
    {"copper", {0.1912f, 0.0735f, 0.0225f}, {0.7038f, 0.2704f, 0.0828f}, {0.2567f, 0.1376f, 0.086f}, 0.1f},
    {"gold", {0.2472f, 0.1995f, 0.0745f}, {0.7516f, 0.6064f, 0.2264f}, {0.6282f, 0.5558f, 0.366f}, 0.4f},
    {"silver", {0.1922f, 0.1922f, 0.1922f}, {0.5075f, 0.5075f, 0.5075f}, {0.5082f, 0.5082f, 0.5082f}, 0.4f},
    {"pewter", {0.1058f, 0.0588f, 0.1137f}, {0.4274f, 0.4705f, 0.5411f}, {0.3333f, 0.3333f, 0.5215f}, 0.077f},
    {"polished bronze", {0.25f, 0.148f, 0.0647f}, {0.4f, 0.2368f, 0.1036f}, {0.7745f, 0.4585f, 0.2006f}, 0.6f},
    {"polished copper", {0.2295f, 0.0882f, 0.0275f}, {0.5508f, 0.2118f, 0.066f}, {0.5805f, 0.2232f, 0.0695f}, 0.4f},
    {"polished gold", {0.2472f, 0.2245f, 0.0645f}, {0.3461f, 0.3143f, 0.0903f}, {0.7973f, 0.7239f, 0.208f}, 0.65f},
    {"polished silver", {0.2312f, 0.2312f, 0.2312f}, {0.2775f, 0.2775f, 0.2775f}, {0.7739f, 0.7739f, 0.7739f}, 0.7f},
    {"black plastic", {0, 0, 0}, {0.01f, 0.01f, 0.01f}, {0.5f, 0.5f, 0.5f}, 0.25f},
    {"cyan plastic", {0, 0.1f, 0.06f}, {0, 0.5098f, 0.5098f}, {0.5019f, 0.5019f, 0.5019f}, 0.25f},
    {"green plastic", {0, 0, 0}, {0.1f, 0.35f, 0.1f}, {0.45f, 0.55f, 0.45f}, 0.25f},
    {"red plastic", {0, 0, 0}, {0.5f, 0, 0}, {0.7f, 0.6f, 0.6f}, 0.25f},
    {"white plastic", {0, 0, 0}, {0.55f, 0.55f, 0.55f}, {0.7f, 0.7f, 0.7f}, 0.25f},
    {"yellow plastic", {0, 0, 0}, {0.5f, 0.5f, 0}, {0.6f, 0.6f, 0.5f}, 0.25f},
    {"black rubber", {0.02f, 0.02f, 0.02f}, {0.01f, 0.01f, 0.01f}, {0.4f, 0.4f, 0.4f}, 0.078125f},
    {"cyan rubber", {0, 0.05f, 0.05f}, {0.4f, 0.5f, 0.5f}, {0.04f, 0.7f, 0.7f}, 0.078125f},
    {"green rubber", {0, 0.05f, 0}, {0.4f, 0.5f, 0.4f}, {0.04f, 0.7f, 0.04f}, 0.078125f},
    {"red rubber", {0.05f, 0, 0}, {0.5f, 0.4f, 0.4f}, {0.7f, 0.04f, 0.04f}, 0.078125f},
    {"white rubber", {0.05f, 0.05f, 0.05f}, {0.5f, 0.5f, 0.5f}, {0.7f, 0.7f, 0.7f}, 0.078125f},
    {"yellow rubber", {0.05f, 0.05f, 0}, {0.5f, 0.5f, 0.4f}, {0.7f, 0.7f, 0.04f}, 0.078125f},
};

// Built on first use and kept for the life of the process.
const NameIndex& PresetIndex() {
    // A function-local static is initialised once, even when first calls are concurrent, so every
    // lookup shares one index built from the rows in table order.
    static const NameIndex index = [] {
        NameIndex built;
        for (int i = 0; i < MATERIAL_PRESET_COUNT; ++i) NameIndexSet(&built, PRESETS[i].name, i);
        return built;
    }();
    return index;
}

void SetColour(float (&colour)[4], float r, float g, float b, float a) {
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
}

// Preset colours pass through here, which is how they get alpha 1.
void SetColour(float (&colour)[4], const float (&rgb)[3]) { SetColour(colour, rgb[0], rgb[1], rgb[2], 1); }

}  // namespace

GlMaterial::GlMaterial() : shininess(40) {
    SetColour(ambient, 0.2f, 0.2f, 0.2f, 1);
    SetColour(diffuse, 0.8f, 0.8f, 0.8f, 1);
    SetColour(specular, 1, 1, 1, 1);
    SetColour(emission, 0, 0, 0, 1);
}

GlMaterial::GlMaterial(const String& name, int index) : shininess(0) {
    // Only -1 selects the lookup by name. Any other index skips the name entirely, so a caller
    // that already holds the row avoids the lookup.
    if (index == -1) {
        index = MaterialPresetIndex(name);
        // An unknown name leaves index at -1, and that is reported here before the table is read.
        if (index == -1) Error("%s", ("No such material preset (" + name + ")").c_str());
    }
    // Guards the table read below against an index passed in directly, such as 30 or -2.
    Assert(index >= 0 && index < MATERIAL_PRESET_COUNT, "Assert failed: index>=0 && index<MATERIAL_PRESET_COUNT");
    const MaterialPreset& preset = PRESETS[index];
    SetColour(ambient, preset.ambient);
    SetColour(diffuse, preset.diffuse);
    SetColour(specular, preset.specular);
    SetColour(emission, 0, 0, 0, 0);
    // Scales the stored fraction to GL's 0..128 exponent range. Emerald's 0.6 gives 76.8, and
    // brass's 0.21794872 gives about 27.9.
    shininess = preset.shininess * 128;
}

void GlMaterial::Apply(unsigned int face) const {
    // All five properties are sent every time, so each Apply overwrites whatever the previous
    // Apply set for that face.
    glMaterialfv(face, GL_AMBIENT, ambient);
    glMaterialfv(face, GL_DIFFUSE, diffuse);
    glMaterialfv(face, GL_SPECULAR, specular);
    glMaterialfv(face, GL_EMISSION, emission);
    glMaterialf(face, GL_SHININESS, shininess);
}

// The first call of this, MaterialPresetExists or MaterialPresetNames builds the shared index.
int MaterialPresetIndex(const String& name) { return NameIndexLookup(&PresetIndex(), name); }

bool MaterialPresetExists(const String& name) { return MaterialPresetIndex(name) != -1; }

Strings MaterialPresetNames() { return NameIndexNames(&PresetIndex()); }

}  // namespace Nelo
