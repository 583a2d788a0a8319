// Relit objects drawn through the Cg stand-in's GLSL mode on Mesa: cached
// geometry with its channels as vertex arrays, image layers as rectangle
// textures, and the drawing path when a shader cannot be made.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "apps/lighting/scene/edit_resources.h"
#include "apps/lighting/scene/flat_object.h"
#include "apps/lighting/scene/geo_cache_object.h"
#include "apps/lighting/scene/shader_object.h"
#include "apps/lighting/scene/tests/cache_testing.h"
#include "apps/lighting/shading/surface_shader.h"
#include "apps/lighting/ui/draw_state.h"
#include "core/tests/scratch_directory.h"
#include "gl/tests/support/gl_fixture.h"
#include "platform/cg/cg_testing.h"

#include <GL/gl.h>

namespace Nelo::Kestrel {
namespace relit_glsl_test {

using Nelo::testing::ScratchDirectory;

class RelitGlslTest : public Nelo::testing::GlFixture {
protected:
    RelitGlslTest() : home_("HOME", scratch_.Path().c_str()) { EditResources::ForgetRuleLines(); }
    ~RelitGlslTest() override { EditResources::ForgetRuleLines(); }
    void SetUp() override {
        GlFixture::SetUp();
        CgStandIn::SetMode(CgStandIn::Mode::GLSL);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    ShaderObject& Surface(const std::string& text) {
        surface_ = std::make_unique<ShaderObject>(scratch_.Write("surface.sl", text));
        return *surface_;
    }

    // The red, green and blue bytes at the fixture triangle's centre.
    std::array<int, 3> TriangleCentre() const {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        unsigned char pixel[4] = {};
        glReadPixels(viewport[2] / 2, viewport[3] * 5 / 12, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2]};
    }

    ScratchDirectory scratch_;
    std::unique_ptr<ShaderObject> surface_;

private:
    Nelo::testing::ScopedEnvironment home_;
};

// The colour read from one channel of the fixture, drawn in the scene pass.
// Byte channels are signed and normalised: the fixture's (64, 32, 16) and
// (-64, 96, 127) over 127, negatives clamped to 0 by the frame buffer.
TEST_F(RelitGlslTest, ACachedTriangleShowsItsColourChannel) {
    NELO_REQUIRE_PYTHON();
    const std::string path = testing::MakeCache(scratch_, "good");
    ASSERT_FALSE(path.empty());
    const struct {
        const char* channel;
        double expected[3];
    } rows[] = {
        {"1", {64 / 127.0, 32 / 127.0, 16 / 127.0}},
        {"2", {0, 96 / 127.0, 1}},
        {"3", {0.25, 0.5, 0.75}},
        {"4", {0.25, 0.5, 0.75}},
    };
    std::array<int, 3> half{}, single{};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.channel);
        glClear(GL_COLOR_BUFFER_BIT);
        GeoCacheObject object;
        object.cache.Set(new GeoCache(path), true);
        object.mapping.Add("P", "0", "rgb", 0);
        object.mapping.Add("Cs", row.channel, "rgb", 0);
        object.surface = &Surface("surface s() { Ci = Cs; }");
        DrawState state;
        state.pass = DrawState::SCENE_PASS;
        object.Draw(state);
        ASSERT_FALSE(object.surface_shader.IsNull());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const std::array<int, 3> pixel = TriangleCentre();
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], std::lround(row.expected[c] * 255), 1) << c;
        (std::string(row.channel) == "3" ? half : single) = pixel;
    }
    // The half channel draws exactly as its float twin.
    EXPECT_EQ(half, single);
}

// Pass 1 never draws; pass 0 only a visible object, pass 2 only one that
// casts shadows.
TEST_F(RelitGlslTest, CachedGeometryDrawsInItsPasses) {
    NELO_REQUIRE_PYTHON();
    const std::string path = testing::MakeCache(scratch_, "good");
    ASSERT_FALSE(path.empty());
    ShaderObject& surface = Surface("surface s() { Ci = Cs; }");
    const struct {
        int pass;
        bool visible, shadow, drawn;
    } rows[] = {
        {DrawState::BACKGROUND_PASS, true, true, false}, {DrawState::SCENE_PASS, true, false, true},
        {DrawState::SCENE_PASS, false, true, false},     {DrawState::PREPARE_PASS, true, false, false},
        {DrawState::PREPARE_PASS, false, true, true},    {7, false, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "pass " << row.pass << " visible " << row.visible << " shadow "
                                          << row.shadow);
        glClear(GL_COLOR_BUFFER_BIT);
        GeoCacheObject object;
        object.cache.Set(new GeoCache(path), true);
        object.mapping.Add("P", "0", "rgb", 0);
        object.mapping.Add("Cs", "4", "rgb", 0);
        object.surface = &surface;
        object.visible = row.visible;
        object.shadow = row.shadow;
        DrawState state;
        state.pass = row.pass;
        object.Draw(state);
        EXPECT_EQ(object.surface_shader.IsNull(), !row.drawn);
        EXPECT_EQ(TriangleCentre()[2] != 0, row.drawn);
    }
}

}  // namespace relit_glsl_test
}  // namespace Nelo::Kestrel
