/*
 * Checks ParseProgram, which reads Cg program text for a named entry and returns a ProgramLayout,
 * or throws SyntaxException carrying a line and a message. The layout holds main's signature, the
 * structures, the flattened parameters, the uniforms and the body text. Fixture programs fix the
 * layouts the parser must reproduce, names and order included. Short inline texts probe each rule
 * the parser enforces: one declaration per name in a block, balanced brackets, a bounded nesting
 * depth, and the limited set of statements, functions, structures and types. Table rows use
 * SCOPED_TRACE so that a failure names its fixture or text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "platform/cg/cg_layout.h"
#include "platform/cg/tests/cg_test_support.h"

namespace Nelo::CgStandIn {
namespace {

using testing::LineOf;
using testing::ReadFixture;

// Gathers the parameter names in layout order so that a whole list can be compared in one check. A
// layout without parameters gives an empty vector.
std::vector<std::string> Names(const ProgramLayout& layout) {
    std::vector<std::string> names;
    for (const ProgramParameter& parameter : layout.parameters) names.push_back(parameter.name);
    return names;
}

// In every row, members of the input structure come first and carry the "IN." prefix, and uniforms
// follow in the order the source declares them. An empty main_semantic means that main declares
// none.
TEST(CgLayoutTest, GeneratedProgramsGiveTheirParametersInOrder) {
    struct Case {
        const char* fixture;
        const char* main_type;
        const char* main_semantic;
        std::vector<std::string> structures;
        std::vector<std::string> parameters;
    };
    const Case cases[] = {
        {"image_vertex.cg",
         "vertex_to_fragment",
         "",
         {"application_to_vertex", "vertex_to_fragment"},
         {"IN.___0", "IN.uv", "model_view_projection"}},
        {"image_fragment.cg",
         "float4",
         "COLOR",
         {"vertex_to_fragment"},
         {"IN.HPOS", "IN.uv", "Kd", "Ks", "roughness", "___0_texture", "___1_texture", "___eye_position",
          "___light_3_intensity", "___light_3_lightcolor", "___light_3_from"}},
        {"geometry_vertex.cg",
         "vertex_to_fragment",
         "",
         {"application_to_vertex", "vertex_to_fragment"},
         {"IN.___0", "IN.___1", "Kd", "Ks", "roughness", "___eye_position", "model_view_projection",
          "___light_2_intensity", "___light_2_from", "___light_2_shadow_matrix", "___light_2_shadow_texture"}},
        {"geometry_fragment.cg", "float4", "COLOR", {"vertex_to_fragment"}, {"IN.HPOS", "IN.___output"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.fixture);
        // A fixture that ParseProgram rejects throws here, and gtest reports the escaping
        // exception as a failure of the whole test.
        ProgramLayout layout = ParseProgram(ReadFixture(row.fixture), "main");
        EXPECT_EQ(layout.main.type, row.main_type);
        EXPECT_EQ(layout.main.semantic, row.main_semantic);
        std::vector<std::string> structures;
        for (const Structure& structure : layout.structures) structures.push_back(structure.name);
        EXPECT_EQ(structures, row.structures);
        EXPECT_EQ(layout.input.name, "IN");
        EXPECT_EQ(Names(layout), row.parameters);
    }
}

// Members of the input structure are not uniform, while main parameters marked uniform are. An
// empty semantic means that none was declared. The shadow texture row checks that extra blanks
// between the type and the name are skipped.
TEST(CgLayoutTest, ParametersKeepTypeSemanticAndKind) {
    struct Case {
        const char* fixture;
        const char* name;
        const char* type;
        const char* semantic;
        bool uniform;
    };
    const Case cases[] = {
        {"image_vertex.cg", "IN.___0", "float4", "POSITION", false},
        {"image_vertex.cg", "IN.uv", "float2", "TEXCOORD0", false},
        {"image_vertex.cg", "model_view_projection", "float4x4", "", true},
        {"image_fragment.cg", "IN.HPOS", "float4", "POSITION", false},
        {"image_fragment.cg", "___0_texture", "samplerRECT", "", true},
        // The shadow texture's declaration has two blanks before its name.
        {"geometry_vertex.cg", "___light_2_shadow_texture", "sampler2D", "", true},
        {"geometry_vertex.cg", "IN.___1", "float4", "", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.fixture) + " " + row.name);
        ProgramLayout layout = ParseProgram(ReadFixture(row.fixture), "main");
        // Keeps the last parameter with a matching name. ASSERT_NE returns from the whole test
        // function, so a missing name also skips the rows after it.
        const ProgramParameter* found = nullptr;
        for (const ProgramParameter& parameter : layout.parameters)
            if (parameter.name == row.name) found = &parameter;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->declaration.type, row.type);
        EXPECT_EQ(found->declaration.semantic, row.semantic);
        EXPECT_EQ(found->uniform, row.uniform);
    }
}

TEST(CgLayoutTest, BodyIsTheTextBetweenMainsBraces) {
    std::string text = ReadFixture("geometry_fragment.cg");
    // The body is the exact text between main's braces, newlines and tabs included. body_line is
    // where that text starts, which is 9 in this fixture. The program's parameters are only
    // members of IN, so uniforms stays empty.
    ProgramLayout layout = ParseProgram(text, "main");
    EXPECT_EQ(layout.body, "\n\treturn(IN.___output);\n\t");
    EXPECT_EQ(layout.body_line, 9);
    ASSERT_EQ(layout.uniforms.size(), 0u);
    EXPECT_EQ(layout.input.type, "vertex_to_fragment");
}

const std::string STRUCTURE = "struct vertex_to_fragment\n\t{\n\tfloat4 HPOS : POSITION;\n\t};\n";  // lines 1-4

// Each text must parse without throwing. The last case nests 999 brace pairs inside main's own
// brace, giving a depth of 1 + 999 = 1000, which is exactly the limit. The failing test's 1000
// pairs reach 1001.
TEST(CgLayoutTest, ProgramsInsideTheLayoutCompile) {
    const std::string cases[] = {
        // The same name in sibling and nested blocks.
        STRUCTURE +
            "float4 main(vertex_to_fragment IN) : COLOR\n{\n{ float x=0; }\n{ float x=1; { float x=2; } }\n"
            "return(IN.HPOS);\n}\n",
        // main without parameters, empty statements and a block followed by ";".
        "float4 main() : COLOR\n{\n;\n{\n};\nreturn(float4(0,0,0,1));\n}\n",
        // A local may shadow a parameter in an inner block.
        "float4 main(uniform float a) : COLOR\n{\n{ float a=2; }\nreturn(a.xxxx);\n}\n",
        // Numbers in their literal forms, indexing and swizzles.
        "float main(uniform float4x4 m) : COLOR\n{\nfloat x=.5e1+1.0f+m[0][1];\nreturn(x);\n}\n",
        // The deepest nesting allowed.
        "float4 main() : COLOR\n{\n" + std::string(999, '{') + std::string(999, '}') + "\nreturn(0);\n}\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_NO_THROW(ParseProgram(text, "main"));
    }
}

TEST(CgLayoutTest, ProgramsOutsideTheLayoutFailAtTheirLine) {
    const std::string main_head = "float4 main(vertex_to_fragment IN) : COLOR\n";  // line 5 after STRUCTURE
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    const Case cases[] = {
        // Names declared twice in one block.
        {ReadFixture("transmission_twice_vertex.cg"), 43, "'tr' is declared twice in one block (first at line 41)"},
        {"struct vertex_to_fragment\n{\nfloat4 HPOS;\nfloat4 HPOS;\n};\n", 4,
         "'HPOS' is declared twice in one block (first at line 3)"},
        {"float4 main(uniform float a,\nuniform float a) : COLOR\n{\nreturn(a);\n}\n", 2,
         "'a' is declared twice in one block (first at line 1)"},
        {"float4 main(uniform float a) : COLOR\n{\nfloat a=1;\nreturn(a);\n}\n", 3,
         "'a' is declared twice in one block (first at line 1)"},
        {"float4 main() : COLOR\n{\n{\nfloat x=0;\nfloat3 x=1;\n}\nreturn(0);\n}\n", 5,
         "'x' is declared twice in one block (first at line 4)"},
        {STRUCTURE + STRUCTURE, 5, "'vertex_to_fragment' is declared twice in one block (first at line 1)"},
        {"float4 main() : COLOR\n{\nreturn(0);\n}\nfloat4 main() : COLOR\n{\nreturn(0);\n}\n", 5,
         "'main' is declared twice in one block (first at line 1)"},
        // Brackets.
        {STRUCTURE + main_head + "{\nreturn(IN.HPOS;\n}\n", 8, "'}' does not close the '(' of line 7"},
        {STRUCTURE + main_head + "{\nreturn(IN.HPOS);\n}\n}\n", 9, "'}' has no opening bracket"},
        {STRUCTURE + main_head + "{\nreturn(float4(0,0,0,1]);\n}\n", 7, "']' does not close the '(' of line 7"},
        {"float4 main(uniform float a : COLOR\n{\nreturn(0);\n}\n", 1, "'(' is never closed"},
        {STRUCTURE + main_head + "{\nreturn(IN.HPOS);\n", 6, "'{' is never closed"},
        {STRUCTURE + main_head + "{\nfloat x=a[0;\nreturn(x);\n}\n", 9, "'}' does not close the '[' of line 7"},
        // No main.
        {STRUCTURE, 4, "no main function"},
        {"", 1, "no main function"},
        {"\n\n", 1, "no main function"},
        // Constructs the generator never writes.
        {STRUCTURE + main_head + "{\nif(IN.HPOS.x>0) return(0);\nreturn(1);\n}\n", 7, "unsupported statement 'if'"},
        {STRUCTURE + main_head + "{\nfor(;;) ;\n}\n", 7, "unsupported statement 'for'"},
        {"float4 shade() : COLOR\n{\nreturn(0);\n}\n", 1, "unsupported function 'shade'; only main is supported"},
        {"struct light\n{\nfloat3 from;\n};\n", 1,
         "unsupported structure 'light'; only application_to_vertex and vertex_to_fragment are supported"},
        {"uniform float Kd;\n", 1, "unsupported construct 'uniform' at the top level"},
        {"#include \"light.cg\"\n", 1, "unexpected character '#'"},
        {"float4 main() : COLOR\n{\nreturn(\"x\");\n}\n", 3, "unexpected character '\"'"},
        {std::string("float4 main() : COLOR\n{\nreturn(\x01);\n}\n"), 3, "unexpected character 0x01"},
        {"float4 main(uniform float5 a) : COLOR\n{\nreturn(0);\n}\n", 1, "unknown type 'float5'"},
        {"float4 main(float4 p : POSITION) : COLOR\n{\nreturn(p);\n}\n", 1,
         "parameter 'p' must be uniform or an input structure"},
        {STRUCTURE + "float4 main(vertex_to_fragment IN,\nvertex_to_fragment IN2) : COLOR\n{\nreturn(0);\n}\n", 6,
         "main has a second input structure 'vertex_to_fragment'"},
        {STRUCTURE + "float4 main(uniform vertex_to_fragment X) : COLOR\n{\nreturn(0);\n}\n", 5,
         "uniforms of structure type 'vertex_to_fragment' are not supported"},
        {STRUCTURE + "struct application_to_vertex\n{\nvertex_to_fragment inner;\n};\n", 7,
         "members of structure type 'vertex_to_fragment' are not supported"},
        {STRUCTURE + main_head + "{\nreturn(IN.HPOS)\n}\n", 8, "expected ';' before '}'"},
        {"struct vertex_to_fragment\n{\nfloat4 HPOS : ;\n};\n", 3, "expected the name of the semantic before ';'"},
        {"struct vertex_to_fragment\n{\nfloat4 HPOS\n};\n", 4, "expected ';' before '}'"},
        {"struct vertex_to_fragment\n{\nfloat4 HPOS;\n}\n", 4, "expected ';' before end of program"},
        // Nesting is bounded before anything recurses.
        {"float4 main() : COLOR\n{\n" + std::string(1000, '{') + "\n" + std::string(1000, '}') + "\n}\n", 3,
         "brackets are nested deeper than 1000"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.text);
        try {
            ParseProgram(row.text, "main");
            // ADD_FAILURE, unlike FAIL, lets the remaining rows run. An exception of any other
            // type escapes the catch and ends the test.
            ADD_FAILURE() << "no compile error";
        } catch (const SyntaxException& e) {
            EXPECT_EQ(e.Line(), row.line);
            EXPECT_EQ(e.Message(), row.message);
        }
    }
}

TEST(CgLayoutTest, DuplicateTrIsReportedAtTheSecondDeclaration) {
    // The expected line comes from the fixture text itself: LineOf with 2 finds the second "float4
    // tr=", so the check follows edits to the fixture, unlike the hard-coded 43 above.
    std::string text = ReadFixture("transmission_twice_vertex.cg");
    try {
        ParseProgram(text, "main");
        FAIL() << "no compile error";
    } catch (const SyntaxException& e) {
        EXPECT_EQ(e.Line(), LineOf(text, "float4 tr=", 2));
    }
}

TEST(CgLayoutTest, OnlyMainCanBeTheEntry) {
    const std::string text = ReadFixture("geometry_fragment.cg");
    try {
        ParseProgram(text, "shade");
        FAIL() << "no compile error";
    } catch (const SyntaxException& e) {
        EXPECT_EQ(e.Message(), "no entry function 'shade'; only main is supported");
        EXPECT_EQ(e.Line(), 11);
    }
}

}  // namespace
}  // namespace Nelo::CgStandIn
