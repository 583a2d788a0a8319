// The import of a RIB scene into scene objects: shader look-up, the camera,
// lights and surfaces, the renderer object from a command line with its
// variables, and every failure naming its file.

#include "apps/lighting/import/rib_processor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/lighting/drawing/manipulator_system.h"
#include "apps/lighting/render/tcp_socket.h"
#include "apps/lighting/render/trick_object.h"
#include "apps/lighting/scene/camera_object.h"
#include "apps/lighting/scene/geo_cache.h"
#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/scene/scene.h"
#include "apps/lighting/scene/shader_object.h"
#include "apps/lighting/scene/tests/cache_testing.h"
#include "apps/lighting/scene/tests/fifo_watchdog.h"
#include "apps/lighting/scene/tests/rules_home.h"
#include "apps/lighting/shading/flat_object.h"
#include "apps/lighting/shading/geo_cache_object.h"
#include "apps/lighting/shading/mapping.h"
#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "core/text_file.h"
#include "facet/camera/manipulator.h"
#include "rib/rib_parser.h"
#include "rib/rib_processor.h"

namespace Nelo::Kestrel {
namespace rib_import_test {

using V3 = Vector3<float>;

const std::string DATA = NELO_LIGHT_SHADERS;

class RibImportTest : public testing::RulesHomeTest {
protected:
    void SetUp() override {
        RulesHomeTest::SetUp();
        // Renderer objects listen on a port of their own.
        TcpSocket probe("127.0.0.1", 0, true);
        Trick::System::SetNextPort(probe.Port());
    }

    std::string Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(scratch_ / name).parent_path());
        return scratch_.Write(name, text);
    }

    // The messages of the import's failure, joined by " | ".
    std::string Failure(const std::string& rib) {
        const std::string path = Write("scene.rib", rib);
        try {
            ImportRib(scene, path);
        } catch (const Exception& failure) {
            std::string text;
            for (const String& message : failure.Messages()) text += (text.empty() ? "" : " | ") + message;
            return text;
        }
        return "(no error)";
    }

    TrickObject* Trick() const {
        for (Object* object : scene.objects)
            if (auto* trick = dynamic_cast<TrickObject*>(object)) return trick;
        return nullptr;
    }

    Scene scene;
};

TEST_F(RibImportTest, FindsLightShadersAlongTheSearchPath) {
    const std::string a = scratch_ / "a", b = scratch_ / "b";
    std::filesystem::create_directories(a);
    Write("b/spot.sl", "");
    Write("b/only_b.sl", "");
    Write("a/spot.sl", "");
    RibProcessor processor;
    RibParameterList search;
    search.AppendCopy(RibParameter{"shader", "\"&:" + a + ":@::" + b + "\""});
    processor.Option("searchpath", search);
    struct Case {
        std::string name, found;
    };
    const Case cases[] = {
        {"spot", a + "/spot.sl"},       {"only_b", b + "/only_b.sl"},         {"none", ""},
        {"/abs/spot", "/abs/spot.sl"}, {"./here/spot", "./here/spot.sl"},
    };
    for (const Case& c : cases) EXPECT_EQ(processor.FindShader(c.name), c.found) << c.name;
}

TEST_F(RibImportTest, MakesCameraLightsAndSurfaces) {
    Write("lights/spot.sl", LoadString(DATA + "/pointlight.sl"));
    std::filesystem::copy_file(DATA + "/tinted.sl", scratch_ / "tinted.sl");
    Write("matte", LoadString(DATA + "/tinted.sl"));
    const std::string path = Write("scene.rib",
                                   "Option \"searchpath\" \"shader\" [\"&:" + scratch_ / "lights" + ":@\"]\n"
                                   "Projection \"perspective\" \"fov\" [90]\n"
                                   "Translate 1 2 3\n"
                                   "WorldBegin\n"
                                   "LightSource \"spot\" 1\n"
                                   "AttributeBegin\n"
                                   "Attribute \"identifier\" \"name\" [\"fill\"]\n"
                                   "LightSource \"" + scratch_ / "lights/spot" + "\" \"two\"\n"
                                   "Surface \"tinted.sl\" \"Kd\" [0.25]\n"
                                   "AttributeEnd\n"
                                   "LightSource \"spot\" 1\n"
                                   "Surface \"matte\"\n"
                                   "Sphere 1 -1 1 360\n"
                                   "Geometry \"teapot\" \"filename\" \"x\"\n"
                                   "WorldEnd\n");
    {
        Nelo::testing::CurrentDirectoryChange here(scratch_.Path());
        ImportRib(scene, path);
    }
    ASSERT_EQ(scene.objects.Number(), 6u);
    auto* camera = dynamic_cast<CameraObject*>(scene.objects[0]);
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->field_of_view, 106.26, 0.01);
    EXPECT_FLOAT_EQ(camera->field_of_view, CameraFieldOfView(90));
    EXPECT_FLOAT_EQ(camera->matrix[3][0], 1.0f);
    auto* first = dynamic_cast<LightObject*>(scene.objects[1]);
    auto* fill = dynamic_cast<LightObject*>(scene.objects[2]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(first->name, "untitled");
    EXPECT_EQ(fill->name, "fill");
    auto* tinted = dynamic_cast<ShaderObject*>(scene.objects[3]);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->name, "fill");
    EXPECT_EQ(tinted->Text("Kd"), "0.25");
    // A later light of the same handle takes the map entry; the earlier stays.
    ASSERT_EQ(scene.lights.size(), 2u);
    EXPECT_EQ(scene.lights["1"], scene.objects[4]);
    EXPECT_EQ(scene.lights["two"], fill);
    EXPECT_NE(dynamic_cast<ShaderObject*>(scene.objects[5]), nullptr);
    EXPECT_FALSE(scene.mirror);
}

