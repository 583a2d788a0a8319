#pragma once
// Name spaces of a parsed source: declared variables and defined functions.

#include <string>
#include <vector>

#include "core/owned.h"
#include "language/babel/expression.h"
#include "language/babel/function_factory.h"

namespace Nelo::Babel {

class FunctionDefinition;

// Owns its functions and variables, in definition order.
class Scope : public FunctionFactory {
public:
    Scope() = default;
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // The first declaration of that name; "Variable not found: <name>".
    VariableDeclaration* FindVariable(const std::string& name, const OnMissing& policy) const;
    using FunctionFactory::FindFunction;
    // The first definition with exactly these argument types (no casts);
    // "Function not found: <name>".
    FunctionDefinition* FindFunction(const std::string& name, const TypeList& types,
                                     const OnMissing& policy) override;

    // Declared before the variables so that the variables are deleted first.
    OwnedVector<FunctionDefinition> functions;
    OwnedVector<VariableDeclaration> variables;
};

// The open scopes, outermost first; not owned.
class ScopeList {
public:
    virtual ~ScopeList() = default;

    void Push(Scope* scope) { scopes.push_back(scope); }
    void Pop() { scopes.pop_back(); }

    std::vector<Scope*> scopes;
};

}  // namespace Nelo::Babel
