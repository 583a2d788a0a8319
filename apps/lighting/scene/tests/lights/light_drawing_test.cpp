// Light objects drawn in the view's overlay into a pbuffer: the glyph's size
// and place, what is drawn where, and positions that GL cannot take.

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <OpenEXR/IexMathExc.h>
#include <gtest/gtest.h>

#include "apps/lighting/drawing/draw_state.h"
#include "apps/lighting/drawing/manipulator_system.h"
#include "apps/lighting/drawing/tests/glyph_view.h"
#include "apps/lighting/scene/edit_resources.h"
#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/scene/tests/lights/light_testing.h"
#include "core/tests/scratch_directory.h"
#include "facet/camera/manipulator.h"
#include "gl/matrix_builders.h"
#include "gl/tests/support/gl_journal.h"

namespace Nelo::Kestrel {
namespace {
namespace light_drawing_test {

using testing::Describe;
using testing::FixtureLight;
using testing::MARKER_RED;
using testing::Rgb;
using testing::SameColour;
using V3 = Vector3<float>;

class LightDrawingTest : public testing::GlyphView {
protected:
    // Members are built in declaration order, so scratch_ exists before home_ points HOME at it.
    // Forgetting the rule lines on both ends makes each test read its rules under this home and
    // leaves none cached for the next test.
    LightDrawingTest() : home_("HOME", scratch_.Path().c_str()) { EditResources::ForgetRuleLines(); }
    ~LightDrawingTest() override { EditResources::ForgetRuleLines(); }

    void SetUp() override {
        GlyphView::SetUp();
        // A square view with the world moved 10 units down the negative z axis; the same matrices
        // are loaded into GL so that GL starts out matching the camera.
        state_.camera.width = state_.camera.height = testing::VIEW_SIZE;
        state_.camera.model = TranslationMatrix(0, 0, -10);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(state_.camera.ProjectionMatrix().getValue());
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(state_.camera.Model().getValue());
    }

