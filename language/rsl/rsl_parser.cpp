/*
 * Supplies the actions of a generated RSL parser. yy::RslParserBase sends syntax errors to the
 * tokeniser, and Nelo::RslParser builds Babel statements and expressions from owning holders,
 * resolving names through system. Each node's nesting depth is stored in levels_, keyed by the
 * node's address, from SetLevel until the parent's action reads and erases it with TakeLevel;
 * depth 1 is never stored. Holders are released only after the node that takes their pointers has
 * been built. BeginFunction pushes a scope that EndFunction pops, so the two must come in pairs.
 */
#include "language/rsl/rsl_parser.h"

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "language/rsl/language.h"
#include "language/rsl/system.h"
#include "language/rsl/user_function.h"

namespace yy {

// Debug output goes to standard error unless it is changed.
RslParserBase::RslParserBase(Nelo::RslParser& parser) : parser(parser), debug_stream_(&std::cerr) {}

RslParserBase::~RslParserBase() = default;

// The generated message is not used. The tokeniser reports a syntax error near the text of the
// current token, which Lex keeps.
void RslParserBase::Error(const std::string&) { parser.tokeniser->SyntaxErrorNear(parser.TokenText()); }

// Every parse error gets the same text.
std::string RslParserBase::Message(int) { return "syntax error"; }

}  // namespace yy

