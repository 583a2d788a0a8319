/*
 * Builds and prints expression nodes. A Function constructor passes its arguments to
 * ConvertArguments, which asks the language for one cast per argument. It then moves each
 * expression into the function's own list, either as is or wrapped in a cast call. That cast call
 * runs ConvertArguments again on its single argument.
 */
#include "language/babel/expression.h"

#include "language/babel/function_definition.h"
#include "language/babel/language.h"

namespace Nelo::Babel {

std::string Variable::Code() const { return declaration->name; }

// The declaration's own reference flag is ignored; a variable is always the reference form.
DataType Variable::Type() const { return DataType(declaration->type.name, true); }

Arguments::Arguments(Expression* a) { expressions.Append(a); }

Arguments::Arguments(Expression* a, Expression* b) {
    expressions.Append(a);
    expressions.Append(b);
}

std::vector<Entity*> Arguments::Children() const { return NonNullEntities(expressions); }

TypeList Arguments::Types() const {
    TypeList types;
    for (const Expression* expression : expressions)
        if (expression) types.type.AppendCopy(expression->Type());
    return types;
}

std::string Arguments::Code() const {
    return JoinTexts(expressions, [](const Expression& expression) { return expression.Code(); });
}

void ConvertArguments(Language* language, FunctionDefinition* definition, Arguments& given, Arguments& into) {
    // When FindCasts raises, nothing has been taken yet and given is untouched. A null cast means
    // the argument needs none.
    std::vector<FunctionDefinition*> casts = language->FindCasts(given.Types(), definition->argument_types);
    // From here the expressions are ours: a failure further down (a cast
    // whose own argument cannot be converted) deletes them and leaves the
    // given list empty.
    std::vector<std::unique_ptr<Expression>> taken;
    taken.reserve(casts.size());
    // Releasing from the front keeps call order and drops nulls, as Types() skips them too, so
    // taken[i] lines up with casts[i].
    while (!given.expressions.Empty())
        if (Expression* expression = given.expressions.Release(0)) taken.emplace_back(expression);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (!casts[i])
            into.expressions.Append(taken[i].release());
        else
            into.expressions.Append(new Function(language, casts[i], std::move(taken[i])));
    }
}

Function::Function(Language* language, FunctionDefinition* definition, Arguments* given) : definition(definition) {
    if (!given) {
        Arguments none;
        // Even with no arguments, the conversion runs, so the definition's parameter count is
        // checked against zero.
        ConvertArguments(language, definition, none, arguments);
        return;
    }
    ConvertArguments(language, definition, *given, arguments);
    // The list is deleted only after conversion succeeded; if it raises, given stays with the
    // caller.
    delete given;
}

Function::Function(Language* language, FunctionDefinition* cast, std::unique_ptr<Expression> argument)
    : definition(cast) {
    Arguments inner;
    inner.expressions.Append(argument.release());
    ConvertArguments(language, cast, inner, arguments);
}

std::string Function::Code() const { return definition->name + "(" + arguments.Code() + ")"; }

DataType Function::Type() const { return definition->result_type; }

}  // namespace Nelo::Babel
