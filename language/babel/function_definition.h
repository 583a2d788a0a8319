#pragma once
// Callable signatures (built-ins, casts and functions of the source) and the
// parameters of user functions.

#include <string>

#include "core/owned.h"
#include "language/babel/data_type.h"
#include "language/babel/entity.h"
#include "language/babel/expression.h"
#include "language/babel/scope.h"

namespace Nelo::Babel {

class Language;
class StatementList;

class FunctionDefinition : public Entity {
public:
    FunctionDefinition() = default;
    // The types are parsed by the language, so they must be defined there;
    // "&" after a name makes the reference form.
    FunctionDefinition(Language* language, const std::string& name, const std::string& result_type_text,
                       const std::string& argument_types_text);

    std::string name;
    DataType result_type;
    TypeList argument_types;
};

// A formal parameter of a user function.
class Parameter : public Entity {
public:
    // Varying until the parser sets the declared storage class.
    Parameter(DataType type, const std::string& name, Expression* default_value)
        : type(std::move(type)), name(name), default_value(default_value, true) {}

    std::vector<Entity*> Children() const override;
    // "uniform float Ka=1": storage, type, name and the default after "=".
    std::string Code() const;

    DataType type;
    std::string name;
    bool varying = true;
    OwnedPointer<Expression> default_value;  // null without a default
};

class ParameterList : public Entity {
public:
    std::vector<Entity*> Children() const override;
    // The parameters' texts joined with "," and no blanks.
    std::string Code() const;

    OwnedVector<Parameter> parameters;
};

// A function defined in the source: its signature, parameters and body, and
// the scope of its parameters and local variables.
class UserFunction : public FunctionDefinition, public Scope {
public:
    // Owns both; the body may come later (SetBody), the parameters must be there.
    UserFunction(DataType result_type, const std::string& name, ParameterList* parameters, StatementList* body);
    ~UserFunction() override;

    std::vector<Entity*> Children() const override;
    // The header line, then the body between braces one tab in.
    std::string Code(int indent) const;
    // Replaces the body, deleting an owned one.
    void SetBody(StatementList* body);

    OwnedPointer<ParameterList> parameters;
    OwnedPointer<StatementList> body;
};

}  // namespace Nelo::Babel
