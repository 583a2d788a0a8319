#include "apps/lighting/scene/shader_object.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/lighting/scene/scene.h"
#include "apps/lighting/scene/tests/rules_home.h"
#include "apps/lighting/shading/cg_shader.h"
#include "core/errors.h"
#include "gl/cg_program.h"
#include "language/babel/function_definition.h"
#include "language/rsl/system.h"
#include "platform/cg/cg_testing.h"

namespace Nelo::Kestrel {
namespace shader_object_test {

using Nelo::testing::MessageOf;

std::string DataPath(const std::string& name) { return std::string(NELO_TEST_DATA) + "/" + name; }

// The uniforms of kinds.sl that are uploaded, as a program declares them.
const std::vector<std::pair<std::string, std::string>> KINDS_UNIFORMS = {
    {"uniform float", "Kd"},        {"uniform float", "Ks"},   {"uniform float", "Kr"},
    {"uniform float", "Km"},        {"uniform float3", "literal"}, {"uniform float3", "call"},
    {"uniform float3", "none"},     {"uniform float3", "from"},    {"uniform float3", "dir"},
    {"uniform float3", "nn"},
};

// Records what reaches the Cg stand-in; the edit rules come from a home of
// the test's own.
class ShaderObjectTest : public testing::RulesHomeTest {
protected:
    void SetUp() override {
        RulesHomeTest::SetUp();
        CgStandIn::SetMode(CgStandIn::Mode::RECORD);
    }
    void TearDown() override {
        // Any Cg error a failed upload left pending is read before the mode and journal are reset.
        cgGetError();
        CgStandIn::SetMode(CgStandIn::Mode::GLSL);
        CgStandIn::ResetJournal();
    }

    // A fragment program declaring the uniforms, compiled in the stand-in.
    std::unique_ptr<CgShader> Program(const std::vector<std::pair<std::string, std::string>>& uniforms) {
        auto shader = std::make_unique<CgShader>();
        for (const auto& [type, name] : uniforms) shader->AddFragmentParameter(type, name, "");
        shader->AddFragmentCode("return float4(0,0,0,1);");
        shader->Compile();
        // Compiling also makes journal entries; clearing them here leaves only the calls of the
        // code under test.
        CgStandIn::ResetJournal();
        return shader;
    }

