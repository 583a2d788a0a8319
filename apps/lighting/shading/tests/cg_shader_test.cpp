/*
 * Checks CgShader in two ways. The exact program texts its add calls assemble are compared with
 * literal expected strings and with an independent glslang check. Its compile, bind and unbind
 * calls are observed through CgStandIn's call journal in RECORD mode. The fixture empties the
 * journal before each compile test and afterwards restores GLSL mode, clearing any pending Cg
 * error. The shared context outlives each test, so the expected count of context creations depends
 * on whether an earlier test made it.
 */
#include "apps/lighting/shading/cg_shader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "apps/lighting/shading/tests/cg_text_check.h"
#include "core/tests/scratch_directory.h"
#include "gl/cg_program.h"
#include "platform/cg/cg_testing.h"

namespace Nelo::Kestrel {
namespace cg_shader_test {

using Nelo::testing::MessageOf;

// The shader of the first rows: nothing added.
void Empty(CgShader&) {}

// Two vertex parameters, a pass-through with a semantic, empty entries in
// every body list, and a multi-line fragment entry.
void Full(CgShader& shader) {
    // The calls are deliberately not in text order. The expected texts show inputs, varyings,
    // parameters, declarations and code each gathered into their own section.
    shader.AddVertexInput("float4", "___0", "POSITION");
    // Adds uv both as a vertex input and as a varying, and copies it with "OUT.uv=IN.uv;", which
    // precedes the other vertex code.
    shader.PassVarying("float2", "uv", "TEXCOORD0");
    shader.AddVertexParameter("uniform float4x4", "model_view_projection", "");
    shader.AddVertexParameter("uniform float3", "___light_1_from", "");
    shader.AddVarying("float4", "HPOS", "POSITION");
    // FULL_VERTEX and FULL_FRAGMENT show that empty declarations and code entries add no line.
    shader.AddVertexDeclaration("");
    shader.AddVertexCode("OUT.HPOS=mul(model_view_projection,IN.___0);");
    shader.AddVertexCode("");
    shader.AddFragmentParameter("uniform samplerRECT", "___0_texture", "");
    shader.AddFragmentParameter("uniform float", "Kd", "");
    shader.AddFragmentDeclaration("float4 ___0=texRECT(___0_texture,IN.uv);");
    shader.AddFragmentDeclaration("");
    shader.AddFragmentDeclaration("float3 Ci=float3(0,0,0);");
    // Only the entry's first line gets the body's tab; its later lines are copied as they are,
    // giving "\t\t{\n\tCi=...;\n}".
    shader.AddFragmentCode("\t{\n\tCi=(Kd)*(___0.rgb);\n}");
    shader.AddFragmentCode("");
    shader.AddFragmentCode("return float4(Ci,1);");
}

// Each parameter after IN is on its own line with three tabs; the vertex body declares OUT and
// ends with "return OUT;".
const std::string FULL_VERTEX =
    "struct application_to_vertex\n\t{\n\tfloat4 ___0 : POSITION;\n\tfloat2 uv : TEXCOORD0;\n\t};\n\n\n"
    "struct vertex_to_fragment\n\t{\n\tfloat2 uv;\n\tfloat4 HPOS : POSITION;\n\t};\n\n\n"
    "vertex_to_fragment main(application_to_vertex IN,\n\t\t\tuniform float4x4 model_view_projection,\n"
    "\t\t\tuniform float3 ___light_1_from)\n"
    "\t{\n\tvertex_to_fragment OUT;\n\n"
    "\tOUT.uv=IN.uv;\n\tOUT.HPOS=mul(model_view_projection,IN.___0);\n"
    "\n\treturn OUT;\n\t}\n";

// The fragment main returns float4 with the COLOR semantic, and its body is only the declarations
// and code.
const std::string FULL_FRAGMENT =
    "struct vertex_to_fragment\n\t{\n\tfloat2 uv;\n\tfloat4 HPOS : POSITION;\n\t};\n\n\n"
    "float4 main(vertex_to_fragment IN,\n\t\t\tuniform samplerRECT ___0_texture,\n\t\t\tuniform float Kd) : COLOR\n"
    "\t{\n\tfloat4 ___0=texRECT(___0_texture,IN.uv);\n\tfloat3 Ci=float3(0,0,0);\n"
    "\t\t{\n\tCi=(Kd)*(___0.rgb);\n}\n\treturn float4(Ci,1);\n\t}\n";

// Each case is checked for the shared varying struct and both full program texts.
TEST(CgShaderTextTest, ProgramTextsFollowTheLayout) {
    const struct {
        const char* name;
        std::function<void(CgShader&)> fill;
        std::string varyings, vertex, fragment;
    } cases[] = {
        {"empty", Empty, "struct vertex_to_fragment\n\t{\n\t};",
         "struct application_to_vertex\n\t{\n\t};\n\n\nstruct vertex_to_fragment\n\t{\n\t};\n\n\n"
         "vertex_to_fragment main(application_to_vertex IN)\n\t{\n\tvertex_to_fragment OUT;\n\n\n\treturn OUT;\n\t}\n",
         "struct vertex_to_fragment\n\t{\n\t};\n\n\nfloat4 main(vertex_to_fragment IN) : COLOR\n\t{\n\t}\n"},
        {"full", Full, "struct vertex_to_fragment\n\t{\n\tfloat2 uv;\n\tfloat4 HPOS : POSITION;\n\t};", FULL_VERTEX,
         FULL_FRAGMENT},
        // Only varyings and one vertex parameter with a semantic.
        {"varyings",
         [](CgShader& shader) {
             shader.AddVarying("float3", "N", "");
             shader.AddVarying("float4", "HPOS", "POSITION");
             // A parameter with a semantic is written "float scale : TEXCOORD1". With no vertex
             // inputs, application_to_vertex stays empty, and a vertex body without code still
             // returns OUT.
             shader.AddVertexParameter("float", "scale", "TEXCOORD1");
             shader.AddFragmentCode("return float4(IN.N,1);");
         },
         "struct vertex_to_fragment\n\t{\n\tfloat3 N;\n\tfloat4 HPOS : POSITION;\n\t};",
         "struct application_to_vertex\n\t{\n\t};\n\n\n"
         "struct vertex_to_fragment\n\t{\n\tfloat3 N;\n\tfloat4 HPOS : POSITION;\n\t};\n\n\n"
         "vertex_to_fragment main(application_to_vertex IN,\n\t\t\tfloat scale : TEXCOORD1)\n"
         "\t{\n\tvertex_to_fragment OUT;\n\n\n\treturn OUT;\n\t}\n",
         "struct vertex_to_fragment\n\t{\n\tfloat3 N;\n\tfloat4 HPOS : POSITION;\n\t};\n\n\n"
         "float4 main(vertex_to_fragment IN) : COLOR\n\t{\n\treturn float4(IN.N,1);\n\t}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CgShader shader;
        c.fill(shader);
        // The varying struct is the block both programs begin with, without the blank lines that
        // follow it in the programs.
        EXPECT_EQ(shader.VaryingStructText(), c.varyings);
        EXPECT_EQ(shader.VertexProgramText(), c.vertex);
        EXPECT_EQ(shader.FragmentProgramText(), c.fragment);
    }
}

// The hand-assembled pair of the layout is a program pair for an
// independent compiler too.
TEST(CgShaderTextTest, TheLayoutPassesTheGlslangCheck) {
    NELO_REQUIRE_GLSLANG();
    CgShader shader;
    Full(shader);
    // An empty result means the check found no problem.
    EXPECT_EQ(testing::CgTextProblems(shader.VertexProgramText(), "vert"), "");
    EXPECT_EQ(testing::CgTextProblems(shader.FragmentProgramText(), "frag"), "");
    // The check finds faults: an undeclared name.
    shader.AddFragmentCode("Ci=undeclared;");
    // A nonempty result for an undeclared name shows the check can fail.
    EXPECT_NE(testing::CgTextProblems(shader.FragmentProgramText(), "frag"), "");
}

std::vector<std::string> Functions() {
    std::vector<std::string> functions;
    // The names of the journaled Cg calls, in call order.
    for (const CgStandIn::Call& call : CgStandIn::Journal()) functions.push_back(call.function);
    return functions;
}

// The Cg stand-in records; the shared context, once made, stays for the
// rest of the program as it does in the application.
class CgShaderCompileTest : public ::testing::Test {
protected:
    void SetUp() override {
        CgStandIn::SetMode(CgStandIn::Mode::RECORD);
        CgStandIn::ResetJournal();
    }
    void TearDown() override {
        // Clears any Cg error left by a failing test so it does not reach the next one.
        cgGetError();
        CgStandIn::SetMode(CgStandIn::Mode::GLSL);
        CgStandIn::ResetJournal();
    }
};

TEST_F(CgShaderCompileTest, CompilesBothProgramsWithTheirProfilesInOneSharedContext) {
    // A context made by an earlier test stays, so this decides whether one creation is expected.
    const bool had_context = CgShader::SharedContext() != nullptr;
    CgShader first, second;
    Full(first);
    Full(second);
    second.AddFragmentCode("Ci=Ci;");
    first.Compile();
    CgContext* context = CgShader::SharedContext();
    ASSERT_NE(context, nullptr);
    second.Compile();
    EXPECT_EQ(CgShader::SharedContext(), context);
    EXPECT_TRUE(CgContext::ErrorReporting());

    // The first compile of the program made the context; nothing made another.
    EXPECT_EQ(CgStandIn::Calls("cgCreateContext").size(), had_context ? 0u : 1u);
    const std::vector<CgStandIn::Call> creations = CgStandIn::Calls("cgCreateProgram");
    // Two programs per shader, each shader's vertex program first, so even indices carry the
    // vertex profile.
    ASSERT_EQ(creations.size(), 4u);
    const std::string texts[] = {first.VertexProgramText(), first.FragmentProgramText(), second.VertexProgramText(),
                                 second.FragmentProgramText()};
    for (std::size_t i = 0; i < creations.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<String>& arguments = creations[i].arguments;
        ASSERT_EQ(arguments.size(), 6u);
        // Argument 0 is the context handle, 3 the profile, and 4 the entry point.
        EXPECT_EQ(arguments[0], CgStandIn::HandleText(context->Context()));
        EXPECT_EQ(arguments[3], i % 2 == 0 ? "CG_PROFILE_VP30" : "CG_PROFILE_FP30");
        EXPECT_EQ(arguments[4], "null");  // the default entry point, main
    }
    // Pins the numeric values of the two profile enumerators.
    EXPECT_EQ(static_cast<int>(CG_PROFILE_VP30), 6148);
    EXPECT_EQ(static_cast<int>(CG_PROFILE_FP30), 6149);
    for (CgShader* shader : {&first, &second}) {
        EXPECT_EQ(shader->vertex_program->Parent(), context);
        EXPECT_EQ(shader->fragment_program->Parent(), context);
        EXPECT_EQ(shader->vertex_program->Profile(), CG_PROFILE_VP30);
        EXPECT_EQ(shader->fragment_program->Profile(), CG_PROFILE_FP30);
    }
    // The programs know the uniforms of their texts.
    EXPECT_NE(first.vertex_program->Parameter("___light_1_from", RETURN_NULL), nullptr);
    EXPECT_NE(first.fragment_program->Parameter("Kd", RETURN_NULL), nullptr);
    // The fragment text declares Kd but not Ks, so setting Ks raises with the parameter's name.
    EXPECT_EQ(MessageOf([&] { first.fragment_program->SetParameter1f("Ks", 1); }), "Unknown parameter: Ks");

    // A second compile rebuilds both from the same lists.
    const CgProgram* old_vertex = first.vertex_program.Raw();
    CgStandIn::ResetJournal();
    first.Compile();
    // A recompile makes new program objects; the two old ones are destroyed and two new ones
    // created.
    EXPECT_NE(first.vertex_program.Raw(), old_vertex);
    EXPECT_EQ(CgStandIn::Calls("cgCreateProgram").size(), 2u);
    EXPECT_EQ(CgStandIn::Calls("cgDestroyProgram").size(), 2u);
}

TEST_F(CgShaderCompileTest, ACompileFailurePrintsTheListingAndRaises) {
    // The vertex program fails: the listing is the forced one, and the
    // programs compiled before stay.
    const std::string listing = "(12) : error C0000: syntax error at token \"}\"";
    CgShader shader;
    Full(shader);
    shader.Compile();
    const CgProgram* vertex = shader.vertex_program.Raw();
    const CgProgram* fragment = shader.fragment_program.Raw();
    // The next compile fails with this listing, which is printed to stdout with a newline.
    CgStandIn::FailNextCompile(listing);
    ::testing::internal::CaptureStdout();
    const std::string message = MessageOf([&] { shader.Compile(); });
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), listing + "\n");
    // The raised message is "Cg error: " followed by the runtime's text for a compiler error.
    EXPECT_EQ(message, std::string("Cg error: ") + cgGetErrorString(CG_COMPILER_ERROR));
    // A failed compile keeps both previous programs.
    EXPECT_EQ(shader.vertex_program.Raw(), vertex);
    EXPECT_EQ(shader.fragment_program.Raw(), fragment);

