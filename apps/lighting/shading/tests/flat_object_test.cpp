// Image-layer objects with the Cg stand-in recording: which layers load in
// which pass, the rectangle they are drawn on, and the drawing path when a
// shader cannot be made or a layer cannot be read. GL is there for the
// textures and the feedback of the drawn rectangle.

#include "apps/lighting/shading/flat_object.h"

#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <Imath/ImathBox.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfRgbaFile.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/lighting/drawing/draw_state.h"
#include "apps/lighting/scene/edit_resources.h"
#include "apps/lighting/scene/shader_object.h"
#include "apps/lighting/shading/geo_cache_object.h"
#include "apps/lighting/shading/surface_shader.h"
#include "apps/lighting/shading/tests/surface_testing.h"
#include "core/tests/scratch_directory.h"
#include "gl/cg_program.h"
#include "gl/gl_texture.h"
#include "gl/tests/support/gl_fixture.h"
#include "image/image.h"
#include "platform/cg/cg_testing.h"

namespace Nelo::Kestrel {
namespace flat_object_test {

using Nelo::testing::ScratchDirectory;

class FlatObjectTest : public Nelo::testing::GlFixture {
protected:
    FlatObjectTest() : home_("HOME", scratch_.Path().c_str()) { EditResources::ForgetRuleLines(); }
    ~FlatObjectTest() override { EditResources::ForgetRuleLines(); }

    // A 640 x 480 8-bit layer file.
    std::string Layer(const std::string& name) {
        Image image(Vector2<int>(640, 480), PixelFormat(3, BYTE_COMPONENT));
        std::fill(image.PixelAddress(Vector2<int>(0, 0)), image.PixelAddress(Vector2<int>(0, 480)), 100);
        const std::string path = scratch_ / name;
        image.Save(path, nullptr, nullptr);
        return path;
    }

    // A small OpenEXR file whose display window is 16 x 16000000 pixels
    // around a 16 x 16 data window of (0, 0, -1): a few hundred bytes that
    // decode to gigabytes.
    std::string TallLayer(const std::string& name) {
        const std::string path = scratch_ / name;
        const Imf::Header header(Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(15, 15999999)),
                                 Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(15, 15)));
        std::vector<Imf::Rgba> pixels(16 * 16, Imf::Rgba(0, 0, -1, 1));
        Imf::RgbaOutputFile file(path.c_str(), header, Imf::WRITE_RGB);
        file.setFrameBuffer(pixels.data(), 1, 16);
        file.writePixels(16);
        return path;
    }

    // A 640 x 480 half-float OpenEXR file with the named channels only.
    std::string ChannelLayer(const std::string& name, const std::vector<std::string>& channels) {
        const std::string path = scratch_ / name;
        Imf::Header header(640, 480);
        for (const std::string& channel : channels) header.channels().insert(channel, Imf::Channel(Imf::HALF));
        std::vector<half> values(640 * 480, half(0.5f));
        Imf::FrameBuffer frame;
        for (const std::string& channel : channels)
            frame.insert(channel, Imf::Slice(Imf::HALF, reinterpret_cast<char*>(values.data()), sizeof(half),
                                             640 * sizeof(half)));
        Imf::OutputFile file(path.c_str(), header);
        file.setFrameBuffer(frame);
        file.writePixels(480);
        return path;
    }

    ShaderObject& Surface(const std::string& text) {
        surface_ = std::make_unique<ShaderObject>(scratch_.Write("surface.sl", text));
        return *surface_;
    }

    // The object "picture" with one layer, the file at path, read as Cs.
    void ReadAsColour(FlatObject& object, const std::string& path) {
        object.name = "picture";
        object.AddLayer(path);
        object.mapping.Add("Cs", "0", "rgb", 1);
        object.surface = &Surface("surface s() { Ci = Cs; }");
    }

    static DrawState State(int pass, float width = 64, float height = 32) {
        DrawState state;
        state.pass = pass;
        state.camera.width = width;
        state.camera.height = height;
        return state;
    }

    // The order the profiles were enabled and disabled in since the last reset.
    static std::string ProfileCalls() {
        std::string calls;
        for (const CgStandIn::Call& call : CgStandIn::Journal())
            if (call.function == "cgGLEnableProfile" || call.function == "cgGLDisableProfile")
                calls += (calls.empty() ? "" : " ") + std::string(call.function == "cgGLEnableProfile" ? "+" : "-");
        return calls;
    }

