// The GLSL form of programs, without GL.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "platform/cg/cg_glsl.h"
#include "platform/cg/tests/cg_test_support.h"

namespace Nelo::CgStandIn {
namespace {

using testing::LineOf;
using testing::ReadFixture;

// A fragment program whose body is one line, on line 8.
std::string FragmentWith(const std::string& line) {
    return "struct vertex_to_fragment\n\t{\n\tfloat4 HPOS : POSITION;\n\tfloat2 uv;\n\t};\n"
           "float4 main(vertex_to_fragment IN, uniform float4x4 M, uniform float Kd) : COLOR\n\t{\n\t" +
           line + "\n\treturn(float4(0,0,0,1));\n\t}\n";
}

GlslProgram Translate(const std::string& source, Stage stage) {
    // Parsing starts from "main" and the result is translated for the given stage. Errors from
    // either step reach the caller as SyntaxException, as
    // ConstructsWithoutAGlslFormFailAtTheirLine catches.
    return TranslateProgram(ParseProgram(source, "main"), stage);
}

TEST(CgGlslNameTest, RenamesWhatGlslWouldRefuseAndKeepsTheRest) {
    struct Case {
        const char* cg;
        const char* glsl;
    };
    // Plain names pass through unchanged. Names holding "__", names starting with "gl_", GLSL type
    // and built-in names, and main are all rewritten into a cgx_ form.
    const Case cases[] = {
        {"Kd", "Kd"},
        {"light_2_from", "light_2_from"},
        {"___eye_position", "cgx_4_eye_1_position"},
        {"a__b", "cgx_1_a_2_b"},
        {"gl_Position", "cgx_1_gl_1_Position"},
        {"cgx_1_Kd", "cgx_1_cgx_1_1_1_Kd"},  // a name that looks renamed is renamed again
        {"vec3", "cgx_1_vec3"},
        {"input", "cgx_1_input"},
        {"texture2DRect", "cgx_1_texture2DRect"},
        {"main", "cgx_1_main"},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(GlslName(row.cg), row.glsl) << row.cg;
        // Every result, renamed or not, must be free of "__", which GLSL reserves.
        EXPECT_EQ(std::string(GlslName(row.cg)).find("__"), std::string::npos) << row.cg;
    }
}

TEST(CgGlslTranslationTest, BodyLinesTakeTheirGlslForm) {
    struct Case {
        const char* cg;
        const char* glsl;
    };
    const Case cases[] = {
        {"float3 a=0;", "vec3 a=vec3(0.0);"},
        {"float4 a=-1;", "vec4 a=vec4(-1.0);"},
        {"float3 a=float3(0,0,0);", "vec3 a=vec3(0.0,0.0,0.0);"},
        {"float a=1;", "float a=1.0;"},
        {"float a=0.5+.25+2.+1e-3+3e2+1.5f;", "float a=0.5+.25+2.+1e-3+3e2+1.5;"},
        {"float3 c=(Kd).xxx;", "vec3 c=(Kd).xxx;"},
        {"float4 p=mul(M,float4(IN.uv,0,1));", "vec4 p=((M)*(vec4(cgv_1_uv,0.0,1.0)));"},
        {"float a=atan2(Kd,-1);", "float a=atan(Kd,-1.0);"},
        {"float4 p=IN.HPOS;", "vec4 p=gl_FragCoord;"},
        {"float ___x=pow(max(0,Kd),1/Kd);", "float cgx_4_x=pow(max(0.0,Kd),1.0/Kd);"},
        {"float a=Kd;\n\tfloat b=mul(M,\n\t\tfloat4(1,1,1,1)).x;", "float a=Kd;\n\tfloat b=((M)*(\n\t\tvec4(1.0,1.0,1.0,1.0))).x;"},
        // A scalar given to a vector is replicated, as Cg does.
        {"float3 c=Kd;", "vec3 c=vec3(Kd);"},
        {"float3 c=-Kd;", "vec3 c=vec3(-Kd);"},
        {"float3 c=-(Kd);", "vec3 c=vec3(-(Kd));"},
        {"float3 c=0.5*2;", "vec3 c=vec3(0.5*2.0);"},
        {"float2 c = Kd*dot(IN.uv,IN.uv)/length(IN.uv);", "vec2 c = vec2(Kd*dot(cgv_1_uv,cgv_1_uv)/length(cgv_1_uv));"},
        {"float3 c;\n\tc=0;", "vec3 c;\n\tc=vec3(0.0);"},
        {"float4 c=0;\n\tc =\n\t\tKd;", "vec4 c=vec4(0.0);\n\tc =\n\t\tvec4(Kd);"},
        // Vectors, swizzles, compound assignments and scalars stay as they are.
        {"float3 c=IN.uv.xyx;\n\tc=c*Kd;\n\tc+=Kd;\n\tc.x=Kd;", "vec3 c=cgv_1_uv.xyx;\n\tc=c*Kd;\n\tc+=Kd;\n\tc.x=Kd;"},
        {"float4 c=mul(M,float4(Kd,0,0,1));", "vec4 c=((M)*(vec4(Kd,0.0,0.0,1.0)));"},
        {"float c=Kd;\n\tc=0;", "float c=Kd;\n\tc=0.0;"},
        // A block's own declaration hides the outer one until the block ends.
        {"float3 c=0;\n\t{float c=1;c=Kd;}\n\tc=Kd;", "{float c=1.0;c=Kd;}\n\tc=vec3(Kd);"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.cg);
        // Each expected form is searched for as a substring of the whole translated program, so
        // text around it does not matter.
        GlslProgram program = Translate(FragmentWith(row.cg), Stage::FRAGMENT);
        // In the last case, the inner c is a float, so its c=Kd stays unchanged. After the block,
        // c is the outer vec3 again, so Kd is replicated.
        EXPECT_NE(program.text.find(row.glsl), std::string::npos) << program.text;
    }
}

TEST(CgGlslTranslationTest, SamplersAndInputsGetTheirPlacesInDeclarationOrder) {
    GlslProgram fragment = Translate(ReadFixture("image_fragment.cg"), Stage::FRAGMENT);
    GlslProgram vertex = Translate(ReadFixture("geometry_vertex.cg"), Stage::VERTEX);
    GlslProgram image_vertex = Translate(ReadFixture("image_vertex.cg"), Stage::VERTEX);
    struct Case {
        const GlslProgram* program;
        const char* name;
        Slot slot;
        int index;
        const char* glsl_name;
    };
    // Image-mode vertex inputs are read through GL's fixed vertex and texture-coordinate arrays,
    // so they have no GLSL name. The vertex-stage sampler is placed from VERTEX_TEXTURE_UNIT_BASE.
    const Case cases[] = {
        {&fragment, "___0_texture", Slot::SAMPLER, 0, "cgx_4_0_1_texture"},
        {&fragment, "___1_texture", Slot::SAMPLER, 1, "cgx_4_1_1_texture"},
        {&fragment, "IN.uv", Slot::VARYING, 0, "cgv_1_uv"},
        {&fragment, "IN.HPOS", Slot::VARYING, 0, "gl_FragCoord"},
        {&fragment, "Kd", Slot::UNIFORM, 0, "Kd"},
        {&vertex, "IN.___0", Slot::ATTRIBUTE, 1, "cga_4_0"},
        {&vertex, "IN.___1", Slot::ATTRIBUTE, 2, "cga_4_1"},
        {&vertex, "___light_2_shadow_texture", Slot::SAMPLER, VERTEX_TEXTURE_UNIT_BASE,
         "cgx_4_light_1_2_1_shadow_1_texture"},
        {&image_vertex, "IN.___0", Slot::VERTEX_ARRAY, 0, ""},
        {&image_vertex, "IN.uv", Slot::TEXCOORD_ARRAY, 0, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const GlslParameter* found = nullptr;
        for (const GlslParameter& parameter : row.program->parameters)
            if (parameter.name == row.name) found = &parameter;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->slot, row.slot);
        EXPECT_EQ(found->index, row.index);
        EXPECT_EQ(found->glsl_name, row.glsl_name);
    }
    EXPECT_NE(vertex.text.find("texture2DLod(cgx_4_light_1_2_1_shadow_1_texture,tr.xy,0.0).rgb"), std::string::npos);
    EXPECT_NE(image_vertex.text.find("cgv_1_uv=gl_MultiTexCoord0.xy;"), std::string::npos);
    EXPECT_NE(image_vertex.text.find("gl_Position=((model_view_projection)*(gl_Vertex));"), std::string::npos);
}

TEST(CgGlslTranslationTest, EveryGlslLineMapsToItsCgLine) {
    const std::string source = ReadFixture("geometry_vertex.cg");
    GlslProgram program = Translate(source, Stage::VERTEX);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text ended by '\n' becomes a line. The count check therefore holds only if every GLSL
    // line ends with a newline and has one entry in program.lines.
    for (std::size_t end; (end = program.text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(program.text.substr(start, end - start));
    ASSERT_EQ(lines.size(), program.lines.size());
    struct Case {
        const char* glsl;
        const char* cg;
    };
    const Case cases[] = {
        {"attribute vec4 cga_4_1;", "float4 ___1;"},
        {"uniform float roughness;", "uniform float roughness"},
        {"varying vec4 cgv_4_output;", "float4 ___output;"},
        {"\tvec3 Ps=P;", "float3 Ps=P;"},
        {"\tgl_Position=", "OUT.HPOS="},
        {"\treturn;", "return OUT;"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.glsl);
        std::size_t at = 0;
        while (at < lines.size() && lines[at].rfind(row.glsl, 0) != 0) ++at;
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(program.lines[at], LineOf(source, row.cg));
    }
}

TEST(CgGlslTranslationTest, ConstructsWithoutAGlslFormFailAtTheirLine) {
    struct Case {
        std::string line;
        const char* message;
    };
    const Case cases[] = {
        {"float a=lerp(Kd,Kd,0.5);", "unsupported function 'lerp'"},
        {"float a=M[0].x;", "unsupported construct '['"},
        {"float a=0x10;", "unsupported number '0x10'"},
        {"float a=mul(M);", "'mul' takes 2 arguments, not 1"},
        {"float a=IN;", "unsupported use of 'IN'"},
        {"float a=IN.colour.x;", "'colour' is not a member of 'vertex_to_fragment'"},
        {"vertex_to_fragment b;", "unsupported use of structure 'vertex_to_fragment'"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.line);
        try {
            Translate(FragmentWith(row.line), Stage::FRAGMENT);
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test on its own.
            ADD_FAILURE() << "no error";
        } catch (const SyntaxException& e) {
            EXPECT_EQ(e.Message(), row.message);
            EXPECT_EQ(e.Line(), 8);
        }
    }
}

TEST(CgGlslListingTest, GlslLogsBecomeCgListingLines) {
    // GLSL line n maps to lines[n - 1]. For example, "0:4" gives 30, and "0:2" and "0:3" give 11
    // and 12.
    const std::vector<int> lines = {10, 11, 12, 30};
    struct Case {
        const char* log;
        const char* file;
        const char* listing;
    };
    const Case cases[] = {
        {"0:4(12): error: `x' undeclared\n", "", "(30) : error C0000: `x' undeclared"},
        {"0:2(1): warning: unused\n0:3(5): error: bad\n\n", "a.cg",
         "a.cg(11) : warning C0000: unused\na.cg(12) : error C0000: bad"},
        {"0:9(1): error: beyond the map", "", "(0) : error C0000: beyond the map"},
        {"error: vertex shader lacks `main'\r\n", "", "(0) : error C0000: vertex shader lacks `main'"},
        {"", "", ""},
    };
    for (const Case& row : cases) EXPECT_EQ(CgListing(row.log, lines, row.file), row.listing) << row.log;
}

}  // namespace
}  // namespace Nelo::CgStandIn
