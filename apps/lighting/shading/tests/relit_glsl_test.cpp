// Relit objects drawn through the Cg stand-in's GLSL mode on Mesa: cached
// geometry with its channels as vertex arrays, image layers as rectangle
// textures, and the drawing path when a shader cannot be made.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "apps/lighting/scene/edit_resources.h"
#include "apps/lighting/shading/flat_object.h"
#include "apps/lighting/shading/geo_cache_object.h"
#include "apps/lighting/scene/shader_object.h"
#include "apps/lighting/scene/tests/cache_testing.h"
#include "apps/lighting/shading/surface_shader.h"
#include "apps/lighting/drawing/draw_state.h"
#include "core/tests/scratch_directory.h"
#include "gl/tests/support/gl_fixture.h"
#include "image/image.h"
#include "rib/rib_parameter_list.h"
#include "apps/lighting/scene/light_object.h"
#include "platform/cg/cg_testing.h"

#include <GL/gl.h>
#include <OpenEXR/ImfRgbaFile.h>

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


// Ci = Kd * diffuse() lit by one point light over a half-float normal layer
// with negative components and an 8-bit position layer, against a Python
// reference per pixel. The layers are 640 x 480, constant over 10 x 10 texel blocks, so
// that each pixel of a 64 x 48 view reads one block whatever the filtering.
TEST_F(RelitGlslTest, ImageLayersRelightAsTheReferenceDoes) {
    NELO_REQUIRE_PYTHON();
    constexpr int W = 64, H = 48;
    // The normals as a half RGBA EXR (rows from the top), the positions as
    // an 8-bit PNG (rows from the bottom, as Image keeps them).
    std::vector<Imf::Rgba> normals(640 * 480);
    Image positions(Vector2<int>(640, 480), PixelFormat(3, BYTE_COMPONENT));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const int bx = x / 10, by = y / 10;
            normals[(479 - y) * 640 + x] = Imf::Rgba((bx - 32) / 40.0f, (by - 24) / 30.0f, -0.75f + (bx % 5) * 0.1f, 1);
            unsigned char* p = positions.PixelAddress(Vector2<int>(x, y));
            p[0] = static_cast<unsigned char>(bx * 4), p[1] = static_cast<unsigned char>(by * 5), p[2] = 128;
        }
    const std::string normal_path = scratch_ / "normals.exr", position_path = scratch_ / "positions.png";
    {
        Imf::RgbaOutputFile file(normal_path.c_str(), 640, 480, Imf::WRITE_RGBA);
        file.setFrameBuffer(normals.data(), 1, 640);
        file.writePixels(480);
    }
    positions.Save(position_path, nullptr, nullptr);
    // The block values as the reference reads them: half bits and bytes.
    {
        std::ofstream n_raw(scratch_ / "n.raw", std::ios::binary), p_raw(scratch_ / "p.raw", std::ios::binary);
        for (int by = 0; by < H; ++by)
            for (int bx = 0; bx < W; ++bx) {
                const Imf::Rgba& n = normals[(479 - by * 10) * 640 + bx * 10];
                for (half component : {n.r, n.g, n.b}) {
                    const unsigned short bits = component.bits();
                    n_raw.write(reinterpret_cast<const char*>(&bits), 2);
                }
                p_raw.write(reinterpret_cast<const char*>(positions.PixelAddress(Vector2<int>(bx * 10, by * 10))), 3);
            }
    }
    const std::string script = std::string(NELO_TEST_DATA) + "/../diffuse_reference.py";
    const std::string command = "python3 '" + script + "' '" + scratch_ / "n.raw" + "' '" + scratch_ / "p.raw" +
                                "' 64 48 0.8 0.5 1 0.9 0.8 0.5 0.5 -1 '" + scratch_ / "expected.raw" + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<unsigned char> expected(W * H * 3);
    std::ifstream(scratch_ / "expected.raw", std::ios::binary)
        .read(reinterpret_cast<char*>(expected.data()), static_cast<std::streamsize>(expected.size()));

    RibParameterList rib;
    rib.Append(new RibParameter{"intensity", "0.5"});
    rib.Append(new RibParameter{"lightcolor", "1 0.9 0.8"});
    rib.Append(new RibParameter{"from", "0.5 0.5 -1"});
    LightObject light(scratch_.Write("point.sl",
                                    "light pointlight(float intensity = 1; color lightcolor = 1;\n"
                                    "    point from = point \"shader\" (0,0,0);)\n"
                                    "{ illuminate(from) Cl = intensity * lightcolor / (L . L); }\n"),
                      "1", rib);
    FlatObject object;
    object.name = "picture";
    object.AddLayer(normal_path);
    object.AddLayer(position_path);
    object.mapping.Add("N", "0", "rgb", 1);
    object.mapping.Add("P", "1", "rgb", 1);
    object.lights.push_back(&light);
    object.surface = &Surface("surface s(float Kd = 0.8;) { Ci = Kd * diffuse(); }");

    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    DrawState state;
    state.pass = DrawState::BACKGROUND_PASS;
    state.camera.width = W;
    state.camera.height = H;
    ::testing::internal::CaptureStderr();
    object.Draw(state);
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<unsigned char> pixels(W * H * 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int worst = 0;
    for (int i = 0; i < W * H; ++i)
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(pixels[4 * i + c] - expected[3 * i + c]));
    EXPECT_LE(worst, 1);
    // Both sides of the clamp are shown: lit pixels and pixels facing away.
    const auto lit = std::count_if(expected.begin(), expected.end(), [](unsigned char v) { return v > 8; });
    const auto dark = std::count(expected.begin(), expected.end(), 0);
    EXPECT_GT(lit, W * H / 4);
    EXPECT_GT(dark, 50);
}

}  // namespace relit_glsl_test
}  // namespace Nelo::Kestrel