// A NUL byte in a name or a light's handle is dropped, with one warning for
// each string that held one, naming the RIB: no saved file can hold it. The
// light still lights the geometry declared under it.
TEST_F(RibImportTest, NamesAndHandlesAreReadWithoutTheirNulBytes) {
    Write("lights/spot.sl", LoadString(DATA + "/pointlight.sl"));
    const std::string nul(1, '\0');
    const struct {
        std::string name, handle;  // as written
        std::string kept_name, kept_handle;
        std::vector<std::string> warned;  // the names the warnings give, in order
    } cases[] = {
        {"Fill" + nul + "Light", "\"two\"", "FillLight", "two", {"FillLight"}},
        {"Fill Light", "\"t" + nul + "wo\"", "Fill Light", "two", {"two"}},
        {nul + "Fill" + nul + nul, "\"" + nul + "\"", "Fill", "", {"", "Fill"}},
        {"Fill Light", "2", "Fill Light", "2", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept_name + " / " + c.kept_handle);
        const std::string path = Write("scene.rib", "Option \"searchpath\" \"shader\" [\"" + scratch_ / "lights" +
                                                        "\"]\n"
                                                        "Attribute \"identifier\" \"name\" [\"" + c.name + "\"]\n"
                                                        "LightSource \"spot\" " + c.handle + "\n"
                                                        "Attribute \"identifier\" \"name\" [\"plate\"]\n"
                                                        "Surface \"" + DATA + "/tinted.sl\"\n"
                                                        "Geometry \"image\" \"filename\" [\"a.exr\"]\n");
        Scene read;
        ::testing::internal::CaptureStderr();
        ImportRib(read, path);
        std::string warnings;
        for (const std::string& name : c.warned)
            warnings += "Warning: Object name in " + path + " holds a NUL byte; it is read without it: " + name + "\n";
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), warnings);
        ASSERT_EQ(read.objects.Number(), 3u);
        auto* light = dynamic_cast<LightObject*>(read.objects[0]);
        auto* flat = dynamic_cast<FlatObject*>(read.objects[2]);
        ASSERT_NE(light, nullptr);
        ASSERT_NE(flat, nullptr);
        EXPECT_EQ(light->name, c.kept_name);
        EXPECT_EQ(light->handle, c.kept_handle);
        EXPECT_EQ(read.lights.size(), 1u);
        EXPECT_EQ(read.lights[c.kept_handle], light);
        EXPECT_EQ(flat->lights, std::vector<LightObject*>{light});
    }
}

// The camera takes its field of view from a perspective Projection before
// WorldBegin whose "fov" is one number between 0 and 180 degrees; anything
// else stops the import with a message that says what and names the file.
TEST_F(RibImportTest, TheCameraNeedsAPerspectiveFieldOfView) {
    const std::string path = scratch_ / "scene.rib";
    Write("camera.rib", "Projection \"perspective\" \"fov\" [40]\n");
    const std::string needs = "The scene needs a perspective Projection before WorldBegin: " + path;
    const auto out_of_range = [&](const std::string& value) {
        return "Field of view must lie between 0 and 180 degrees: " + value + " in " + path;
    };
    struct Case {
        std::string projection, message;
    };
    const Case refused[] = {
        {"Projection \"perspective\" \"fov\" [1e30]\n", out_of_range("1e30")},
        {"Projection \"perspective\" \"fov\" [-30]\n", out_of_range("-30")},
        {"Projection \"perspective\" \"fov\" \"abc\"\n", out_of_range("\"abc\"")},
        {"Projection \"perspective\" \"fov\" [0]\n", out_of_range("0")},
        {"Projection \"perspective\" \"fov\" [180]\n", out_of_range("180")},
        {"Projection \"perspective\" \"fov\" [179.999999999]\n", out_of_range("179.999999999")},
        {"Projection \"perspective\" \"fov\" [40 50]\n", out_of_range("40 50")},
        {"Projection \"perspective\" \"fov\" []\n", out_of_range("")},
        {"Projection \"perspective\"\n", "The perspective Projection has no \"fov\": " + path},
        {"Projection \"perspective\" \"float fovea\" [40]\n", "The perspective Projection has no \"fov\": " + path},
        {"", needs},
        {"Projection \"orthographic\"\n",
         "The \"orthographic\" Projection is not supported; the scene needs a perspective Projection before "
         "WorldBegin: " + path},
        {"FrameBegin 1\nProjection \"perspective\" \"fov\" [40]\nFrameEnd\n", needs},
        // The archive is not read: its camera is not the scene's.
        {"ReadArchive \"camera.rib\"\n", needs},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.projection);
        scene.objects.Clear();
        EXPECT_EQ(Failure(c.projection + "WorldBegin\nWorldEnd\n"), c.message);
        EXPECT_EQ(scene.objects.Number(), 0u);
    }

    struct Accepted {
        std::string projection;
        float fov;
    };
    const Accepted accepted[] = {
        {"Projection \"perspective\" \"fov\" [40]\n", 40},
        {"Projection \"perspective\" \"fov\" 40\n", 40},
        {"Projection \"perspective\" \"float fov\" [40]\n", 40},
        {"Projection \"perspective\" \"uniform float fov\" [+1.5e1]\n", 15},
        {"Projection \"perspective\" \"fov\" [0.001]\n", 0.001f},
        {"Projection \"perspective\" \"fov\" [179.5]\n", 179.5f},
        {"Projection \"orthographic\"\nProjection \"perspective\" \"fov\" [90]\n", 90},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.projection);
        scene.objects.Clear();
        ImportRib(scene, Write("scene.rib", c.projection + "WorldBegin\nWorldEnd\n"));
        ASSERT_EQ(scene.objects.Number(), 1u);
        auto* camera = dynamic_cast<CameraObject*>(scene.objects[0]);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->field_of_view, CameraFieldOfView(c.fov));
        EXPECT_GT(camera->field_of_view, 0.0f);
        EXPECT_LT(camera->field_of_view, 180.0f);
    }
}

