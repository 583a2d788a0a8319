/*
 * Tests that building an `Rsl::System` from shader text or a shader file parses it into a global
 * scope of function definitions. The system offers `Definition`, `Surface` and `Light` lookups,
 * each throwing a named `Exception` when no such shader exists. Shader definitions get predeclared
 * global variables of their kind placed around their parameters. Parse failures raise a
 * `SyntaxException` whose message list holds the located message followed by source lines and a
 * caret. Each fixture's single `Rsl::Language` serves every `System` built in that test, and
 * errors from opening a file pass through as plain exceptions.
 */
#include "language/rsl/system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "language/babel/statement.h"
#include "language/rsl/language.h"
#include "language/rsl/user_function.h"

namespace Nelo {
namespace {

// Joins the data directory given by the `NELO_TEST_DATA` macro with a file name.
std::string DataPath(const char* name) { return std::string(NELO_TEST_DATA) + "/" + name; }

// Collects the names in declaration order; the reference `dynamic_cast` throws `std::bad_cast` if
// the definition is not a `Babel::Scope`.
std::vector<std::string> VariableNames(Babel::FunctionDefinition* definition) {
    std::vector<std::string> names;
    for (Babel::VariableDeclaration* declaration : dynamic_cast<Babel::Scope&>(*definition).variables)
        names.push_back(declaration->name);
    return names;
}

// Copies the exception's message lines into a vector so that a whole report can be compared at
// once.
std::vector<std::string> Messages(const Exception& e) {
    return std::vector<std::string>(e.Messages().begin(), e.Messages().end());
}

// Each test gets a fresh language and scratch directory; `SetUp` fails the test if the directory
// could not be made.
class RslSystemTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(directory_.Valid()); }

    // Returns the path of the written file, so it can be passed on with the file flag set.
    std::string Write(const char* name, const std::string& text) { return directory_.Write(name, text); }

    Rsl::Language language_;
    testing::ScratchDirectory directory_;
};

TEST_F(RslSystemTest, LightFileDefinesALight) {
    const std::string path = Write("l.sl", "light l(float intensity = 1) { Cl = intensity; }\n");
    Rsl::System system(&language_, path, true);
    Babel::FunctionDefinition* light = system.Light();
    EXPECT_EQ(light->name, "l");
    EXPECT_EQ(system.Definition(), light);
    try {
        system.Surface();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Surface not found");
    }
    // The light's predeclared `Ps`, `Ol`, `Cl` and `L` come before its parameter `intensity`.
    EXPECT_EQ(VariableNames(light), (std::vector<std::string>{"Ps", "Ol", "Cl", "L", "intensity"}));
}

TEST_F(RslSystemTest, ShadersPredeclareTheVariablesOfTheirKind) {
    Rsl::System system(&language_,
                       "float f() { } surface s(float Kd = 1; float Ks = 1) {} displacement d() {} color g(float a) {}",
                       false);
    // `Definition` passes over the ordinary function `f` and yields the surface `s`.
    EXPECT_EQ(system.Definition()->name, "s");
    EXPECT_EQ(system.Surface()->name, "s");
    EXPECT_THROW(system.Light(), Exception);
    // `Oi`, `Ci` and `P` precede the parameters `Kd` and `Ks`, and the remaining surface globals
    // follow them.
    EXPECT_EQ(VariableNames(system.Surface()),
              (std::vector<std::string>{"Oi", "Ci", "P", "Kd", "Ks", "Cs", "Os", "dPdu", "dPdv", "N", "Ng", "u", "v",
                                        "s", "t", "E", "I"}));
    // Parallel to the names above, index by index.
    const char* types[] = {"float", "color", "point", "float", "float", "color", "float", "vector", "vector",
                           "normal", "normal", "float", "float", "float", "float", "point", "vector"};
    auto& scope = dynamic_cast<Babel::Scope&>(*system.Surface());
    for (std::size_t i = 0; i < scope.variables.Number(); ++i) {
        Babel::VariableDeclaration* declaration = scope.variables[i];
        EXPECT_EQ(declaration->type, Babel::DataType(types[i], false)) << declaration->name;
        EXPECT_FALSE(declaration->varying) << declaration->name;
        // Null for a declaration that is not an `Rsl::VariableDeclaration`, which makes the global
        // check false for it.
        auto* predeclared = dynamic_cast<Rsl::VariableDeclaration*>(declaration);
        const bool is_parameter = declaration->name == "Kd" || declaration->name == "Ks";
        EXPECT_EQ(declaration->parameter, is_parameter) << declaration->name;
        EXPECT_EQ(predeclared != nullptr && predeclared->global, !is_parameter) << declaration->name;
    }
    // Displacements and ordinary functions get their parameters only.
    EXPECT_TRUE(VariableNames(system.global_scope.functions[0]).empty());
    EXPECT_TRUE(VariableNames(system.global_scope.functions[2]).empty());
    EXPECT_EQ(VariableNames(system.global_scope.functions[3]), (std::vector<std::string>{"a"}));
}

