/*
 * Checks Rsl::Language: its data types, functions and casts in their exact table order, the
 * reading of signatures by DefineFunction, and Babel::System::FindFunction on calls. For each call
 * it checks which definition is chosen, its cast cost, and the code with the inserted casts. A
 * Language is also built during static initialisation, to show that its tables are complete at
 * that point.
 */
#include "language/rsl/language.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/errors.h"
#include "language/babel/expression.h"
#include "language/babel/system.h"

namespace Nelo::Rsl {
namespace {

using Babel::DataType;
using Babel::FunctionDefinition;

// Built during static initialisation, as the lighting application keeps its two.
Language static_language;

// Renders a definition as "result name(arg,arg)" with no spaces after commas, and with a reference
// argument marked "&". This is the format of every expected string below.
std::string Signature(const FunctionDefinition* definition) {
    return definition->result_type.Text() + " " + definition->name + "(" + definition->argument_types.Text() + ")";
}

TEST(RslLanguageTest, StaticInstanceIsComplete) {
    // Worked count for 101 functions: four arithmetic types give ten functions each (40), then ten
    // casts (50), then 51 built-ins. That makes index 100 the last built-in, transmission.
    EXPECT_EQ(static_language.data_types.Number(), 8u);
    EXPECT_EQ(static_language.functions.Number(), 101u);
    EXPECT_EQ(static_language.casts.size(), 10u);
    EXPECT_EQ(Signature(static_language.functions[100]), "color transmission(point,point)");
}

TEST(RslLanguageTest, TablesInTheirOrder) {
    Language language;
    std::vector<std::string> types;
    for (const auto* type : language.data_types) types.push_back(type->name);
    EXPECT_EQ(types, (std::vector<std::string>{"void", "float", "color", "normal", "vector", "point", "matrix", "string"}));

    std::vector<std::string> expected;
    // Each arithmetic type adds ten entries in this order: negate, the four binary operators, then
    // the five assignments. Each assignment takes its target as a reference.
    for (std::string t : {"float", "color", "normal", "vector"}) {
        expected.push_back(t + " negate(" + t + ")");
        for (const char* name : {"add", "subtract", "multiply", "divide"})
            expected.push_back(t + " " + name + "(" + t + "," + t + ")");
        for (const char* name : {"assign", "assign_add", "assign_subtract", "assign_multiply", "assign_divide"})
            expected.push_back(t + " " + name + "(" + t + "&," + t + ")");
    }
    // These are entries 40 to 49 of the function table: five casts from a reference to a value,
    // four constructors from a float, and a normal to vector cast.
    const std::vector<std::string> casts = {
        "float cast(float&)",   "color cast(color&)",   "normal cast(normal&)", "vector cast(vector&)",
        "point cast(point&)",   "color color(float)",   "normal normal(float)", "vector vector(float)",
        "point point(float)",   "vector cast(normal)",
    };
    expected.insert(expected.end(), casts.begin(), casts.end());
    for (const char* builtin : {
             "point add(point,vector)", "point add(vector,point)", "vector subtract(point,point)",
             "point subtract(point,vector)", "point assign(point&,point)", "normal assign(normal&,vector)",
             "float pow(float,float)", "color color(float,float,float)", "vector vector(float,float,float)",
             "point point(float,float,float)", "point point(float,float,float,string)", "float comp(color,float)",
             "float dot(vector,vector)", "float length(vector)", "vector normalize(vector)", "float radians(float)",
             "float degrees(float)", "float sin(float)", "float asin(float)", "float cos(float)", "float acos(float)",
             "float tan(float)", "float atan(float)", "float atan(float,float)", "float exp(float)",
             "float sqrt(float)", "float inversesqrt(float)", "float log(float)", "float log(float,float)",
             "float mod(float,float)", "float abs(float)", "float sign(float)", "float min(float,float)",
             "float max(float,float)", "float clamp(float,float,float)", "float floor(float)", "float ceil(float)",
             "float round(float)", "float step(float,float)", "color step(color,color)",
             "float smoothstep(float,float,float)", "color smoothstep(color,color,color)", "color ambient()",
             "color diffuse()", "color specular(normal,vector,float)", "void ambience()", "void solar()",
             "void solar(vector,float)", "void illuminate(point)", "void illuminate(point,vector,float)",
             "color transmission(point,point)"})
        expected.push_back(builtin);

    std::vector<std::string> actual;
    for (const FunctionDefinition* definition : language.functions) actual.push_back(Signature(definition));
    EXPECT_EQ(actual, expected);

    // The cast table points at the cast definitions of the function table.
    const int costs[] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    ASSERT_EQ(language.casts.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(language.casts[i].definition, language.functions[40 + i]) << i;
        EXPECT_EQ(language.casts[i].cost, costs[i]) << i;
    }
}

TEST(RslLanguageTest, DefineFunctionReadsSignatures) {
    Language language;
    // Spaces around the types are accepted. The new definition is appended as the last function.
    FunctionDefinition* definition = language.DefineFunction("color mix( color& , color,float )");
    EXPECT_EQ(definition, language.functions.Last());
    EXPECT_EQ(Signature(definition), "color mix(color&,color,float)");
    EXPECT_EQ(Signature(language.DefineFunction("void nothing()")), "void nothing()");
    try {
        language.DefineFunction("float f(texture)");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Data type not found: texture");
    }
    // A signature without a name and parentheses, or with an unclosed list, is rejected with an
    // Exception.
    EXPECT_THROW(language.DefineFunction("float"), Exception);
    EXPECT_THROW(language.DefineFunction("float f(float"), Exception);
}

// The RSL language with two definitions that only an exact match tells apart.
class ExtendedLanguage : public Language {
public:
    // Both overloads take one float, one by value and one by reference. Only an exact match of the
    // argument types can pick one.
    ExtendedLanguage() {
        DefineFunction("float twice(float)");
        DefineFunction("color twice(float&)");
    }
};

class RslCallTest : public ::testing::Test {
protected:
    // Declares seven global variables for the calls to use. Each appears in code as a variable, so
    // it is passed by reference until a cast is inserted.
    RslCallTest() {
        for (auto [type, name] : {std::pair{"float", "a"}, {"float", "b"}, {"color", "Cs"}, {"vector", "v"},
                                  {"point", "P"}, {"normal", "N"}, {"color", "c"}})
            system.global_scope.variables.Append(new Babel::VariableDeclaration(DataType(type, false), name, false));
    }

