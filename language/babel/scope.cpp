/*
 * Linear lookups over one scope's own tables, in definition order: variables by name alone, and
 * functions by name together with exact argument types and no casts. Each lookup either raises or
 * returns null, as the policy says.
 */
#include "language/babel/scope.h"

#include "core/errors.h"
#include "language/babel/function_definition.h"

namespace Nelo::Babel {

VariableDeclaration* Scope::FindVariable(const std::string& name, const OnMissing& policy) const {
    for (VariableDeclaration* declaration : variables)
        if (declaration && declaration->name == name) return declaration;
    if (policy == RAISE_ERROR) Error("%s", ("Variable not found: " + name).c_str());
    return nullptr;
}

FunctionDefinition* Scope::FindFunction(const std::string& name, const TypeList& types, const OnMissing& policy) {
    for (FunctionDefinition* definition : functions)
        if (definition && definition->name == name && definition->argument_types == types) return definition;
    if (policy == RAISE_ERROR) Error("%s", ("Function not found: " + name).c_str());
    return nullptr;
}

}  // namespace Nelo::Babel
