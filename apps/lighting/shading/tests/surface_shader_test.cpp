#include "apps/lighting/shading/surface_shader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "apps/lighting/shading/mapping.h"
#include "apps/lighting/shading/tests/cg_text_check.h"
#include "apps/lighting/shading/tests/surface_testing.h"
#include "gl/cg_program.h"
#include "language/babel/function_definition.h"
#include "platform/cg/cg_testing.h"

namespace Nelo::Kestrel {
namespace surface_shader_test {

using Nelo::testing::MessageOf;
using testing::AMBIENT_LIGHT;
using testing::DISTANT_LIGHT;
using testing::POINT_LIGHT;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares with data/surface/<name>; NELO_UPDATE_GOLDENS=1 rewrites the file.
void ExpectGolden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(NELO_TEST_DATA) + "/surface/" + name;
    if (std::getenv("NELO_UPDATE_GOLDENS")) std::ofstream(path, std::ios::binary) << actual;
    EXPECT_EQ(actual, ReadFile(path)) << "golden " << path;
}

// The stand-in records: the texts are generated and "compiled" without GL.
class SurfaceShaderTest : public ::testing::Test {
protected:
    testing::CgRecording recording_;
    testing::ShaderMaker maker_;
};

struct Case {
    const char* name;  // golden file stem; "_image" or "_geometry" and ".vert" or ".frag" follow
    const char* surface;
    std::vector<std::vector<const char*>> mapping;  // name, source
    std::vector<const char*> lights;               // light shader texts, handles "1", "2", ...
};

const Case CASES[] = {
    // No lighting, no varying formal: P (unmapped), Ci and Oi only.
    {"plain", "surface plain(float Kd = 0.5;) { Ci = Kd; }", {}, {}},
    // A varying N and the global Cs read from one source: one sampler, one
    // texel line; Kd's varying twin without an entry is zero.
    {"varying_source",
     "surface varying_source(varying normal N = 0; varying float v = 3;) { Ci = Cs * (N . N) * v; }",
     {{"N", "1"}, {"Cs", "1"}},
     {}},
    // I declares P first; the eye position is declared once for I and E.
    {"eye", "surface eye() { point e = E; Ci = color(length(I), 0, 1); }", {{"P", "0"}}, {}},
    // diffuse then specular: accumulators 0 and 1, both point lights inlined
    // in each, their uniforms declared once; the ambient light only in ambient.
    {"lit",
     "surface lit(float Kd = 1; float Ks = 0.5; float roughness = 0.1;)\n"
     "{ Ci = Kd * diffuse() + Ks * specular(N, -I, roughness) + ambient(); }",
     {{"N", "0"}, {"P", "1"}},
     {POINT_LIGHT, AMBIENT_LIGHT, DISTANT_LIGHT}},
    // Only ambient lights in the list: diffuse accumulates nothing.
    {"ambient_only", "surface ambient_only() { Ci = diffuse() + ambient(); }", {}, {AMBIENT_LIGHT, AMBIENT_LIGHT}},
};

TEST_F(SurfaceShaderTest, GeneratedProgramsMatchTheGoldensAndPassGlslang) {
    const bool glslang = testing::HasGlslang();
    for (const Case& row : CASES) {
        for (bool image_mode : {true, false}) {
            const std::string name = std::string(row.name) + (image_mode ? "_image" : "_geometry");
            SCOPED_TRACE(name);
            Mapping mapping;
            for (const auto& entry : row.mapping) mapping.Add(entry[0], entry[1], "rgb", image_mode ? 1 : 0);
            std::vector<LightObject*> lights;
            for (const char* light : row.lights)
                lights.push_back(maker_.Light(light, std::to_string(lights.size() + 1)));
            SurfaceShader shader(maker_.Surface(row.surface), mapping, image_mode, lights);
            ExpectGolden(name + ".vert", shader.VertexProgramText());
            ExpectGolden(name + ".frag", shader.FragmentProgramText());
            if (glslang) {
                EXPECT_EQ(testing::CgTextProblems(shader.VertexProgramText(), "vert"), "");
                EXPECT_EQ(testing::CgTextProblems(shader.FragmentProgramText(), "frag"), "");
            }
        }
    }
    NELO_REQUIRE_GLSLANG();
}

TEST_F(SurfaceShaderTest, SourcesAndLightsInUseAreRecorded) {
    Mapping mapping;
    mapping.Add("N", "2", "rgb", 1);
    mapping.Add("Cs", "0", "rgb", 1);
    mapping.Add("N", "5", "rgb", 1);  // a later duplicate is never read
    mapping.Add("Os", "7", "rgb", 1);  // Os has its own declaration
    LightObject* point = maker_.Light(POINT_LIGHT, "1");
    LightObject* ambient = maker_.Light(AMBIENT_LIGHT, "2");
    SurfaceShader shader(maker_.Surface("surface s() { Ci = Cs * diffuse() * Os; }"), mapping, true,
                         {point, nullptr, ambient});
    EXPECT_EQ(shader.used_sources, (std::vector<String>{"0", "2"}));
    EXPECT_EQ(shader.used_lights, (std::set<LightObject*>{point}));
    EXPECT_EQ(shader.temporary_count, 1);
    EXPECT_TRUE(shader.indent.empty());
    EXPECT_TRUE(shader.parameter_prefix.empty());
}

TEST_F(SurfaceShaderTest, GenerationFailuresLeaveTheConstructor) {
    const struct {
        const char* surface;
        const char* light;
        const char* message;
    } rows[] = {
        {"surface s() { Ci = diffuse(); }", testing::TWICE_LIT_LIGHT,
         "Unsupported multiple illumination statements in light shader"},
        {"surface s() { ambience() { Ci += 1; } }", nullptr, "Unknown flow function"},
        {"surface s() { Ci = sqrt(2); }", nullptr, "Function not in translation table: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.surface);
        Mapping mapping;
        std::vector<LightObject*> lights;
        if (row.light) lights.push_back(maker_.Light(row.light, "1"));
        Rsl::System& surface = maker_.Surface(row.surface);
        for (bool image_mode : {true, false}) {
            const std::string message = MessageOf([&] { SurfaceShader(surface, mapping, image_mode, lights); });
            EXPECT_EQ(message.substr(0, std::string(row.message).size()), row.message) << message;
        }
    }
}

// How often the program text declares the name: as a parameter of main or
// as a variable of its body.
int Declarations(const std::string& text, const std::string& name) {
    const std::regex declaration("(^|[\\s,(])(uniform\\s+)?(float|float2|float3|float4|float4x4)\\s+" + name +
                                 "\\s*[=;,)\\n]");
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), declaration),
                                          std::sregex_iterator()));
}