    testing::CgRecording recording_;
    ScratchDirectory scratch_;
    std::unique_ptr<ShaderObject> surface_;

private:
    Nelo::testing::ScopedEnvironment home_;
};

// Only the background pass draws; only layers a used variable reads load,
// and a layer that two names read binds one sampler.
TEST_F(FlatObjectTest, OnlyTheBackgroundPassLoadsTheLayersInUse) {
    FlatObject object;
    object.AddLayer(Layer("normals.png"));
    object.AddLayer(scratch_ / "never_read.png");  // no such file: opening it would fail
    object.mapping.Add("N", "0", "rgb", 1);
    object.mapping.Add("Cs", "0", "rgb", 1);
    object.mapping.Add("Ps_unused", "1", "rgb", 1);
    object.surface = &Surface("surface s() { Ci = Cs * (N . N); }");
    for (int pass : {DrawState::SCENE_PASS, DrawState::PREPARE_PASS}) {
        DrawState state = State(pass);
        object.Draw(state);
        EXPECT_TRUE(object.surface_shader.IsNull());
        EXPECT_TRUE(object.layers[0]->image.IsNull());
    }
    ::testing::internal::CaptureStderr();
    DrawState state = State(DrawState::BACKGROUND_PASS);
    object.Draw(state);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(object.surface_shader.IsNull());
    EXPECT_EQ(object.surface_shader->used_sources, (std::vector<String>{"0"}));
    EXPECT_FALSE(object.layers[0]->texture.IsNull());
    EXPECT_TRUE(object.layers[1]->image.IsNull());
    EXPECT_EQ(CgStandIn::Calls("cgGLSetTextureParameter").size(), 1u);
    EXPECT_EQ(CgStandIn::Calls("cgGLEnableTextureParameter").size(), 1u);
    EXPECT_EQ(CgStandIn::Calls("cgGLDisableTextureParameter").size(), 1u);
    // No eye position in this program: nothing is looked up beyond a miss.
    for (const CgStandIn::Call& call : CgStandIn::Calls("cgGLSetParameter3fv"))
        EXPECT_EQ(call.arguments[0].find("___eye_position"), std::string::npos);
    EXPECT_EQ(ProfileCalls(), "+ + - -");
}

// A view twice as wide as high: the rectangle spans the width and keeps
// 4:3, from H/2 - 0.375 W to H/2 + 0.375 W, texels 0..640 x 0..480.
TEST_F(FlatObjectTest, TheRectangleSpansTheViewsWidthAtFourToThree) {
    FlatObject object;
    object.surface = &Surface("surface s() { Ci = 1; }");
    glViewport(0, 0, 64, 32);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 32, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<GLfloat> feedback(256);
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D_COLOR_TEXTURE, feedback.data());
    glRenderMode(GL_FEEDBACK);
    DrawState state = State(DrawState::BACKGROUND_PASS, 64, 32);
    object.Draw(state);
    const GLint values = glRenderMode(GL_RENDER);
    ASSERT_GT(values, 0);
    // Unclipped corners come out as one polygon or two triangles; collect
    // every vertex's window x, y and texture s, t.
    std::vector<std::array<float, 4>> corners;
    for (GLint i = 0; i < values;) {
        const GLint token = static_cast<GLint>(feedback[i++]);
        ASSERT_EQ(token, GL_POLYGON_TOKEN);
        const GLint count = static_cast<GLint>(feedback[i++]);
        for (GLint v = 0; v < count; ++v, i += 11)
            corners.push_back({feedback[i], feedback[i + 1], feedback[i + 7], feedback[i + 8]});
    }
    // The clipped polygon: x from 0 to 64 at t from 0 to 480 beyond the
    // view, so inside the view y 0 and 32 meet t = (0 + 8) / 48 x 480 and
    // (32 + 8) / 48 x 480.
    float min_x = 1e9, max_x = -1e9, min_t = 1e9, max_t = -1e9, min_s = 1e9, max_s = -1e9;
    for (const auto& c : corners) {
        min_x = std::min(min_x, c[0]), max_x = std::max(max_x, c[0]);
        min_s = std::min(min_s, c[2]), max_s = std::max(max_s, c[2]);
        min_t = std::min(min_t, c[3]), max_t = std::max(max_t, c[3]);
    }
    EXPECT_FLOAT_EQ(min_x, 0);
    EXPECT_FLOAT_EQ(max_x, 64);
    EXPECT_NEAR(min_s, 0, 1e-3);
    EXPECT_NEAR(max_s, 640, 1e-3);
    EXPECT_NEAR(min_t, 8.0 / 48 * 480, 1e-2);
    EXPECT_NEAR(max_t, 40.0 / 48 * 480, 1e-2);
}

