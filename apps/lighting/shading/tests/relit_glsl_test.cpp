// Relit objects drawn through the Cg stand-in's GLSL mode on Mesa: cached
// geometry with its channels as vertex arrays, image layers as rectangle
// textures, and the drawing path when a shader cannot be made.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "apps/lighting/drawing/draw_state.h"
#include "apps/lighting/scene/edit_resources.h"
#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/scene/shader_object.h"
#include "apps/lighting/scene/tests/cache_testing.h"
#include "apps/lighting/shading/flat_object.h"
#include "apps/lighting/shading/geo_cache_object.h"
#include "apps/lighting/shading/surface_shader.h"
#include "core/tests/outside_tools.h"
#include "core/tests/scratch_directory.h"
#include "gl/tests/support/gl_fixture.h"
#include "image/image.h"
#include "platform/cg/cg_testing.h"
#include "rib/rib_parameter_list.h"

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

    // The object "picture" reading N and P from the normals and positions
    // layers of the scratch folder, lit by the light.
    void LitByLayers(FlatObject& object, LightObject& light) {
        object.name = "picture";
        object.AddLayer(scratch_ / "normals.exr");
        object.AddLayer(scratch_ / "positions.png");
        object.mapping.Add("N", "0", "rgb", 1);
        object.mapping.Add("P", "1", "rgb", 1);
        object.lights.push_back(&light);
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

// A colour default written as a constructor call of numbers relights as
// RSL gives it.
TEST_F(RelitGlslTest, AConstructorDefaultRelightsAsWritten) {
    NELO_REQUIRE_PYTHON();
    const std::string path = testing::MakeCache(scratch_, "good");
    ASSERT_FALSE(path.empty());
    GeoCacheObject object;
    object.cache.Set(new GeoCache(path), true);
    object.mapping.Add("P", "0", "rgb", 0);
    object.surface = &Surface("surface cc(color tint = color(1, 0.5, 0.25);) { Ci = tint; }");
    DrawState state;
    state.pass = DrawState::SCENE_PASS;
    object.Draw(state);
    ASSERT_FALSE(object.surface_shader.IsNull());
    const std::array<int, 3> pixel = TriangleCentre();
    const int expected[3] = {255, 128, 64};
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], expected[c], 1) << c;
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


// The 64 x 48 pixels of a view drawn over 640 x 480 layers that are constant
// over 10 x 10 texel blocks, so that each pixel reads one block whatever the
// filtering.
constexpr int W = 64, H = 48;

// Layers of the block values: the normals as a half RGBA EXR (rows from the
// top), the positions as an 8-bit PNG (rows from the bottom, as Image keeps
// them); and the values as the references read them, half bits and bytes
// per block, in "n.raw" and "p.raw".
struct Layers {
    std::string normals, positions;
};

Layers WriteLayers(const ScratchDirectory& scratch, const std::function<Imf::Rgba(int, int)>& normal,
                   const std::function<std::array<unsigned char, 3>(int, int)>& position) {
    std::vector<Imf::Rgba> normals(640 * 480);
    Image positions(Vector2<int>(640, 480), PixelFormat(3, BYTE_COMPONENT));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            normals[(479 - y) * 640 + x] = normal(x / 10, y / 10);
            const std::array<unsigned char, 3> p = position(x / 10, y / 10);
            std::copy(p.begin(), p.end(), positions.PixelAddress(Vector2<int>(x, y)));
        }
    const Layers layers{scratch / "normals.exr", scratch / "positions.png"};
    {
        Imf::RgbaOutputFile file(layers.normals.c_str(), 640, 480, Imf::WRITE_RGBA);
        file.setFrameBuffer(normals.data(), 1, 640);
        file.writePixels(480);
    }
    positions.Save(layers.positions, nullptr, nullptr);
    std::ofstream n_raw(scratch / "n.raw", std::ios::binary), p_raw(scratch / "p.raw", std::ios::binary);
    for (int by = 0; by < H; ++by)
        for (int bx = 0; bx < W; ++bx) {
            const Imf::Rgba& n = normals[(479 - by * 10) * 640 + bx * 10];
            for (half component : {n.r, n.g, n.b}) {
                const unsigned short bits = component.bits();
                n_raw.write(reinterpret_cast<const char*>(&bits), 2);
            }
            p_raw.write(reinterpret_cast<const char*>(positions.PixelAddress(Vector2<int>(bx * 10, by * 10))), 3);
        }
    return layers;
}

std::vector<unsigned char> ReadBytes(const std::string& path, std::size_t count) {
    std::vector<unsigned char> bytes(count);
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    return bytes;
}

