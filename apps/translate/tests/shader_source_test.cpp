/*
 * Tests the shader source splitter, its token printer and its four writers. Sources are written to
 * a scratch file, or read from the test data directory. Split results are compared as blank-joined
 * token texts and as "type name" lists of the marker declarations. Writer output is compared byte
 * for byte with stored files, and trick defaults are checked one parameter at a time. Error cases
 * check the message lists the front end and the splitter raise, with their file and line. Each
 * case builds its own ShaderSource, because WriteTrick removes parameters from the parsed header.
 */
#include "apps/translate/shader_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/memory_stream.h"
#include "core/tests/scratch_directory.h"

namespace Nelo {
namespace {
namespace shader_source_test {

using testing::MessageOf;

std::string Texts(const ShaderSource::Tokens& tokens) {
    std::string text;
    // Joins token texts with single blanks. A preprocessor token keeps its own line feed, so
    // "#define N 3\n" shows up as one text.
    for (const Tokeniser::Token* token : tokens) text += (text.empty() ? "" : " ") + token->text;
    return text;
}

// The names of the variables a declaration list declares.
std::string Declared(const Rsl::System* declarations) {
    std::string names;
    // Unchecked casts; the split cases rely on both lists existing, empty when their marker is
    // absent.
    auto& shader = dynamic_cast<Babel::UserFunction&>(*declarations->Definition());
    for (const Babel::Parameter* parameter : shader.parameters->parameters)
        names += (names.empty() ? "" : " ") + parameter->type.name + " " + parameter->name;
    return names;
}

std::string ReadFile(const std::string& path) {
    // Binary mode, so line ends compare unchanged; a missing file reads as empty text.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ShaderSourceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch_.Valid()); }
    // Always the same name, so each call replaces the previous source and returns the path.
    std::string Write(const std::string& text) { return scratch_.Write("shader.sl", text); }

    testing::ScratchDirectory scratch_;
};

struct SplitCase {
    const char* source;
    const char* prologue;
    const char* surface;
    const char* lighting;
    const char* mix;
    const char* epilogue;
    const char* surface_declarations;
    const char* mix_declarations;
};

TEST_F(ShaderSourceTest, SplitsAtTheMarkers) {
    // The fields are, in order: source, prologue, the surface, lighting and mix sections,
    // epilogue, and the surface and mix declarations. The body up to the first marker is surface,
    // after VIREO_SURFACE it is lighting, and after VIREO_MIX it is mix. Each marker's
    // declarations up to ";" leave the token stream. As the fourth case shows, a marker inside a
    // nested block still switches the section, so the block's tokens straddle two sections.
    const SplitCase cases[] = {
        {"surface s() { C = Cs; VIREO_SURFACE color C; x = 1; VIREO_MIX float k; Ci = C + k; }", "", "C = Cs ;",
         "x = 1 ;", "Ci = C + k ;", "", "color C", "float k"},
        // Without markers the whole body computes surface attributes.
        {"surface s() { a = 1; }", "", "a = 1 ;", "", "", "", "", ""},
        // Markers repeat and switch the section in any order; their lists add up.
        {"surface s() { a; VIREO_MIX float k; b; VIREO_SURFACE color C; c; VIREO_SURFACE point Q; d; }", "", "a ;",
         "c ; d ;", "b ;", "", "color C point Q", "float k"},
        {"surface s() { if (a) { VIREO_SURFACE color C; b = 1; } }", "", "if ( a ) {", "b = 1 ; }", "", "",
         "color C", ""},
        // Nested braces stay in the body; an unmatched one ends it early.
        {"surface s() { if (a) { b = 1; } } x;", "", "if ( a ) { b = 1 ; }", "", "", "x ;", "", ""},
        {"surface s() { a; } b; } c", "", "a ;", "", "", "b ; } c", "", ""},
        // A second shader is carried along after the first.
        {"float f; surface a() {} light b() { c; }", "float f ;", "", "", "", "light b ( ) { c ; }", "", ""},
        // "//" comments are dropped, "///" and block comments never arrive.
        {"// x\nfloat f; /// y\nsurface s() { /* z */ a; // w\n}\n// v\n", "float f ;", "a ;", "", "", "", "", ""},
        {"#define N 3\nsurface s() {\n#if N\n a;\n#endif\n}", "#define N 3\n", "#if N\n a ; #endif\n", "", "", "",
         "", ""},
        // The input may end inside the body.
        {"displacement d() { a;", "", "a ;", "", "", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        // A new source per case, from the freshly written file.
        ShaderSource source(Write(c.source));
        EXPECT_EQ(Texts(source.Prologue()), c.prologue) << c.source;
        EXPECT_EQ(Texts(source.SurfaceTokens()), c.surface) << c.source;
        EXPECT_EQ(Texts(source.LightingTokens()), c.lighting) << c.source;
        EXPECT_EQ(Texts(source.MixTokens()), c.mix) << c.source;
        EXPECT_EQ(Texts(source.Epilogue()), c.epilogue) << c.source;
        EXPECT_EQ(Declared(source.SurfaceDeclarations()), c.surface_declarations) << c.source;
        EXPECT_EQ(Declared(source.MixDeclarations()), c.mix_declarations) << c.source;
    }
}

TEST_F(ShaderSourceTest, ParsesTheHeader) {
    // The "//" comment inside the parameter list is dropped before the header reaches the front
    // end.
    ShaderSource source(Write("surface glass(uniform float Ks = .5; // shiny\n varying float w = 0)\n{ }"));
    auto& shader = dynamic_cast<Babel::UserFunction&>(*source.Header()->Definition());
    EXPECT_EQ(shader.name, "glass");
    EXPECT_EQ(shader.result_type.name, "surface");
    ASSERT_EQ(shader.parameters->parameters.Number(), 2u);
    EXPECT_FALSE(shader.parameters->parameters[0]->varying);
    EXPECT_TRUE(shader.parameters->parameters[1]->varying);
}

TEST_F(ShaderSourceTest, ReportsSourcesItCannotSplit) {
    const std::string path = scratch_ / "shader.sl";
    const std::pair<const char*, std::string> cases[] = {
        {"float x;\n", "No shader definition in " + path},
        {"", "No shader definition in " + path},
        {"surface s(float a", "Unexpected end of input (File: " + path + " : 2,0)"},
        {"surface s() { VIREO_SURFACE color C\n", "Unexpected end of input (File: " + path + " : 2,0)"},
        {"surface s() {\n a = $;\n}\n", "Syntax error at or near: $ (File: " + path + " : 2,0)"},
    };
    // clang 14 cannot capture a structured binding itself: it is captured through a reference.
    for (const auto& [source, message] : cases)
        EXPECT_EQ(MessageOf([&, &source = source] { ShaderSource s(Write(source)); }), message);
    // A path that does not exist fails when it is opened and names that path.
    EXPECT_EQ(MessageOf([&] { ShaderSource s(scratch_ / "missing.sl"); }),
              "Could not open input stream: " + scratch_ / "missing.sl");

    // The front end's messages name the rejoined text; a last one names the part and the file.
    const std::pair<const char*, std::string> parse_cases[] = {
        {"surface s(uniform float a = 1 +) { }", "In the shader header of " + path},
        {"surface s() { VIREO_SURFACE string name; }", "In the VIREO_SURFACE declarations of " + path},
        {"surface s() { VIREO_MIX output float k; }", "In the VIREO_MIX declarations of " + path},
    };
    // Only the last message is checked here; the full lists are checked in the next test. A source
    // that parses counts as a failure.
    for (const auto& [source, last] : parse_cases) {
        try {
            ShaderSource s(Write(source));
            ADD_FAILURE() << source;
        } catch (const SyntaxException& e) {
            EXPECT_EQ(e.Messages().back(), last);
        }
    }
}

// The front end parses the rejoined header and lists; its errors are
// reported at the line of the file where it stopped, with that line.
TEST_F(ShaderSourceTest, FrontEndErrorsAreLocatedInTheFile) {
    const std::string path = scratch_ / "shader.sl";
    // Each message list holds the located error, an empty line, the quoted line where the front
    // end stopped, and the part and file. In the fourth case the lines end in "\r\n", and the
    // quoted line comes without the carriage return.
    const struct {
        std::string source;
        std::vector<std::string> messages;
    } cases[] = {
        {"surface s(\n\tuniform float a = 1; // one\n\tuniform float b = 1 +\n)\n{ }\n",
         {"Syntax error at or near: ) (File: " + path + " : 4,0)", "", ")", "In the shader header of " + path}},
        {"#define X 1\nsurface s(\n  float a = 1;\n\tfloat b = c;\n) {}",
         {"Unknown variable: c (File: " + path + " : 4,0)", "", "        float b = c;",
          "In the shader header of " + path}},
        {"surface s() {\n a = 1;\n VIREO_SURFACE\n   string name; }",
         {"Syntax error at or near: string (File: " + path + " : 4,0)", "", "   string name; }",
          "In the VIREO_SURFACE declarations of " + path}},
        {"surface s() {\r\n VIREO_MIX float k;\r\n VIREO_MIX output float j;\r\n}\r\n",
         {"Syntax error at or near: output (File: " + path + " : 3,0)", "", " VIREO_MIX output float j;",
          "In the VIREO_MIX declarations of " + path}},
    };
    for (const auto& c : cases) {
        try {
            ShaderSource s(Write(c.source));
            ADD_FAILURE() << c.source;
        } catch (const SyntaxException& e) {
            EXPECT_EQ(std::vector<std::string>(e.Messages().begin(), e.Messages().end()), c.messages);
            // The file is carried in the exception apart from the messages, as "File: " + path.
            EXPECT_EQ(e.File(), "File: " + path);
        }
    }

    // Nesting deeper than the front end takes fails as its other errors do,
    // at the token where the front end stopped.
    const std::pair<std::string, int> deep[] = {
        {"surface s(\nfloat a = 1" + std::string(Repeat(" + 1", 25000)) + "\n) { }", 2},
        {"surface s(\nfloat a =\n" + std::string(Repeat("- ", 30000)) + "1\n) { }", 4},
    };
    // Very long sums and very long chains of unary minus fail as "Nested too deeply" at the
    // expected line. Both are reported in the shader header part.
    for (const auto& [source, line] : deep) {
        try {
            ShaderSource s(Write(source));
            ADD_FAILURE() << line;
        } catch (const SyntaxException& e) {
            EXPECT_EQ(e.Message(), "Nested too deeply (File: " + path + " : " + std::to_string(line) + ",0)");
            EXPECT_EQ(e.Messages().back(), "In the shader header of " + path);
        }
    }
}

// As deep as the front end allows (1,000 levels), the code writer writes the default.
TEST_F(ShaderSourceTest, WritesDefaultsAsDeepAsTheFrontEndTakes) {
    // 999 unary minuses keep the default within the depth the front end accepts; the plain writer
    // must still write it.
    ShaderSource source(Write("surface s(float a = " + std::string(Repeat("- ", 999)) + "1) { }"));
    StringOutputStream output;
    source.WritePlain(output);
    EXPECT_NE(std::string(output.String()).find("float a="), std::string::npos);
}

// Read once, a source splits the same from its text as from its file.
TEST_F(ShaderSourceTest, SplitsTheTextOfAFileReadBefore) {
    // The same data file is read once as text and once by path. Both trick outputs must equal each
    // other and the stored trick file.
    const std::string path = std::string(NELO_TEST_DATA) + "/variants/example.sl";
    const String text = ShaderSource::ReadSource(path);
    ShaderSource from_file(path);
    ShaderSource from_text(path, text);
    StringOutputStream file_output;
    StringOutputStream text_output;
    from_file.WriteTrick(file_output);
    from_text.WriteTrick(text_output);
    EXPECT_EQ(std::string(text_output.String()), std::string(file_output.String()));
    EXPECT_EQ(std::string(text_output.String()), ReadFile(std::string(NELO_TEST_DATA) + "/variants/trick/example.sl"));
    // Built from text, errors still name the given path as the file.
    EXPECT_EQ(MessageOf([&] { ShaderSource s(path, "surface s() {\n a = $;\n}\n"); }),
              "Syntax error at or near: $ (File: " + path + " : 2,0)");
    // ReadSource given the scratch directory itself fails with the open message.
    EXPECT_EQ(MessageOf([&] { ShaderSource::ReadSource(scratch_.Path()); }),
              "Could not open input stream: " + scratch_.Path());
}

struct LayoutCase {
    int brace_depth;
    std::vector<const char*> tokens;
    const char* output;
};

TEST_F(ShaderSourceTest, PrintsTokensLaidOut) {
    // Depth 1 indents by one tab. "{" and "}" are printed one level deeper than their
    // surroundings. Inside parentheses a ";" breaks the line and continues five tabs in, the depth
    // plus four. At depth 0 a closing "}" is followed by two extra line feeds. A preprocessor
    // token is written without its leading blanks and leaves the next token unindented.
    const LayoutCase cases[] = {
        {1, {"x", "=", "1", ";"}, "\tx = 1 ; \n"},
        {1, {"if", "(", "a", ")", "{", "b", "(", ")", ";", "}", "c", ";"},
         "\tif ( a ) \n\t\t{ \n\t\tb ( ) ; \n\t\t} \n\tc ; \n"},
        {1, {"for", "(", "i", "=", "0", ";", "i", "<", "n", ";", "i", "+=", "1", ")", "x", "+=", "i", ";"},
         "\tfor ( i = 0 ; \n\t\t\t\t\ti < n ; \n\t\t\t\t\ti += 1 ) x += i ; \n"},
        {0, {"#define N 3\n", "float", "f", "(", "float", "x", ")", "{", "return", "x", ";", "}"},
         "#define N 3\nfloat f ( float x ) \n\t{ \n\treturn x ; \n\t} \n\n\n"},
        // An indented preprocessor line ends its line too.
        {1, {"  #define N 3\n", "x", "=", "N", ";"}, "\t#define N 3\nx = N ; \n"},
        {1, {"#define F(a) \\\n  (a)\n", "y", ";"}, "\t#define F(a) \\\n  (a)\ny ; \n"},
        {1, {"a", "<=", "b", ">=", "c", ";"}, "\ta <= b >= c ; \n"},
    };
    // The parsed source only provides the printer; each case sets its own stream and depth.
    ShaderSource source(Write("surface s() {}"));
    for (const LayoutCase& c : cases) {
        StringOutputStream output;
        source.SetOutput(&output);
        source.ResetIndent(c.brace_depth);
        for (const char* token : c.tokens) source.PrintToken(token);
        EXPECT_EQ(std::string(output.String()), c.output) << c.tokens[0];
    }
}

TEST_F(ShaderSourceTest, WritesTheFourVariants) {
    using Writer = void (ShaderSource::*)(OutputStream&);
    // The writers are called through member pointers. A new source is built per variant because
    // WriteTrick changes the header.
    const std::pair<const char*, Writer> variants[] = {
        {"plain", &ShaderSource::WritePlain},
        {"trick", &ShaderSource::WriteTrick},
        {"lighting_aov", &ShaderSource::WriteLightingAov},
        {"lighting_vireo", &ShaderSource::WriteLightingVireo},
    };
    const std::string data = std::string(NELO_TEST_DATA) + "/variants/";
    for (const char* name : {"example.sl", "no_markers.sl", "preprocessor.sl", "no_parameters.sl"}) {
        for (const auto& [variant, write] : variants) {
            ShaderSource source(data + name);
            StringOutputStream output;
            (source.*write)(output);
            // The expected file has the input's name under the variant's directory.
            EXPECT_EQ(std::string(output.String()), ReadFile(data + variant + "/" + name)) << variant << "/" << name;
        }
    }
}

// Traced through the conversion: a becomes slot 0, v slots 1 to 3, n slots 4 to 6 and b slot 7.
// Varying w and the matrix m stay in the header, followed by the offset parameter.
TEST_F(ShaderSourceTest, TrickConvertsUniformParametersThatTakeSlots) {
    ShaderSource source(Write("surface s(float a; uniform vector v = 0; varying float w; uniform matrix m = 1; "
                              "normal n = vector(0, 0, 1); float b = -2) { }"));
    StringOutputStream output;
    source.WriteTrick(output);
    // The kept parameters print with their storage, and a without a default gets an empty DEFAULT
    // text. The lines are followed by one empty line, then the three empty sections and the close.
    EXPECT_EQ(std::string(output.String()),
              "surface s(varying float w;\nuniform matrix m=1;\nuniform float kw_vireo_offset=1)\n\t{\n"
              "\tuniform float a=float kw_vireo_variable(kw_vireo_offset+0); // DEFAULT \n"
              "\tuniform vector v=vector kw_vireo_variable(kw_vireo_offset+1); // DEFAULT 0\n"
              "\tuniform normal n=normal kw_vireo_variable(kw_vireo_offset+4); // DEFAULT 0 0 1\n"
              "\tuniform float b=float kw_vireo_variable(kw_vireo_offset+7); // DEFAULT -2\n"
              "\n"
              "\n\t/* Surface attributes */\n"
              "\n\t/* Lighting */\n"
              "\n\t/* Mix */\n"
              "\t}\n\n\n");
}

// The default text of a trick line is what the scene import starts the
// parameter at: a constant as written, the numbers of a constructor call of
// numbers (a light's point in "shader" space too), arithmetic on numbers
// computed in double and rounded once to float as "%.9g" writes it (the
// texts checked against numpy), else nothing.
TEST_F(ShaderSourceTest, TrickDefaultsAreTheValuesTheSceneImportReads) {
    const struct {
        const char* kind;
        const char* formal;
        const char* text;
    } cases[] = {
        {"surface", "color tint = color(1, 0.5, 0.25)", "1 0.5 0.25"},
        {"surface", "color grey = color(0.5)", "0.5 0.5 0.5"},
        {"surface", "color c = color (1e1, .5, 2.)", "1e1 .5 2."},
        {"surface", "vector v = vector(-1, - 2, -(3e-1))", "-1 -2 -3e-1"},
        {"surface", "point p = point(1, 2, 3*1)", "1 2 3"},
        {"surface", "point p = point \"shader\" (0, 0, 1)", ""},
        {"surface", "float k = sin(0)", ""},
        {"surface", "color c = 1", "1"},
        {"surface", "float k = -.5", "-.5"},
        {"light", "point to = point \"shader\" (0, 0, - 1)", "0 0 -1"},
        {"light", "point to = point \"world\" (0, 0, 1)", ""},
        {"light", "point to = point \"shader\" (0, 0, sin(1))", ""},
        {"light", "color c = color(1, 0.5, 0.25)", "1 0.5 0.25"},
        {"surface", "float k = 0/1", "0"},
        {"surface", "float k = - 0.0", "-0"},
        {"surface", "float k = - 1", "-1"},
        {"surface", "float k = -(1)", "-1"},
        {"surface", "float k = -(-2)", "2"},
        {"surface", "float k = - - 1.50", "1.5"},
        {"surface", "float k = 2*3-1", "5"},
        {"surface", "float k = (1+2)/4", "0.75"},
        {"surface", "float k = 0.1*3", "0.300000012"},
        {"surface", "float k = radians(30)", "0.52359879"},
        {"surface", "float k = degrees(1)", "57.2957802"},
        {"surface", "color c = color(radians(90))", "1.57079637 1.57079637 1.57079637"},
        {"surface", "color c = color(- 1.50, 2*3, 1e-1)", "-1.5 6 0.100000001"},
        {"surface", "color c = 1/2", "0.5"},
        {"light", "point to = point \"shader\" (0, 0, radians(5))", "0 0 0.0872664601"},
        {"surface", "float k = 1/0", ""},
        {"surface", "float k = 0/(1-1)", ""},
        {"surface", "float k = 1e30*1e30", ""},
        {"surface", "float k = 1e300*1e300/1e300", ""},
        {"surface", "color c = color(1e39, 0, 0*1)", ""},
        {"surface", "float k = sqrt(2)", ""},
        {"surface", "float k = radians(sin(0))", ""},
    };
    // Each case writes a one-parameter shader of the given kind and compares the text after "//
    // DEFAULT " up to the line end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formal);
        ShaderSource source(Write(std::string(c.kind) + " s(" + c.formal + ") { }"));
        StringOutputStream output;
        source.WriteTrick(output);
        const std::string text = output.String();
        const std::size_t line = text.find("// DEFAULT ");
        ASSERT_NE(line, std::string::npos) << text;
        const std::size_t start = line + std::string("// DEFAULT ").size();
        // Results that overflow float, divide by zero or call functions other than radians and
        // degrees give empty text. A "shader" point gives numbers only in a light.
        EXPECT_EQ(text.substr(start, text.find('\n', start) - start), c.text);
    }
}

TEST_F(ShaderSourceTest, StandardGlobals) {
    for (const char* name : {"Cs", "Os", "P", "dPdu", "dPdv", "N", "Ng", "u", "v", "du", "dv", "s", "t", "L", "Cl",
                             "Ol", "E", "I", "ncomps", "time", "dtime", "dPdtime", "Ci", "Oi"})
        EXPECT_TRUE(ShaderSource::IsStandardGlobal(name)) << name;
    // Matching is exact and case sensitive. It is on whole names only, so the empty string and a
    // blank-joined pair are not globals.
    for (const char* name : {"C", "ci", "Ps", "", "Cs Os"}) EXPECT_FALSE(ShaderSource::IsStandardGlobal(name)) << name;
}

}  // namespace shader_source_test
}  // namespace
}  // namespace Nelo
