#pragma once
// RSL definitions: every function or shader of a source is a
// Nelo::Rsl::UserFunction, whose result type doubles as its kind ("surface",
// "light", "displacement" for shaders). Shaders declare the predefined shader
// variables of their kind beside their parameters.

#include <string>

#include "language/babel/function_definition.h"
#include "language/babel/statement.h"

namespace Nelo {
namespace Rsl {

// A declaration that may be one of the predefined shader variables.
class VariableDeclaration : public Babel::VariableDeclaration {
public:
    VariableDeclaration(const Babel::DataType& type, const std::string& name, bool global);

    // Set for the shader variables that a definition predeclares (P, Ci, L, ...).
    bool global = false;
};

class UserFunction : public Babel::UserFunction {
public:
    // Declares the parameters, then the predefined variables of the kind.
    // Scope lookups take the first declaration of a name, so a surface's Oi,
    // Ci and P and all of a light's variables hide parameters of the same
    // name, while the surface variables after the parameters are hidden by them.
    UserFunction(const Babel::DataType& kind, const std::string& name, Babel::ParameterList* parameters,
                 Babel::StatementList* body);
};

}  // namespace Rsl
}  // namespace Nelo