TEST_F(RslSystemTest, LookupsFailWhenTheKindIsMissing) {
    // Built from the language alone, so it defines nothing and every lookup fails.
    Rsl::System empty(&language_);
    Rsl::System displacement(&language_, "displacement d() {}", false);
    EXPECT_EQ(displacement.Definition()->name, "d");
    const struct {
        const Rsl::System& system;
        // A pointer to a const member lookup lets one loop drive every system and lookup pair.
        Babel::FunctionDefinition* (Rsl::System::*lookup)() const;
        const char* message;
    } cases[] = {
        {empty, &Rsl::System::Definition, "Definition not found"},
        {empty, &Rsl::System::Light, "Light not found"},
        {displacement, &Rsl::System::Surface, "Surface not found"},
        {displacement, &Rsl::System::Light, "Light not found"},
    };
    for (const auto& c : cases) {
        try {
            (c.system.*c.lookup)();
            ADD_FAILURE() << c.message;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(RslSystemTest, TextSourceDefinesOneSurface) {
    Rsl::System system(&language_, "surface dummy(float a){}", false);
    ASSERT_EQ(system.global_scope.functions.Number(), 1u);
    auto& dummy = dynamic_cast<Rsl::UserFunction&>(*system.Surface());
    EXPECT_EQ(dummy.name, "dummy");
    ASSERT_EQ(dummy.parameters->parameters.Number(), 1u);
    // A parameter written without `varying` or `uniform` is not varying.
    EXPECT_FALSE(dummy.parameters->parameters[0]->varying);
}

// A "//" comment on the last line needs no line feed, as in the translator's scanner.
TEST_F(RslSystemTest, ACommentMayEndTheSource) {
    // Each source is parsed both as text and as a file; the file `s.sl` is overwritten on each
    // pass.
    for (const char* source : {"surface s() {}\n// end", "surface s() {} // end", "surface s() {}\n/// end"}) {
        Rsl::System text(&language_, source, false);
        EXPECT_EQ(text.Surface()->name, "s") << source;
        Rsl::System file(&language_, Write("s.sl", source), true);
        EXPECT_EQ(file.Surface()->name, "s") << source;
    }
}

struct ReportCase {
    const char* source;
    // The case's position string, such as "3,8", is appended to the first message.
    std::vector<std::string> messages;  // the position is added to the first
    const char* position;
};

// The report: the located message, an empty line, the failing line and the
// one before it with tabs expanded, and a caret under the failing column.
TEST_F(RslSystemTest, SyntaxErrorsShowTheirLinesAndColumn) {
    // Tabs expand to the next multiple of 8, while reported columns count a tab as one. In "{ x\t=
    // 1; }" the tab at 3 widens to 5 spaces, so scanning stops at raw column 5 and the caret sits
    // at 9. In "\tCi = y;" column 8 becomes 8 + 7 = 15. With CR LF input the "\r" stays in the
    // shown lines.
    const ReportCase cases[] = {
        {"surface s()\n{\n\tCi = y;\n}\n",
         {"Unknown variable: y", "", "{", "        Ci = y;", "               ^"},
         "3,8"},
        {"surface s() { $ }\n", {"Syntax error at or near: $", "", "surface s() { $ }", "              ^"}, "1,14"},
        {"surface s() {\n", {"Syntax error at or near: ", "", "surface s() {", "^"}, "2,0"},
        {"surface s() {", {"Syntax error at or near: ", "", "surface s() {", "             ^"}, "1,13"},
        {"surface s()\n{ x\t= 1; }", {"Unknown variable: x", "", "surface s()", "{ x     = 1; }", "         ^"},
         "2,5"},
        {"\n\nsurface\ts() { a = 1; }",
         {"Unknown variable: a", "", "", "surface s() { a = 1; }", "                 ^"},
         "3,17"},
        {"surface s() {\r\n\tfloat x,y;\r\n}\r\n",
         {"Syntax error at or near: ,", "", "surface s() {\r", "        float x,y;\r", "                ^"},
         "2,9"},
    };
    // Each case runs once as text and once as a file, and the exception names its source as
    // "String: " plus the text or "File: " plus the path.
    for (const char* kind : {"text", "file"}) {
        const bool is_file = kind[0] == 'f';
        for (const ReportCase& c : cases) {
            // The file is written for text runs too; only file runs read it.
            const std::string path = Write("report.sl", c.source);
            const std::string name = is_file ? "File: " + path : "String: " + std::string(c.source);
            try {
                Rsl::System system(&language_, is_file ? path : c.source, is_file);
                ADD_FAILURE() << c.source;
            } catch (const SyntaxException& e) {
                std::vector<std::string> expected = c.messages;
                expected[0] += " (" + name + " : " + c.position + ")";
                EXPECT_EQ(Messages(e), expected) << kind << ": " << c.source;
                EXPECT_EQ(e.File(), name);
            }
        }
    }
}

// What a program prints when a shader fails to parse.
TEST_F(RslSystemTest, FatalReportShowsTheSourceUnderTheMessage) {
    const std::string path = Write("tab.sl", "surface s()\n{\n\tCi = y;\n}\n");
    try {
        Rsl::System system(&language_, path, true);
        ADD_FAILURE();
    } catch (const Exception& e) {
        ::testing::internal::CaptureStderr();
        // The output is "Fatal exception: " and the first message, followed by each remaining
        // message line ending in a line feed.
        ReportFatalException(e);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Fatal exception: Unknown variable: y (File: " + path +
                      " : 3,8)\n\n{\n        Ci = y;\n               ^\n");
    }
}

// Opening failures must arrive as a plain `Exception`; the `SyntaxException` clause comes first so
// that a syntax error here fails the test.
TEST_F(RslSystemTest, UnreadableSourcesPassTheirErrorThrough) {
    const std::string missing = directory_ / "missing.sl";
    try {
        Rsl::System system(&language_, missing, true);
        ADD_FAILURE();
    } catch (const SyntaxException&) {
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not open input stream: " + missing);
    }
    try {
        Rsl::System system(&language_, directory_.Path(), true);
        ADD_FAILURE();
    } catch (const SyntaxException&) {
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not open input stream: " + directory_.Path());
    }
}

TEST_F(RslSystemTest, OneLanguageServesManySystems) {
    Rsl::System first(&language_, DataPath("pointlight.sl"), true);
    Rsl::System second(&language_, DataPath("constant.sl"), true);
    // A failed parse in between must not disturb the shared language: the third system parses
    // `pointlight.sl` into the same code as the first.
    EXPECT_THROW(Rsl::System(&language_, DataPath("matte.sl"), true), SyntaxException);
    Rsl::System third(&language_, DataPath("pointlight.sl"), true);
    EXPECT_EQ(first.Light()->name, "pointlight");
    EXPECT_EQ(second.Surface()->name, "constant");
    // `Code(0)` renders the parsed body as text, so equal strings mean equal trees.
    EXPECT_EQ(dynamic_cast<Babel::UserFunction&>(*first.Light()).Code(0),
              dynamic_cast<Babel::UserFunction&>(*third.Light()).Code(0));
}

struct ShaderCase {
    const char* file;
    const char* code;
};

// Standard shaders that keep to the language parse into their tree.
TEST_F(RslSystemTest, StandardShadersWithinTheLanguageParse) {
    // The rendering writes assignments and arithmetic as calls such as `assign` and `multiply`,
    // and wraps implicit conversions in `cast`.
    const ShaderCase cases[] = {
        {"constant.sl",
         "surface constant()\n\t{\n\tassign(Oi,cast(Os));\n\tassign(Ci,multiply(color(cast(Os)),cast(Cs)));\n\t}\n"},
        {"ambientlight.sl",
         "light ambientlight(uniform float intensity=1,uniform color lightcolor=1)\n\t{\n"
         "\tassign(Cl,multiply(color(cast(intensity)),cast(lightcolor)));\n\t}\n"},
        {"distantlight.sl",
         "light distantlight(uniform float intensity=1,uniform color lightcolor=1,"
         "uniform point from=point(0,0,0,shader),uniform point to=point(0,0,1,shader))\n\t{\n"
         "\tsolar(subtract(cast(to),cast(from)),0.0)\n"
         "\t\tassign(Cl,multiply(color(cast(intensity)),cast(lightcolor)));\n\t}\n"},
        {"pointlight.sl",
         "light pointlight(uniform float intensity=1,uniform color lightcolor=1,"
         "uniform point from=point(0,0,0,shader))\n\t{\n\tilluminate(cast(from))\n"
         "\t\tassign(Cl,divide(multiply(color(cast(intensity)),cast(lightcolor)),color(dot(cast(L),cast(L)))));\n"
         "\t}\n"},
    };
    for (const ShaderCase& c : cases) {
        try {
            Rsl::System system(&language_, DataPath(c.file), true);
            EXPECT_EQ(dynamic_cast<Babel::UserFunction&>(*system.Definition()).Code(0), c.code) << c.file;
        } catch (const Exception& e) {
            ADD_FAILURE() << c.file << ": " << e.what();
        }
    }
}

// Standard shaders that use what the language lacks fail where they leave it.
TEST_F(RslSystemTest, StandardShadersBeyondTheLanguageFail) {
    // Each report shows the line before the failure, the failing line with tabs expanded, and a
    // caret. An unknown function's message lists its argument types, and in `depthcue.sl` the word
    // "volume" is reported as an unknown variable.
    const ReportCase cases[] = {
        {"matte.sl",
         {"Unknown function: faceforward(vector,vector&)", "", "{",
          "        normal Nf = faceforward(normalize(N),I);", "                                               ^"},
         "6,40"},
        {"plastic.sl",
         {"Unknown function: faceforward(vector,vector&)", "", "{",
          "        normal Nf = faceforward(normalize(N),I);", "                                               ^"},
         "6,40"},
        {"spotlight.sl",
         {"Syntax error at or near: ,", "", "{", "        float atten, cosangle;", "                    ^"},
         "11,13"},
        {"depthcue.sl", {"Unknown variable: volume", "", "volume", "depthcue(", "        ^"}, "2,8"},
        {"bumpy.sl",
         {"Syntax error at or near: string", "", "        float Km = 1;", "        string texturename = \"\";)",
          "              ^"},
         "4,7"},
        {"shiny.sl",
         {"Syntax error at or near: environment", "", "        normal Nf = normalize(N);",
          "        color Cr = color environment(\"\", reflect(I, N));", "                                    ^"},
         "7,29"},
    };
    // Only a `SyntaxException` is caught, so any other exception escapes and fails the test.
    for (const ReportCase& c : cases) {
        const std::string path = DataPath(c.source);
        try {
            Rsl::System system(&language_, path, true);
            ADD_FAILURE() << c.source;
        } catch (const SyntaxException& e) {
            std::vector<std::string> expected = c.messages;
            expected[0] += " (File: " + path + " : " + c.position + ")";
            EXPECT_EQ(Messages(e), expected) << c.source;
        }
    }
}

}  // namespace
}  // namespace Nelo