// Each name is declared once in the shading program: a variable the surface
// declares itself where a global of its name is declared already is
// assigned there, a varying formal stands for the global it is mapped as;
// where one name would stand for two variables, generation stops naming
// the variable and the shader's file.
TEST_F(SurfaceShaderTest, EachNameIsDeclaredOnce) {
    const struct {
        const char* surface;
        const char* name;
        const char* light;    // inlined when given
        const char* message;  // the start of the error after the file name; null: generated
    } rows[] = {
        // s is a predeclared global (a texture coordinate).
        {"surface w(float Kd = 0.5;) { float s = Kd; Ci = s; }", "s", nullptr, nullptr},
        {"surface w(float Kd = 0.5;) { Ci = s; float s = Kd; Ci += s; }", "s", nullptr, nullptr},
        {"surface n(varying normal N = 0;) { Ci = diffuse(); }", "N", POINT_LIGHT, nullptr},
        {"surface p(varying point P = 0;) { Ci = length(P - E); }", "P", nullptr, nullptr},
        {"surface a() { float a = 1; float a = a + 1; Ci = a; }", "a", nullptr, nullptr},
        {"surface c() { color Cl = 1; Ci = Cl * diffuse(); }", "Cl", POINT_LIGHT,
         " declares Cl twice: as its own variable and as the global that the lights use"},
        {"surface l() { normal N = 0; Ci = diffuse(); }", "N", POINT_LIGHT,
         " declares N twice: as its own variable and as the global that diffuse() reads"},
        {"surface o(float Oi = 0.5;) { Ci = 1; }", "Oi", nullptr,
         " declares Oi twice: as a parameter and as the global of that name"},
        {"surface k(float Kd = 0.5;) { float Kd = 1; Ci = Kd; }", "Kd", nullptr,
         " declares Kd twice: as a parameter and as its own variable"},
        {"surface t() { color s = 1; Ci = s; }", "s", nullptr, " declares s twice: as variables of two types"},
    };
    const bool glslang = testing::HasGlslang();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.surface);
        Mapping mapping;
        mapping.Add("N", "0", "rgb", 1);
        std::vector<LightObject*> lights;
        if (row.light) lights.push_back(maker_.Light(row.light, "1"));
        Rsl::System& surface = maker_.Surface(row.surface);
        for (bool image_mode : {true, false}) {
            SCOPED_TRACE(image_mode ? "image" : "geometry");
            if (row.message) {
                EXPECT_EQ(MessageOf([&] { SurfaceShader(surface, mapping, image_mode, lights, "shaders/x.sl"); }),
                          "shaders/x.sl" + std::string(row.message) + "; rename its own");
                continue;
            }
            SurfaceShader shader(surface, mapping, image_mode, lights, "shaders/x.sl");
            const std::string text = image_mode ? shader.FragmentProgramText() : shader.VertexProgramText();
            EXPECT_EQ(Declarations(text, row.name), 1) << text;
            if (glslang) {
                EXPECT_EQ(testing::CgTextProblems(shader.VertexProgramText(), "vert"), "");
                EXPECT_EQ(testing::CgTextProblems(shader.FragmentProgramText(), "frag"), "");
            }
        }
    }
    // Without a file name the surface is named as such.
    Mapping mapping;
    EXPECT_EQ(MessageOf([&] { SurfaceShader(maker_.Surface("surface o(float Oi = 0.5;) { Ci = 1; }"), mapping, true, {}); }),
              "The surface declares Oi twice: as a parameter and as the global of that name; rename its own");
    NELO_REQUIRE_GLSLANG();
}

