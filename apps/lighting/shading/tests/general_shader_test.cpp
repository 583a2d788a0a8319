#include "apps/lighting/shading/general_shader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/lighting/shading/tests/cg_text_check.h"
#include "core/tests/scratch_directory.h"
#include "language/babel/function_definition.h"
#include "language/babel/statement.h"
#include "language/rsl/language.h"
#include "language/rsl/system.h"

namespace Nelo::Kestrel {
namespace general_shader_test {

using Nelo::testing::MessageOf;

// The formals every surface row may use, and the locals' names.
const std::string SURFACE_FORMALS =
    "float Kd=0.5, Ks=0.25; color tint=1; point from=0; vector dir=0; normal nn=0; varying float v=0";
// The light of the light rows: formals of each kind the flow statements take.
const std::string LIGHT_FORMALS = "float intensity=1; point from=point(0,0,1); vector axis=vector(0,0,1)";

class GeneralShaderTest : public ::testing::Test {
protected:
    GeneralShaderTest() { shader_.FillTable(); }

    // The Cg code of every statement of the body, one a line.
    std::string Code(const std::string& kind, const std::string& formals, const std::string& body) {
        systems_.push_back(std::make_unique<Rsl::System>(&language_, kind + " s(" + formals + ") {" + body + "}", false));
        Babel::FunctionDefinition* definition = kind == "light" ? systems_.back()->Light() : systems_.back()->Surface();
        std::string code;
        for (const Babel::Statement* statement : dynamic_cast<Babel::UserFunction&>(*definition).body->statements)
            code += (code.empty() ? "" : "\n") + shader_.StatementCode(statement);
        return code;
    }
    std::string Surface(const std::string& body) { return Code("surface", SURFACE_FORMALS, body); }
    std::string Light(const std::string& body) { return Code("light", LIGHT_FORMALS, body); }

    // The code, or the message of the error that stopped the translation.
    std::string Outcome(const std::function<std::string()>& translate) {
        std::string code;
        const std::string message = MessageOf([&] { code = translate(); });
        return message == "(no exception)" ? code : message;
    }