// The object's background pass in a W x H view; its RGB bytes, rows from the bottom.
std::vector<unsigned char> DrawView(FlatObject& object, const Vector3<float>& eye = Vector3<float>(0, 0, 0)) {
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, W, 0, H, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    DrawState state;
    state.pass = DrawState::BACKGROUND_PASS;
    state.camera.width = W;
    state.camera.height = H;
    state.eye_position = eye;
    ::testing::internal::CaptureStderr();
    object.Draw(state);
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<unsigned char> pixels(W * H * 4), rgb;
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (int i = 0; i < W * H; ++i) rgb.insert(rgb.end(), &pixels[4 * i], &pixels[4 * i + 3]);
    return rgb;
}

int WorstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

// Ci = Kd * diffuse() lit by one point light over a half-float normal layer
// with negative components and an 8-bit position layer, against a Python
// reference per pixel.
TEST_F(RelitGlslTest, ImageLayersRelightAsTheReferenceDoes) {
    NELO_REQUIRE_PYTHON();
    WriteLayers(
        scratch_,
        [](int bx, int by) { return Imf::Rgba((bx - 32) / 40.0f, (by - 24) / 30.0f, -0.75f + (bx % 5) * 0.1f, 1); },
        [](int bx, int by) {
            return std::array<unsigned char, 3>{static_cast<unsigned char>(bx * 4), static_cast<unsigned char>(by * 5),
                                                128};
        });
    const std::string script = std::string(NELO_TEST_DATA) + "/../diffuse_reference.py";
    const std::string command = "python3 '" + script + "' '" + scratch_ / "n.raw" + "' '" + scratch_ / "p.raw" +
                                "' 64 48 0.8 0.5 1 0.9 0.8 0.5 0.5 -1 '" + scratch_ / "expected.raw" + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<unsigned char> expected = ReadBytes(scratch_ / "expected.raw", W * H * 3);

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
    LitByLayers(object, light);
    object.surface = &Surface("surface s(float Kd = 0.8;) { Ci = Kd * diffuse(); }");

    EXPECT_LE(WorstDifference(DrawView(object), expected), 1);
    // Both sides of the clamp are shown: lit pixels and pixels facing away.
    const auto lit = std::count_if(expected.begin(), expected.end(), [](unsigned char v) { return v > 8; });
    const auto dark = std::count(expected.begin(), expected.end(), 0);
    EXPECT_GT(lit, W * H / 4);
    EXPECT_GT(dark, 50);
}

// A plastic-like surface under one distant light, against a numpy reference
// of RSL's diffuse() and specular(): a light behind the surface (outside
// the illuminance cone around N) adds no highlight, however the half vector
// lies. The normals turn both towards the light and away from it.
TEST_F(RelitGlslTest, LightsBehindTheSurfaceAddNoHighlights) {
    if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) {
        if (Nelo::testing::MissingToolsFail()) FAIL() << "install python3-numpy";
        GTEST_SKIP() << "numpy is not installed: no reference";
    }
    // to - from; the light shines along it, so it lies towards -(0.6, 0, -1).
    const float dx = 0.6f, dy = 0, dz = -1;
    WriteLayers(
        scratch_,
        [&](int bx, int by) {
            const float nx = (bx - 32) / 24.0f, ny = (by - 24) / 18.0f;
            float nz = -0.6f + 0.3f * static_cast<float>((bx + by) % 5);
            // No normal at the edge of the cone, where rounding could take
            // either side.
            if (std::abs(-dx * nx - dz * nz) < 0.05f) nz += 0.1f;
            return Imf::Rgba(nx, ny, nz, 1);
        },
        [](int bx, int by) {
            return std::array<unsigned char, 3>{static_cast<unsigned char>(bx * 4), static_cast<unsigned char>(by * 5),
                                                128};
        });
    const std::string script = std::string(NELO_TEST_DATA) + "/../plastic_reference.py";
    const std::string command = "/usr/bin/python3 '" + script + "' '" + scratch_ / "n.raw" + "' '" +
                                scratch_ / "p.raw" + "' 64 48 0.5 0.8 0.2 4 0.5 1 1 1 0.9 0.8 " +
                                Format("%g %g %g", dx, dy, dz) + " '" + scratch_ / "expected.raw" + "' '" +
                                scratch_ / "unconed.raw" + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<unsigned char> expected = ReadBytes(scratch_ / "expected.raw", W * H * 3);
    const std::vector<unsigned char> unconed = ReadBytes(scratch_ / "unconed.raw", W * H * 3);

    RibParameterList rib;
    rib.Append(new RibParameter{"intensity", "1"});
    rib.Append(new RibParameter{"lightcolor", "1 0.9 0.8"});
    rib.Append(new RibParameter{"from", "0 0 0"});
    rib.Append(new RibParameter{"to", Format("%g %g %g", dx, dy, dz)});
    LightObject light(std::string(NELO_LIGHT_SHADERS) + "/distantlight.sl", "1", rib);
    FlatObject object;
    LitByLayers(object, light);
    object.surface = &Surface(
        "surface plastic(float Kd = 0.5; float Ks = 0.8; float roughness = 0.2;)\n"
        "{ Ci = Kd * diffuse() + Ks * specular(N, -I, roughness); }");

    EXPECT_LE(WorstDifference(DrawView(object, Vector3<float>(4, 0.5f, 1)), expected), 1);
    // Seen from the side, the light is behind the surface at many pixels
    // where a highlight without the cone test would show.
    int behind = 0;
    for (int i = 0; i < W * H; ++i)
        behind += std::abs(unconed[3 * i] - expected[3 * i]) > 8;
    EXPECT_GT(behind, W * H / 25);
    // And highlights in front of it show.
    const auto lit = std::count_if(expected.begin(), expected.end(), [](unsigned char v) { return v > 128; });
    EXPECT_GT(lit, W * H / 20);
}

