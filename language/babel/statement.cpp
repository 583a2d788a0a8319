/*
 * Prints statements back as text and lists their children for the tree walks. Each Code emits
 * lines prefixed by indent tabs. If statements and flow statements print their header at indent
 * and their parts at indent+1, while a Block prints both its braces and its statements at the
 * indent it is given. Children returns only the non-null owned parts, except in FunctionFlow,
 * which lists its body unconditionally through Pointer().
 */
#include "language/babel/statement.h"

#include "core/string.h"
#include "language/babel/function_definition.h"

namespace Nelo::Babel {

namespace {

std::string Tabs(int n) { return Repeat("\t", n); }

}  // namespace

// The fallback text for statement kinds that do not override Code, such as a bare FlowStatement.
std::string Statement::Code(int) const { return "BLUGH"; }

Block::Block(std::vector<Statement*>& given) {
    // Nulling each slot moves ownership, so a caller that later deletes its vector's entries
    // deletes nothing twice.
    for (Statement*& statement : given) {
        statements.Append(statement);
        statement = nullptr;
    }
}

std::vector<Entity*> Block::Children() const { return NonNullEntities(statements); }

std::string Block::Code(int indent) const {
    std::string text = Tabs(indent) + "{\n";
    // Null slots are skipped, in the same way as in StatementList.
    for (const Statement* statement : statements)
        if (statement) text += statement->Code(indent);
    return text + Tabs(indent) + "}\n";
}

std::vector<Entity*> DeclarationStatement::Children() const {
    if (initialiser.IsNull()) return {};
    return {initialiser.Raw()};
}

std::string DeclarationStatement::Code(int indent) const {
    // The storage class is read from the declaration when printing, so changing the declaration
    // afterwards changes the text.
    std::string text = Tabs(indent) + (declaration->varying ? "varying " : "uniform ") + declaration->type.Text() +
                       " " + declaration->name;
    if (!initialiser.IsNull()) text += "=" + initialiser->Code();
    return text + ";\n";
}

std::vector<Entity*> ExpressionStatement::Children() const {
    if (expression.IsNull()) return {};
    return {expression.Raw()};
}

// A null expression raises "Tried to dereference NULL pointer" here, although Children returns
// empty for it.
std::string ExpressionStatement::Code(int indent) const { return Tabs(indent) + expression->Code() + ";\n"; }

FunctionFlow::FunctionFlow(Language* language, FunctionDefinition* definition, Arguments* given, Statement* body)
    : definition(definition) {
    if (given) {
        // ConvertArguments wraps each argument in its cast, as the "cast(c)" text in the tests
        // shows. If it raises, the delete and the body's Set are never reached, so both stay with
        // the caller.
        ConvertArguments(language, definition, *given, arguments);
        delete given;
    } else {
        // A missing list is converted as an empty one, so the argument count is still checked
        // against the definition.
        Arguments none;
        ConvertArguments(language, definition, none, arguments);
    }
    this->body.Set(body, true);
}

std::vector<Entity*> FunctionFlow::Children() const {
    // Pointer() raises "Returning a NULL pointer" for a null body.
    return {const_cast<Arguments*>(&arguments), body.Pointer()};
}

std::string FunctionFlow::Code(int indent) const {
    return Tabs(indent) + definition->name + "(" + arguments.Code() + ")\n" + body->Code(indent + 1);
}

std::vector<Entity*> IfStatement::Children() const {
    std::vector<Entity*> children;
    // Null parts are left out, so an if without an else has two children.
    for (Entity* child : {static_cast<Entity*>(condition.Raw()), static_cast<Entity*>(then_branch.Raw()),
                          static_cast<Entity*>(else_branch.Raw())})
        if (child) children.push_back(child);
    return children;
}

std::string IfStatement::Code(int indent) const {
    // A branch that is a Block prints its braces at indent+1 too, e.g.
    // "\telse\n\t\t{\n\t\t2;\n\t\t}\n" at indent 1.
    std::string text = Tabs(indent) + "if(" + condition->Code() + ")\n" + then_branch->Code(indent + 1);
    if (!else_branch.IsNull()) text += Tabs(indent) + "else\n" + else_branch->Code(indent + 1);
    return text;
}

std::vector<Entity*> StatementList::Children() const { return NonNullEntities(statements); }

std::string StatementList::Code(int indent) const {
    std::string text;
    for (const Statement* statement : statements)
        if (statement) text += statement->Code(indent);
    return text;
}

// Delegates to the function it does not own, which must outlive this statement.
std::string UserFunctionStatement::Code(int indent) const { return function->Code(indent); }

}  // namespace Nelo::Babel