// An inline declaration is part of a parameter's name in RIB: "float Kd"
// names the parameter Kd, wherever the import looks a parameter up.
TEST_F(RibImportTest, InlineDeclarationsNameTheParameter) {
    Write("lights/spot.sl", LoadString(DATA + "/pointlight.sl"));
    const std::string variables = Write("scene.var", "variable(gain, float, 2, 0.5);\n");
    const std::string path = Write(
        "scene.rib", "Option \"searchpath\" \"string shader\" [\"" + scratch_ / "lights" + "\"]\n"
                     "Projection \"perspective\" \"float fov\" [40]\n"
                     "WorldBegin\n"
                     "LightSource \"spot\" 1 \"uniform float intensity\" [3] \"color lightcolor\" [1 0.5 0.25]\n"
                     "Surface \"" + DATA + "/tinted.sl\" \"float Kd\" [0.25] \"uniform  color  tint \" [0 1 0]"
                     " \"float[2] extra\" [1 2]\n"
                     "Geometry \"ray_server\" \"string command\" \"true\" \"string variables\" \"" + variables +
                     "\"\n"
                     "WorldEnd\n");
    ImportRib(scene, path);
    ASSERT_EQ(scene.objects.Number(), 4u);
    auto* camera = dynamic_cast<CameraObject*>(scene.objects[0]);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->field_of_view, CameraFieldOfView(40));
    auto* light = dynamic_cast<LightObject*>(scene.objects[1]);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->Text("intensity"), "3");
    EXPECT_EQ(light->Text("lightcolor"), "1 0.5 0.25");
    auto* surface = dynamic_cast<ShaderObject*>(scene.objects[2]);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Text("Kd"), "0.25");
    EXPECT_EQ(surface->Text("tint"), "0 1 0");
    EXPECT_EQ(surface->Text("extra"), "1 2");
    String declared;
    EXPECT_FALSE(surface->GetText("float Kd", declared));
    TrickObject* trick = Trick();
    ASSERT_NE(trick, nullptr);
    ASSERT_EQ(trick->variables.Number(), 1u);
    EXPECT_EQ(trick->Text("gain"), "0.5");
}

TEST_F(RibImportTest, ReadsImageLayerItems) {
    Mapping mapping;
    const auto layers = ReadImageLayers("\"a.exr:r,g,b\" \"b.exr:Ci\" outside \"c.exr\"", mapping, 0);
    ASSERT_EQ(layers.size(), 3u);
    const char* const expected[][2] = {{"0", "a.exr"}, {"1", "b.exr"}, {"2", "c.exr"}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(layers[i].key, expected[i][0]);
        EXPECT_EQ(layers[i].file, expected[i][1]);
    }
    const char* const entries[][2] = {{"r", "0"}, {"g", "0"}, {"b", "0"}, {"Ci", "1"}};
    ASSERT_EQ(mapping.Entries().Number(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mapping.Entries()[i]->name, entries[i][0]);
        EXPECT_EQ(mapping.Entries()[i]->source, entries[i][1]);
        EXPECT_EQ(mapping.Entries()[i]->swizzle, "rgb");
        EXPECT_EQ(mapping.Entries()[i]->flag, 1);
    }
}

TEST_F(RibImportTest, MakesImageLayersAndCachedGeometry) {
    NELO_REQUIRE_PYTHON();
    const std::string cache = testing::MakeCache(scratch_, "good");
    ASSERT_FALSE(cache.empty());
    Write("lights/spot.sl", LoadString(DATA + "/pointlight.sl"));
    const std::string path =
        Write("scene.rib", "Option \"searchpath\" \"shader\" [\"" + scratch_ / "lights" + "\"]\n"
                           "LightSource \"spot\" 1\n"
                           "AttributeBegin\n"
                           "LightSource \"spot\" \"inner\"\n"
                           "Surface \"" + DATA + "/tinted.sl\"\n"
                           "AttributeEnd\n"
                           "Attribute \"identifier\" \"name\" [\"plate\"]\n"
                           "Geometry \"image\" \"filename\" [\"a.exr:r,g,b\" \"b.exr:Ci\"]\n"
                           "Geometry \"surface_attribute_mesh\" \"filename\" \"" + cache +
                           "\" \"visible\" 0 \"shadow\" 1\n");
    ImportRib(scene, path);
    ASSERT_EQ(scene.objects.Number(), 5u);
    auto* surface = dynamic_cast<ShaderObject*>(scene.objects[2]);
    auto* flat = dynamic_cast<FlatObject*>(scene.objects[3]);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->name, "plate");
    ASSERT_EQ(flat->layers.Number(), 2u);
    EXPECT_EQ(flat->layers[0]->path, "a.exr");
    EXPECT_EQ(flat->layers[1]->path, "b.exr");
    EXPECT_EQ(flat->mapping.Entries().Number(), 4u);
    // The surface outlives its attribute block; the inner light does not.
    EXPECT_EQ(flat->surface, surface);
    ASSERT_EQ(flat->lights.size(), 1u);
    EXPECT_EQ(flat->lights[0], scene.objects[0]);

    auto* cached = dynamic_cast<GeoCacheObject*>(scene.objects[4]);
    ASSERT_NE(cached, nullptr);
    EXPECT_FALSE(cached->visible);
    EXPECT_TRUE(cached->shadow);
    EXPECT_EQ(cached->surface, surface);
    ASSERT_FALSE(cached->cache.IsNull());
    ASSERT_EQ(cached->mapping.Entries().Number(), cached->cache->channels.Number());
    for (std::size_t i = 0; i < cached->cache->channels.Number(); ++i) {
        EXPECT_EQ(cached->mapping.Entries()[i]->name, cached->cache->channels[i]->name);
        EXPECT_EQ(cached->mapping.Entries()[i]->source, std::to_string(i));
        EXPECT_EQ(cached->mapping.Entries()[i]->flag, 0);
    }
    EXPECT_TRUE(scene.mirror);
}

