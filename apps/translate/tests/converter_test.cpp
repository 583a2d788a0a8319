/*
 * Tests the RSL converter by parsing small shaders and comparing the code written back for
 * expressions, template calls, parameter lists and statements with exact text. The fixture keeps
 * the language, every parsed system and every made definition for the whole test. The shaders,
 * statements and calls it hands out point into them. Failures are read back as message text
 * through MessageOf.
 */
#include "apps/translate/converter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "language/babel/statement.h"
#include "language/rsl/language.h"
#include "language/rsl/system.h"

namespace Nelo {
namespace {

using testing::MessageOf;

class ConverterTest : public ::testing::Test {
protected:
    // The parsed shader of a source.
    Babel::UserFunction& Shader(const std::string& source) {
        // Appended, so the system lives until the fixture ends and the returned reference stays
        // valid.
        systems_.Append(new Rsl::System(&language_, source, false));
        return dynamic_cast<Babel::UserFunction&>(*systems_.Last()->Definition());
    }
    // The statements of a surface shader's body.
    const OwnedVector<Babel::Statement>& Body(const std::string& body) {
        // The parameters give the body one variable of each type the cases use: x, c, p and v.
        return Shader("surface s(float x = 1; color c = 0; point p = 0; vector v = 0) {" + body + "}").body->statements;
    }
    // The text of an expression statement's expression.
    std::string ExpressionText(const std::string& statement) {
        auto& body = Body(statement);
        // Only the first statement of the body is written; a statement of another kind returns a
        // marker text instead of failing.
        auto* expression = dynamic_cast<Babel::ExpressionStatement*>(body[0]);
        if (!expression) return "(not an expression statement)";
        return converter_.ExpressionCode(expression->expression.Raw());
    }
    // A call of a definition made here, with constant arguments of its types.
    std::string CallText(const char* name, const char* types, const std::vector<const char*>& arguments) {
        // Argument types come from the comma list. Each constant takes the type at its position,
        // so a case must not pass more arguments than types.
        definitions_.Append(new Babel::FunctionDefinition(&language_, name, "float", types));
        auto* given = new Babel::Arguments;
        for (std::size_t i = 0; i < arguments.size(); ++i)
            given->expressions.Append(new Babel::Constant(*definitions_.Last()->argument_types.type[i], arguments[i]));
        Babel::Function call(&language_, definitions_.Last(), given);
        return converter_.FunctionCode(call);
    }

    Rsl::Language language_;
    OwnedVector<Rsl::System> systems_;
    OwnedVector<Babel::FunctionDefinition> definitions_;
    Rsl::Converter converter_;
};

TEST_F(ConverterTest, WritesCallsThroughTheTemplateTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"x = 1 + 2;", "x=(1)+(2)"},
        {"x = 1 - 2 / 3;", "x=(1)-((2)/(3))"},
        {"x = x * -1;", "x=(x)*(-1)"},
        {"x = -(x * 2);", "x=-((x)*(2))"},
        {"x += 1; ", "x+=1"},
        {"x -= 1;", "x-=1"},
        {"x *= 2;", "x*=2"},
        {"x /= 2;", "x/=2"},
        {"x = x;", "x=x"},  // the cast from the reference writes only its operand
        {"c = 1;", "c=color(1)"},  // the RSL language names the float to color cast "color"
        {"x = pow(x, 2);", "x=pow(x,2)"},
        {"x = v . v;", "x=(v).(v)"},
        {"p = p + v;", "p=(p)+(v)"},
        {"p = point \"world\" (1, 2, 3);", "p=point \"world\" (1,2,3)"},
        {"c = color(1, 0, x);", "c=color(1,0,x)"},  // three floats: no table entry
        {"x = clamp(x, 0, 0.5);", "x=clamp(x,0,0.5)"},
    };
    // In the expected texts, binary operands are parenthesised and compound assignments are not.
    // Each failure names its statement.
    for (const auto& [statement, expected] : cases) EXPECT_EQ(ExpressionText(statement), expected) << statement;
}

