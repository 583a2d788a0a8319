// The lighting application's example scenes, as made in the build tree,
// imported without a display: the objects a user will see in the objects
// panel, the renderer variables their edits drive and the renderers started.
// A `render` first on PATH only notes its command line.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/lighting/import/rib_processor.h"
#include "apps/lighting/render/tcp_socket.h"
#include "apps/lighting/render/trick_object.h"
#include "apps/lighting/scene/camera_object.h"
#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/scene/scene.h"
#include "apps/lighting/scene/shader_object.h"
#include "apps/lighting/shading/flat_object.h"
#include "core/tests/scratch_directory.h"
#include "core/text_file.h"

namespace Nelo::Kestrel {
namespace example_scenes_test {

using Nelo::testing::CurrentDirectoryChange;
using Nelo::testing::ScopedEnvironment;
using Nelo::testing::ScratchDirectory;

const std::string EXAMPLES = std::string(NELO_BINARY_DIR) + "/examples/lighting";

std::string PathWithFirst(const std::string& folder) {
    const char* path = getenv("PATH");
    return folder + ":" + (path ? path : "/usr/bin:/bin");
}

class ExampleScenesTest : public ::testing::Test {
protected:
    ExampleScenesTest()
        : home_("HOME", scratch_.Path().c_str()),
          tmpdir_("TMPDIR", scratch_.Path().c_str()),
          path_("PATH", PathWithFirst(WriteRender()).c_str()),
          here_(EXAMPLES) {
        // Renderer objects listen on a port of their own, never the link's 7178.
        TcpSocket probe("127.0.0.1", 0, true);
        Trick::System::SetNextPort(probe.Port());
    }