    // "function name values" of every uniform set, in order.
    static std::vector<std::string> Uploads(CgProgram& program) {
        std::vector<std::string> uploads;
        for (const CgStandIn::Call& call : CgStandIn::Journal()) {
            // rfind at position 0 tests for the prefix, which keeps cgGLSetParameter1f, 3fv and
            // the like.
            if (call.function.rfind("cgGLSetParameter", 0) != 0) continue;
            const String& handle = call.arguments.at(0);
            // The name is the handle's text after the first '/'. Without a '/', npos + 1 wraps to
            // 0 and the whole handle is used.
            const String name = handle.substr(handle.find('/') + 1);
            std::string text = call.function + " " + name;
            for (float value : CgStandIn::Record(program.Parameter(name, RAISE_ERROR)).values)
                text += " " + FloatText(value);
            uploads.push_back(text);
        }
        return uploads;
    }
};

TEST_F(ShaderObjectTest, UniformFormalsBecomeParametersWithTheirLiteralDefaults) {
    ShaderObject shader(DataPath("kinds.sl"));
    EXPECT_EQ(shader.name, "untitled");
    EXPECT_FALSE(shader.system.IsNull());
    EXPECT_TRUE(shader.system.Owned());
    const struct {
        const char* name;
        const char* type;
        const char* value;  // null: none stored
    } rows[] = {
        {"Kd", "float", "0.5"},
        {"Ks", "float", ".25"},
        {"Kr", "float", nullptr},
        {"Km", "float", "-1"},  // the scanner reads the sign with the number
        {"literal", "color", "1 1 1"},
        {"call", "color", "1 0.5 0"},  // a constructor of numbers
        {"none", "color", nullptr},
        {"from", "point", "0 0 1"},
        {"dir", "vector", "0 0 0"},
        {"nn", "normal", "1 1 1"},
        {"m", "matrix", nullptr},
    };
    std::map<String, String> types;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        types[row.name] = row.type;
        String value;
        // GetText is false where no default was stored: Kr, none and m.
        EXPECT_EQ(shader.GetText(row.name, value), row.value != nullptr);
        if (row.value) {
            EXPECT_EQ(value, row.value);
        }
        Resources* edit = nullptr;
        EXPECT_TRUE(shader.EditDescriptions().GetResources(row.name, edit));
    }
    // The varying formal is fed by the channel mapping, not edited.
    EXPECT_EQ(shader.ParameterTypes(), types);
    Resources* edit = nullptr;
    EXPECT_FALSE(shader.EditDescriptions().GetResources("v", edit));
}

// A constructor call of numbers, each possibly negated, gives its numbers,
// and arithmetic on numbers its value; any other default of a float, colour,
// point, vector or normal leaves the parameter without a value, uploaded as
// 0, and is warned about once per shader file and parameter however many
// objects use the shader.
TEST_F(ShaderObjectTest, ConstructorDefaultsOfNumbersGiveTheirNumbers) {
    const std::string path = scratch_.Write(
        "constructors.sl",
        "surface cc(color tint = color(1, 0.5, 0.25); color grey = color(0.5); vector down = vector(0, -1, - 2);\n"
        "           normal up = normal(1); point named = point \"world\" (1, 2, 3);\n"
        "           color computed = color(1, 0.5, sin(0)); vector sum = vector(1) + vector(2);\n"
        "           float angle = radians(30); color none; float wave = sin(0);)\n"
        "{ Ci = tint; }\n");
    const struct {
        const char* name;
        const char* value;  // null: none stored
    } rows[] = {
        {"tint", "1 0.5 0.25"}, {"grey", "0.5 0.5 0.5"}, {"down", "0 -1 -2"},     {"up", "1 1 1"},
        {"named", nullptr},     {"computed", nullptr},   {"sum", nullptr},        {"angle", "0.52359879"},
        {"none", nullptr},      {"wave", nullptr},
    };
    std::string warnings;
    // The same file is loaded for two objects, but each warning is expected once, so warnings are
    // kept per file and parameter.
    for (int object = 0; object < 2; ++object) {
        ::testing::internal::CaptureStderr();
        ShaderObject shader(path);
        warnings += ::testing::internal::GetCapturedStderr();
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            String value;
            EXPECT_EQ(shader.GetText(row.name, value), row.value != nullptr);
            if (row.value) {
                EXPECT_EQ(value, row.value);
            }
        }
    }
    const auto warning = [&](const char* name) {
        return "Warning: " + path + ": the default of " + name + " is not a constant; it starts at 0\n";
    };
    // The warnings follow formal order. "none" has no default at all and is not warned about.
    // "angle" is evaluated to 30 x pi / 180 = 0.52359879 as a float.
    EXPECT_EQ(warnings, warning("named") + warning("computed") + warning("sum") + warning("wave"));
}

// A float whose default is no constant starts at 0 as the other types do:
// nothing stored, one warning, 0 uploaded, where it stopped the upload.
TEST_F(ShaderObjectTest, AFloatWhoseDefaultIsNoConstantIsUploadedAsZero) {
    const struct {
        const char* file;
        const char* source;
    } rows[] = {
        {"call.sl", "surface s(float bias = sqrt(2);) { Ci = bias; }"},
        {"divide.sl", "surface s(float bias = 1/0;) { Ci = bias; }"},
        {"overflow.sl", "surface s(float bias = 1e30*1e30;) { Ci = bias; }"},
        {"variable.sl", "float base = 2;\nsurface s(float bias = base;) { Ci = bias; }"},
    };
    // One program serves every row; its journal is cleared before each upload.
    auto program = Program({{"uniform float", "bias"}});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        const std::string path = scratch_.Write(row.file, row.source);
        ::testing::internal::CaptureStderr();
        // MessageOf gives "(no exception)" when nothing throws, which the last check expects.
        const std::string failure = MessageOf([&] {
            ShaderObject shader(path);
            String value;
            EXPECT_FALSE(shader.GetText("bias", value));
            CgStandIn::ResetJournal();
            shader.SetCgParameters(*program->fragment_program);
            // A float with no stored value goes up as 0 instead of raising.
            EXPECT_EQ(Uploads(*program->fragment_program), std::vector<std::string>{"cgGLSetParameter1f bias 0"});
        });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Warning: " + path + ": the default of bias is not a constant; it starts at 0\n");
        EXPECT_EQ(failure, "(no exception)");
    }
}

