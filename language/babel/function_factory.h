#pragma once
// Anything that can resolve a call by name and argument types: a language
// (with casts) or a scope (exact types only).

#include <string>

#include "core/owned.h"

namespace Nelo::Babel {

class Arguments;
class FunctionDefinition;
class TypeList;

class FunctionFactory {
public:
    virtual ~FunctionFactory() = default;

    // Resolves with the types of the arguments.
    virtual FunctionDefinition* FindFunction(const std::string& name, Arguments* arguments, const OnMissing& policy);
    // None here: "No such function: <name>(<types>)" under RAISE_ERROR, else null.
    virtual FunctionDefinition* FindFunction(const std::string& name, const TypeList& types, const OnMissing& policy);
};

}  // namespace Nelo::Babel
