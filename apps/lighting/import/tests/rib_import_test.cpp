// The import of a RIB scene into scene objects: shader look-up, the camera,
// lights and surfaces, the renderer object from a command line with its
// variables, and every failure naming its file.

#include "apps/lighting/import/rib_processor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
#include "core/text_file.h"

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

// A renderer places a light at "from" carried by the transform in force at
// its LightSource; one declared before WorldBegin lives in camera space.
// The expected places are worked out by hand from the RIB below.
TEST_F(RibImportTest, LightsArePlacedByTheTransformInForceAtTheirLightSource) {
    Write("lights/pointlight.sl", LoadString(DATA + "/pointlight.sl"));
    Write("lights/spotlight.sl", LoadString(DATA + "/spotlight.sl"));
    const std::string path = Write("scene.rib",
                                   "Option \"searchpath\" \"shader\" [\"" + scratch_ / "lights" + "\"]\n"
                                   "Projection \"perspective\" \"fov\" [40]\n"
                                   "LightSource \"pointlight\" \"camera\" \"from\" [0 0 1]\n"
                                   "Translate 0 0 10\n"
                                   "WorldBegin\n"
                                   "LightSource \"pointlight\" 1 \"from\" [2 0 0]\n"
                                   "TransformBegin\n"
                                   "Translate 2 0 0\n"
                                   "LightSource \"pointlight\" 2\n"
                                   "TransformEnd\n"
                                   "TransformBegin\n"
                                   "ConcatTransform [0 1 0 0  -1 0 0 0  0 0 1 0  0 0 0 1]\n"
                                   "Scale 2 2 2\n"
                                   "LightSource \"spotlight\" \"spot\" \"from\" [1 0 0] \"to\" [1 0 1]\n"
                                   "TransformEnd\n"
                                   "WorldEnd\n");
    ImportRib(scene, path);
    const struct {
        const char* handle;
        V3 from, to;  // in world space; to only for the spot light
        V3 dragged_from, dragged_to;
        const char* written_from;
        const char* written_to;
    } cases[] = {
        // Camera space (0, 0, 1) is world (0, 0, -9) under a camera moved 10
        // along z after the light.
        {"camera", {0, 0, -9}, {}, {0, 0, -8}, {}, "0 0 2", nullptr},
        {"1", {2, 0, 0}, {}, {3, 0, 0}, {}, "3 0 0", nullptr},
        {"2", {2, 0, 0}, {}, {3, 0, 0}, {}, "1 0 0", nullptr},
        // Scaled by 2, then x turned onto y.
        {"spot", {0, 2, 0}, {0, 2, 2}, {0, 4, 0}, {0, 4, 1}, "2 0 0", "2 0 0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        LightObject* light = scene.lights[c.handle];
        ASSERT_NE(light, nullptr);
        const Matrix frame = light->LightFrame();
        const float from[3] = {c.from.x, c.from.y, c.from.z};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(frame[3][i], from[i], 1e-5) << i;
        if (c.written_to) {
            const V3 axis = Normalised(V3(c.to.x - c.from.x, c.to.y - c.from.y, c.to.z - c.from.z));
            const float z[3] = {axis.x, axis.y, axis.z};
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(frame[2][i], z[i], 1e-5) << i;
        }
        // A drag to a world position writes the light's own texts.
        light->ChangeMatrix("", c.written_to ? FrameMatrixPoint(c.dragged_from, c.dragged_to)
                                             : PositionMatrix(c.dragged_from));
        EXPECT_EQ(light->Text("from"), c.written_from);
        if (c.written_to) {
            EXPECT_EQ(light->Text("to"), c.written_to);
        }
        const Matrix moved = light->LightFrame();
        const float dragged[3] = {c.dragged_from.x, c.dragged_from.y, c.dragged_from.z};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(moved[3][i], dragged[i], 1e-5) << i;
    }
}

// A camera that cannot be inverted cannot carry the lights declared before
// WorldBegin into the world; a scene without such lights imports under it.
TEST_F(RibImportTest, OnlyCameraSpaceLightsNeedACameraThatCanBeInverted) {
    Write("lights/pointlight.sl", LoadString(DATA + "/pointlight.sl"));
    const std::string head = "Option \"searchpath\" \"shader\" [\"" + scratch_ / "lights" +
                             "\"]\nProjection \"perspective\" \"fov\" [40]\n";
    const struct {
        std::string rib, failure;
    } cases[] = {
        {head + "LightSource \"pointlight\" 1\nScale 0 0 0\nWorldBegin\nWorldEnd\n",
         "Light transform cannot be inverted | In RIB scene: " + scratch_ / "scene.rib"},
        {head + "Scale 0 0 0\nWorldBegin\nLightSource \"pointlight\" 1\nWorldEnd\n", "(no error)"},
        {head + "Scale 0 0 0\nWorldBegin\nWorldEnd\n", "(no error)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rib);
        EXPECT_EQ(Failure(c.rib), c.failure);
    }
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