// Points, vectors and normals go as three floats, as colours do; the
// matrix formal is not even looked up.
TEST_F(ShaderObjectTest, UploadsFloatsColorsPointsVectorsAndNormals) {
    ShaderObject shader(DataPath("kinds.sl"));
    // Float text is read from its leading number: "x" gives 0 and "2.5x" gives 2.5.
    shader.SetParameter("Kr", "x");
    shader.SetParameter("Km", "2.5x");
    shader.SetParameter("none", "0.25 0.5 1");
    shader.SetParameter("dir", "0 -1 0.5");
    auto program = Program(KINDS_UNIFORMS);
    shader.SetCgParameters(*program->fragment_program);
    EXPECT_EQ(Uploads(*program->fragment_program),
              (std::vector<std::string>{"cgGLSetParameter1f Kd 0.5", "cgGLSetParameter1f Ks 0.25",
                                        "cgGLSetParameter1f Kr 0", "cgGLSetParameter1f Km 2.5",
                                        "cgGLSetParameter3fv literal 1 1 1", "cgGLSetParameter3fv call 1 0.5 0",
                                        "cgGLSetParameter3fv none 0.25 0.5 1", "cgGLSetParameter3fv from 0 0 1",
                                        "cgGLSetParameter3fv dir 0 -1 0.5", "cgGLSetParameter3fv nn 1 1 1"}));
    // No journal argument names "m", quoted or as a handle ending in "/m".
    for (const CgStandIn::Call& call : CgStandIn::Journal())
        for (const String& argument : call.arguments)
            for (const char* name : {"\"m\"", "/m"})
                EXPECT_EQ(argument.find(name), String::npos) << call.Text();

    // Every draw reads the values anew.
    shader.SetParameter("Kd", " 1e-2 and more");
    shader.SetParameter("literal", "0.5");
    CgStandIn::ResetJournal();
    shader.SetCgParameters(*program->fragment_program);
    const std::vector<std::string> again = Uploads(*program->fragment_program);
    // There are ten uploads, one per declared uniform, with the matrix left out.
    ASSERT_EQ(again.size(), 10u);
    EXPECT_EQ(again[0], "cgGLSetParameter1f Kd 0.00999999978");
    EXPECT_EQ(again[4], "cgGLSetParameter3fv literal 0.5 0.5 0.5");
}