    Rsl::Language language_;
    std::vector<std::unique_ptr<Rsl::System>> systems_;
    GeneralShader shader_;
};

struct Row {
    const char* rsl;
    const char* cg;  // or the error's message
};

// Every template, each row one statement of a surface.
const Row TEMPLATE_ROWS[] = {
    // The reference casts of variables come out as the bare "$0".
    {"Ci = tint;", "Ci=tint;"},
    {"Ci += tint;", "Ci+=tint;"},
    {"Ci -= tint;", "Ci-=tint;"},
    {"Ci *= tint;", "Ci*=tint;"},
    {"Ci /= tint;", "Ci/=tint;"},
    {"Ci = tint + Cs;", "Ci=(tint)+(Cs);"},
    {"Ci = tint - Cs;", "Ci=(tint)-(Cs);"},
    {"Ci = tint * Kd;", "Ci=(tint)*((Kd).xxx);"},
    {"Ci = tint / 2;", "Ci=(tint)/((2).xxx);"},
    {"Ci = -tint;", "Ci=-(tint);"},
    {"Ci = Kd;", "Ci=(Kd).xxx;"},
    {"Ci = color(Kd, 0.5, 1);", "Ci=float3(Kd,0.5,1);"},
    {"dir = vector(Kd, 0, Ks);", "dir=float3(Kd,0,Ks);"},
    {"P = point(1, 2, 3);", "P=float3(1,2,3);"},
    {"dir = Kd;", "dir=(Kd).xxx;"},
    {"P = Ks;", "P=(Ks).xxx;"},
    {"Oi = pow(Kd, 2);", "Oi=pow(Kd,2);"},
    {"Oi = dot(dir, I);", "Oi=dot(dir,I);"},
    {"Oi = N.I;", "Oi=dot(N,I);"},
    {"Oi = length(dir);", "Oi=length(dir);"},
    {"dir = normalize(I);", "dir=normalize(I);"},
    {"Oi = radians(Kd);", "Oi=radians(Kd);"},
    {"Oi = degrees(Kd);", "Oi=degrees(Kd);"},
    {"Oi = sin(Kd);", "Oi=sin(Kd);"},
    {"Oi = asin(Kd);", "Oi=asin(Kd);"},
    {"Oi = cos(Kd);", "Oi=cos(Kd);"},
    {"Oi = acos(Kd);", "Oi=acos(Kd);"},
    {"Oi = tan(Kd);", "Oi=tan(Kd);"},
    {"Oi = atan(Kd);", "Oi=atan(Kd);"},
    // By its signature before its name: both arguments reach atan2.
    {"Oi = atan(Kd, Ks);", "Oi=atan2(Kd,Ks);"},
    {"Oi = max(Kd, Ks);", "Oi=max(Kd,Ks);"},
    {"Oi = min(Kd, Ks);", "Oi=min(Kd,Ks);"},
    {"Oi = smoothstep(0, 1, Kd);", "Oi=smoothstep(0,1,Kd);"},
    // Nesting follows the tree.
    {"Oi = dot(normalize(N), I);", "Oi=dot(normalize(N),I);"},
};

TEST_F(GeneralShaderTest, EveryTemplateWritesItsCall) {
    for (const Row& row : TEMPLATE_ROWS) {
        SCOPED_TRACE(row.rsl);
        EXPECT_EQ(Surface(row.rsl), row.cg);
    }
    // One entry a key: the Part's 32 and the two-argument atan.
    EXPECT_EQ(shader_.table.size(), 33u);
    EXPECT_EQ(shader_.table.at("atan"), "atan($0)");
    EXPECT_EQ(shader_.table.at("atan(float,float)"), "atan2($0,$1)");
}

TEST_F(GeneralShaderTest, ExpressionsAndDeclarations) {
    const Row rows[] = {
        // Literals keep their characters.
        {"Oi = .5;", "Oi=.5;"},
        {"Oi = 1;", "Oi=1;"},
        {"Oi = 0.50;", "Oi=0.50;"},
        {"Ci = Kd * tint * 0.25;", "Ci=(((Kd).xxx)*(tint))*((0.25).xxx);"},
        // Components by literal index only.
        {"Oi = comp(tint, 0);", "Oi=(tint).x;"},
        {"Oi = comp(tint, 1);", "Oi=(tint).y;"},
        {"Oi = comp(Cs * tint, 2);", "Oi=((Cs)*(tint)).z;"},
        {"Oi = comp(tint, 3);", "Invalid constant expression"},
        {"Oi = comp(tint, 0.0);", "Invalid constant expression"},
        {"Oi = comp(tint, Kd);", "Function not in translation table: comp(color,float)"},
        // Outside the table, by the definition's signature.
        {"Oi = exp(Kd);", "Function not in translation table: exp(float)"},
        {"Oi = sqrt(Kd + 1);", "Function not in translation table: sqrt(float)"},
        {"P = point \"world\" (1, 2, 3);", "Function not in translation table: point(float,float,float,string)"},
        // The code of an argument the template leaves out is still made.
        {"Oi = atan(exp(Kd));", "Function not in translation table: exp(float)"},
        // Locals: storage dropped, never prefixed, initialisers unconverted.
        {"float f = 1;", "float f=1;"},
        {"uniform float f = Kd * 2;", "float f=(Kd)*(2);"},
        {"color c;", "float3 c;"},
        {"varying color c = 1;", "float3 c=1;"},
        {"vector w = dir; normal m = nn; point q = P;", "float3 w=dir;\nfloat3 m=nn;\nfloat3 q=P;"},
        {"float f; f = v;", "float f;\nf=v;"},
        {"matrix m;", "Unknown type: matrix"},
        // Blocks.
        {"{ Ci = tint; Oi = 1; }", "\t{\n\tCi=tint;\n\tOi=1;\n}"},
        {"{ }", "\t{\n}"},
        {"{ { Oi = 1; } }", "\t{\n\t\t{\n\tOi=1;\n}\n}"},
        // An if statement, also inside a block.
        {"if (Kd) Ci = tint;", "Unknown statement type: Nelo::Babel::IfStatement"},
        {"{ Oi = 1; if (Kd) Ci = tint; else Ci = 0; }", "Unknown statement type: Nelo::Babel::IfStatement"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rsl);
        EXPECT_EQ(Outcome([&] { return Surface(row.rsl); }), row.cg);
    }
}

// Trees the RSL subset cannot spell: a string local, and missing nodes.
TEST_F(GeneralShaderTest, HandBuiltTreesFailWithTheirCause) {
    Babel::VariableDeclaration text(Babel::DataType("string", false), "name", false);
    Babel::DeclarationStatement declaration(&text, nullptr);
    EXPECT_EQ(MessageOf([&] { shader_.StatementCode(&declaration); }), "Unknown type: string");
    EXPECT_EQ(MessageOf([&] { shader_.TypeName(Babel::DataType("void", false)); }), "Unknown type: void");
    EXPECT_EQ(shader_.TypeName(Babel::DataType("normal", true)), "float3");

    EXPECT_EQ(MessageOf([&] { shader_.ExpressionCode(nullptr); }), "Unknown expression type");
    Babel::ExpressionStatement empty(nullptr);
    EXPECT_EQ(MessageOf([&] { shader_.StatementCode(&empty); }), "Unknown expression type");
    EXPECT_EQ(MessageOf([&] { shader_.StatementCode(nullptr); }), "Tried to dereference NULL pointer");
    Babel::StatementList list;
    Babel::UserFunctionStatement function(nullptr);
    EXPECT_EQ(MessageOf([&] { shader_.StatementCode(&function); }),
              "Unknown statement type: Nelo::Babel::UserFunctionStatement");

    // Null entries of a block are passed over.
    std::vector<Babel::Statement*> statements = {nullptr, new Babel::ExpressionStatement(new Babel::Constant(
                                                              Babel::DataType("float", false), "1"))};
    Babel::Block block(statements);
    EXPECT_EQ(shader_.StatementCode(&block), "\t{\n\t1;\n}");
}

// The light vector lines, with and without the prefix of an inlined light.
TEST_F(GeneralShaderTest, IlluminateAndSolarWriteTheLightVector) {
    const struct {
        const char* rsl;
        const char* plain;
        const char* prefixed;  // with the prefix "___light_7_"
    } rows[] = {
        {"illuminate(from) { Cl = intensity; }", "L=Ps-(from);\n\t{\n\tCl=(intensity).xxx;\n};",
         "L=Ps-(___light_7_from);\n\t{\n\tCl=(___light_7_intensity).xxx;\n};"},
        // The cone is not translated.
        {"illuminate(from + axis, axis, 0.5) Cl = 1;", "L=Ps-((from)+(axis));\nCl=(1).xxx;;",
         "L=Ps-((___light_7_from)+(___light_7_axis));\nCl=(1).xxx;;"},
        {"illuminate(Ps) { }", "L=Ps-(Ps);\n\t{\n};", "L=Ps-(Ps);\n\t{\n};"},
        {"solar(axis, 0) { Cl = intensity; }", "L=(axis);\n\t{\n\tCl=(intensity).xxx;\n};",
         "L=(___light_7_axis);\n\t{\n\tCl=(___light_7_intensity).xxx;\n};"},
        {"solar() { Cl = 1; }", "L=float3(0,0,0);\n\t{\n\tCl=(1).xxx;\n};", "L=float3(0,0,0);\n\t{\n\tCl=(1).xxx;\n};"},
        {"ambience() { Cl = intensity; }", "Unknown flow function", "Unknown flow function"},
        // A local of the light is never prefixed.
        {"float k = intensity; solar() Cl = k;", "float k=intensity;\nL=float3(0,0,0);\nCl=(k).xxx;;",
         "float k=___light_7_intensity;\nL=float3(0,0,0);\nCl=(k).xxx;;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rsl);
        shader_.parameter_prefix = "";
        EXPECT_EQ(Outcome([&] { return Light(row.rsl); }), row.plain);
        shader_.parameter_prefix = "___light_7_";
        EXPECT_EQ(Outcome([&] { return Light(row.rsl); }), row.prefixed);
    }
    // Surface formals take the prefix too while it is set.
    shader_.parameter_prefix = "___light_7_";
    EXPECT_EQ(Surface("Ci = tint * Cs;"), "Ci=(___light_7_tint)*(Cs);");
}

// The translated rows, each in a block of a fragment program with the
// surface's variables declared, pass the independent compiler.
TEST_F(GeneralShaderTest, TranslatedCodePassesTheGlslangCheck) {
    NELO_REQUIRE_GLSLANG();
    GeneralShader program;
    program.AddVarying("float4", "HPOS", "POSITION");
    program.AddFragmentParameter("uniform float", "Kd", "");
    program.AddFragmentParameter("uniform float", "Ks", "");
    program.AddFragmentParameter("uniform float3", "tint", "");
    for (const char* declaration :
         {"float3 from=0;", "float3 dir=float3(0,0,1);", "float3 nn=0;", "float v=0.5;", "float Oi=1;",
          "float3 Ci=0;", "float3 P=0;", "float3 Cs=1;", "float3 N=float3(0,0,1);", "float3 I=float3(0,1,0);"})
        program.AddFragmentDeclaration(declaration);
    for (const Row& row : TEMPLATE_ROWS) program.AddFragmentCode(Surface(std::string("{") + row.rsl + "}"));
    program.AddFragmentCode("return float4(Ci,Oi);");
    EXPECT_EQ(testing::CgTextProblems(program.FragmentProgramText(), "frag"), "") << program.FragmentProgramText();
}

}  // namespace general_shader_test
}  // namespace Nelo::Kestrel