// The colour of the view's centre pixel.
std::array<int, 3> Centre(const std::vector<unsigned char>& rgb) {
    const std::size_t at = 3 * static_cast<std::size_t>(H / 2 * W + W / 2);
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

// Surfaces whose own names are those of shader globals draw as RSL shades
// them; one whose own Cl would be the lights' cannot be made, and says why.
TEST_F(RelitGlslTest, SurfacesWithTheNamesOfGlobalsDrawTheirOwn) {
    // s is a predeclared global of surfaces.
    FlatObject own;
    own.name = "own";
    own.surface = &Surface("surface w(float Kd = 0.5;) { float s = Kd; Ci = s; }");
    const std::array<int, 3> grey = Centre(DrawView(own));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(grey[c], 128, 1) << c;

    // A varying N is the normal that diffuse() reads.
    Image up(Vector2<int>(640, 480), PixelFormat(3, BYTE_COMPONENT));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            unsigned char* p = up.PixelAddress(Vector2<int>(x, y));
            p[0] = 0, p[1] = 0, p[2] = 255;
        }
    up.Save(scratch_ / "up.png", nullptr, nullptr);
    RibParameterList rib;
    rib.Append(new RibParameter{"to", "0 0 -1"});
    LightObject light(std::string(NELO_LIGHT_SHADERS) + "/distantlight.sl", "1", rib);
    FlatObject lit;
    lit.name = "lit";
    lit.AddLayer(scratch_ / "up.png");
    lit.mapping.Add("N", "0", "rgb", 1);
    lit.lights.push_back(&light);
    ShaderObject formal(scratch_.Write("formal.sl", "surface n(varying normal N = 0;) { Ci = 0.5 * diffuse(); }"));
    lit.surface = &formal;
    const std::array<int, 3> half_lit = Centre(DrawView(lit));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(half_lit[c], 128, 1) << c;

    // A surface's own Cl where the lights set theirs.
    FlatObject clash;
    clash.name = "clash";
    clash.lights.push_back(&light);
    const std::string path = scratch_.Write("clash.sl", "surface c() { color Cl = 1; Ci = Cl * diffuse(); }");
    ShaderObject clashing(path);
    clash.surface = &clashing;
    glClear(GL_COLOR_BUFFER_BIT);
    DrawState state;
    state.pass = DrawState::BACKGROUND_PASS;
    state.camera.width = W;
    state.camera.height = H;
    ::testing::internal::CaptureStderr();
    clash.Draw(state);
    clash.Draw(state);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Could not draw clash: " + path +
                  " declares Cl twice: as its own variable and as the global that the lights use; rename its own\n");
}

// Point, vector and normal parameters reach the program as three floats,
// and their edits with the next draw.
TEST_F(RelitGlslTest, PointVectorAndNormalParametersReachTheProgram) {
    FlatObject object;
    object.name = "picture";
    ShaderObject& surface = Surface(
        "surface pv(vector dir = vector(0,0,1); vector pos = vector(0.5,0.5,0.5); normal nn = 0; point pp = 0;)\n"
        "{ Ci = color(dir . vector(0,0,1), pos . vector(1,0,0), nn . (pp - point(0,0,0))); }");
    object.surface = &surface;
    surface.SetParameter("dir", "0 0 1");
    surface.SetParameter("pos", "0.5 0.5 0.5");
    surface.SetParameter("nn", "0 0 0.5");
    surface.SetParameter("pp", "0 0 0.5");
    EXPECT_EQ(Centre(DrawView(object)), (std::array<int, 3>{255, 128, 64}));
    surface.SetParameter("dir", "0 0 0.25");
    surface.SetParameter("pos", "1 0 0");
    surface.SetParameter("pp", "0 0 2");
    EXPECT_EQ(Centre(DrawView(object)), (std::array<int, 3>{64, 255, 255}));
}

}  // namespace relit_glsl_test
}  // namespace Nelo::Kestrel