    // The fragment program fails after the vertex program was made: the
    // stand-in's own listing names the line of the fragment text, the
    // missing ";" found at the closing brace.
    CgShader broken;
    broken.AddFragmentCode("return float4(1,1,1,1)");
    ::testing::internal::CaptureStdout();
    const std::string fragment_message = MessageOf([&] { broken.Compile(); });
    std::fflush(stdout);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(fragment_message, std::string("Cg error: ") + cgGetErrorString(CG_COMPILER_ERROR));
    EXPECT_NE(printed.find("(9) : error C0000: expected ';'"), std::string::npos) << printed;
    // The vertex program compiled before the fragment failed, so only the fragment stays null.
    EXPECT_FALSE(broken.vertex_program.IsNull());
    EXPECT_TRUE(broken.fragment_program.IsNull());
    // With a null fragment program, both Bind and Unbind raise.
    EXPECT_EQ(MessageOf([&] { broken.Bind(); }), "Tried to dereference NULL pointer");
    EXPECT_EQ(MessageOf([&] { broken.Unbind(); }), "Tried to dereference NULL pointer");
}

TEST_F(CgShaderCompileTest, BindAndUnbindGoVertexFirst) {
    CgShader shader;
    // Before any compile, both raise without making a single Cg call.
    EXPECT_EQ(MessageOf([&] { shader.Bind(); }), "Tried to dereference NULL pointer");
    EXPECT_EQ(MessageOf([&] { shader.Unbind(); }), "Tried to dereference NULL pointer");
    EXPECT_TRUE(CgStandIn::Journal().empty());

    Full(shader);
    shader.Compile();
    const String vertex = CgStandIn::HandleText(shader.vertex_program->Program());
    const String fragment = CgStandIn::HandleText(shader.fragment_program->Program());
    CgStandIn::ResetJournal();
    shader.Bind();
    shader.Unbind();
    std::vector<std::string> calls;
    // Error checks, parameter lookups and the matrix tracking are filtered out to leave only the
    // binds and profile switches.
    for (const CgStandIn::Call& call : CgStandIn::Journal())
        if (call.function != "cgGetError" && call.function != "cgGetNamedParameter" &&
            call.function != "cgGLSetStateMatrixParameter")
            calls.push_back(call.Text());
    // Bind goes vertex first, binding each program and then enabling its profile. Unbind only
    // disables the profiles, in the same order.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "cgGLBindProgram(" + vertex + ")",
                         "cgGLEnableProfile(CG_PROFILE_VP30)",
                         "cgGLBindProgram(" + fragment + ")",
                         "cgGLEnableProfile(CG_PROFILE_FP30)",
                         "cgGLDisableProfile(CG_PROFILE_VP30)",
                         "cgGLDisableProfile(CG_PROFILE_FP30)",
                     }));
    // The vertex program tracks its model-view-projection matrix at the bind.
    const std::vector<CgStandIn::Call> matrices = CgStandIn::Calls("cgGLSetStateMatrixParameter");
    // One state-matrix call at the bind, for the vertex program's model_view_projection, written
    // as "<program>/<name>".
    ASSERT_EQ(matrices.size(), 1u);
    EXPECT_EQ(matrices[0].arguments.at(0), vertex + "/model_view_projection");
}

}  // namespace cg_shader_test
}  // namespace Nelo::Kestrel