    // An argument: a variable by its name, or "type:literal" for a constant.
    Babel::Expression* Argument(const std::string& text) {
        // "float:0.5" gives a float Constant with text 0.5. Text without a colon is looked up with
        // RAISE_ERROR, so a misspelt variable fails the test at once.
        std::size_t colon = text.find(':');
        if (colon == std::string::npos) return new Babel::Variable(system.FindVariable(text, RAISE_ERROR));
        return new Babel::Constant(DataType(text.substr(0, colon), false), text.substr(colon + 1));
    }

    ExtendedLanguage language;
    Babel::System system{&language};
};

TEST_F(RslCallTest, ResolvesCallsAndInsertsCasts) {
    // Each case gives the call, its arguments, the expected signature, the summed cast cost, and
    // the code printed with the inserted casts.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* definition;
        int cost;
        const char* code;
    } cases[] = {
        {"step", {"float:0.5", "c"}, "color step(color,color)", 1, "step(color(0.5),cast(c))"},
        {"add", {"float:2", "v"}, "vector add(vector,vector)", 1, "add(vector(2),cast(v))"},
        {"add", {"vector:u", "vector:w"}, "vector add(vector,vector)", 0, "add(u,w)"},
        {"add", {"P", "N"}, "point add(point,vector)", 1, "add(cast(P),cast(cast(N)))"},
        {"multiply", {"Cs", "float:0.5"}, "color multiply(color,color)", 1, "multiply(cast(Cs),color(0.5))"},
        {"color", {"float:1", "float:0", "float:0"}, "color color(float,float,float)", 0, "color(1,0,0)"},
        {"color", {"float:0.5"}, "color color(float)", 0, "color(0.5)"},
        {"point", {"float:1", "float:2", "float:3", "string:\"world\""}, "point point(float,float,float,string)", 0,
         "point(1,2,3,\"world\")"},
        {"ambient", {}, "color ambient()", 0, "ambient()"},
        {"assign", {"Cs", "float:1"}, "color assign(color&,color)", 1, "assign(Cs,color(1))"},
        {"assign", {"N", "v"}, "normal assign(normal&,vector)", 0, "assign(N,cast(v))"},
        {"pow", {"a", "b"}, "float pow(float,float)", 0, "pow(cast(a),cast(b))"},
        {"illuminate", {"P"}, "void illuminate(point)", 0, "illuminate(cast(P))"},
        {"specular", {"N", "v", "float:0.1"}, "color specular(normal,vector,float)", 0,
         "specular(cast(N),cast(v),0.1)"},
        // An exact match beats an earlier candidate of cost 0.
        {"twice", {"a"}, "color twice(float&)", 0, "twice(a)"},
        {"twice", {"float:1"}, "float twice(float)", 0, "twice(1)"},
    };
    // Example, step(0.5, c): no step(float,color) exists, so color step(color,color) is chosen at
    // cost 1. The constant becomes color(0.5), and the variable c is read through cast(c).
    for (const Case& c : cases) {
        auto arguments = std::make_unique<Babel::Arguments>();
        for (const std::string& text : c.arguments) arguments->expressions.Append(Argument(text));
        FunctionDefinition* definition = system.FindFunction(c.name, arguments.get(), RAISE_ERROR);
        ASSERT_NE(definition, nullptr) << c.definition;
        EXPECT_EQ(Signature(definition), c.definition);
        // The cost is computed again from the argument types the resolved call now has. This
        // checks that FindFunction chose a definition of that cost.
        EXPECT_EQ(language.CastCost(arguments->Types(), definition->argument_types), c.cost) << c.definition;
        // The list is released, so the unique_ptr no longer deletes it; the call receives the raw
        // pointer. Its Code shows the arguments as they were rewritten.
        Babel::Function call(&language, definition, arguments.release());
        EXPECT_EQ(call.Code(), c.code) << c.definition;
        EXPECT_EQ(call.Type(), definition->result_type);
    }
}

TEST_F(RslCallTest, CallsWithoutADefinition) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"assign", {"color:c", "float:1"}},  // nothing converts to a reference
        {"add", {"P", "P"}},                 // a point never becomes a vector
        {"dot", {"Cs", "v"}},                // a color never becomes a vector
        {"add", {"v", "N", "N"}},
        {"noise", {"P"}},
    };
    for (const Case& c : cases) {
        // The arguments stay on the stack here, because nothing hands them to a call.
        Babel::Arguments arguments;
        for (const std::string& text : c.arguments) arguments.expressions.Append(Argument(text));
        // RETURN_NULL reports a failed lookup as a null result, while RAISE_ERROR reports the same
        // failure with the name and argument types in the message.
        EXPECT_EQ(system.FindFunction(c.name, &arguments, RETURN_NULL), nullptr) << c.name;
        try {
            system.FindFunction(c.name, &arguments, RAISE_ERROR);
            ADD_FAILURE() << c.name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Function not found: " + std::string(c.name) + "(" + arguments.Types().Text() + ")");
        }
    }
}

}  // namespace
}  // namespace Nelo::Rsl
