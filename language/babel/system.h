#pragma once
// One parsed source: its language, its global scope and the open scopes.

#include <string>

#include "language/babel/scope.h"

namespace Nelo::Babel {

class Arguments;
class FunctionDefinition;
class Language;

class System {
public:
    // The language is not owned and must outlive the system.
    explicit System(Language* language);
    System(const System&) = delete;
    System& operator=(const System&) = delete;
    virtual ~System() = default;

    // The innermost open scope.
    Scope* CurrentScope() const { return scopes.scopes.back(); }
    // Innermost scope first, so inner declarations hide outer ones;
    // "Variable not found: <name>".
    VariableDeclaration* FindVariable(const std::string& name, const OnMissing& policy) const;
    // The scopes with exact types, innermost first, then the language with
    // casts; "Function not found: <name>(<types>)".
    FunctionDefinition* FindFunction(const std::string& name, Arguments* arguments, const OnMissing& policy);

    Language* language;
    ScopeList scopes;
    // Owns the user functions of the source and so the whole tree; deleted
    // before the scope list. Always the first entry of scopes.
    Scope global_scope;
};

}  // namespace Nelo::Babel