TEST_F(RibImportTest, StartsOneRendererPerLineWithItsVariables) {
    // Every non-empty line starts one renderer; a value with a blank stays in
    // its word, and a word that expands to nothing is dropped.
    const std::string started = scratch_ / "started";
    std::filesystem::create_directories(started);
    const std::string multiple = Write("renderers", "n=\"one two\"\n\nn=three\n");
    const std::string variables = Write("scene.var",
                                        "variable(gain, float, 2, 0.5);\n"
                                        "object(key, light) {\n"
                                        "variable(lightcolor, color, 3, \"1 0.5 0\");\n"
                                        "}\n"
                                        "object(paint) { variable(Kd, float, 6, 1); }\n");
    const std::string path = Write("scene.rib", "Geometry \"ray_server\" \"command\" \"touch {empty} " + started +
                                                    "/{n}\" \"multiple\" \"" + multiple + "\" \"variables\" \"" +
                                                    variables + "\"\n");
    ImportRib(scene, path);

    TrickObject* trick = Trick();
    ASSERT_NE(trick, nullptr);
    EXPECT_TRUE(scene.mirror);
    for (int wait = 0; wait < 200 && std::distance(std::filesystem::directory_iterator(started),
                                                   std::filesystem::directory_iterator()) < 2;
         ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(std::filesystem::exists(started + "/one two"));
    EXPECT_TRUE(std::filesystem::exists(started + "/three"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(started), std::filesystem::directory_iterator()), 2);

    ASSERT_EQ(scene.objects.Number(), 3u);
    auto* key = dynamic_cast<LightObject*>(scene.objects[0]);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->name, "key");
    EXPECT_EQ(key->Text("lightcolor"), "1 0.5 0");
    auto* paint = dynamic_cast<ShaderObject*>(scene.objects[1]);
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->name, "paint");
    EXPECT_EQ(trick->Text("gain"), "0.5");
    struct Expected {
        int offset;
        bool triple;
        Object* owner;
        const char* name;
    };
    const Expected expected[] = {{2, false, trick, "gain"}, {3, true, key, "lightcolor"}, {6, false, paint, "Kd"}};
    ASSERT_EQ(trick->variables.Number(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(trick->variables[i]->offset, expected[i].offset);
        EXPECT_EQ(trick->variables[i]->triple, expected[i].triple);
        EXPECT_EQ(trick->variables[i]->owner, expected[i].owner);
        EXPECT_EQ(trick->variables[i]->name, expected[i].name);
    }
}

// Items are read by place: the variables file has no named items, so
// "name=value" in the last place is the edit description, resource text.
TEST_F(RibImportTest, AnItemWithEqualsIsTheEditDescription) {
    const std::string variables = Write("named.var", "variable(gain, float, 2, 0.5, colour=red);\n");
    ImportRib(scene, Write("scene.rib", "Geometry \"ray_server\" \"command\" \"true\" \"variables\" \"" +
                                            variables + "\"\n"));
    TrickObject* trick = Trick();
    ASSERT_NE(trick, nullptr);
    ASSERT_EQ(trick->variables.Number(), 1u);
    EXPECT_EQ(trick->variables[0]->offset, 2);
    EXPECT_EQ(trick->Text("gain"), "0.5");
    std::unique_ptr<Resources> edit(trick->EditResources());
    EXPECT_EQ(edit->Text("gain->colour", RETURN_NULL), "red");
}

