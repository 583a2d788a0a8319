#pragma once
// Expressions of the tree: literal constants, variable references and calls.
// Every expression prints itself back as shading-language text.

#include <memory>
#include <string>

#include "core/owned.h"
#include "language/babel/data_type.h"
#include "language/babel/entity.h"

namespace Nelo::Babel {

class FunctionDefinition;
class Language;

// A declared variable: a shader parameter, a global or a local. Owned by the
// scope that declares it.
class VariableDeclaration {
public:
    VariableDeclaration(DataType type, const std::string& name, bool parameter)
        : type(std::move(type)), name(name), parameter(parameter) {}
    virtual ~VariableDeclaration() = default;

    DataType type;
    std::string name;
    // Set for the declarations a user function makes for its own parameters.
    bool parameter = false;
    // Set for varying storage, clear for uniform.
    bool varying = false;
};

class Expression : public Entity {
public:
    virtual std::string Code() const = 0;
    virtual DataType Type() const = 0;
};

// A literal exactly as the parser took it from the source.
class Constant : public Expression {
public:
    Constant(DataType type, const std::string& text) : type(std::move(type)), text(text) {}
    std::string Code() const override { return text; }
    DataType Type() const override { return type; }

    DataType type;
    std::string text;
};

// A reference to a declaration; its type is always the reference form.
class Variable : public Expression {
public:
    explicit Variable(VariableDeclaration* declaration) : declaration(declaration) {}
    std::string Code() const override;
    DataType Type() const override;

    VariableDeclaration* declaration;  // not owned
};

// The argument expressions of a call, owned, in call order.
class Arguments : public Entity {
public:
    Arguments() = default;
    explicit Arguments(Expression* a);
    Arguments(Expression* a, Expression* b);

    std::vector<Entity*> Children() const override;
    // The type of every non-null expression, in order.
    TypeList Types() const;
    // The expressions' texts joined with "," and no blanks.
    std::string Code() const;

    OwnedVector<Expression> expressions;
};

// A call of a function definition. The constructor wraps every argument whose
// type differs from the parameter's in a call of the cast the language gives,
// so the argument expressions have exactly the parameter types. It takes the
// expressions out of the given list and deletes the list; when it fails
// (no cast, wrong count) the list stays the caller's.
class Function : public Expression {
public:
    Function(Language* language, FunctionDefinition* definition, Arguments* given);

    std::vector<Entity*> Children() const override { return {const_cast<Arguments*>(&arguments)}; }
    std::string Code() const override;
    DataType Type() const override;

    Arguments arguments;
    FunctionDefinition* definition;  // not owned

private:
    friend void ConvertArguments(Language*, FunctionDefinition*, Arguments&, Arguments&);
    // A cast call around one argument, itself converted as needed.
    Function(Language* language, FunctionDefinition* cast, std::unique_ptr<Expression> argument);
};

// Moves the expressions of given into into, each wrapped in the casts to the
// definition's parameter types. Raises before taking anything when a cast is
// missing or the counts differ.
void ConvertArguments(Language* language, FunctionDefinition* definition, Arguments& given, Arguments& into);

}  // namespace Nelo::Babel
