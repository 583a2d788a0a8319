/*
 * Parses RSL sources end to end through Rsl::System and checks the result. Each source's
 * definitions are printed back as code, and errors must carry their message and position. The
 * tests also check the storage flags and kinds recorded, the nesting limit, tracing, and a parser
 * given no tokeniser. Every test shares one Language, built lazily.
 */
#include "language/rsl/rsl_parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "core/errors.h"
#include "language/babel/statement.h"
#include "language/rsl/language.h"
#include "language/rsl/system.h"
#include "language/rsl/user_function.h"

namespace Nelo {
namespace {
namespace rsl_parser_test {

// Built on first use and shared by every test, so the built-in tables are set up once.
Rsl::Language& TheLanguage() {
    static Rsl::Language language;
    return language;
}

// The text of every definition of the source, in definition order.
String DefinitionsCode(const Rsl::System& system) {
    // The reference dynamic_cast throws std::bad_cast for a definition that is not a
    // Babel::UserFunction. Such a definition fails the test rather than being skipped.
    String code;
    for (Babel::FunctionDefinition* definition : system.global_scope.functions)
        code += dynamic_cast<Babel::UserFunction&>(*definition).Code(0);
    return code;
}

std::string ParsedCode(const String& source) {
    Rsl::System system(&TheLanguage(), source, false);
    return DefinitionsCode(system);
}

// The first message of the failure, or "" when the source parses.
std::string FirstMessage(const String& source) {
    // Only SyntaxException is caught, so any other failure still reaches the test. Message gives
    // the first message alone, without the source lines and caret that System adds after it.
    try {
        Rsl::System system(&TheLanguage(), source, false);
    } catch (const SyntaxException& e) {
        return e.Message();
    }
    return "";
}

struct CodeCase {
    const char* source;
    const char* code;
};

TEST(RslParserTest, SourcesParseIntoTheirCode) {
    // Parameters default to uniform and declarations inside a body to varying. A group's storage
    // and type carry over names separated by commas, and an empty group between semicolons is
    // allowed. A coordinate space such as "world" becomes the last argument of the constructor.
    const CodeCase cases[] = {
        {"", ""},
        {"surface s(float Kd = 0.5; color c = 1) { Ci = c * Kd; }",
         "surface s(uniform float Kd=0.5,uniform color c=1)\n\t{\n"
         "\tassign(Ci,multiply(cast(c),color(cast(Kd))));\n\t}\n"},
        {"surface s(varying float k;) {}", "surface s(varying float k)\n\t{\n\t}\n"},
        {"surface s(uniform float a, b = 2; ; varying color c) {}",
         "surface s(uniform float a,uniform float b=2,varying color c)\n\t{\n\t}\n"},
        {"displacement d(point p = point \"world\" (0,0,1)) {}",
         "displacement d(uniform point p=point(0,0,1,world))\n\t{\n\t}\n"},
        {"surface s() { uniform float x = 1; varying float y; float z; x = -1; x = - y; y = x-1; z = 2-1; }",
         "surface s()\n\t{\n\tuniform float x=1;\n\tvarying float y;\n\tvarying float z;\n"
         "\tassign(x,-1);\n\tassign(x,negate(cast(y)));\n\tassign(y,subtract(cast(x),1));\n"
         "\tassign(z,subtract(2,1));\n\t}\n"},
        // A minus right after an operand subtracts; elsewhere it starts a number.
        {"light l() { float x; if (x) -1; solar() -2; x = (x)-1; }",
         "light l()\n\t{\n\tvarying float x;\n\tif(x)\n\t\t-1;\n\tsolar()\n\t\t-2;\n"
         "\tassign(x,subtract(cast(x),1));\n\t}\n"},
        // Precedence: "=" loosest, then "+" "-" (and the unary minus), "*" "/", ".".
        {"surface s() { vector d; vector e; float a; float b; float c;"
         " a = b + c * d . e; a = -a * b; a = -a + b; a = b - c - a; a = (b - c) / a; }",
         "surface s()\n\t{\n\tvarying vector d;\n\tvarying vector e;\n\tvarying float a;\n\tvarying float b;\n"
         "\tvarying float c;\n"
         "\tassign(a,add(cast(b),multiply(cast(c),dot(cast(d),cast(e)))));\n"
         "\tassign(a,negate(multiply(cast(a),cast(b))));\n"
         "\tassign(a,add(negate(cast(a)),cast(b)));\n"
         "\tassign(a,subtract(subtract(cast(b),cast(c)),cast(a)));\n"
         "\tassign(a,divide(subtract(cast(b),cast(c)),cast(a)));\n\t}\n"},
        // The else belongs to the nearest if.
        {"surface s() { float a; if (a) if (a) a = 1; else a = 2; if (a) { a = 1; } else { } }",
         "surface s()\n\t{\n\tvarying float a;\n\tif(a)\n\t\tif(a)\n\t\t\tassign(a,1);\n\t\telse\n"
         "\t\t\tassign(a,2);\n\tif(a)\n\t\t{\n\t\tassign(a,1);\n\t\t}\n\telse\n\t\t{\n\t\t}\n\t}\n"},
        {"light l() { illuminate(Ps) { Cl = 1; } ambience() Cl = 0; solar(L, 0.5) Cl = 1; }",
         "light l()\n\t{\n\tilluminate(cast(Ps))\n\t\t{\n\t\tassign(Cl,color(1));\n\t\t}\n"
         "\tambience()\n\t\tassign(Cl,color(0));\n\tsolar(cast(L),0.5)\n\t\tassign(Cl,color(1));\n\t}\n"},
        {"surface s() { Ci = color(1,0,0); P = point \"world\" (0,0,1); Oi = 0x1f; Oi = 2.5F;"
         " Ci += Cs; Ci -= 1; Oi *= 2; Oi /= Os; P = P + N; { } }",
         "surface s()\n\t{\n\tassign(Ci,color(1,0,0));\n\tassign(P,point(0,0,1,world));\n"
         "\tassign(Oi,0x1f);\n\tassign(Oi,2.5F);\n\tassign_add(Ci,cast(Cs));\n\tassign_subtract(Ci,color(1));\n"
         "\tassign_multiply(Oi,2);\n\tassign_divide(Oi,cast(Os));\n\tassign(P,add(cast(P),cast(cast(N))));\n"
         "\t{\n\t}\n\t}\n"},
        // User functions match exactly; definitions go to the global scope
        // and a nested one sees the enclosing function's variables.
        {"float g = 1; float f(float x) { x = x + 1; }"
         " surface s() { float k; Oi = f(2); Oi = g; float h(float a) { a = k; } }",
         "float f(uniform float x)\n\t{\n\tassign(x,add(cast(x),1));\n\t}\n"
         "surface s()\n\t{\n\tvarying float k;\n\tassign(Oi,f(2));\n\tassign(Oi,cast(g));\n"
         "\tfloat h(uniform float a)\n\t\t{\n\t\tassign(a,cast(k));\n\t\t}\n\t}\n"
         "float h(uniform float a)\n\t{\n\tassign(a,cast(k));\n\t}\n"},
        // A surface's P comes before its parameters and hides a parameter P;
        // a parameter Cs comes before the predeclared Cs and hides it.
        {"surface s(float P = 1; float Cs = 2) { Oi = Cs; P = 1; }",
         "surface s(uniform float P=1,uniform float Cs=2)\n\t{\n\tassign(Oi,cast(Cs));\n"
         "\tassign(P,point(1));\n\t}\n"},
    };
    // Each failure is reported with its source, and the remaining cases still run.
    for (const CodeCase& c : cases) {
        try {
            EXPECT_EQ(ParsedCode(c.source), c.code) << c.source;
        } catch (const Exception& e) {
            ADD_FAILURE() << c.source << ": " << e.what();
        }
    }
}

struct ErrorCase {
    const char* source;
    const char* message;  // without the position
    const char* position;
};

TEST(RslParserTest, SourcesOutsideTheLanguageFailAtTheirPosition) {
    // A value is not a reference, so the result of one assignment cannot be the target of another.
    // A user function needs an exact match, so f(y) with y as float& fails. A variable is unknown
    // in its own initialiser, and return, while and string read as plain identifiers.
    const ErrorCase cases[] = {
        {"surface s() { float a,b; }", "Syntax error at or near: ,", "1,22"},
        {"surface s() { float a; float b; float c; a = b = c; }", "Unknown function: assign(float,float&)", "1,51"},
        {"float f(float x) { x = x + 1; } surface s() { float y; f(y); }", "Unknown function: f(float&)", "1,59"},
        {"displacement d() { P = 1; }", "Unknown variable: P", "1,22"},
        {"surface s() { illuminance(P) { } }", "Unknown function: illuminance(point&)", "1,28"},
        {"surface s() { Ci = diffuse(N); }", "Unknown function: diffuse(normal&)", "1,29"},
        {"surface s() { Ci = matrix(1); }", "Unknown function: matrix(float)", "1,28"},
        {"surface s() { float x = x; }", "Unknown variable: x", "1,26"},
        {"surface s() { Oi = 'a'; }", "Syntax error at or near: 'a'", "1,22"},
        {"surface s() { Oi = \"a\"; }", "Syntax error at or near: \"a\"", "1,22"},
        {"surface s() { Oi = 1.5.2; }", "Syntax error at or near: .2", "1,24"},
        {"surface s() { Oi = x-1; }", "Unknown variable: x", "1,21"},
        {"surface s() { return 1; }", "Unknown variable: return", "1,22"},
        {"surface s() { while (Oi) Oi = 1; }", "Unknown function: while(float&)", "1,24"},
        {"surface s(output float x) {}", "Syntax error at or near: output", "1,16"},
        {"surface s() { string n = \"a\"; }", "Unknown variable: string", "1,22"},
        {"surface s() { Oi = 1 < 2; }", "Syntax error at or near: <", "1,21"},
        {"surface s() { ; }", "Syntax error at or near: ;", "1,15"},
        {"surface s() {", "Syntax error at or near: ", "1,13"},
        {"#include \"a.h\"\nsurface s() {}", "Syntax error at or near: #include \"a.h\"\\x0a", "2,0"},
    };
    for (const ErrorCase& c : cases) {
        const String source = c.source;
        // Message, source and position are joined as the full first message of the exception.
        EXPECT_EQ(FirstMessage(source), std::string(c.message) + " (String: " + source + " : " + c.position + ")");
    }
}

TEST(RslParserTest, StorageAndKindsAreRecorded) {
    // Globals with no storage come out varying. In the light's parameter list, i defaults to
    // uniform, and the trailing semicolon is accepted.
    Rsl::System system(&TheLanguage(),
                       "uniform float a = 1; varying float b; float c;"
                       " light l(float i = 1; varying color tint;) {}",
                       false);
    const Babel::Scope& global = system.global_scope;
    // Only the three variables are declared here; the light is a function, checked separately.
    ASSERT_EQ(global.variables.Number(), 3u);
    EXPECT_FALSE(global.variables[0]->varying);
    EXPECT_TRUE(global.variables[1]->varying);
    EXPECT_TRUE(global.variables[2]->varying);
    for (Babel::VariableDeclaration* declaration : global.variables) {
        EXPECT_FALSE(declaration->parameter);
        EXPECT_EQ(dynamic_cast<Rsl::VariableDeclaration*>(declaration), nullptr);
    }
    ASSERT_EQ(global.functions.Number(), 1u);
    auto* light = dynamic_cast<Rsl::UserFunction*>(global.functions[0]);
    ASSERT_NE(light, nullptr);
    // The kind of the shader is recorded as its result type.
    EXPECT_EQ(light->result_type, Babel::DataType("light", false));
    EXPECT_EQ(light->argument_types.Text(), "float,color");
    EXPECT_FALSE(light->parameters->parameters[0]->varying);
    EXPECT_TRUE(light->parameters->parameters[1]->varying);
    // Only the global scope is open once the source is read.
    ASSERT_EQ(system.scopes.scopes.size(), 1u);
    EXPECT_EQ(system.scopes.scopes[0], &system.global_scope);
}

// Trees are walked and destroyed recursively, so the front end builds none
// deeper than its limit: one level more is a located syntax error, and so is
// a hostile depth that would exhaust the stack.
TEST(RslParserTest, NestingDeeperThanTheLimitFails) {
    // Example: the first source at level 1000 holds 999 minus signs before the 1. Each source is
    // built to reach the exact level it is given.
    const int most = RslParser::MAX_NESTING;
    // Each source, nested to the level given.
    const std::function<String(int)> sources[] = {
        // A number is level 1, each negation one more.
        [](int level) { return "surface s(float a = " + Repeat("- ", level - 1) + "1) {}"; },
        [](int level) { return "surface s(float a = 1" + Repeat(" + 1", level - 1) + ") {}"; },
        // The assignment is a level above the product.
        [](int level) { return "surface s() { float x; x = " + Repeat("x * ", level - 2) + "x; }"; },
        // A definition is a level above its body's statements.
        [](int level) { return "surface s() {" + Repeat("{", level - 1) + Repeat("}", level - 1) + "}"; },
        [](int level) { return "surface s() { float x; " + Repeat("if (x) ", level - 2) + "x = 1; }"; },
        [](int level) { return "surface s() { float x; " + Repeat("if (x) x = 1; else ", level - 2) + "x = 1; }"; },
        [](int level) { return "light l() { float x; " + Repeat("solar() ", level - 2) + "x = 1; }"; },
    };
    for (const auto& source : sources) {
        // Exactly MAX_NESTING must still parse.
        const String fitting = source(most);
        EXPECT_EQ(FirstMessage(fitting), "") << fitting.substr(0, 40);
        // One level past the limit fails, and so does 40000. The larger depth shows that the limit
        // is raised as an error rather than left to the parse or any later walk of the tree.
        for (const int level : {most + 1, 40000})
            EXPECT_TRUE(FirstMessage(source(level)).starts_with("Nested too deeply (String: "))
                << level << " " << source(level).substr(0, 40);
    }
    // Parentheses group without nesting.
    EXPECT_NE(ParsedCode("surface s(float a = " + Repeat("(", 40000) + "1" + Repeat(")", 40000) + ") {}"), "");
}

TEST(RslParserTest, TracesTheParseWhenAsked) {
    Rsl::System system(&TheLanguage());
    // The parser is assembled by hand, as the System constructor does, so that tracing can be
    // switched on before Parse. The system starts empty and is filled by the parse.
    RslParser parser;
    parser.tokeniser.Set(new RslTokeniser("surface s() {}", false), true);
    parser.language = &TheLanguage();
    parser.system = &system;
    std::ostringstream trace;
    parser.SetDebugLevel(1);
    parser.SetDebugStream(trace);
    // The trace must contain the parser's messages for starting, entering a state and reading a
    // token.
    EXPECT_EQ(parser.Parse(), 0);
    EXPECT_NE(trace.str().find("Starting parse"), std::string::npos);
    EXPECT_NE(trace.str().find("Entering state "), std::string::npos);
    EXPECT_NE(trace.str().find("Reading a token"), std::string::npos);
    EXPECT_EQ(system.Surface()->name, "s");
}

TEST(RslParserTest, ParserWithoutTokeniserFails) {
    // No tokeniser is set, so Parse must raise an Exception with this message rather than return.
    RslParser parser;
    try {
        parser.Parse();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Tried to dereference NULL pointer");
    }
}

}  // namespace rsl_parser_test
}  // namespace
}  // namespace Nelo