    Nelo::testing::ScratchDirectory scratch_;
    Nelo::testing::ScopedEnvironment home_;
    DrawState state_;
};

TEST_F(LightDrawingTest, TheGlyphIsAThirtiethOfTheViewHighAtTheLight) {
    struct Case {
        const char* shader;
        const char* from;
        // The light frame, the sphere's placement, then a cone each or a
        // shaft and a head each with their placements.
        int products;
    };
    const Case cases[] = {{"pointlight.sl", "1 0.5 -2", 1 + 1 + 6}, {"spotlight.sl", "-1 0 3", 1 + 1 + 3 * 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader);
        const auto light = FixtureLight(c.shader, {{"from", c.from}});
        const Matrix frame = light->LightFrame();
        const V3 position(frame[3][0], frame[3][1], frame[3][2]);
        // The glyph is scaled to a thirtieth of the view's height at the light's depth.
        const float scale =
            MeanScale(state_.camera.ScreenAlignedMatrix(position, IDENTITY_MATRIX)) * state_.camera.height / 30;
        // By hand: one pixel at the light's depth, 10 - z in front of the camera.
        const double pixel = (10 - position.z) * 2 * std::tan(15 * M_PI / 180) / testing::VIEW_SIZE;
        EXPECT_NEAR(scale, pixel * testing::VIEW_SIZE / 30, 1e-4);

        // Lighting is switched off first so that the check after drawing shows the overlay left it
        // on.
        glDisable(GL_LIGHTING);
        const Matrix modelview = testing::GlMatrix(GL_MODELVIEW_MATRIX);
        const int depth = testing::ModelviewDepth();
        Nelo::testing::GlJournal journal;
        light->DrawOverlay(state_);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_EQ(testing::GlMatrix(GL_MODELVIEW_MATRIX), modelview);
        EXPECT_EQ(testing::ModelviewDepth(), depth);
        const auto products = journal.CallsTo("glMultMatrixf");
        ASSERT_FALSE(products.empty());
        // The first product is the light frame scaled to the glyph, compared as the 16 floats GL
        // received.
        const Matrix expected = UniformScaleMatrix(scale) * frame;
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(float(products[0].arguments[i]), expected.getValue()[i]) << i;
        EXPECT_EQ(journal.Count("glMultMatrixf"), c.products);
    }
}

TEST_F(LightDrawingTest, APointLightShowsRedConeTipsAroundATintedSphere) {
    // The colour role comes from the shader's annotation: blue, alpha 0.
    const auto light = FixtureLight("tintedpointlight.sl", {{"from", "1 0.5 0"}, {"lightcolor", "0 0 1"}});
    // With the light at z = 0 it lies 10 units away, so its centre falls at focal × x / 10 pixels
    // from the view's middle at 100.
    light->DrawOverlay(state_);
    // By hand: focal length 100 / tan(15 degrees) pixels, 10 units away;
    // one glyph unit is 200 / 30 pixels.
    const double focal = 100 / std::tan(15 * M_PI / 180), unit = 200.0 / 30;
    const double cx = 100 + focal * 1 / 10, cy = 100 + focal * 0.5 / 10;
    // The body is grey 0.3 plus 0.8 × blue, so red and green come to 0.3 × 255, about 77, and blue
    // to 1.1, which is clipped to 255.
    const Rgb body = {77, 77, 255};
    struct Probe {
        double x, y;  // glyph units
        Rgb colour;
    };
    // Probes at 0.85 glyph units along the axes fall on the cone tips, and those at 1.4 fall
    // outside the glyph on the black background.
    const Probe probes[] = {
        {0.45, 0.3, body},       {-0.45, -0.3, body},     {0.85, 0, MARKER_RED},  {-0.85, 0, MARKER_RED},
        {0, 0.85, MARKER_RED},   {0, -0.85, MARKER_RED},  {1.4, 0, testing::BLACK}, {0, -1.4, testing::BLACK},
    };
    for (const Probe& p : probes) {
        const int x = int(std::floor(cx + p.x * unit)), y = int(std::floor(cy + p.y * unit));
        EXPECT_TRUE(SameColour(Pixel(x, y), p.colour))
            << p.x << " " << p.y << ": " << Describe(Pixel(x, y)) << " for " << Describe(p.colour);
    }
}

TEST_F(LightDrawingTest, TheColourRoleTintsTheBodyWithUpToFourNumbers) {
    struct Case {
        const char* colour;
        float body[4];  // grey + 0.8 x colour
    };
    // Each body number is 0.3 + 0.8 × the colour, and alpha is 1 + 0.8 × a. From "0.5 0 0.25 1"
    // this gives 0.7, 0.3, 0.5 and 1.8. Three numbers leave a at 0, so alpha stays 1.
    const Case cases[] = {
        {"1 1 1", {1.1f, 1.1f, 1.1f, 1}},
        {"0.5 0 0.25 1", {0.7f, 0.3f, 0.5f, 1.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        const auto light = FixtureLight("tintedpointlight.sl", {{"lightcolor", c.colour}});
        Nelo::testing::GlJournal journal;
        light->DrawOverlay(state_);
        const auto materials = journal.CallsTo("glMaterialfv");
        ASSERT_FALSE(materials.empty());
        ASSERT_EQ(materials[0].arguments[1], GL_AMBIENT);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(float(materials[0].arguments[2 + i]), c.body[i]) << i;
    }
    const auto light = FixtureLight("tintedpointlight.sl", {{"lightcolor", "bright"}});
    const int depth = testing::ModelviewDepth();
    // "bright" holds no number, so the read fails its assertion, and the modelview stack is back
    // at its depth after the raise.
    EXPECT_EQ(Nelo::testing::MessageOf([&] { light->DrawOverlay(state_); }),
              "Assert failed: sscanf(value,\"%f %f %f %f\",&result.r,&result.g,&result.b,&result.a)");
    EXPECT_EQ(testing::ModelviewDepth(), depth);
}

TEST_F(LightDrawingTest, PositionsThatGlCannotTakeRaiseWithTheStackRestored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN in the camera's model gives a glyph scale of NaN even at a finite position.
    Camera unmeasurable = state_.camera;
    unmeasurable.model[0][0] = nan;
    struct Case {
        const char* name;
        const char* from;
        Camera camera;
    };
    const Case cases[] = {
        {"a position of NaN", "nan 0 0", state_.camera},
        {"a huge position", "0 3e19 0", state_.camera},
        {"a glyph scale of NaN", "0 0 0", unmeasurable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto light = FixtureLight("pointlight.sl", {{"from", c.from}});
        state_.camera = c.camera;
        const Matrix modelview = testing::GlMatrix(GL_MODELVIEW_MATRIX);
        const int depth = testing::ModelviewDepth();
        std::string message = "(no exception)";
        try {
            light->DrawOverlay(state_);
        } catch (const Iex::OverflowExc& e) {
            message = e.what();
        }
        // Each case raises the same overflow and leaves both the stack depth and the modelview
        // matrix as they were before drawing.
        EXPECT_EQ(message, "GL matrix overflow");
        EXPECT_EQ(testing::ModelviewDepth(), depth);
        EXPECT_EQ(testing::GlMatrix(GL_MODELVIEW_MATRIX), modelview);
    }
}

// A light whose transform is not finite, or carries its points beyond the
// numbers, is neither drawn nor picked and has no manipulator; one whose
// transform flattens space is drawn where it puts the light, but cannot be
// moved.
TEST_F(LightDrawingTest, LightsUnderTransformsThatAreNotFiniteDrawNothing) {
    Imath::M44d infinite;
    // Only one entry is infinite; the rest of the matrix is left as constructed.
    infinite[0][0] = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Imath::M44d placement;
        const char* fault;
        bool drawn;
    } cases[] = {
        {"a transform of an infinity", infinite, "its transform is not finite", false},
        {"points carried beyond the floats", Imath::M44d(ScaleMatrix(1e30f, 1e30f, 1e30f)),
         "its transform is not finite", false},
        {"a flat transform", Imath::M44d(ScaleMatrix(1, 1, 0)), "its transform cannot be inverted", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The far position multiplied by the 1e30 scale carries the light beyond the floats.
        const auto light = FixtureLight("pointlight.sl", {{"from", "1e10 0.5 1"}});
        // SetPlacement returns the fault as text rather than raising it.
        EXPECT_EQ(light->SetPlacement(c.placement), c.fault);
        Nelo::testing::GlJournal journal;
        EXPECT_EQ(Nelo::testing::MessageOf([&] { light->DrawOverlay(state_); }), "(no exception)");
        EXPECT_EQ(journal.Calls().empty(), !c.drawn);
        // The picker looks from the origin with no distance limit, so it finds the light exactly
        // when the light is drawn.
        Picker<Object*> picker(0, 0, IDENTITY_MATRIX, std::numeric_limits<float>::max());
        light->Pick(picker);
        EXPECT_EQ(picker.found, c.drawn);
        ManipulatorSystem manipulators;
        light->CreateManipulators(manipulators);
        // Even the flat transform, which is still drawn, gives no manipulator, since the light
        // cannot be moved back through it.
        EXPECT_TRUE(manipulators.Manipulators().empty());
    }
}

TEST_F(LightDrawingTest, ALightWithoutPositionDrawsNothing) {
    for (const char* shader : {"", "ambientlight.sl"}) {
        SCOPED_TRACE(shader);
        // An object without a shader, and an ambient light, which has no "from", both lack a
        // position.
        const auto light = *shader ? FixtureLight(shader) : std::make_unique<LightObject>();
        glDisable(GL_LIGHTING);
        Nelo::testing::GlJournal journal;
        light->DrawOverlay(state_);
        // Not one GL call is made, not even the one that would turn lighting back on.
        EXPECT_TRUE(journal.Calls().empty());
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    }
}

}  // namespace light_drawing_test
}  // namespace
}  // namespace Nelo::Kestrel
