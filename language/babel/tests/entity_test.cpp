/*
 * Checks the printed text of statements, expressions and user functions, the ownership left after
 * a failed construction, and the tree walks, all against the functions of TinyLanguage. The
 * fixture provides helpers that build float constants and variable uses, plus two declarations, x
 * (float) and c (color), both uniform at the start. MessageOf runs a callable and returns the
 * message of the error it raises.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/errors.h"
#include "core/log.h"
#include "language/babel/entity.h"
#include "language/babel/expression.h"
#include "language/babel/function_definition.h"
#include "language/babel/statement.h"
#include "core/tests/scratch_directory.h"
#include "language/babel/tests/tiny_language.h"

namespace Nelo::Babel {
namespace {

using Nelo::testing::MessageOf;

class EntityTest : public ::testing::Test {
public:
    // Each helper returns a new node; the node that receives it takes ownership.
    Constant* Float(const char* text) { return new Constant(DataType("float", false), text); }
    Variable* Use(VariableDeclaration& declaration) { return new Variable(&declaration); }

    TinyLanguage language;
    // The false flag makes the declaration uniform, as "uniform float x;" below shows.
    VariableDeclaration x{DataType("float", false), "x", false};
    VariableDeclaration c{DataType("color", false), "c", false};
};

TEST_F(EntityTest, StatementTexts) {
    std::vector<Statement*> none;
    // An empty vector gives a block that prints only its braces.
    Block empty(none);
    EXPECT_EQ(empty.Code(0), "{\n}\n");
    EXPECT_EQ(empty.Code(2), "\t\t{\n\t\t}\n");

    DeclarationStatement declaration(&x, nullptr);
    EXPECT_EQ(declaration.Code(0), "uniform float x;\n");
    // The statement reads the flag at print time. Each test gets a fresh fixture, so this change
    // stays within this test.
    x.varying = true;
    EXPECT_EQ(declaration.Code(1), "\tvarying float x;\n");
    DeclarationStatement initialised(&c, new Function(&language, language.ambient, new Arguments()));
    EXPECT_EQ(initialised.Code(0), "uniform color c=ambient();\n");

    IfStatement lone_if(Use(x), new ExpressionStatement(Float("1")), nullptr);
    // The then branch prints at indent+1, and there is no "else" line when the else branch is
    // null.
    EXPECT_EQ(lone_if.Code(0), "if(x)\n\t1;\n");
    std::vector<Statement*> branch = {new ExpressionStatement(Float("2"))};
    IfStatement if_else(Use(x), new ExpressionStatement(Float("1")), new Block(branch));
    // The else Block prints at indent 2: its braces and its statement alike.
    EXPECT_EQ(if_else.Code(1), "\tif(x)\n\t\t1;\n\telse\n\t\t{\n\t\t2;\n\t\t}\n");

    std::vector<Statement*> body = {new ExpressionStatement(Use(x))};
    FunctionFlow flow(&language, language.shade, new Arguments(Use(c)), new Block(body));
    // The argument c, a variable, is wrapped in cast(...). The header prints at indent 1 and the
    // Block body at indent 2.
    EXPECT_EQ(flow.Code(1), "\tshade(cast(c))\n\t\t{\n\t\tx;\n\t\t}\n");

    StatementList list;
    list.statements.Append(new ExpressionStatement(Float("1")));
    // The null slot prints nothing.
    list.statements.Append(nullptr);
    list.statements.Append(new DeclarationStatement(&c, nullptr));
    EXPECT_EQ(list.Code(1), "\t1;\n\tuniform color c;\n");

    // A statement kind without a text of its own.
    EXPECT_EQ(FlowStatement().Code(3), "BLUGH");
}

TEST_F(EntityTest, BlockTakesTheCallersStatements) {
    std::vector<Statement*> statements = {new ExpressionStatement(Float("1")), new ExpressionStatement(Float("2"))};
    Block block(statements);
    // The caller's vector keeps its size, but every slot is emptied.
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0], nullptr);
    EXPECT_EQ(statements[1], nullptr);
    EXPECT_EQ(block.statements.Number(), 2u);
    EXPECT_EQ(block.Code(0), "{\n1;\n2;\n}\n");
}

TEST_F(EntityTest, ExpressionsAndTypes) {
    Function call(&language, language.ambient, new Arguments());
    EXPECT_EQ(call.Code(), "ambient()");
    EXPECT_EQ(call.arguments.Code(), "");
    // A call's type is the result type of its definition.
    EXPECT_EQ(call.Type(), DataType("color", false));

    // A variable is always an lvalue, whatever its declaration says.
    VariableDeclaration reference(DataType("float", true), "r", false);
    // Both variables report float&, whether or not their declarations are references.
    EXPECT_EQ(Variable(&x).Type(), DataType("float", true));
    EXPECT_EQ(Variable(&reference).Type(), DataType("float", true));
    EXPECT_EQ(Variable(&x).Code(), "x");
    EXPECT_EQ(Constant(DataType("string", false), "\"s\"").Code(), "\"s\"");

    Arguments arguments(Use(x), Float("2"));
    // Variable x contributes "float&" and the constant contributes "float", joined with "," and no
    // blanks.
    EXPECT_EQ(arguments.Types().Text(), "float&,float");
    EXPECT_EQ(arguments.Code(), "x,2");
}

TEST_F(EntityTest, CallsInsertCastsForEveryDifferingArgument) {
    struct Case {
        std::string name;
        std::function<Arguments*(EntityTest&)> arguments;
        FunctionDefinition* TinyLanguage::*definition;
        const char* code;
    } cases[] = {
        {"exact types keep their order", [](EntityTest& t) { return new Arguments(t.Float("1"), t.Float("2")); },
         &TinyLanguage::add_float, "add(1,2)"},
        {"variables are dereferenced", [](EntityTest& t) { return new Arguments(t.Use(t.x), t.Float("2")); },
         &TinyLanguage::add_float, "add(cast(x),2)"},
        {"promotion around a dereference", [](EntityTest& t) { return new Arguments(t.Use(t.x), t.Use(t.c)); },
         &TinyLanguage::add_color, "add(color(cast(x)),cast(c))"},
        {"a reference parameter takes the variable", [](EntityTest& t) { return new Arguments(t.Use(t.c), t.Float("1")); },
         &TinyLanguage::assign, "assign(c,color(1))"},
    };
    // Each case builds a call with fresh arguments. After conversion, the argument types must
    // equal the definition's exactly, so every differing position has been cast.
    for (const Case& test : cases) {
        Function call(&language, language.*test.definition, test.arguments(*this));
        EXPECT_EQ(call.Code(), test.code) << test.name;
        EXPECT_EQ(call.arguments.Types(), (language.*test.definition)->argument_types) << test.name;
    }
}

TEST_F(EntityTest, FailedCallLeavesTheArgumentsToTheCaller) {
    struct Case {
        FunctionDefinition* TinyLanguage::*definition;
        const char* message;
    } cases[] = {
        {&TinyLanguage::add_float, "Impossible cast required from color& to float"},
        {&TinyLanguage::shade, "Assert failed: have.type.Number()==need.type.Number()"},
    };
    for (const Case& test : cases) {
        // The unique_ptr keeps ownership; the call gets only the raw pointer. Keeping the second
        // expression lets the test check that the failed construction neither deleted nor moved
        // it.
        auto given = std::make_unique<Arguments>(Float("1"), Use(c));
        Expression* second = given->expressions[1];
        // For add_float, color& has no cast to float. For shade, two arguments meet a
        // one-parameter definition, so the count assert raises.
        EXPECT_EQ(MessageOf([&] { Function(&language, language.*test.definition, given.get()); }), test.message);
        ASSERT_EQ(given->expressions.Number(), 2u);
        EXPECT_EQ(given->expressions[1], second);
    }
    auto given = std::make_unique<Arguments>(Float("1"));
    auto body = std::make_unique<ExpressionStatement>(Float("2"));
    // ambient takes no arguments, so one argument trips the count assert before the body is taken.
    // Both the arguments and the body stay owned by their unique_ptrs.
    EXPECT_EQ(MessageOf([&] { FunctionFlow(&language, language.ambient, given.get(), body.get()); }),
              "Assert failed: have.type.Number()==need.type.Number()");
    EXPECT_EQ(given->expressions.Number(), 1u);
}

TEST_F(EntityTest, NullMembersRaise) {
    ExpressionStatement statement(nullptr);
    // Printing raises on the null expression, while Children simply returns empty.
    EXPECT_EQ(MessageOf([&] { statement.Code(0); }), "Tried to dereference NULL pointer");
    EXPECT_TRUE(statement.Children().empty());
    IfStatement no_condition(nullptr, new ExpressionStatement(Float("1")), nullptr);
    EXPECT_EQ(MessageOf([&] { no_condition.Code(0); }), "Tried to dereference NULL pointer");
    IfStatement no_branch(Float("1"), nullptr, nullptr);
    EXPECT_EQ(MessageOf([&] { no_branch.Code(0); }), "Tried to dereference NULL pointer");
    FunctionFlow flow(&language, language.ambient, new Arguments(), nullptr);
    EXPECT_EQ(MessageOf([&] { flow.Code(0); }), "Tried to dereference NULL pointer");
    // Printing fails on the null body, and Children fails too, because FunctionFlow uses Pointer()
    // for its body.
    EXPECT_EQ(MessageOf([&] { flow.Children(); }), "Returning a NULL pointer");
}

// An entity that lists one child twice, as a shared node would appear.
class Twice : public Entity {
public:
    explicit Twice(Entity* child) : child_(child) {}
    // The null entry in the middle is meant to be skipped by the walk.
    std::vector<Entity*> Children() const override { return {child_, nullptr, child_}; }

private:
    Entity* child_;
};

TEST_F(EntityTest, AllEntitiesWalksBreadthFirstOnce) {
    Constant lone(DataType("float", false), "1");
    // A node without children is walked as itself alone.
    EXPECT_EQ(AllEntities(&lone), std::vector<Entity*>{&lone});

    Constant shared(DataType("float", false), "2");
    Twice twice(&shared);
    // The duplicate child appears once and the null entry is dropped.
    EXPECT_EQ(AllEntities(&twice), (std::vector<Entity*>{&twice, &shared}));

    Function call(&language, language.add_float, new Arguments(Use(x), Float("3")));
    // A call's only child is its argument list.
    ASSERT_EQ(call.Children().size(), 1u);
    EXPECT_EQ(call.Children()[0], &call.arguments);
    Function* cast = dynamic_cast<Function*>(call.arguments.expressions[0]);
    ASSERT_NE(cast, nullptr);
    // Breadth-first: the call, its arguments, then both argument expressions (the cast and the
    // constant 3), then the cast's arguments and finally the variable inside them.
    std::vector<Entity*> expected = {&call, &call.arguments, cast, call.arguments.expressions[1], &cast->arguments,
                                     cast->arguments.expressions[0]};
    EXPECT_EQ(AllEntities(&call), expected);
}

TEST_F(EntityTest, UsedVariablesSeeInsideIfAndFlowStatements) {
    VariableDeclaration a(DataType("color", false), "a", false);
    VariableDeclaration b(DataType("float", false), "b", false);
    VariableDeclaration unused(DataType("float", false), "u", false);
    std::vector<Statement*> flow_body = {new ExpressionStatement(Use(b))};
    std::vector<Statement*> then_body = {
        new FunctionFlow(&language, language.shade, new Arguments(Use(a)), new Block(flow_body)),
        new DeclarationStatement(&unused, nullptr)};
    StatementList list;
    list.statements.Append(new IfStatement(Use(x), new Block(then_body), new ExpressionStatement(Use(c))));
    list.statements.Append(new ExpressionStatement(Use(x)));

    // u appears only in a declaration without an initialiser and is not counted. a is found in the
    // flow's arguments, b in the flow's body, and c in the else branch.
    EXPECT_EQ(UsedVariables(&list), (std::set<VariableDeclaration*>{&x, &c, &a, &b}));
    std::vector<Entity*> all = AllEntities(&list);
    // The walk reaches the FunctionFlow nested inside the if's then Block.
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](Entity* e) { return dynamic_cast<FunctionFlow*>(e); }));
}

TEST_F(EntityTest, UserFunctionsAndParameters) {
    auto* parameters = new ParameterList;
    auto* ka = new Parameter(DataType("float", false), "Ka", Float("1"));
    // Ka is printed as uniform; Cs keeps the default, varying.
    ka->varying = false;
    parameters->parameters.Append(ka);
    parameters->parameters.Append(new Parameter(DataType("color", true), "Cs", nullptr));
    UserFunction function(DataType("color", false), "s", parameters, nullptr);

    EXPECT_EQ(ka->Code(), "uniform float Ka=1");
    EXPECT_EQ(parameters->Code(), "uniform float Ka=1,varying color& Cs");
    // The signature follows the parameters in order and keeps Cs's reference form.
    EXPECT_EQ(function.argument_types.Text(), "float,color&");
    ASSERT_EQ(function.variables.Number(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(function.variables[i]->name, parameters->parameters[i]->name);
        EXPECT_EQ(function.variables[i]->type, parameters->parameters[i]->type);
        EXPECT_TRUE(function.variables[i]->parameter);
        // False even for Cs, whose parameter is varying, because the declarations do not take the
        // parameter's flag.
        EXPECT_FALSE(function.variables[i]->varying);
    }
    // Without a body it can be neither printed nor walked.
    EXPECT_EQ(MessageOf([&] { function.Code(0); }), "Tried to dereference NULL pointer");
    EXPECT_EQ(MessageOf([&] { function.Children(); }), "Returning a NULL pointer");

    auto* body = new StatementList;
    body->statements.Append(new ExpressionStatement(Use(*function.variables[0])));
    function.SetBody(body);
    // At indent 1 the header gets one tab, and the braces and the body statement get two.
    EXPECT_EQ(function.Code(1), "\tcolor s(uniform float Ka=1,varying color& Cs)\n\t\t{\n\t\tKa;\n\t\t}\n");
    EXPECT_EQ(UserFunctionStatement(&function).Code(0),
              "color s(uniform float Ka=1,varying color& Cs)\n\t{\n\tKa;\n\t}\n");
    // Replacing an owned body deletes the old one, so nothing leaks here.
    function.SetBody(new StatementList);  // the old body is deleted

    UserFunction surface(DataType("void", false), "s", new ParameterList, new StatementList);
    EXPECT_EQ(surface.Code(0), "void s()\n\t{\n\t}\n");
    // Both the parameter list and the body are listed.
    EXPECT_EQ(surface.Children().size(), 2u);

    // Through its scope part the whole user function goes (the sanitizers
    // check the size and the leaks).
    Scope* as_scope = new UserFunction(DataType("void", false), "f", new ParameterList, new StatementList);
    // Deleting through Scope* reaches UserFunction's destructor through the virtual destructor
    // declared in FunctionFactory.
    delete as_scope;

    auto orphan = std::make_unique<StatementList>();
    // The null parameter list raises, and the orphan, still owned by its unique_ptr, must not be
    // deleted by the failed construction.
    EXPECT_EQ(MessageOf([&] { UserFunction(DataType("void", false), "f", nullptr, orphan.get()); }),
              "Tried to dereference NULL pointer");
}

TEST_F(EntityTest, DumpTreeWritesClassNamesToTheDebugLog) {
    std::vector<Statement*> statements = {new ExpressionStatement(Float("1"))};
    Block block(statements);
    // The debug log writes to stderr, which is captured until the log is disabled again.
    GlobalDebugLog().Enable();
    ::testing::internal::CaptureStderr();
    // Each nested level adds four spaces after "debug: ".
    DumpTree(&block);
    GlobalDebugLog().Disable();
    std::string output = ::testing::internal::GetCapturedStderr();
    // Each line as the log decorates it: its name, then the text.
    EXPECT_EQ(output,
              "debug: Babel::Block\n"
              "debug:     Babel::ExpressionStatement\n"
              "debug:         Babel::Constant\n");
}

}  // namespace
}  // namespace Nelo::Babel
