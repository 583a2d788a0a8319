// layers.rib's picture relit on Mesa through the Cg stand-in's GLSL mode,
// drawn as the view's background pass draws it, against the acceptance run's
// relighting reference (relit_check.py) at its sample blocks: before and
// after the light's intensity is raised.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "apps/lighting/drawing/draw_state.h"
#include "apps/lighting/import/rib_processor.h"
#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/scene/scene.h"
#include "apps/lighting/shading/flat_object.h"
#include "core/tests/scratch_directory.h"
#include "gl/tests/support/gl_fixture.h"

namespace Nelo::Kestrel {
namespace relit_layers_test {

using Nelo::testing::CurrentDirectoryChange;
using Nelo::testing::ScopedEnvironment;
using Nelo::testing::ScratchDirectory;

// One pixel per unit: the same size drives the viewport, the projection, the pbuffer and the PPM
// header, so each picture is W * H * 3 = 230400 bytes.
constexpr int W = 320, H = 240;

class RelitLayersTest : public Nelo::testing::GlFixture {
protected:
    // Members are built in declaration order and scratch_ is declared before home_, so the scratch
    // path exists when HOME is pointed at it. HOME is restored when the fixture is destroyed.
    RelitLayersTest() : home_("HOME", scratch_.Path().c_str()) {}