// A surface that cannot be generated: warned once, nothing drawn, never
// generated again; other objects still draw.
TEST_F(FlatObjectTest, AFailedGenerationIsWarnedOnceAndNotRetried) {
    FlatObject object;
    object.name = "picture";
    object.surface = &Surface("surface s() { Ci = sqrt(2); }");
    DrawState state = State(DrawState::BACKGROUND_PASS);
    ::testing::internal::CaptureStderr();
    object.Draw(state);
    object.Draw(state);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Could not draw picture: Function not in translation table: sqrt(float)\n");
    EXPECT_TRUE(object.surface_shader.IsNull());
    EXPECT_EQ(CgStandIn::Calls("cgCreateProgram").size(), 0u);
    EXPECT_EQ(ProfileCalls(), "");
}

// A layer that cannot be read: warned once with the reader's error, nothing
// drawn; it is read again on the next draw and draws once it is there.
TEST_F(FlatObjectTest, AFailedLoadIsWarnedOnceAndRetried) {
    FlatObject object;
    const std::string path = scratch_ / "late.png";
    ReadAsColour(object, path);
    DrawState state = State(DrawState::BACKGROUND_PASS);
    ::testing::internal::CaptureStderr();
    object.Draw(state);
    object.Draw(state);
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings.rfind("Warning: Could not draw picture: ", 0), 0u) << warnings;
    EXPECT_NE(warnings.find("late.png"), std::string::npos) << warnings;
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_EQ(ProfileCalls(), "");
    ASSERT_FALSE(object.surface_shader.IsNull());

    Layer("late.png");
    object.Draw(state);
    EXPECT_FALSE(object.layers[0]->texture.IsNull());
    EXPECT_EQ(ProfileCalls(), "+ + - -");
}

// The process's resident memory in bytes, and its peak since the last
// ResetPeakMemory; 0 when the kernel does not say.
long long StatusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size())) * 1024;
    return 0;
}
bool ResetPeakMemory() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush); }

// A few hundred bytes of OpenEXR whose display window no texture takes: one
// warning naming the file, and no draw decodes it (no gigabytes, no seconds).
TEST_F(FlatObjectTest, ALayerLargerThanATextureIsRefusedBeforeDecoding) {
    const std::string path = TallLayer("tall.exr");
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_LT(status.st_size, 2000);
    FlatObject object;
    ReadAsColour(object, path);
    DrawState state = State(DrawState::BACKGROUND_PASS);

    const bool peak_known = ResetPeakMemory();
    const long long before = StatusBytes("VmRSS:");
    std::vector<double> milliseconds;
    ::testing::internal::CaptureStderr();
    for (int draw = 0; draw < 4; ++draw) {
        const auto start = std::chrono::steady_clock::now();
        object.Draw(state);
        milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    const long long extra = StatusBytes("VmHWM:") - before;
    std::ostringstream times;
    for (double ms : milliseconds) times << ms << " ";
    RecordProperty("draw_milliseconds", times.str());
    RecordProperty("extra_peak_megabytes", std::to_string(extra >> 20));
    std::printf("tall layer: draws took %sms; peak %lld MB above the memory before\n", times.str().c_str(),
                extra >> 20);

    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_EQ(warnings.rfind("Warning: Could not draw picture: ", 0), 0u) << warnings;
    EXPECT_NE(warnings.find(path), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("16 x 16000000"), std::string::npos) << warnings;
    EXPECT_TRUE(object.layers[0]->image.IsNull());
    EXPECT_TRUE(object.layers[0]->texture.IsNull());
    EXPECT_EQ(ProfileCalls(), "");
    if (peak_known) {
        EXPECT_LT(extra, 100LL << 20);
    }
}

// A layer is decoded once: the texture is made from the layer's image, of
// its size and format, and both stay with the layer.
TEST_F(FlatObjectTest, ALayerIsDecodedOnceIntoItsImageAndTexture) {
    FlatObject object;
    ReadAsColour(object, Layer("colours.png"));
    DrawState state = State(DrawState::BACKGROUND_PASS);
    object.Draw(state);
    object.Draw(state);
    ASSERT_FALSE(object.layers[0]->image.IsNull());
    ASSERT_FALSE(object.layers[0]->texture.IsNull());
    const GlTexture& texture = *object.layers[0]->texture.Raw();
    EXPECT_EQ(texture.Size(), object.layers[0]->image->Size());
    EXPECT_EQ(texture.Target(), GL_TEXTURE_RECTANGLE_TARGET);
    // The texels are the image's.
    GLint bound = 0;
    glBindTexture(GL_TEXTURE_RECTANGLE_TARGET, texture.Name());
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), texture.Name());
    std::vector<unsigned char> texels(640 * 480 * 4);
    glGetTexImage(GL_TEXTURE_RECTANGLE_TARGET, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[0], 100);
    EXPECT_EQ(texels[640 * 480 * 4 - 2], 100);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A load that failed is not tried again while the file keeps its size and