TEST_F(RibImportTest, FailuresNameTheirFile) {
    const std::string scene_path = scratch_ / "scene.rib";
    const std::string renderers = Write("renderers", "n=1\nn=" + std::string(MAX_EXPANDED_SIZE + 1, 'x') + "\n");
    const std::string unknown = Write("unknown.var", "bogus(1);\n");
    const std::string far = Write("far.var", "variable(a, float, 99999999, 0);\n");
    const std::string extra = Write("extra.var", "variable(a, float, 0, 0, colour=red, 1);\n");
    const std::string inner = Write("inner.rib", "Projection \"perspective\"\nWorldBegin\n");
    struct Case {
        std::string rib, message, file;
    };
    const Case cases[] = {
        {"LightSource \"nolight\" 1\n", "Could not find shader: nolight", scene_path},
        {"Projection \"perspective\"\nWorldBegin\n", "The perspective Projection has no \"fov\"", scene_path},
        {"Geometry \"image\" \"filename\" \"\\\"a.exr\\\"\"\n", "Assert failed: current_shader", scene_path},
        {"Geometry \"surface_attribute_mesh\" \"visible\" 1\n", "Assert failed: current_shader", scene_path},
        {"Geometry \"surface_attribute_mesh\" \"filename\" \"" + scratch_ / "a.cache" + "\"\n",
         "Could not open cache file: " + scratch_ / "a.cache", scratch_ / "a.cache"},
        {"Geometry \"ray_server\" \"variables\" \"x\"\n", "No such key: command", scene_path},
        {"Geometry \"ray_server\" \"command\" \"true\" \"multiple\" \"" + scratch_ / "none" + "\"\n",
         "Could not load file (" + scratch_ / "none" + ")", scratch_ / "none"},
        {"Geometry \"ray_server\" \"command\" \"true {n}\" \"multiple\" \"" + renderers + "\"\n",
         "Variable expansion too large: n", renderers},
        {"Geometry \"ray_server\" \"command\" \"true\" \"variables\" \"" + unknown + "\"\n", "Unknown command: bogus",
         unknown},
        {"Geometry \"ray_server\" \"command\" \"true\" \"variables\" \"" + far + "\"\n",
         "Renderer variable offset out of range: 99999999", far},
        {"Geometry \"ray_server\" \"command\" \"true\" \"variables\" \"" + extra + "\"\n",
         "Too many parameters: variable(<name>,<type>,<offset>,<default>,[<edit_description>]);", extra},
        {"Geometry \"ray_server\" \"filename\" \"" + inner + "\"\n", "The perspective Projection has no \"fov\"",
         inner},
        {"Geometry \"ray_server\" \"filename\" \"" + scratch_ / "absent.rib" + "\"\n", "", scratch_ / "absent.rib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rib);
        const std::string failure = Failure(c.rib);
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
        EXPECT_NE(failure.find(c.file), std::string::npos) << failure;
    }
    // The renderer objects that failed are gone with their renderers.
    EXPECT_EQ(Trick(), nullptr);
}

// The trick variants of the light shaders, as the shader translator writes
// them: every uniform read from the renderer's variables.
const char* const TRICK_POINTLIGHT =
    "light pointlight(float kw_vireo_offset = 1;)\n{\n"
    "    uniform float intensity=float kw_vireo_variable(kw_vireo_offset+0); // DEFAULT 1\n"
    "    uniform point from=point kw_vireo_variable(kw_vireo_offset+1); // DEFAULT 0 0 0\n"
    "    Cl = intensity;\n}\n";
const char* const TRICK_SPOTLIGHT =
    "light spotlight(float kw_vireo_offset = 1;)\n{\n"
    "    uniform float intensity=float kw_vireo_variable(kw_vireo_offset+0); // DEFAULT 1\n"
    "    uniform point from=point kw_vireo_variable(kw_vireo_offset+1); // DEFAULT 0 0 0\n"
    "    uniform point to=point kw_vireo_variable(kw_vireo_offset+4); // DEFAULT 0 0 1\n"
    "    Cl = intensity;\n}\n";

// Reads a scene's lights both ways a user meets them: the scene import of
// the RIB, and the renderer's scene, the same RIB named by a "ray_server"
// of another scene (its lights then come from the trick variants).
class LightPlacementTest : public RibImportTest {
protected:
    void SetUp() override {
        RibImportTest::SetUp();
        Write("lights/pointlight.sl", LoadString(DATA + "/pointlight.sl"));
        Write("lights/spotlight.sl", LoadString(DATA + "/spotlight.sl"));
        Write("shaders/trick/pointlight.sl", TRICK_POINTLIGHT);
        Write("shaders/trick/spotlight.sl", TRICK_SPOTLIGHT);
        // The renderer the renderer's scene starts: one that ends at once.
        const std::string render = Write("bin/render", "#!/bin/sh\nexit 0\n");
        ASSERT_EQ(chmod(render.c_str(), 0700), 0);
    }

    // The scene body under a camera, imported one way or the other; the
    // warnings printed, with the file they name.
    std::string Import(bool renderer, const std::string& body) {
        scene.objects.Clear();
        scene.lights.clear();
        const std::string search = renderer ? scratch_ / "shaders/plain" : scratch_ / "lights";
        const std::string rib = "Option \"searchpath\" \"shader\" [\"" + search + ":&\"]\n"
                                "Projection \"perspective\" \"fov\" [40]\n" + body;
        ::testing::internal::CaptureStderr();
        try {
            if (renderer) {
                file = Write("inner.rib", rib);
                Nelo::testing::ScopedEnvironment path("PATH", (scratch_ / "bin" + ":/usr/bin:/bin").c_str());
                ImportRib(scene, Write("outer.rib", "Projection \"perspective\" \"fov\" [40]\nWorldBegin\n" +
                                                        outer_lights + "Geometry \"ray_server\" \"filename\" [\"" +
                                                        file + "\"]\nWorldEnd\n"));
            } else {
                file = Write("scene.rib", rib);
                ImportRib(scene, file);
            }
        } catch (...) {
            ::testing::internal::GetCapturedStderr();
            throw;
        }
        return ::testing::internal::GetCapturedStderr();
    }

    // The light of that name.
    LightObject* Light(const std::string& name) const {
        for (Object* object : scene.objects)
            if (auto* light = dynamic_cast<LightObject*>(object); light && light->name == name) return light;
        return nullptr;
    }

    std::string file;          // the RIB that declares the lights
    std::string outer_lights;  // requests of the renderer's scene's own scene
};

V3 Origin(const Matrix& m) { return V3(m[3][0], m[3][1], m[3][2]); }

void ExpectNear(const V3& a, const V3& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}

V3 PointOf(const String& text) {
    V3 p(NAN, NAN, NAN);
    std::sscanf(text.c_str(), "%f %f %f", &p.x, &p.y, &p.z);
    return p;
}

// A renderer places a light at "from" carried by the transform in force at
// its LightSource; one declared before WorldBegin lives in camera space.
// Glyph, picking, the manipulator and a drag's texts agree with that, for
// the scene's lights and the renderer's scene's alike. The expected places
// are worked out by hand from the RIB (RIB transforms act on points first,
// a rotation by +90 about z takes x to y, about y takes z to x).
TEST_F(LightPlacementTest, LightsStandWhereTheTransformAtTheirLightSourcePutsThem) {
    const std::string body =
        "AttributeBegin\n"
        "  Attribute \"identifier\" \"name\" [\"camera\"]\n"
        "  LightSource \"pointlight\" \"camera\" \"from\" [0 0 1]\n"
        "AttributeEnd\n"
        "Translate 0 0 10\n"
        "WorldBegin\n"
        "AttributeBegin\n"
        "  Attribute \"identifier\" \"name\" [\"one\"]\n"
        "  LightSource \"pointlight\" 1 \"from\" [2 0 0]\n"
        "AttributeEnd\n"
        "AttributeBegin\n"
        "  Attribute \"identifier\" \"name\" [\"Moved Lamp\"]\n"
        "  Translate 2 0 0\n"
        "  LightSource \"pointlight\" 2 \"from\" [1 0 0]\n"
        "AttributeEnd\n"
        "TransformBegin\n"
        "  Translate 0 1 0\n"
        "  AttributeBegin\n"
        "    Attribute \"identifier\" \"name\" [\"nested\"]\n"
        "    Translate 0 0 1\n"
        "    Rotate 90 0 0 1\n"
        "    LightSource \"pointlight\" 3 \"from\" [1 0 0]\n"
        "  AttributeEnd\n"
        "TransformEnd\n"
        "AttributeBegin\n"
        "  Attribute \"identifier\" \"name\" [\"spot\"]\n"
        "  ConcatTransform [0 1 0 0  -1 0 0 0  0 0 1 0  0 0 0 1]\n"
        "  Scale 2 2 2\n"
        "  LightSource \"spotlight\" \"spot\" \"from\" [1 0 0] \"to\" [1 0 1]\n"
        "AttributeEnd\n"
        "AttributeBegin\n"
        "  Attribute \"identifier\" \"name\" [\"stretched\"]\n"
        "  Translate 1 0 0\n"
        "  Rotate 90 0 1 0\n"
        "  Scale 1 2 3\n"
        "  LightSource \"spotlight\" 5 \"from\" [1 1 1] \"to\" [1 1 2]\n"
        "AttributeEnd\n"
        "WorldEnd\n";
    const struct {
        const char* name;
        V3 from, to;  // in world space; to only for the spot lights
        V3 dragged_from, dragged_to;
        V3 written_from, written_to;
    } cases[] = {
        // Camera space (0, 0, 1) is world (0, 0, -9) under a camera moved 10
        // along z after the light.
        {"camera", {0, 0, -9}, {}, {0, 0, -8}, {}, {0, 0, 2}, {}},
        {"one", {2, 0, 0}, {}, {3, 0, 0}, {}, {3, 0, 0}, {}},
        {"Moved Lamp", {3, 0, 0}, {}, {3, 0, 0}, {}, {1, 0, 0}, {}},
        // (1, 0, 0) turned onto (0, 1, 0), then up 1 in z and 1 in y.
        {"nested", {0, 2, 1}, {}, {0, 3, 1}, {}, {2, 0, 0}, {}},
        // Scaled by 2, then x turned onto y.
        {"spot", {0, 2, 0}, {0, 2, 2}, {0, 4, 0}, {0, 4, 1}, {2, 0, 0}, {2, 0, 0.5f}},
        // (1, 2, 3) and (1, 2, 6) turned about y, z onto x: (3, 2, -1) and
        // (6, 2, -1); then moved 1 along x. Back: (x, y, z) -> (-z, y, x).
        {"stretched", {4, 2, -1}, {7, 2, -1}, {4, 2, 0}, {4, 2, 1}, {0, 1, 1}, {-1, 1, 1}},
    };
    // The renderer reads the rewritten file, whose camera at WorldBegin is the
    // preamble's, a mirror in z: camera space (0, 0, 1) is world (0, 0, -1).
    auto renderer_cases = std::to_array(cases);
    renderer_cases[0].from = V3(0, 0, -1);
    renderer_cases[0].written_from = V3(0, 0, 8);
    for (const bool renderer : {false, true}) {
        SCOPED_TRACE(renderer ? "the renderer's scene" : "the scene import");
        EXPECT_EQ(Import(renderer, body), "");
        for (const auto& c : renderer ? renderer_cases : std::to_array(cases)) {
            SCOPED_TRACE(c.name);
            LightObject* light = Light(c.name);
            ASSERT_NE(light, nullptr);
            const bool spot = c.to.x != 0 || c.to.y != 0 || c.to.z != 0;
            // The glyph's frame.
            const Matrix frame = light->LightFrame();
            ExpectNear(Origin(frame), c.from, "from");
            if (spot) {
                const V3 axis = Normalised(V3(c.to.x - c.from.x, c.to.y - c.from.y, c.to.z - c.from.z));
                ExpectNear(V3(frame[2][0], frame[2][1], frame[2][2]), axis, "axis");
            }
            // Picked there: the picker's window is the world's x and y.
            Picker<Object*> picker(c.from.x, c.from.y, IDENTITY_MATRIX, 1e-3f);
            light->Pick(picker);
            EXPECT_TRUE(picker.found);
            // The manipulator starts on the glyph.
            ManipulatorSystem manipulators;
            light->CreateManipulators(manipulators);
            ASSERT_EQ(manipulators.Manipulators().size(), 1u);
            auto* manipulator = dynamic_cast<MatrixManipulator*>(manipulators.Manipulators()[0].get());
            ASSERT_NE(manipulator, nullptr);
            EXPECT_EQ(manipulator->Value(), frame);
            // A drag to a world position writes the light's own texts.
            light->ChangeMatrix("", spot ? FrameMatrixPoint(c.dragged_from, c.dragged_to)
                                         : PositionMatrix(c.dragged_from));
            ExpectNear(PointOf(light->Text("from")), c.written_from, "written from");
            if (spot) ExpectNear(PointOf(light->Text("to")), c.written_to, "written to");
            ExpectNear(Origin(light->LightFrame()), c.dragged_from, "dragged");
        }
    }

    // A light that both scenes name keeps the scene import's placement.
    outer_lights = "Option \"searchpath\" \"shader\" [\"" + scratch_ / "lights" + "\"]\n"
                   "AttributeBegin\nAttribute \"identifier\" \"name\" [\"one\"]\nTranslate 0 5 0\n"
                   "LightSource \"pointlight\" 1 \"from\" [2 0 0]\nAttributeEnd\n";
    EXPECT_EQ(Import(true, body), "");
    LightObject* shared = Light("one");
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(shared->system.Raw(), nullptr);  // the import's light
    ExpectNear(Origin(shared->LightFrame()), V3(2, 5, 0), "shared");
}

// A light under a transform that flattens space stands where the transform
// puts it; one under a transform, or at carried points, that are not finite
// is neither drawn nor picked. Neither can be moved in the view, each is
// warned about once, and the rest of the scene imports; no drag and no save
// writes a value that is not finite.
TEST_F(LightPlacementTest, LightsUnderFlatOrOverflowingTransformsImportWithAWarning) {
    const std::string body =
        "WorldBegin\n"
        "LightSource \"pointlight\" 1\n"
        "AttributeBegin\n"
        "  Scale 1 1 0\n"
        "  LightSource \"pointlight\" 2 \"from\" [0 1 3]\n"
        "AttributeEnd\n"
        "AttributeBegin\n"
        "  Scale 1e38 1e38 1e38\n"
        "  Scale 1e38 1e38 1e38\n"
        "  LightSource \"pointlight\" 3 \"from\" [1 0 0]\n"
        "AttributeEnd\n"
        "AttributeBegin\n"
        "  Scale 1e30 1e30 1e30\n"
        "  LightSource \"pointlight\" 4 \"from\" [1e10 0 0]\n"
        "AttributeEnd\n"
        "AttributeBegin\n"
        "  Scale 1 1 1e-38\n"
        "  LightSource \"pointlight\" 5 \"from\" [0 0 1]\n"
        "AttributeEnd\n"
        "LightSource \"pointlight\" 6 \"from\" [1 2 3]\n"
        "WorldEnd\n";
    for (const bool renderer : {false, true}) {
        SCOPED_TRACE(renderer ? "the renderer's scene" : "the scene import");
        const std::string warnings = Import(renderer, body);
        const auto cannot = [&](const std::string& handle, const std::string& cause) {
            return "Warning: Light " + handle + " (pointlight) cannot be moved in the view: " + cause + ": " + file +
                   "\n";
        };
        EXPECT_EQ(warnings, cannot("2", "its transform cannot be inverted") +
                                cannot("3", "its transform is not finite") + cannot("4", "its transform is not finite"));
        std::vector<LightObject*> lights;
        for (Object* object : scene.objects)
            if (auto* found = dynamic_cast<LightObject*>(object)) lights.push_back(found);
        ASSERT_EQ(lights.size(), 6u);
        const struct {
            bool shown, movable;
            V3 at;
        } expected[] = {
            {true, true, {0, 0, 0}},     {true, false, {0, 1, 0}}, {false, false, {}},
            {false, false, {}},          {true, true, {0, 0, 1e-38f}}, {true, true, {1, 2, 3}},
        };
        for (std::size_t i = 0; i < lights.size(); ++i) {
            SCOPED_TRACE(i + 1);
            LightObject& l = *lights[i];
            const String before = l.Text("from");
            Picker<Object*> picker(expected[i].at.x, expected[i].at.y, IDENTITY_MATRIX, 1e-3f);
            l.Pick(picker);
            EXPECT_EQ(picker.found, expected[i].shown);
            if (expected[i].shown) ExpectNear(Origin(l.LightFrame()), expected[i].at, "shown at");
            ManipulatorSystem manipulators;
            l.CreateManipulators(manipulators);
            EXPECT_EQ(manipulators.Manipulators().size(), expected[i].movable ? 1u : 0u);
            // A drag far out: the light 5 would need 1e40 in its own space.
            l.ChangeMatrix("", TranslationMatrix(0, 0, 100));
            if (!expected[i].movable || i == 4) {
                EXPECT_EQ(l.Text("from"), before);
            } else {
                ExpectNear(Origin(l.LightFrame()), V3(0, 0, 100), "dragged");
            }
            // The values stay editable.
            l.SetParameter("intensity", "2");
            EXPECT_EQ(l.Text("intensity"), "2");
        }
        // The flattened light follows an edit of its values.
        lights[1]->SetParameter("from", "2 3 4");
        ExpectNear(Origin(lights[1]->LightFrame()), V3(2, 3, 0), "edited");
        // What a save writes holds no value that is not finite.
        Resources saved;
        scene.GetResources(saved);
        const String text = saved.ToString();
        for (const char* word : {"nan", "inf", "NaN", "INF"}) EXPECT_EQ(text.find(word), String::npos) << text;
    }
}

// The scene of a light placed through a named coordinate system: a renderer
// follows the name, this application does not, and says so once for the
// light. A system named in a block that is closed again, or before a
// transform that replaces the current one, places nothing.
TEST_F(LightPlacementTest, ALightUnderANamedCoordinateSystemIsWarnedAbout) {
    const std::string lamp = "TransformBegin\nTranslate 3 0 0\nCoordinateSystem \"lamp\"\nTransformEnd\n";
    const struct {
        std::string body;
        bool warned;
    } cases[] = {
        {lamp + "TransformBegin\nRotate 90 0 0 1\nCoordSysTransform \"lamp\"\n"
                "LightSource \"pointlight\" 6 \"from\" [0 1 0]\nTransformEnd\n",
         true},
        {"AttributeBegin\nCoordSysTransform \"lamp\"\nTransformBegin\nTranslate 1 0 0\n"
         "LightSource \"pointlight\" 6\nTransformEnd\nAttributeEnd\n",
         true},
        {"AttributeBegin\nCoordSysTransform \"lamp\"\nAttributeEnd\nLightSource \"pointlight\" 6\n", false},
        {"TransformBegin\nCoordSysTransform \"lamp\"\nTransformEnd\nLightSource \"pointlight\" 6\n", false},
        {"AttributeBegin\nCoordSysTransform \"lamp\"\nIdentity\nLightSource \"pointlight\" 6\nAttributeEnd\n", false},
        {"AttributeBegin\nCoordSysTransform \"lamp\"\nTransform [1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]\n"
         "LightSource \"pointlight\" 6\nAttributeEnd\n",
         false},
    };
    for (const bool renderer : {false, true}) {
        SCOPED_TRACE(renderer ? "the renderer's scene" : "the scene import");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.body);
            const std::string warnings = Import(renderer, "WorldBegin\n" + c.body + "WorldEnd\n");
            EXPECT_EQ(warnings, c.warned ? "Warning: Light 6 (pointlight) is placed as if CoordSysTransform \"lamp\" "
                                           "were not there: named coordinate systems are not followed: " +
                                               file + "\n"
                                         : "");
        }
    }
}