TEST_F(ShaderObjectTest, BadValuesStopTheUpload) {
    auto program = Program(KINDS_UNIFORMS);
    const struct {
        const char* name;
        const char* value;  // stored as it is; null: none
        const char* message;
    } rows[] = {
        {"Kr", nullptr, "Key not found (Kr)"},
        {"none", "0.5 0.25", "Assert failed: sscanf(value,\"%f %f %f\",&x,&y,&z)==3"},
        {"none", "1 2 x", "Assert failed: sscanf(value,\"%f %f %f\",&x,&y,&z)==3"},
        {"none", "", "Assert failed: sscanf(value,\"%f %f %f\",&x,&y,&z)==3"},
        {"from", "1 2", "Assert failed: sscanf(value,\"%f %f %f\",&x,&y,&z)==3"},
        {"nn", "x", "Assert failed: sscanf(value,\"%f %f %f\",&x,&y,&z)==3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value ? row.value : "(none)");
        ShaderObject shader(DataPath("kinds.sl"));
        // Kr has no default and is uploaded before the colours, so it is given one. Otherwise its
        // missing value would fail first.
        if (row.name != std::string("Kr")) shader.SetParameter("Kr", "1");
        // SetText stores the text as it is, without the one-to-three expansion seen with
        // SetParameter, so a colour's upload meets exactly what is stored.
        if (row.value) shader.SetText(row.name, row.value);
        const String before = shader.ToString();
        EXPECT_EQ(MessageOf([&] { shader.SetCgParameters(*program->fragment_program); }), row.message);
        // A failed upload leaves the stored values as they were.
        EXPECT_EQ(shader.ToString(), before);
    }
    // A program without one of the uniforms.
    ShaderObject shader(DataPath("kinds.sl"));
    shader.SetParameter("Kr", "1");
    auto partial = Program({{"uniform float", "Kd"}, {"uniform float", "Ks"}});
    // Kd and Ks are found; Kr is the first uniform the program lacks.
    EXPECT_EQ(MessageOf([&] { shader.SetCgParameters(*partial->fragment_program); }), "Unknown parameter: Kr");
}

TEST_F(ShaderObjectTest, AnAllVaryingSurfaceHasNothingToUpload) {
    ShaderObject shader(DataPath("all_varying.sl"));
    EXPECT_TRUE(shader.ParameterTypes().empty());
    EXPECT_TRUE(shader.IsEmpty());
    auto program = Program({});
    shader.SetCgParameters(*program->fragment_program);
    // With no uniform formals there is not even a lookup in the journal.
    EXPECT_TRUE(CgStandIn::Journal().empty());
}

// The RSL subset has no string type: a string formal is added to the parsed
// surface by hand.
TEST_F(ShaderObjectTest, AStringFormalIsNeverUploaded) {
    ShaderObject shader(DataPath("all_varying.sl"));
    auto& surface = dynamic_cast<Babel::UserFunction&>(*shader.system->Surface());
    auto* label = new Babel::Parameter(Babel::DataType("string", false), "label", nullptr);
    label->varying = false;
    surface.parameters->parameters.Append(label);
    // A null slot in the formals list is passed over as well.
    surface.parameters->parameters.Append(nullptr);
    shader.SetText("label", "text");
    auto program = Program({});
    shader.SetCgParameters(*program->fragment_program);
    EXPECT_TRUE(CgStandIn::Journal().empty());
}

TEST_F(ShaderObjectTest, ADefaultObjectHasNoShader) {
    ShaderObject shader;
    EXPECT_TRUE(shader.system.IsNull());
    EXPECT_TRUE(shader.ParameterTypes().empty());
    auto program = Program({{"uniform float", "Kd"}});
    // Without a parsed system the upload dereferences a null pointer.
    EXPECT_EQ(MessageOf([&] { shader.SetCgParameters(*program->fragment_program); }),
              "Tried to dereference NULL pointer");
    // What building a surface shader from it meets.
    EXPECT_EQ(MessageOf([&] { shader.system.Pointer(); }), "Returning a NULL pointer");
}

// As the scene import adds them: a shader that fails leaves nothing behind.
TEST_F(ShaderObjectTest, ABadSourceRaisesItsErrorAndAddsNothing) {
    Scene scene;
    const std::string broken = DataPath("syntax_error.sl");
    try {
        // The constructor throws, so Append never runs.
        scene.objects.Append(new ShaderObject(broken));
        ADD_FAILURE() << "no error";
    } catch (const SyntaxException& e) {
        EXPECT_EQ(e.File(), "File: " + broken);
        EXPECT_EQ(e.Line(), 4);
        const std::vector<String>& messages = e.Messages();
        ASSERT_EQ(messages.size(), 5u);
        // Messages 3 and 4 are the source line and a caret under the fault.
        EXPECT_EQ(messages[0], "Syntax error at or near: ; (File: " + broken + " : 4,11)");
        EXPECT_EQ(messages[3], "        Ci = Kd *;");
        EXPECT_EQ(messages[4], "                  ^");
    }
    const std::string missing = scratch_ / "missing.sl";
    const std::string fifo = scratch_ / "fifo.sl";
    // A FIFO and a directory are both refused when opened.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string message;
    } rows[] = {
        {missing, "Could not open input stream: " + missing},
        {scratch_.Path(), "Could not open input stream: " + scratch_.Path()},
        // Opening a FIFO with no writer would wait for ever.
        {fifo, "Could not open input stream: " + fifo},
        {DataPath("light_only.sl"), "Surface not found"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(MessageOf([&] { scene.objects.Append(new ShaderObject(row.path)); }), row.message);
    }
    // None of the failed constructions left an object in the scene.
    EXPECT_EQ(scene.objects.Number(), 0u);
}

}  // namespace shader_object_test
}  // namespace Nelo::Kestrel