// modification time; once either changes, it is.
TEST_F(FlatObjectTest, AFailedLoadWaitsForTheFileToChange) {
    const std::string path = TallLayer("layer.exr");
    FlatObject object;
    ReadAsColour(object, path);
    DrawState state = State(DrawState::BACKGROUND_PASS);
    ::testing::internal::CaptureStderr();
    object.Draw(state);
    // Other bytes of the same length, with the old times put back: read
    // again, they would fail with another message.
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(static_cast<std::size_t>(status.st_size), 'x');
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    object.Draw(state);
    std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;

    // A new modification time: read again, and refused for what it is now.
    const struct timespec later[2] = {status.st_atim, {status.st_mtim.tv_sec + 10, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    ::testing::internal::CaptureStderr();
    object.Draw(state);
    warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_EQ(warnings.find("16000000"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find(path), std::string::npos) << warnings;

    // A new size: a good layer draws.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    ChannelLayer("good.exr", {"R", "G", "B"});
    ASSERT_EQ(std::rename((scratch_ / "good.exr").c_str(), path.c_str()), 0);
    CgStandIn::ResetJournal();
    ::testing::internal::CaptureStderr();
    object.Draw(state);
    warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(object.layers[0]->texture.IsNull()) << warnings;
    EXPECT_EQ(ProfileCalls(), "+ + - -");
}

// Only regular files are read as layers: a FIFO without a writer would hold
// the draw for ever.
TEST_F(FlatObjectTest, AFifoIsNoLayer) {
    const std::string path = scratch_ / "fifo.png";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    FlatObject object;
    ReadAsColour(object, path);
    DrawState state = State(DrawState::BACKGROUND_PASS);
    ::testing::internal::CaptureStderr();
    object.Draw(state);
    object.Draw(state);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Could not draw picture: Could not read layer " + path + ": not a regular file\n");
    EXPECT_EQ(ProfileCalls(), "");
}

// A layer whose file has none of the colour channels a layer is read by
// (named as renderers name their outputs) draws black with one warning
// that names the file and the channels it has.
TEST_F(FlatObjectTest, ALayerWithoutColourChannelsIsWarnedOnce) {
    const std::string path = ChannelLayer("normals.exr", {"N.R", "N.G", "N.B"});
    FlatObject object;
    ReadAsColour(object, path);
    DrawState state = State(DrawState::BACKGROUND_PASS);
    ::testing::internal::CaptureStderr();
    object.Draw(state);
    object.Draw(state);
    const std::string warnings = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_NE(warnings.find(path), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("N.B, N.G, N.R"), std::string::npos) << warnings;
    EXPECT_FALSE(object.layers[0]->texture.IsNull());
    EXPECT_EQ(ProfileCalls(), "+ + - - + + - -");

    // Any of R, G, B or Y is read: no warning.
    for (const std::vector<std::string>& channels :
         {std::vector<std::string>{"Y"}, std::vector<std::string>{"R", "A"}, std::vector<std::string>{"B", "N.R"}}) {
        FlatObject other;
        other.name = "other";
        other.AddLayer(ChannelLayer("colour.exr", channels));
        other.mapping.Add("Cs", "0", "rgb", 1);
        other.surface = object.surface;
        ::testing::internal::CaptureStderr();
        other.Draw(state);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << channels.front();
    }
}

// An error after the bind (a cache object without its cache) still unbinds.
TEST_F(FlatObjectTest, AnErrorAfterTheBindLeavesNoProgramBound) {
    GeoCacheObject object;
    object.name = "mesh";
    object.surface = &Surface("surface s() { Ci = 1; }");
    DrawState state = State(DrawState::SCENE_PASS);
    ::testing::internal::CaptureStderr();
    object.Draw(state);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Could not draw mesh: Tried to dereference NULL pointer\n");
    EXPECT_EQ(ProfileCalls(), "+ + - -");
}

}  // namespace flat_object_test
}  // namespace Nelo::Kestrel
