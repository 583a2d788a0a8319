// The light glyphs drawn into a pbuffer: their materials, their shapes where
// the unit glyph space puts them, and the GL state they leave.

#include "apps/lighting/drawing/light_glyphs.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "apps/lighting/drawing/tests/glyph_view.h"
#include "gl/tests/support/gl_journal.h"

namespace Nelo::Kestrel {
namespace {
namespace light_glyphs_test {

using testing::BLACK;
using testing::Describe;
using testing::MARKER_RED;
using testing::Rgb;
using testing::SameColour;

// Ortho views of the unit glyph space, 1.2 units either side.
constexpr float HALF = 1.2f;

class LightGlyphsTest : public testing::GlyphView {
protected:
    // Looking down -z, or along +y with z up the window.
    void LoadView(bool from_side) {
        glMatrixMode(GL_PROJECTION);
        glOrtho(-HALF, HALF, -HALF, HALF, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        if (from_side) glLoadMatrixf(RotationXMatrix(-90).getValue());
    }
    // The pixel at a point of the window plane, in glyph units.
    static Rgb At(float x, float y) {
        const auto pixel = [](float u) { return int(std::floor((u + HALF) / (2 * HALF) * testing::VIEW_SIZE)); };
        return Pixel(pixel(x), pixel(y));
    }
};

using Draw = std::function<void(const Colour&)>;
const Draw POINT_GLYPH = DrawPointLightGlyph;
const Draw DIRECTIONAL_GLYPH = DrawDirectionalLightGlyph;

TEST_F(LightGlyphsTest, BodiesAreGreyTintedByTheLightColourAndMarkersRed) {
    struct Case {
        const char* name;
        Draw draw;
        Colour colour;
        float body[4];
    };
    const Case cases[] = {
        {"point, white", POINT_GLYPH, Colour(1, 1, 1, 1), {1.1f, 1.1f, 1.1f, 1.8f}},
        {"directional, white", DIRECTIONAL_GLYPH, Colour(1, 1, 1, 1), {1.0f, 1.0f, 1.0f, 1.7f}},
        {"point, no colour", POINT_GLYPH, Colour(0, 0, 0, 0), {0.3f, 0.3f, 0.3f, 1}},
        {"directional, blue", DIRECTIONAL_GLYPH, Colour(0, 0, 1, 0), {0.3f, 0.3f, 1.0f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Nelo::testing::GlJournal journal;
        c.draw(c.colour);
        const auto materials = journal.CallsTo("glMaterialfv");
        ASSERT_GE(materials.size(), 8u);
        // The body first, ambient, diffuse, specular, emission; then the red.
        const GLenum names[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(materials[k].arguments.size(), 6u);
            EXPECT_EQ(materials[k].arguments[0], GL_FRONT_AND_BACK);
            EXPECT_EQ(materials[k].arguments[1], names[k]);
            for (int i = 0; i < 4; ++i)
                EXPECT_FLOAT_EQ(float(materials[k].arguments[2 + i]), k < 2 ? c.body[i] : 0) << k << " " << i;
        }
        // What GL holds afterwards: the markers' red, shininess 40.
        float ambient[4], diffuse[4], shininess = 0;
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        glGetMaterialfv(GL_BACK, GL_DIFFUSE, diffuse);
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        const float red[4] = {0.7f, 0.1f, 0.1f, 1};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(ambient[i], red[i]);
            EXPECT_FLOAT_EQ(diffuse[i], red[i]);
        }
        EXPECT_EQ(shininess, 40);
    }
    // GL takes the body's values above 1 as they are.
    GlyphBodyMaterial(Colour(1, 1, 1, 1), POINT_GLYPH_TINT).Apply(GL_FRONT_AND_BACK);
    float ambient[4];
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[0], 1.1f);
    EXPECT_FLOAT_EQ(ambient[3], 1.8f);
}

TEST_F(LightGlyphsTest, EachGlyphLeavesTheModelviewMatrixAsItFoundIt) {
    const Matrix frame = UniformScaleMatrix(0.4f) * RotationYMatrix(30) * TranslationMatrix(0.1f, -0.2f, 0.3f);
    for (const Draw& draw : {POINT_GLYPH, DIRECTIONAL_GLYPH}) {
        glLoadMatrixf(frame.getValue());
        const int depth = testing::ModelviewDepth();
        draw(Colour(0.5f, 0.2f, 0.1f, 1));
        EXPECT_EQ(testing::GlMatrix(GL_MODELVIEW_MATRIX), frame);
        EXPECT_EQ(testing::ModelviewDepth(), depth);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(LightGlyphsTest, ThePointGlyphHasSixConesReachingOneAroundATintedSphere) {
    LoadView(false);
    DrawPointLightGlyph(Colour(0, 0, 1, 1));
    const Rgb body = {77, 77, 255};  // grey 0.3 + 0.8 x (0, 0, 1), blue clamped
    struct Probe {
        float x, y;
        Rgb colour;
    };
    const Probe probes[] = {
        {0.45f, 0.3f, body},      {-0.45f, -0.3f, body},    {0, 0, MARKER_RED},  // the +z cone's tip
        {0.9f, 0, MARKER_RED},    {-0.9f, 0, MARKER_RED},   {0, 0.9f, MARKER_RED},
        {0, -0.9f, MARKER_RED},   {1.06f, 0, BLACK},        {-1.06f, 0, BLACK},
        {0, 1.06f, BLACK},        {0, -1.06f, BLACK},       {0.75f, 0.75f, BLACK},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(SameColour(At(p.x, p.y), p.colour))
            << p.x << " " << p.y << ": " << Describe(At(p.x, p.y)) << " for " << Describe(p.colour);
}

TEST_F(LightGlyphsTest, TheDirectionalGlyphHasThreeArrowsAlongZAtDistanceOne) {
    const Rgb grey = {77, 77, 77};
    // From above: the arrows at 0, 120 and 240 degrees around the sphere.
    LoadView(false);
    DrawDirectionalLightGlyph(Colour(0, 0, 0, 0));
    const float c = std::cos(2.0943951f), s = std::sin(2.0943951f);
    for (const auto& [x, y, colour] : std::vector<std::tuple<float, float, Rgb>>{
             {0, 0, grey}, {1, 0, MARKER_RED}, {c, s, MARKER_RED}, {c, -s, MARKER_RED},
             {-1, 0, BLACK}, {0, 1, BLACK}, {1.16f, 0, BLACK}, {0.82f, 0, BLACK}})
        EXPECT_TRUE(SameColour(At(x, y), colour)) << "above " << x << " " << y << ": " << Describe(At(x, y));

    // From the side, +z up the window: the arrow at +x, its head above.
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    LoadView(true);
    DrawDirectionalLightGlyph(Colour(0, 0, 0, 0));
    for (const auto& [x, z, colour] : std::vector<std::tuple<float, float, Rgb>>{
             {1, 0, MARKER_RED}, {1, 0.95f, MARKER_RED}, {1.1f, 0.75f, MARKER_RED}, {1, -0.77f, MARKER_RED},
             {1, 1.13f, BLACK}, {1, -0.85f, BLACK}, {1.1f, -0.7f, BLACK}})
        EXPECT_TRUE(SameColour(At(x, z), colour)) << "side " << x << " " << z << ": " << Describe(At(x, z));
}

}  // namespace light_glyphs_test
}  // namespace
}  // namespace Nelo::Kestrel
