// The import of a RIB scene into scene objects: shader look-up, the camera,
// lights and surfaces, the renderer object from a command line with its
// variables, and every failure naming its file.

#include "apps/lighting/import/rib_processor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "apps/lighting/render/tcp_socket.h"
#include "apps/lighting/render/trick_object.h"
#include "apps/lighting/scene/camera_object.h"
#include "apps/lighting/shading/flat_object.h"
#include "apps/lighting/scene/geo_cache.h"
#include "apps/lighting/shading/geo_cache_object.h"
#include "apps/lighting/scene/tests/cache_testing.h"
#include "apps/lighting/scene/light_object.h"
#include "apps/lighting/scene/scene.h"
#include "apps/lighting/scene/shader_object.h"
#include "apps/lighting/scene/tests/rules_home.h"
#include "apps/lighting/shading/mapping.h"
#include "core/errors.h"
#include "core/text_file.h"

namespace Nelo::Kestrel {
namespace rib_import_test {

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
        {"Projection \"perspective\"\nWorldBegin\n", "No such key: fov", scene_path},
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
        {"Geometry \"ray_server\" \"filename\" \"" + inner + "\"\n", "No such key: fov", inner},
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

}  // namespace rib_import_test
}  // namespace Nelo::Kestrel