namespace Nelo {

namespace {

// For example "float&,color", as shown in Unknown function messages.
std::string TypesText(Babel::Arguments* arguments) { return arguments->Types().Text(); }

}  // namespace

RslParser::RslParser() : yy::RslParserBase(*this), tokeniser(nullptr, true) {}

RslParser::~RslParser() = default;

// Keeps the text of each token for error reports. At end of input the text is empty.
int RslParser::Lex() {
    const int token = tokeniser->yylex();
    if (token == RSL_END_OF_INPUT)
        token_text_.clear();
    else
        token_text_.assign(tokeniser->YYText(), static_cast<std::size_t>(tokeniser->YYLeng()));
    return token;
}

// System lookup tries the scopes' exact signatures first and then the language with casts. Failure
// is reported as a syntax error that lists the argument types.
Babel::FunctionDefinition* RslParser::FindFunction(const std::string& name, Babel::Arguments* arguments) {
    Babel::FunctionDefinition* definition = system->FindFunction(name, arguments, RETURN_NULL);
    if (!definition) tokeniser->SyntaxError("Unknown function: " + name + "(" + TypesText(arguments) + ")");
    return definition;
}

Babel::VariableDeclaration* RslParser::FindVariable(const std::string& name) {
    Babel::VariableDeclaration* declaration = system->FindVariable(name, RETURN_NULL);
    if (!declaration) tokeniser->SyntaxError("Unknown variable: " + name);
    return declaration;
}

// A null node gives 0, so a missing else or initialiser adds no depth. A node with no stored level
// counts as 1. A stored level is erased once it is taken.
int RslParser::TakeLevel(const void* node) {
    if (!node) return 0;
    const auto found = levels_.find(node);
    if (found == levels_.end()) return 1;
    const int level = found->second;
    levels_.erase(found);
    return level;
}

void RslParser::SetLevel(const void* node, int level) {
    // Every action that stores a level is checked here against MAX_NESTING. Level 1 is left out of
    // the map because TakeLevel already gives 1 for a node it does not know.
    if (level > MAX_NESTING) tokeniser->SyntaxError("Nested too deeply");
    if (level != 1) levels_[node] = level;
}

// The depth of the deepest argument; each argument's entry is erased.
int RslParser::TakeArgumentLevels(const Babel::Arguments& arguments) {
    int deepest = 0;
    for (const Babel::Expression* expression : arguments.expressions)
        deepest = std::max(deepest, TakeLevel(expression));
    return deepest;
}

// The statement list of the whole source is not kept: what the source
// defines lives in the system's scopes.
void RslParser::Finish(RslStatementListHolder statements) { TakeLevel(statements.get()); }

RslStatementListHolder RslParser::NewStatements() {
    auto statements = std::make_unique<Babel::StatementList>();
    // An empty list is stored at 0, so a block holding no statements gets depth 1.
    SetLevel(statements.get(), 0);
    return statements;
}

RslStatementListHolder RslParser::Append(RslStatementListHolder statements, RslStatementHolder statement) {
    // A list is as deep as its deepest statement.
    const int level = std::max(TakeLevel(statements.get()), TakeLevel(statement.get()));
    statements->statements.Append(statement.get());
    statement.release();
    SetLevel(statements.get(), level);
    return statements;
}

// The expression's depth is dropped, and the statement itself stores none, so it counts as 1 when
// its list takes it.
RslStatementHolder RslParser::ExpressionStatement(RslExpressionHolder expression) {
    TakeLevel(expression.get());
    auto statement = std::make_unique<Babel::ExpressionStatement>(expression.get());
    expression.release();
    return statement;
}

RslStatementHolder RslParser::Block(RslStatementListHolder statements) {
    // A block is one level deeper than its list. The statements are moved out in order, so the
    // block keeps their order.
    const int level = 1 + TakeLevel(statements.get());
    std::vector<Babel::Statement*> moved;
    moved.reserve(statements->statements.Number());
    while (!statements->statements.Empty()) moved.push_back(statements->statements.Release(0));
    // The block takes every pointer and leaves null entries behind.
    RslStatementHolder block;
    try {
        block = std::make_unique<Babel::Block>(moved);
    } catch (...) {
        // The released statements belong to neither the list nor the block, so they are deleted
        // here before the exception goes on.
        for (Babel::Statement* statement : moved) delete statement;
        throw;
    }
    SetLevel(block.get(), level);
    return block;
}

RslStatementHolder RslParser::If(RslExpressionHolder condition, RslStatementHolder then_branch,
                                 RslStatementHolder else_branch) {
    TakeLevel(condition.get());
    // The condition's depth is dropped. For example, a then branch at 1 and no else give max(1, 0)
    // + 1 = 2.
    const int level = 1 + std::max(TakeLevel(then_branch.get()), TakeLevel(else_branch.get()));
    auto statement = std::make_unique<Babel::IfStatement>(condition.get(), then_branch.get(), else_branch.get());
    condition.release();
    then_branch.release();
    else_branch.release();
    RslStatementHolder result(std::move(statement));
    SetLevel(result.get(), level);
    return result;
}

// Constructs such as illuminate or solar are resolved as functions by keyword and argument types.
// Only the body adds depth; the arguments' depths are dropped.
RslStatementHolder RslParser::Flow(const std::string& keyword, RslArgumentsHolder arguments,
                                   RslStatementHolder body) {
    TakeArgumentLevels(*arguments);
    const int level = 1 + TakeLevel(body.get());
    Babel::FunctionDefinition* definition = FindFunction(keyword, arguments.get());
    auto statement =
        std::make_unique<Babel::FunctionFlow>(system->language, definition, arguments.get(), body.get());
    arguments.release();
    body.release();
    RslStatementHolder result(std::move(statement));
    SetLevel(result.get(), level);
    return result;
}

Rsl::UserFunction* RslParser::BeginFunction(const Babel::DataType& kind, const std::string& name,
                                            RslParameterListHolder parameters) {
    // The function starts with no body. EndFunction sets it.
    auto function = std::make_unique<Rsl::UserFunction>(kind, name, parameters.get(), nullptr);
    parameters.release();
    // Definitions belong to the global scope wherever they are written.
    system->global_scope.functions.Append(function.get());
    Rsl::UserFunction* defined = function.release();
    // The function becomes the innermost scope, so declarations and lookups in its body go to it
    // until EndFunction pops it.
    system->scopes.Push(defined);
    return defined;
}

// Must follow BeginFunction for the same function; the pop removes the scope that BeginFunction
// pushed.
RslStatementHolder RslParser::EndFunction(Rsl::UserFunction* function, RslStatementListHolder body) {
    const int level = 1 + TakeLevel(body.get());
    function->SetBody(body.release());
    system->scopes.Pop();
    RslStatementHolder statement = std::make_unique<Babel::UserFunctionStatement>(function);
    SetLevel(statement.get(), level);
    return statement;
}

RslStatementHolder RslParser::Declare(int storage, const Babel::DataType& type, const std::string& name,
                                      RslExpressionHolder initialiser) {
    TakeLevel(initialiser.get());
    auto declaration = std::make_unique<Babel::VariableDeclaration>(type, name, false);
    // Storage 0 means varying. Any other value makes the variable uniform.
    declaration->varying = storage == 0;
    // Declared in the innermost scope: the enclosing function's scope inside a definition,
    // otherwise the global scope.
    system->CurrentScope()->variables.Append(declaration.get());
    Babel::VariableDeclaration* declared = declaration.release();
    auto statement = std::make_unique<Babel::DeclarationStatement>(declared, initialiser.get());
    initialiser.release();
    return statement;
}

RslArgumentsHolder RslParser::NewArguments(RslExpressionHolder first) {
    // A null first expression gives an empty list, for calls that take no arguments.
    if (!first) return std::make_unique<Babel::Arguments>();
    auto arguments = std::make_unique<Babel::Arguments>(first.get());
    first.release();
    return arguments;
}

RslArgumentsHolder RslParser::AppendArgument(RslArgumentsHolder arguments, RslExpressionHolder expression) {
    arguments->expressions.Append(expression.get());
    expression.release();
    return arguments;
}

RslExpressionHolder RslParser::Call(const std::string& name, RslArgumentsHolder arguments) {
    // For add(1, negate(2)): each constant counts 1, negate(2) is stored at 2, so the add call is
    // stored at 3.
    const int level = 1 + TakeArgumentLevels(*arguments);
    Babel::FunctionDefinition* definition = FindFunction(name, arguments.get());
    // The call takes the argument expressions and deletes the emptied list;
    // when it fails, the list is still ours.
    RslExpressionHolder call = std::make_unique<Babel::Function>(system->language, definition, arguments.get());
    arguments.release();
    SetLevel(call.get(), level);
    return call;
}

// Unary and binary operators become calls by name, such as negate or add.
RslExpressionHolder RslParser::Call(const std::string& name, RslExpressionHolder operand) {
    return Call(name, NewArguments(std::move(operand)));
}

RslExpressionHolder RslParser::Call(const std::string& name, RslExpressionHolder left, RslExpressionHolder right) {
    return Call(name, AppendArgument(NewArguments(std::move(left)), std::move(right)));
}

RslExpressionHolder RslParser::CallInSpace(const Babel::DataType& type, const std::string& literal,
                                           RslArgumentsHolder arguments) {
    // point "shader" (x, y, z) becomes point(x, y, z, "shader"), with the quotes removed from the
    // space name.
    RslExpressionHolder space =
        std::make_unique<Babel::Constant>(Babel::DataType("string", false), Unquote(literal));
    return Call(type.name, AppendArgument(std::move(arguments), std::move(space)));
}

RslExpressionHolder RslParser::Use(const std::string& name) {
    return std::make_unique<Babel::Variable>(FindVariable(name));
}

RslExpressionHolder RslParser::Number(const std::string& text) {
    // Every numeric literal is typed float, and its text is kept exactly as written.
    return std::make_unique<Babel::Constant>(language->ParseType("float"), text);
}

// Types named in the grammar never carry the reference flag.
Babel::DataType RslParser::Type(const char* name) const { return Babel::DataType(name, false); }

RslParameterListHolder RslParser::NewParameters(RslParameterHolder first) {
    auto parameters = std::make_unique<Babel::ParameterList>();
    if (first) return AppendParameter(std::move(parameters), std::move(first));
    return parameters;
}

RslParameterListHolder RslParser::AppendParameter(RslParameterListHolder parameters,
                                                  RslParameterHolder parameter) {
    parameters->parameters.Append(parameter.get());
    parameter.release();
    return parameters;
}

RslParameterListHolder RslParser::AppendParameters(RslParameterListHolder parameters,
                                                   RslParameterListHolder group) {
    // Moves the group's parameters over in order. Each one stays owned by a holder until it is
    // appended.
    while (!group->parameters.Empty()) {
        RslParameterHolder parameter(group->parameters.Release(0));
        parameters = AppendParameter(std::move(parameters), std::move(parameter));
    }
    return parameters;
}

// Records the storage and type for a group of parameters declared together. Parameter reads them,
// so this call must come before the group's Parameter calls.
void RslParser::SetGroup(int storage, const Babel::DataType& type) {
    group_uniform = storage != 0;
    group_type = type;
}

RslParameterHolder RslParser::Parameter(const std::string& name, RslExpressionHolder default_value) {
    // The default's depth is dropped; a parameter stores no depth of its own.
    TakeLevel(default_value.get());
    auto parameter = std::make_unique<Babel::Parameter>(group_type, name, default_value.get());
    default_value.release();
    // The same rule as Declare: storage 0 is varying, any other value is uniform.
    parameter->varying = !group_uniform;
    return parameter;
}

}  // namespace Nelo
