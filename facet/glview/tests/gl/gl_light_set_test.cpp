// The viewport lighting presets, read back from GL after Apply in the share
// context of the program's display.

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include "core/errors.h"
#include "facet/glview/display.h"
#include "facet/glview/gl_light_set.h"

namespace Nelo {
namespace {

using Rgba = std::array<float, 4>;

// One light as glGetLightfv reads it back; each light's own ambient and its constant attenuation
// are not listed here because ExpectApplied checks them as the same fixed values for every light.
struct ExpectedLight {
    Rgba diffuse;
    Rgba specular;
    Rgba position;  // where GL keeps it: towards the light, w 0
};

// The lights are in GL order, the first one on GL_LIGHT0; any light number past the end of the
// list is expected to be disabled after Apply.
struct PresetCase {
    const char* name;
    int index;
    Rgba ambient;
    std::vector<ExpectedLight> lights;
};

// Built once and kept in a function-local static. The cases follow the preset indices 0 to 4, not
// the alphabetical order of LightingPresetNames. Each specular is written as the diffuse times a
// factor, so for the second modelling light the red is 0.5 * 0.3 = 0.15.
const std::vector<PresetCase>& PresetCases() {
    static const std::vector<PresetCase> cases = {
        {"headlight", 0, {0.2f, 0.2f, 0.2f, 1}, {{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 1, 0}}}},
        {"modelling",
         1,
         {0.2f, 0.2f, 0.2f, 1},
         {{{0.1f, 0.1f, 0.2f, 1}, {0, 0, 0, 1}, {0, -1, 1, 0}},
          {{0.5f, 0.5f, 0.7f, 1}, {0.5f * 0.3f, 0.5f * 0.3f, 0.7f * 0.3f, 1}, {2, 1, 1, 0}},
          {{0.9f, 0.7f, 0.7f, 1}, {0.9f * 0.4f, 0.7f * 0.4f, 0.7f * 0.4f, 1}, {-2, 1, 1, 0}}}},
        {"three point",
         2,
         {0.2f, 0.2f, 0.2f, 1},
         {{{0.8f, 0.8f, 0.8f, 1}, {0.8f * 0.3f, 0.8f * 0.3f, 0.8f * 0.3f, 1}, {-1, 1, -1, 0}},
          {{0.8f, 0.8f, 0.7f, 1}, {0.8f * 0.5f, 0.8f * 0.5f, 0.7f * 0.5f, 1}, {1, 1, 1, 0}},
          {{0.075f, 0.1f, 0.1f, 1}, {0, 0, 0, 1}, {-1, -1, 1, 0}}}},
        {"normals",
         3,
         {0, 0, 0, 1},
         {{{1, 0, 0, 1}, {0, 0, 0, 1}, {1, 0, 1, 0}},
          {{0, 1, 0, 1}, {0, 0, 0, 1}, {0, 1, 1, 0}},
          {{0, 0, 1, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}}}},
        {"backlit",
         4,
         {0.2f, 0.2f, 0.2f, 1},
         {{{1, 1, 1, 1}, {0.3f, 0.3f, 0.3f, 1}, {-1, 1, -1, 0}},
          {{0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 1}, {0, 0, 1, 0}}}},
    };
    return cases;
}

// Every parameter is read into four floats. A scalar one such as GL_SPOT_CUTOFF fills only element
// 0, and the rest stay 0 from the value-initialisation.
Rgba LightValue(int light, GLenum name) {
    Rgba value{};
    glGetLightfv(GL_LIGHT0 + static_cast<GLenum>(light), name, value.data());
    return value;
}

// EXPECT_FLOAT_EQ allows a few ULPs of rounding, and the streamed index names the component that
// failed.
void ExpectRgba(const Rgba& actual, const Rgba& expected) {
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(actual[i], expected[i]) << "component " << i;
}

class GlLightSetTest : public ::testing::Test {
protected:
    // Every test runs in the display's share context. GL transforms a light position by the
    // modelview matrix in force when the position is set, so the identity makes the read-back
    // positions equal the ones given.
    void SetUp() override {
        Facet::Display::Shared()->MakeShareContextCurrent();
        // Positions are kept in eye coordinates: the identity keeps them as given.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override {
        // The next test then starts with all eight lights and lighting off, and any GL error a
        // test left behind fails here.
        for (int i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + static_cast<GLenum>(i));
        glDisable(GL_LIGHTING);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // What GL holds after the set for the case was applied.
    void ExpectApplied(const PresetCase& c) {
        Rgba ambient{};
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient.data());
        ExpectRgba(ambient, c.ambient);
        // Set to -1 so that a query that wrote nothing fails the checks for 0.
        GLfloat local_viewer = -1, two_side = -1;
        glGetFloatv(GL_LIGHT_MODEL_LOCAL_VIEWER, &local_viewer);
        glGetFloatv(GL_LIGHT_MODEL_TWO_SIDE, &two_side);
        EXPECT_EQ(local_viewer, 0);
        EXPECT_EQ(two_side, 0);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        // For a preset of three lights, GL_LIGHT0 to 2 must be enabled and match, and GL_LIGHT3 to
        // 7 must be disabled.
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(::testing::Message() << "GL_LIGHT" << i);
            const bool used = static_cast<std::size_t>(i) < c.lights.size();
            EXPECT_EQ(glIsEnabled(GL_LIGHT0 + static_cast<GLenum>(i)), used ? GL_TRUE : GL_FALSE);
            if (!used) continue;
            const ExpectedLight& light = c.lights[static_cast<std::size_t>(i)];
            // Each preset light's own ambient is zero, alpha included; only the light model's
            // ambient lights the scene.
            ExpectRgba(LightValue(i, GL_AMBIENT), {0, 0, 0, 0});
            ExpectRgba(LightValue(i, GL_DIFFUSE), light.diffuse);
            ExpectRgba(LightValue(i, GL_SPECULAR), light.specular);
            ExpectRgba(LightValue(i, GL_POSITION), light.position);
            EXPECT_FLOAT_EQ(LightValue(i, GL_CONSTANT_ATTENUATION)[0], 1);
        }
    }
};

