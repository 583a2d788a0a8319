#pragma once
// Statements of the tree. Every statement prints itself back as
// shading-language text at an indentation of tabs, each line ended by "\n".

#include <string>
#include <vector>

#include "core/owned.h"
#include "language/babel/entity.h"
#include "language/babel/expression.h"

namespace Nelo::Babel {

class UserFunction;

class Statement : public Entity {
public:
    // What a statement kind without a text of its own prints.
    virtual std::string Code(int indent) const;
};

// Statements between braces; they stand at the level of the braces.
class Block : public Statement {
public:
    // Takes every statement of the caller's vector, leaving null in its slot.
    explicit Block(std::vector<Statement*>& statements);

    std::vector<Entity*> Children() const override;
    std::string Code(int indent) const override;

    OwnedVector<Statement> statements;
};

// "uniform float x=1;" or "varying ...". The declaration belongs to a scope.
class DeclarationStatement : public Statement {
public:
    DeclarationStatement(VariableDeclaration* declaration, Expression* initialiser)
        : declaration(declaration), initialiser(initialiser, true) {}

    std::vector<Entity*> Children() const override;
    std::string Code(int indent) const override;

    VariableDeclaration* declaration;  // not owned
    OwnedPointer<Expression> initialiser;
};

class ExpressionStatement : public Statement {
public:
    explicit ExpressionStatement(Expression* expression) : expression(expression, true) {}

    std::vector<Entity*> Children() const override;
    std::string Code(int indent) const override;

    OwnedPointer<Expression> expression;
};

// A statement with a header and a body (a call or a condition).
class FlowStatement : public Statement {};

// A call with a body, such as RSL's illuminate and solar. The arguments are
// converted as a call's are.
class FunctionFlow : public FlowStatement {
public:
    FunctionFlow(Language* language, FunctionDefinition* definition, Arguments* given, Statement* body);

    std::vector<Entity*> Children() const override;
    std::string Code(int indent) const override;

    FunctionDefinition* definition;  // not owned
    Arguments arguments;
    OwnedPointer<Statement> body;
};

// Its condition and branches are its children, so that the walkers see
// inside it.
class IfStatement : public FlowStatement {
public:
    IfStatement(Expression* condition, Statement* then_branch, Statement* else_branch)
        : condition(condition, true), then_branch(then_branch, true), else_branch(else_branch, true) {}

    std::vector<Entity*> Children() const override;
    std::string Code(int indent) const override;

    OwnedPointer<Expression> condition;
    OwnedPointer<Statement> then_branch;
    OwnedPointer<Statement> else_branch;  // null without an else part
};

// The statements of a body in source order, at one indentation.
class StatementList : public Entity {
public:
    std::vector<Entity*> Children() const override;
    std::string Code(int indent) const;

    OwnedVector<Statement> statements;
};

// Stands for a user function defined in the source.
class UserFunctionStatement : public Statement {
public:
    explicit UserFunctionStatement(UserFunction* function) : function(function) {}

    std::string Code(int indent) const override;

    UserFunction* function;  // not owned
};

}  // namespace Nelo::Babel