// The transforms a RIB file puts in force, read by the RIB library alone:
// the one at the first LightSource and the camera at WorldBegin.
class TransformRecorder : public Nelo::RibProcessor {
public:
    void LightSource(const String& shader, const String& handle, const RibParameterList& parameters) override {
        Nelo::RibProcessor::LightSource(shader, handle, parameters);
        if (!light) light = CurrentTransform().samples[0];
    }
    void WorldBegin() override {
        Nelo::RibProcessor::WorldBegin();
        camera = CurrentOptions().camera_transform.samples[0];
    }
    std::optional<Matrix> light, camera;
};

// A light declared before WorldBegin of the renderer's scene, under a
// rotated camera, stands where the renderer reading the rewritten file puts
// it: the preamble's camera carries it, not the scene file's. Its glyph, a
// drag and that file's own transforms agree; the rewrite keeps the requests.
TEST_F(LightPlacementTest, ALightBeforeWorldBeginOfTheRenderersSceneStandsWhereTheRendererPutsIt) {
    const std::string body =
        "Rotate 30 0 1 0\n"
        "AttributeBegin\n"
        "  Attribute \"identifier\" \"name\" [\"early\"]\n"
        "  LightSource \"pointlight\" \"early\" \"from\" [0 0 1]\n"
        "AttributeEnd\n"
        "Translate 0 0 10\n"
        "WorldBegin\n"
        "WorldEnd\n";
    EXPECT_EQ(Import(true, body), "");
    TrickObject* trick = Trick();
    ASSERT_NE(trick, nullptr);
    const std::string rewritten = LoadString(trick->RibFileName());
    EXPECT_NE(rewritten.find("Rotate 30 0 1 0 \n"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("Translate 0 0 10 \n"), std::string::npos) << rewritten;
    TransformRecorder recorder;
    RibParser(trick->RibFileName(), &recorder).Parse();
    ASSERT_TRUE(recorder.light && recorder.camera);
    // Row vectors: the light's space to camera space, then back to the world.
    const Imath::M44d light_to_world = Imath::M44d(*recorder.light) * Imath::M44d(*recorder.camera).inverse();
    const auto carried = [&](const V3& p) {
        Imath::V3d result;
        light_to_world.multVecMatrix(Imath::V3d(p.x, p.y, p.z), result);
        return V3(float(result.x), float(result.y), float(result.z));
    };
    const V3 expected = carried(V3(0, 0, 1));
    ExpectNear(expected, V3(0.5f, 0, -0.8660254f), "the renderer's place");

    LightObject* light = Light("early");
    ASSERT_NE(light, nullptr);
    ExpectNear(Origin(light->LightFrame()), expected, "glyph");
    Picker<Object*> picker(expected.x, expected.y, IDENTITY_MATRIX, 1e-3f);
    light->Pick(picker);
    EXPECT_TRUE(picker.found);
    // A drag writes the text the renderer puts at the dragged place.
    const V3 dragged(1, 2, 3);
    light->ChangeMatrix("", PositionMatrix(dragged));
    ExpectNear(carried(PointOf(light->Text("from"))), dragged, "dragged");
    ExpectNear(Origin(light->LightFrame()), dragged, "glyph after the drag");
}

// A camera that cannot be inverted cannot carry the lights declared before
// WorldBegin into the world: they stay at their own points, cannot be moved
// in the view, and are warned about; a scene without such lights imports
// under it without a word.
TEST_F(RibImportTest, OnlyCameraSpaceLightsNeedACameraThatCanBeInverted) {
    Write("lights/pointlight.sl", LoadString(DATA + "/pointlight.sl"));
    const std::string head = "Option \"searchpath\" \"shader\" [\"" + scratch_ / "lights" +
                             "\"]\nProjection \"perspective\" \"fov\" [40]\n";
    const std::string path = scratch_ / "scene.rib";
    const struct {
        std::string rib, failure, warnings;
    } cases[] = {
        {head + "LightSource \"pointlight\" 1 \"from\" [1 2 3]\nScale 0 0 0\nWorldBegin\nWorldEnd\n", "(no error)",
         "Warning: Light 1 (pointlight) cannot be moved in the view: the camera transform cannot be inverted: " +
             path + "\n"},
        {head + "Scale 0 0 0\nWorldBegin\nLightSource \"pointlight\" 1\nWorldEnd\n", "(no error)", ""},
        {head + "Scale 0 0 0\nWorldBegin\nWorldEnd\n", "(no error)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rib);
        scene.objects.Clear();
        scene.lights.clear();
        ::testing::internal::CaptureStderr();
        const std::string failure = Failure(c.rib);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warnings);
        EXPECT_EQ(failure, c.failure);
    }
    // The first one's light stands at its own "from".
    scene.objects.Clear();
    scene.lights.clear();
    ::testing::internal::CaptureStderr();
    Failure(cases[0].rib);
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(scene.lights["1"], nullptr);
    EXPECT_EQ(scene.lights["1"]->LightFrame(), PositionMatrix(V3(1, 2, 3)));
    ManipulatorSystem manipulators;
    scene.lights["1"]->CreateManipulators(manipulators);
    EXPECT_TRUE(manipulators.Manipulators().empty());
}

TEST_F(RibImportTest, FilesThatAreNoRegularFilesAreRefusedWithoutWaiting) {
    const std::string fifo = scratch_ / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string shaders = scratch_ / "shaders";
    std::filesystem::create_directories(shaders);
    ASSERT_EQ(mkfifo((shaders + "/waiting.sl").c_str(), 0600), 0);
    const std::string refused = fifo + " is not a regular file";
    const struct {
        std::string rib, message;
    } cases[] = {
        // A renderer's variables, its list of renderers and its scene.
        {"Geometry \"ray_server\" \"command\" \"true\" \"variables\" \"" + fifo + "\"\n", refused},
        {"Geometry \"ray_server\" \"command\" \"true\" \"multiple\" \"" + fifo + "\"\n", refused},
        {"Geometry \"ray_server\" \"filename\" \"" + fifo + "\"\n", refused},
        // The files that were refused before keep their messages.
        {"Option \"searchpath\" \"shader\" \"" + shaders + "\"\nLightSource \"waiting\" 1\n",
         "Could not open input stream: " + shaders + "/waiting.sl"},
        {"Surface \"" + fifo + "\"\n", "Could not open input stream: " + fifo},
        {"Geometry \"surface_attribute_mesh\" \"filename\" \"" + fifo + "\"\n",
         "Could not open cache file: " + fifo + ": not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rib);
        const std::string path = Write("scene.rib", c.rib);
        std::vector<String> messages;
        bool released = false;
        {
            testing::FifoWatchdog watchdog(fifo);
            testing::FifoWatchdog shader_watchdog(shaders + "/waiting.sl");
            try {
                ImportRib(scene, path);
            } catch (const Exception& failure) {
                messages = failure.Messages();
            }
            watchdog.done = shader_watchdog.done = true;
            released = watchdog.released || shader_watchdog.released;
        }
        EXPECT_FALSE(released) << "the import waited on the FIFO";
        EXPECT_EQ(messages.empty() ? String("(no error)") : messages.front(), c.message);
    }
    // The scene itself.
    std::vector<String> messages;
    {
        testing::FifoWatchdog watchdog(fifo);
        try {
            ImportRib(scene, fifo);
        } catch (const Exception& failure) {
            messages = failure.Messages();
        }
        watchdog.done = true;
        EXPECT_FALSE(watchdog.released);
    }
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), refused);
}

}  // namespace rib_import_test
}  // namespace Nelo::Kestrel