// The front end has no string formals; a formal retyped after parsing
// stands for one, uniform and varying.
TEST_F(SurfaceShaderTest, AStringFormalCannotBeGenerated) {
    Mapping mapping;
    for (const char* storage : {"uniform", "varying"}) {
        Rsl::System& surface = maker_.Surface(std::string("surface s(") + storage + " float name = 1;) { Ci = 1; }");
        auto& definition = dynamic_cast<Babel::UserFunction&>(*surface.Surface());
        definition.parameters->parameters[0]->type.name = "string";
        for (bool image_mode : {true, false})
            EXPECT_EQ(MessageOf([&] { SurfaceShader(surface, mapping, image_mode, {}); }), "Unknown type: string");
    }
}

// A light that calls transmission twice declares "tr" twice in one block:
// the compile fails, and the independent compiler refuses the same text.
TEST_F(SurfaceShaderTest, TransmissionTwiceRedefinesTr) {
    Mapping mapping;
    Rsl::System& surface = maker_.Surface("surface s() { Ci = diffuse(); }");
    LightObject* light = maker_.Light(testing::SHADOWED_LIGHT, "1");
    const std::string message = MessageOf([&] { SurfaceShader(surface, mapping, true, {light}); });
    EXPECT_EQ(message.rfind("Cg error: ", 0), 0u) << message;
    const std::vector<CgStandIn::Call> creations = CgStandIn::Calls("cgCreateProgram");
    ASSERT_EQ(creations.size(), 2u);
    const std::string fragment = Unquote(creations[1].arguments[2]);
    EXPECT_NE(fragment.find("uniform float4x4 ___light_1_shadow_matrix,\n\t\t\tuniform sampler2D  "
                            "___light_1_shadow_texture"),
              std::string::npos)
        << fragment;
    NELO_REQUIRE_GLSLANG();
    EXPECT_NE(testing::CgTextProblems(fragment, "frag").find("'tr' : redefinition"), std::string::npos);
    EXPECT_EQ(testing::CgTextProblems(Unquote(creations[0].arguments[2]), "vert"), "");
}

}  // namespace surface_shader_test
}  // namespace Nelo::Kestrel