    // The command lines `render` was started with, once count have come.
    std::vector<std::string> Started(std::size_t count) const {
        std::vector<std::string> lines;
        for (int wait = 0; wait < 400; ++wait) {
            lines.clear();
            std::ifstream in(scratch_ / "started");
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    template <typename T>
    std::vector<T*> All() const {
        std::vector<T*> found;
        for (Object* object : scene.objects)
            if (auto* typed = dynamic_cast<T*>(object)) found.push_back(typed);
        return found;
    }

    template <typename T>
    T* Named(const std::string& name) const {
        for (T* object : All<T>())
            if (object->name == name) return object;
        return nullptr;
    }

    // The renderer variable of the owner's parameter: its offset, -1 when none.
    int Offset(const Object* owner, const std::string& parameter) const {
        for (TrickObject* trick : All<TrickObject>())
            for (const TrickObject::Variable* variable : trick->variables)
                if (variable && variable->owner == owner && variable->name == parameter) return variable->offset;
        return -1;
    }

    Scene scene;

private:
    std::string WriteRender() {
        const std::string render =
            scratch_.Write("render", "#!/bin/sh\necho \"$*\" >> '" + scratch_ / "started" + "'\n");
        chmod(render.c_str(), 0755);
        return scratch_.Path();
    }

    ScratchDirectory scratch_;
    ScopedEnvironment home_;
    ScopedEnvironment tmpdir_;
    ScopedEnvironment path_;
    CurrentDirectoryChange here_;
};

// The camera, both lights by name with their positions, and the renderer on
// the rewritten inner scene, whose same-named lights and surfaces are edited
// through renderer variables in RIB order from 10 on.
TEST_F(ExampleScenesTest, SceneHasCameraLightsAndRenderer) {
    ImportRib(scene, "scene.rib");
    const auto cameras = All<CameraObject>();
    ASSERT_FALSE(cameras.empty());
    EXPECT_EQ(scene.objects[0], cameras[0]);
    EXPECT_FLOAT_EQ(cameras[0]->field_of_view, CameraFieldOfView(40));
    EXPECT_FLOAT_EQ(cameras[0]->matrix[3][2], 6.0f);

    LightObject* key = Named<LightObject>("Key Light");
    LightObject* fill = Named<LightObject>("Fill Light");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(All<LightObject>().size(), 2u) << "the inner scene's lights are the scene's own";
    EXPECT_EQ(key->Text("from"), "-1.5 1.2 -0.5");
    EXPECT_EQ(fill->Text("to"), "0 0 0");

    ASSERT_EQ(All<TrickObject>().size(), 1u);
    EXPECT_TRUE(scene.mirror);
    ShaderObject* paint = Named<ShaderObject>("Paint");
    ShaderObject* floor = Named<ShaderObject>("Floor");
    ASSERT_NE(paint, nullptr);
    ASSERT_NE(floor, nullptr);
    // pointlight: intensity, lightcolor, from; spotlight: intensity,
    // lightcolor, from, to, coneangle; matte: Kd, tint.
    const struct {
        const Object* owner;
        const char* parameter;
        int offset;
    } rows[] = {
        {key, "intensity", 10}, {key, "from", 14},   {fill, "intensity", 17}, {fill, "to", 24},
        {fill, "coneangle", 27}, {paint, "Kd", 28}, {paint, "tint", 29},     {floor, "Kd", 32},
    };
    for (const auto& row : rows) EXPECT_EQ(Offset(row.owner, row.parameter), row.offset) << row.parameter;
    EXPECT_EQ(paint->Text("Kd"), "0.6");

    const auto started = Started(1);
    ASSERT_EQ(started.size(), 1u);
    const std::string rib = started[0];
    ASSERT_TRUE(std::filesystem::is_regular_file(rib)) << rib;
    const std::string text = LoadString(rib);
    EXPECT_NE(text.find("Option \"searchpath\" \"shader\" [\"./trick:&\"]"), std::string::npos) << text;
    EXPECT_NE(text.find("Surface \"matte\" \"kw_vireo_offset\" [28]"), std::string::npos) << text;
}

// Nothing but the camera and the renderer; the surface's Kd is variable 10,
// whose value the stand-in renderer's ramp shows as blue.
TEST_F(ExampleScenesTest, PixelSceneDrivesVariableTenWithKd) {
    ImportRib(scene, "pixels.rib");
    EXPECT_TRUE(All<LightObject>().empty());
    EXPECT_TRUE(All<FlatObject>().empty());
    ShaderObject* paint = Named<ShaderObject>("Paint");
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(Offset(paint, "Kd"), 10);
    EXPECT_EQ(paint->Text("Kd"), "0.3");
    EXPECT_EQ(Started(1).size(), 1u);
}

// The picture's three layers feed N, P and Cs of the matte surface, lit by
// the key light.
TEST_F(ExampleScenesTest, LayersSceneRelightsItsPicture) {
    ImportRib(scene, "layers.rib");
    const auto pictures = All<FlatObject>();
    ASSERT_EQ(pictures.size(), 1u);
    const FlatObject& picture = *pictures[0];
    EXPECT_EQ(picture.name, "Picture");
    ASSERT_EQ(picture.layers.Number(), 3u);
    const char* const files[] = {"layers/normals.png", "layers/positions.png", "layers/colours.png"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(picture.layers[i]->path, files[i]);
        EXPECT_TRUE(std::filesystem::is_regular_file(files[i])) << files[i];
    }
    const char* const channels[][2] = {{"N", "0"}, {"P", "1"}, {"Cs", "2"}};
    for (const auto& channel : channels) {
        const Mapping::Entry* entry = picture.mapping.Find(channel[0], RETURN_NULL);
        ASSERT_NE(entry, nullptr) << channel[0];
        EXPECT_EQ(entry->source, channel[1]);
    }
    ASSERT_EQ(picture.lights.size(), 1u);
    EXPECT_EQ(picture.lights[0]->name, "Key Light");
    ASSERT_NE(picture.surface, nullptr);
    EXPECT_EQ(picture.surface->name, "Paint");
    EXPECT_EQ(picture.surface->Text("Kd"), "0.5");
    EXPECT_TRUE(All<TrickObject>().empty());
}

// One renderer for each line of the "multiple" file, with that line's options.
TEST_F(ExampleScenesTest, RobustSceneStartsTwoRenderers) {
    ImportRib(scene, "robust.rib");
    ASSERT_EQ(All<TrickObject>().size(), 1u);
    const auto started = Started(2);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], "--hosts=1 pixels_render.rib");
    EXPECT_EQ(started[1], "--reset-after=50 pixels_render.rib");
}

}  // namespace example_scenes_test
}  // namespace Nelo::Kestrel