TEST_F(ConverterTest, ReplacesPlaceholdersInArgumentOrder) {
    // A placeholder inside an inserted argument is replaced by a later argument.
    EXPECT_EQ(CallText("add", "string,string", {"$1", "b"}), "(b)+(b)");
    // Placeholders beyond the arguments stay as written.
    EXPECT_EQ(CallText("assign", "float", {"a"}), "a=$1");
    // A name with no template is written as a plain call of its comma-joined arguments, also with
    // none.
    EXPECT_EQ(CallText("noise", "float,float", {"a", "b"}), "noise(a,b)");
    EXPECT_EQ(CallText("noise", "", {}), "noise()");
    // Templates are keyed by name with the argument types in parentheses; the bare "color" has no
    // entry.
    ASSERT_NE(converter_.Template("color(float,float,float,string)"), nullptr);
    EXPECT_EQ(*converter_.Template("negate"), "-($0)");
    EXPECT_EQ(converter_.Template("color"), nullptr);
}

TEST_F(ConverterTest, WritesParameters) {
    Babel::UserFunction& shader = Shader(
        "surface s(uniform float Ks; varying point c = point \"world\" (1, 0, 0); float f = -.5; color p = 1) {}");
    // The list is joined with ";\n". Storage is always written, and f, declared with none, comes
    // out uniform. Defaults follow "=" without blanks.
    EXPECT_EQ(std::string(converter_.ParameterListCode(*shader.parameters)),
              "uniform float Ks;\n"
              "varying point c=point \"world\" (1,0,0);\n"
              "uniform float f=-.5;\n"
              "uniform color p=1");
    // Absent entries are passed over.
    shader.parameters->parameters.Append(nullptr);
    // A single parameter's code has no trailing ";".
    EXPECT_EQ(std::string(converter_.ParameterCode(*shader.parameters->parameters[0])), "uniform float Ks");

    Babel::UserFunction& single = Shader("surface t(varying float w = 0) {}");
    EXPECT_EQ(std::string(converter_.ParameterListCode(*single.parameters)), "varying float w=0");
    // A shader with no parameters gives empty text, not an error.
    EXPECT_EQ(std::string(converter_.ParameterListCode(*Shader("surface u() {}").parameters)), "");
}

TEST_F(ConverterTest, WritesStatements) {
    auto& body = Body("float y = x + 1; x = y; {} { x = 2; float z; } if (x) x = 1;");
    // A block is written as tab, brace, line feed, then each inner statement on its own
    // tab-indented line, then a closing brace at line start.
    const std::vector<std::string> expected = {"float y=(x)+(1);", "x=y;", "\t{\n}", "\t{\n\tx=2;\n\tfloat z;\n}"};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(converter_.StatementCode(body[i]), expected[i]);
    // if statements have no writer; the message names the statement's class.
    EXPECT_EQ(MessageOf([&] { converter_.StatementCode(body[4]); }),
              "Unknown statement type: Nelo::Babel::IfStatement");
    EXPECT_EQ(MessageOf([&] { converter_.StatementCode(nullptr); }), "Tried to dereference NULL pointer");

    Babel::UserFunction& light = Shader("light l() { illuminate(Ps) { Cl = 1; } }");
    // illuminate writes its call followed by its body as a block. The float assigned to Cl passes
    // through the color cast.
    EXPECT_EQ(converter_.StatementCode(light.body->statements[0]), "illuminate(Ps)\n\t{\n\tCl=color(1);\n}");

    // An expression statement with no expression and a null expression fail differently: the first
    // reports a null dereference, the second an unknown expression type.
    Babel::ExpressionStatement empty(nullptr);
    EXPECT_EQ(MessageOf([&] { converter_.StatementCode(&empty); }), "Tried to dereference NULL pointer");
    EXPECT_EQ(MessageOf([&] { converter_.ExpressionCode(nullptr); }), "Unknown expression type");
}

}  // namespace
}  // namespace Nelo