    // The view's picture, top row first, as relit_check.py reads it.
    std::string Draw(FlatObject& picture, const std::string& name) {
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The orthographic projection maps x from 0 to W and y from 0 to H one to one onto the
        // viewport, with the origin at the bottom left.
        glOrtho(0, W, 0, H, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // With depth testing off and the buffer cleared to opaque black, only the background pass
        // sets pixels.
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawState state;
        state.pass = DrawState::BACKGROUND_PASS;
        // The camera size matches the viewport, so the picture fills the buffer as it would fill a
        // view of this size.
        state.camera.width = W;
        state.camera.height = H;
        picture.Draw(state);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        std::vector<unsigned char> pixels(W * H * 3);
        // Packing alignment 1 keeps rows tightly packed at 3 * W bytes. 960 is already a multiple
        // of 4, but a width whose row is not would otherwise be padded, and the row offsets below
        // would be wrong.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        const std::string path = scratch_ / (name + ".ppm");
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << W << " " << H << "\n255\n";
        // glReadPixels returns the bottom row first, so writing rows from H - 1 down to 0 stores
        // the top row first, as PPM requires.
        for (int y = H - 1; y >= 0; --y) out.write(reinterpret_cast<const char*>(&pixels[3 * W * y]), 3 * W);
        return path;
    }

    static int Check(const std::string& picture, const char* intensity) {
        const std::string command = "/usr/bin/python3 '" + std::string(NELO_SOURCE_DIR) +
                                    "/tests/acceptance/relit_check.py' '" + picture + "' " + intensity;
        // Returns the shell's status for the checker; a result of 0 means the script succeeded,
        // and any other value fails the EXPECT_EQ calls.
        return std::system(command.c_str());
    }

    ScratchDirectory scratch_;

private:
    ScopedEnvironment home_;
};

TEST_F(RelitLayersTest, LayersSceneShowsTheReferenceAndFollowsTheIntensity) {
    // On CI, where CI is exactly "true", a missing numpy fails the test so it cannot be skipped
    // unnoticed; elsewhere the test is skipped.
    if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << "install python3-numpy";
        GTEST_SKIP() << "numpy is not installed: no reference";
    }
    const auto buffer = ApplicationPbuffer(W, H);
    // The pbuffer's context is made current before the scene is imported and drawn.
    buffer->MakeCurrent();
    Scene scene;
    {
        // The working directory change lasts only for this block, so every draw must stay inside
        // it: the layers are read on the first draw, relative to this folder.
        CurrentDirectoryChange here(std::string(NELO_BINARY_DIR) + "/examples/lighting");
        ImportRib(scene, "layers.rib");
        FlatObject* picture = nullptr;
        LightObject* light = nullptr;
        // If several objects match, the last FlatObject and the last LightObject found are kept.
        for (Object* object : scene.objects) {
            if (auto* flat = dynamic_cast<FlatObject*>(object)) picture = flat;
            if (auto* found = dynamic_cast<LightObject*>(object)) light = found;
        }
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(light, nullptr);
        // The layers are read on the first draw, relative to the scene's folder.
        const std::string relit = Draw(*picture, "relit");
        EXPECT_EQ(Check(relit, "3"), 0);
        // The check tells the intensities apart.
        EXPECT_NE(Check(relit, "4.5"), 0);
        // Changing the light's intensity must change the next draw, and the new picture must match
        // the 4.5 reference.
        light->SetParameter("intensity", "4.5");
        EXPECT_EQ(Check(Draw(*picture, "brighter"), "4.5"), 0);
    }
    // Releases the current context while the pbuffer is still in scope.
    Nelo::testing::ReleaseCurrentContext();
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The view's picture as Draw wrote it: the bytes after the header.
std::string Pixels(const std::string& ppm) {
    const std::string text = FileText(ppm);
    const std::string header = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
    // rfind at position 0 tests whether the text starts with the header. A file with a different
    // header yields an empty string, which the size assertions then reject.
    return text.rfind(header, 0) == 0 ? text.substr(header.size()) : std::string();
}

// A light its transform takes beyond the numbers is hidden and warned about;
// the picture is drawn as without it.
TEST_F(RelitLayersTest, AHiddenLightAddsNothingToThePicture) {
    const auto buffer = ApplicationPbuffer(W, H);
    buffer->MakeCurrent();
    {
        const std::string examples = std::string(NELO_BINARY_DIR) + "/examples/lighting";
        CurrentDirectoryChange here(examples);
        std::string text = FileText(examples + "/layers.rib");
        const std::string key = "\"from\" [0.5 0.5 2]\n";
        const std::size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << text;
        // Two scalings of 1e38 are nested around the added point light, which is the transform the
        // expected warning calls not finite. TransformEnd restores the transform for the rest of
        // the scene.
        text.insert(at + key.size(), "TransformBegin Scale 1e38 1e38 1e38 Scale 1e38 1e38 1e38 "
                                     "LightSource \"pointlight\" 2 \"from\" [1 0 0] TransformEnd\n");
        const std::string hidden = scratch_.Write("hidden.rib", text);

        std::string pictures[2];
        // Index 0 imports the shipped file and index 1 the file with the hidden light, and each
        // picture is stored at its index.
        for (int with_hidden = 0; with_hidden < 2; ++with_hidden) {
            Scene scene;
            ::testing::internal::CaptureStderr();
            ImportRib(scene, with_hidden ? hidden : "layers.rib");
            const std::string warnings = ::testing::internal::GetCapturedStderr();
            FlatObject* picture = nullptr;
            std::size_t lights = 0;
            for (Object* object : scene.objects) {
                if (auto* flat = dynamic_cast<FlatObject*>(object)) picture = flat;
                if (dynamic_cast<LightObject*>(object)) ++lights;
            }
            ASSERT_NE(picture, nullptr);
            // The hidden light is still kept as a scene object, so the modified scene has two
            // lights.
            EXPECT_EQ(lights, with_hidden ? 2u : 1u);
            EXPECT_EQ(warnings, with_hidden ? "Warning: Light 2 (pointlight) cannot be moved in the view: its "
                                              "transform is not finite: " + hidden + "\n"
                                            : "");
            pictures[with_hidden] = Pixels(Draw(*picture, with_hidden ? "hidden" : "plain"));
        }
        ASSERT_EQ(pictures[0].size(), std::size_t(W * H * 3));
        ASSERT_EQ(pictures[1].size(), pictures[0].size());
        // Not a black picture to begin with; then byte for byte, but for the
        // rounding of a program that sums one light more.
        long sum = 0;
        int worst = 0;
        for (std::size_t i = 0; i < pictures[0].size(); ++i) {
            sum += static_cast<unsigned char>(pictures[0][i]);
            worst = std::max(worst, std::abs(static_cast<unsigned char>(pictures[0][i]) -
                                             static_cast<unsigned char>(pictures[1][i])));
        }
        // A mean byte above 20 rules out a nearly black picture; a largest difference of 1 allows
        // only rounding between the two pictures.
        EXPECT_GT(sum / long(pictures[0].size()), 20);
        EXPECT_LE(worst, 1);
    }
    Nelo::testing::ReleaseCurrentContext();
}

// layers.rib with a float of the matte surface added to its colour and not
// set by the RIB: a default of arithmetic on numbers draws as its value, one
// the application cannot read as that float at 0, with one warning; the
// picture is never black.
TEST_F(RelitLayersTest, ASurfaceFloatWhoseDefaultIsNoConstantDrawsAsAtZero) {
    const auto buffer = ApplicationPbuffer(W, H);
    buffer->MakeCurrent();
    {
        const std::string examples = std::string(NELO_BINARY_DIR) + "/examples/lighting";
        CurrentDirectoryChange here(examples);
        const std::string shipped = FileText(examples + "/layers.rib");
        const std::string surface = "Surface \"shaders/matte.sl\"";
        ASSERT_NE(shipped.find(surface), std::string::npos) << shipped;
        const struct {
            const char* name;
            const char* bias;
            bool warned;
        } rows[] = {
            {"zero", "0", false},           {"quotient", "0/1", false}, {"negated", "- 0.0", false},
            {"call", "sqrt(2)", true},      {"division", "1/0", true},  {"variable", "base", true},
        };
        // The shipped scene's picture, which every row draws byte for byte.
        std::string as_shipped;
        {
            // The shipped scene is drawn once as the baseline; the scene goes out of scope before
            // the rows run.
            Scene scene;
            ImportRib(scene, "layers.rib");
            for (Object* object : scene.objects)
                if (auto* flat = dynamic_cast<FlatObject*>(object)) as_shipped = Pixels(Draw(*flat, "shipped"));
        }
        ASSERT_EQ(as_shipped.size(), std::size_t(W * H * 3));
        long sum = 0;
        for (const char byte : as_shipped) sum += static_cast<unsigned char>(byte);
        EXPECT_GT(sum / long(as_shipped.size()), 20);
        for (const auto& row : rows) {
            SCOPED_TRACE(row.bias);
            // Each row writes its own shader file into scratch, with bias added to Ci, so only the
            // default of bias differs between rows.
            const std::string shader = scratch_.Write(
                std::string(row.name) + ".sl",
                std::string("float base = 0.5;\nsurface\nmatte(uniform float Kd = 0.5; uniform color tint = 1; "
                            "uniform float bias = ") +
                    row.bias + ")\n{\n\tCi = Kd * tint * Cs * diffuse() + bias;\n}\n");
            std::string text = shipped;
            // Only the first occurrence of the surface statement is replaced, and the shader is
            // named by the path Write returned.
            text.replace(text.find(surface), surface.size(), "Surface \"" + shader + "\"");
            const std::string rib = scratch_.Write(std::string(row.name) + ".rib", text);
            Scene scene;
            ::testing::internal::CaptureStderr();
            ImportRib(scene, rib);
            const std::string warnings = ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(warnings, row.warned ? "Warning: " + shader + ": the default of bias is not a constant; it "
                                                                    "starts at 0\n"
                                           : "");
            FlatObject* picture = nullptr;
            for (Object* object : scene.objects)
                if (auto* flat = dynamic_cast<FlatObject*>(object)) picture = flat;
            ASSERT_NE(picture, nullptr);
            std::string pixels;
            // Drawing must not throw: the helper's text for a call that raised nothing is
            // compared.
            EXPECT_EQ(Nelo::testing::MessageOf([&] { pixels = Pixels(Draw(*picture, row.name)); }), "(no exception)");
            // EXPECT_TRUE on the comparison avoids printing two 230400-byte strings when the
            // pictures differ.
            EXPECT_TRUE(pixels == as_shipped);
        }
    }
    Nelo::testing::ReleaseCurrentContext();
}

}  // namespace relit_layers_test
}  // namespace Nelo::Kestrel
