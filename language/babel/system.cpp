/*
 * Resolves names for one source being parsed. The global scope is pushed at construction, so the
 * scope list is not empty until it is popped and CurrentScope can read back(). Lookups walk the
 * open scopes from innermost outward and ask each scope with RETURN_NULL, so only the system's own
 * message is raised. Functions fall back to the language, where casts are allowed, only after no
 * scope has an exact match.
 */
#include "language/babel/system.h"

#include "core/errors.h"
#include "language/babel/expression.h"
#include "language/babel/language.h"

namespace Nelo::Babel {

System::System(Language* language) : language(language) { scopes.Push(&global_scope); }

VariableDeclaration* System::FindVariable(const std::string& name, const OnMissing& policy) const {
    for (auto scope = scopes.scopes.rbegin(); scope != scopes.scopes.rend(); ++scope)
        if (VariableDeclaration* declaration = (*scope)->FindVariable(name, RETURN_NULL)) return declaration;
    if (policy == RAISE_ERROR) Error("%s", ("Variable not found: " + name).c_str());
    return nullptr;
}

FunctionDefinition* System::FindFunction(const std::string& name, Arguments* arguments, const OnMissing& policy) {
    TypeList types = arguments ? arguments->Types() : TypeList();
    for (auto scope = scopes.scopes.rbegin(); scope != scopes.scopes.rend(); ++scope)
        if (FunctionDefinition* definition = (*scope)->FindFunction(name, types, RETURN_NULL)) return definition;
    // Scopes match exact types only, so a scope function that would need a cast is never chosen.
    // Casts are applied only through the language.
    if (FunctionDefinition* definition = language->FindFunction(name, types, RETURN_NULL)) return definition;
    if (policy == RAISE_ERROR) Error("%s", ("Function not found: " + name + "(" + types.Text() + ")").c_str());
    return nullptr;
}

}  // namespace Nelo::Babel
