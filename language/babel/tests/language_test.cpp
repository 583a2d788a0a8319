/*
 * Exercises the Babel language core through TinyLanguage: type parsing, cast lookup and costs,
 * overload resolution, scope lookup, and the System's search from the innermost scope outwards.
 * Google Test builds a fresh fixture for each test, so functions one test adds (promote, f, g, h)
 * never reach another. Indices into language.functions follow the TinyLanguage constructor's
 * order: [0] is the float dereferencing cast, [1] the color one, [2] the float-to-color promotion.
 * Failures are checked by their message text through MessageOf.
 */
#include "language/babel/language.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "language/babel/statement.h"
#include "language/babel/system.h"
#include "core/tests/scratch_directory.h"
#include "language/babel/tests/tiny_language.h"

namespace Nelo::Babel {
namespace {

using Nelo::testing::MessageOf;

class LanguageTest : public ::testing::Test {
protected:
    // Turns comma-separated type text into a TypeList. Empty entries are dropped, so "" gives a
    // list of no types.
    TypeList Types(const char* text) { return language.ParseTypeList(text); }

    TinyLanguage language;
};

TEST_F(LanguageTest, ParsesTypes) {
    struct Case {
        const char* text;
        DataType type;
    } cases[] = {
        {"float", {"float", false}}, {" float ", {"float", false}}, {"float &", {"float", true}},
        {"color&", {"color", true}}, {" color", {"color", false}},  {"\tstring\r\n&\n", {"string", true}},
    };
    // Blanks, tabs and line breaks around the name and before the & are ignored. A trailing & sets
    // the reference flag.
    for (const Case& c : cases) EXPECT_EQ(language.ParseType(c.text), c.type) << c.text;

    struct Failure {
        const char* text;
        const char* message;
    } failures[] = {
        {"&", "Data type not found: "},     {"", "Data type not found: "},
        {"float&&", "Data type not found: float&"}, {"Float", "Data type not found: Float"},
    };
    // The message names what is left after one trailing & is stripped, so "float&&" reports
    // "float&", and "&" and "" report an empty name.
    for (const Failure& f : failures)
        EXPECT_EQ(MessageOf([&] { language.ParseType(f.text); }), f.message) << f.text;

    EXPECT_EQ(Types("").type.Number(), 0u);
    // Empty entries between commas are skipped. An entry made only of blanks, as in the next
    // check, is parsed as a name and fails.
    EXPECT_EQ(Types(",float,,color&,").Text(), "float,color&");
    EXPECT_EQ(MessageOf([&] { Types("float, ,color"); }), "Data type not found: ");
    // ambient was defined with the argument text "", so it takes no arguments.
    EXPECT_EQ(language.ambient->argument_types.type.Number(), 0u);
    EXPECT_EQ(language.FindDataType("nothing", RETURN_NULL), nullptr);
}

// FindCast returns the cost and sets cast through its reference parameter.
TEST_F(LanguageTest, FindCastIgnoresTheReferenceFlagOfItsSource) {
    FunctionDefinition* cast = nullptr;
    // float to color is found through the promotion functions[2] at cost 1.
    EXPECT_EQ(language.FindCast({"float", false}, {"color", false}, cast), 1);
    EXPECT_EQ(cast, language.functions[2]);
    // A float variable reaches color through the same promotion at the same cost.
    EXPECT_EQ(language.FindCast({"float", true}, {"color", false}, cast), 1);
    EXPECT_EQ(cast, language.functions[2]);
    // Because the source's reference flag is ignored, a color value matches the color&
    // dereferencing cast, functions[1], at cost 0.
    EXPECT_EQ(language.FindCast({"color", false}, {"color", false}, cast), 0);
    EXPECT_EQ(cast, language.functions[1]);
    // Nothing converts to a reference or from a color to a float.
    EXPECT_EQ(language.FindCast({"color", false}, {"color", true}, cast), 0);
    // On failure cast is reset to null; it does not keep the earlier match.
    EXPECT_EQ(cast, nullptr);
    EXPECT_EQ(language.FindCast({"color", true}, {"float", false}, cast), 0);
    EXPECT_EQ(cast, nullptr);

    // The first of two alike entries wins.
    language.AddCast(language.AddFunction("promote", "color", "float"), 5);
    // promote adds a second float-to-color entry at cost 5. The lookup still answers with the
    // earlier entry, named color, at its cost 1.
    EXPECT_EQ(language.FindCast({"float", false}, {"color", false}, cast), 1);
    EXPECT_EQ(cast->name, "color");

    // AddCast asserts on any function that does not take exactly one argument; add_float takes
    // two.
    EXPECT_EQ(MessageOf([&] { language.AddCast(language.add_float, 0); }),
              "Assert failed: function_definition->argument_types.type.Number()==1");
}

// CastCost adds the cost at each position and gives -1 as soon as any position has no cast.
TEST_F(LanguageTest, CastCosts) {
    struct Case {
        const char* have;
        const char* need;
        int cost;
    } cases[] = {
        {"float,color", "float,color", 0},  {"", "", 0},
        {"float&,color&", "float,color", 0},  // variables passed for values
        {"float,float&", "color,color", 2},   // no chain: float& to color is one promotion
        {"float", "float&", -1},              // nothing converts to a reference
        {"color,float", "float,float", -1},
    };
    // For example, "float,float&" to "color,color" promotes each float at cost 1, a total of 2.
    for (const Case& c : cases) EXPECT_EQ(language.CastCost(Types(c.have), Types(c.need)), c.cost) << c.have;
    // A difference in length is asserted, not answered with -1.
    EXPECT_EQ(MessageOf([&] { language.CastCost(Types("float"), Types("float,float")); }),
              "Assert failed: have.type.Number()==need.type.Number()");

    // FindCasts gives one entry per position: the promotion for float to color, the dereferencing
    // cast for color& to color, and null where the types already match.
    std::vector<FunctionDefinition*> casts = language.FindCasts(Types("float,color&,color"), Types("color,color,color"));
    EXPECT_EQ(casts, (std::vector<FunctionDefinition*>{language.functions[2], language.functions[1], nullptr}));
    EXPECT_EQ(MessageOf([&] { language.FindCasts(Types("color&"), Types("float")); }),
              "Impossible cast required from color& to float");
    EXPECT_EQ(MessageOf([&] { language.FindCasts(Types(""), Types("float")); }),
              "Assert failed: have.type.Number()==need.type.Number()");
}

TEST_F(LanguageTest, OverloadResolution) {
    // A cost-0 candidate first, an exact match after it.
    FunctionDefinition* by_value = language.AddFunction("f", "float", "float");
    // This candidate takes a reference, so only a float variable matches it with no cast.
    FunctionDefinition* by_reference = language.AddFunction("f", "color", "float&");
    // Two candidates of equal cost: the first one defined wins.
    FunctionDefinition* first = language.AddFunction("g", "float", "color,float");
    FunctionDefinition* second = language.AddFunction("g", "color", "float,color");
    FunctionDefinition* two = language.AddFunction("h", "float", "float,float");
    struct Case {
        const char* name;
        const char* types;
        FunctionDefinition* expected;
    } cases[] = {
        {"f", "float&", by_reference},  // an exact match beats an earlier cost-0 candidate
        {"f", "float", by_value},
        {"g", "float,float", first},
        {"add", "float&,color", language.add_color},
        {"add", "float&,float&", language.add_float},
        {"h", "float", nullptr},        // another parameter count is never a candidate
        {"add", "color,string", nullptr},
        {"missing", "", nullptr},
    };
    // For add(float&,color), add_float would need color to float, which has no cast. add_color
    // wins at cost 1 by promoting the float variable.
    for (const Case& c : cases)
        EXPECT_EQ(language.FindFunction(c.name, Types(c.types), RETURN_NULL), c.expected) << c.name << c.types;
    (void)second;
    (void)two;
    // CREATE_IF_MISSING creates nothing here and answers null, as RETURN_NULL does.
    EXPECT_EQ(language.FindFunction("h", Types("float"), CREATE_IF_MISSING), nullptr);
    // The language's message names only the function, not the argument types.
    EXPECT_EQ(MessageOf([&] { language.FindFunction("h", Types("float"), RAISE_ERROR); }), "Function not found: h");

    // Resolution also works from argument expressions: a float constant and a color constant
    // choose add_color through the promotion.
    Arguments arguments(new Constant({"float", false}, "1"), new Constant({"color", false}, "c"));
    EXPECT_EQ(language.FindFunction("add", &arguments, RAISE_ERROR), language.add_color);

    // An empty FunctionFactory has no candidates. Its message lists the argument types, unlike the
    // Language's message.
    FunctionFactory nothing;
    EXPECT_EQ(nothing.FindFunction("f", Types("float&,color"), RETURN_NULL), nullptr);
    EXPECT_EQ(MessageOf([&] { nothing.FindFunction("f", Types("float&,color"), RAISE_ERROR); }),
              "No such function: f(float&,color)");
}

TEST_F(LanguageTest, ScopesFindExactNames) {
    Scope scope;
    scope.variables.Append(new VariableDeclaration({"float", false}, "x", false));
    scope.variables.Append(new VariableDeclaration({"color", false}, "x", false));
    auto* f = new FunctionDefinition(&language, "f", "float", "float,color");
    scope.functions.Append(f);

    // Of two declarations named x, the first one appended is returned. The lookup is
    // case-sensitive, as the next check shows.
    EXPECT_EQ(scope.FindVariable("x", RAISE_ERROR), scope.variables[0]);
    EXPECT_EQ(scope.FindVariable("X", RETURN_NULL), nullptr);
    EXPECT_EQ(MessageOf([&] { scope.FindVariable("y", RAISE_ERROR); }), "Variable not found: y");
    EXPECT_EQ(scope.FindFunction("f", Types("float,color"), RAISE_ERROR), f);
    // No casts in a scope: a reference flag alone makes another signature.
    EXPECT_EQ(scope.FindFunction("f", Types("float&,color"), RETURN_NULL), nullptr);
    // A call with a different number of arguments finds nothing, even though the name f exists.
    EXPECT_EQ(MessageOf([&] { scope.FindFunction("f", Types("float"), RAISE_ERROR); }), "Function not found: f");
}

TEST_F(LanguageTest, SystemLooksUpInnermostFirstThenTheLanguage) {
    System system(&language);
    // With nothing pushed, the current scope is the global scope.
    EXPECT_EQ(system.CurrentScope(), &system.global_scope);
    system.global_scope.variables.Append(new VariableDeclaration({"float", false}, "x", false));
    system.global_scope.variables.Append(new VariableDeclaration({"float", false}, "g", false));

    auto* parameters = new ParameterList;
    parameters->parameters.Append(new Parameter({"color", false}, "x", nullptr));
    auto* user = new UserFunction({"color", false}, "add", parameters, new StatementList);
    system.global_scope.functions.Append(user);
    // Pushing the user function makes it the innermost scope. Its parameter x shows up as
    // user->variables[0].
    system.scopes.Push(user);
    EXPECT_EQ(system.CurrentScope(), user);

    // The parameter x hides the global x. The name g is not in the inner scope, so the lookup
    // falls through to the global scope.
    EXPECT_EQ(system.FindVariable("x", RAISE_ERROR), user->variables[0]);
    EXPECT_EQ(system.FindVariable("g", RAISE_ERROR), system.global_scope.variables[1]);
    EXPECT_EQ(system.FindVariable("none", RETURN_NULL), nullptr);
    EXPECT_EQ(MessageOf([&] { system.FindVariable("none", RAISE_ERROR); }), "Variable not found: none");

    // A user function with exactly the argument types wins over a built-in;
    // otherwise the language resolves with casts.
    Arguments one_color(new Constant({"color", false}, "c"));
    // The user add takes exactly one color, so it wins before the language is asked.
    EXPECT_EQ(system.FindFunction("add", &one_color, RAISE_ERROR), user);
    Arguments two_floats(new Constant({"float", false}, "1"), new Variable(system.global_scope.variables[0]));
    // A float constant and a float variable do not match the one-argument user add. The language
    // resolves them to add_float, dereferencing the variable at cost 0.
    EXPECT_EQ(system.FindFunction("add", &two_floats, RAISE_ERROR), language.add_float);
    Arguments float_ref(new Variable(system.global_scope.variables[0]), new Constant({"string", false}, "s"));
    EXPECT_EQ(system.FindFunction("add", &float_ref, RETURN_NULL), nullptr);
    EXPECT_EQ(system.FindFunction("add", &float_ref, CREATE_IF_MISSING), nullptr);
    // The System's message lists the argument types, float& for the variable.
    EXPECT_EQ(MessageOf([&] { system.FindFunction("add", &float_ref, RAISE_ERROR); }),
              "Function not found: add(float&,string)");

    // After the pop, the global x is found again. The user function is still found, because it was
    // appended to the global scope.
    system.scopes.Pop();
    EXPECT_EQ(system.FindVariable("x", RAISE_ERROR), system.global_scope.variables[0]);
    EXPECT_EQ(system.FindFunction("add", &one_color, RAISE_ERROR), user);
}

}  // namespace
}  // namespace Nelo::Babel