TEST_F(GlLightSetTest, PresetsByNameAndByIndexSetTheGlLights) {
    for (const PresetCase& c : PresetCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LightingPresetIndex(c.name), c.index);
        // An index of -1 makes the set look up the preset by its name.
        GlLightSet(c.name, -1).Apply();
        ExpectApplied(c);
        // An index given with a name ignores the name.
        GlLightSet("no such preset", c.index).Apply();
        ExpectApplied(c);
    }
}

TEST_F(GlLightSetTest, AFollowingSetWithFewerLightsDisablesTheRest) {
    GlLightSet("modelling", -1).Apply();
    ASSERT_TRUE(glIsEnabled(GL_LIGHT2));
    // backlit has two lights, so GL_LIGHT1 stays on and modelling's GL_LIGHT2 must be switched off
    // by this Apply.
    GlLightSet("backlit", -1).Apply();
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    // The default set has no lights, and the light model's defaults.
    GlLightSet().Apply();
    EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
    Rgba ambient{};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient.data());
    // These are GL's own default values for the light model ambient.
    ExpectRgba(ambient, {0.2f, 0.2f, 0.2f, 1});
}

TEST_F(GlLightSetTest, PointAndSpotLightsTakeTheirPositionAndCone) {
    GlLight spot;
    spot.type = GlLight::SPOT;
    spot.position[0] = 1, spot.position[1] = 2, spot.position[2] = 3;
    spot.direction[0] = 0, spot.direction[1] = -1, spot.direction[2] = 0;
    spot.spot_cutoff = 30, spot.spot_exponent = 2, spot.linear_attenuation = 0.5f;
    spot.Apply(3);
    // A w of 1 marks a positional light, and the identity modelview keeps (1, 2, 3) unchanged.
    ExpectRgba(LightValue(3, GL_POSITION), {1, 2, 3, 1});
    EXPECT_FLOAT_EQ(LightValue(3, GL_SPOT_DIRECTION)[1], -1);
    EXPECT_FLOAT_EQ(LightValue(3, GL_SPOT_CUTOFF)[0], 30);
    EXPECT_FLOAT_EQ(LightValue(3, GL_SPOT_EXPONENT)[0], 2);
    EXPECT_FLOAT_EQ(LightValue(3, GL_LINEAR_ATTENUATION)[0], 0.5f);
    GlLight point;
    point.type = GlLight::POINT;
    point.Apply(3);
    // A point light left at its defaults sits at the origin, and a cutoff of 180 is GL's value for
    // a light with no cone.
    ExpectRgba(LightValue(3, GL_POSITION), {0, 0, 0, 1});
    EXPECT_FLOAT_EQ(LightValue(3, GL_SPOT_CUTOFF)[0], 180);
}

TEST(LightingPresets, NamesAreLookedUpExactly) {
    EXPECT_EQ(LightingPresetIndex("three point"), 2);
    // Lookup is case-sensitive, and the empty name finds no preset.
    EXPECT_EQ(LightingPresetIndex("Three Point"), -1);
    EXPECT_EQ(LightingPresetIndex(""), -1);
    EXPECT_TRUE(LightingPresetExists("backlit"));
    // A trailing space is not trimmed.
    EXPECT_FALSE(LightingPresetExists("backlit "));
    const Strings names = LightingPresetNames();
    std::vector<String> listed;
    for (const String* name : names) listed.push_back(*name);
    // The names come back as pointers and in alphabetical order, not in index order.
    EXPECT_EQ(listed, (std::vector<String>{"backlit", "headlight", "modelling", "normals", "three point"}));
}

TEST(LightingPresets, UnknownPresetsAreErrors) {
    struct Case {
        const char* name;
        int index;
        const char* message;
    };
    // An unknown name is reported with the name. An index other than -1 is reported with the
    // index, even when a valid name is given with it: 5 is one past the last preset and -2 is a
    // negative value other than -1.
    const Case cases[] = {
        {"studio", -1, "No such lighting preset (studio)"},
        {"", -1, "No such lighting preset ()"},
        {"headlight", 5, "No such lighting preset (5)"},
        {"headlight", -2, "No such lighting preset (-2)"},
    };
    for (const Case& c : cases) {
        try {
            GlLightSet set(c.name, c.index);
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << "no error for " << c.name << " " << c.index;
        } catch (const Exception& exception) {
            EXPECT_EQ(exception.Message(), c.message);
        }
    }
}

}  // namespace
}  // namespace Nelo
