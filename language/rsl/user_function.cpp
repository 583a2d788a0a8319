/*
 * Gives each shader definition the predefined variables of its kind. Once the base constructor has
 * run, a surface gets Oi, Ci and P moved ahead of every declaration the scope already holds, with
 * the remaining surface variables appended after them. A light gets its four variables in front,
 * and other kinds get none. Each predefined variable is an Rsl::VariableDeclaration with global
 * set.
 */
#include "language/rsl/user_function.h"

#include <memory>
#include <vector>

namespace Nelo {
namespace Rsl {

namespace {

struct Predeclared {
    const char* name;
    const char* type;
};

// The shader variables of each kind, in the order the scope holds them.
constexpr Predeclared SURFACE_BEFORE[] = {{"Oi", "float"}, {"Ci", "color"}, {"P", "point"}};
constexpr Predeclared SURFACE_AFTER[] = {
    {"Cs", "color"},   {"Os", "float"},  {"dPdu", "vector"}, {"dPdv", "vector"}, {"N", "normal"}, {"Ng", "normal"},
    {"u", "float"},    {"v", "float"},   {"s", "float"},     {"t", "float"},     {"E", "point"},  {"I", "vector"}};
constexpr Predeclared LIGHT_BEFORE[] = {{"Ps", "point"}, {"Ol", "float"}, {"Cl", "color"}, {"L", "vector"}};

template <std::size_t N>
void Declare(Babel::Scope& scope, const Predeclared (&variables)[N]) {
    for (const Predeclared& variable : variables) {
        std::unique_ptr<Babel::VariableDeclaration> declaration =
            std::make_unique<VariableDeclaration>(Babel::DataType(variable.type, false), variable.name, true);
        // The unique_ptr lets go only after Append returns, so the declaration is still freed if
        // Append throws.
        scope.variables.Append(declaration.get());
        declaration.release();
    }
}

// Puts the given variables in front of the ones the scope already holds.
template <std::size_t N>
void DeclareInFront(Babel::Scope& scope, const Predeclared (&variables)[N]) {
    std::vector<std::unique_ptr<Babel::VariableDeclaration>> held;
    while (!scope.variables.Empty()) held.emplace_back(scope.variables.Release(0));
    Declare(scope, variables);
    for (auto& declaration : held) {
        scope.variables.Append(declaration.get());
        declaration.release();
    }
}

}  // namespace

VariableDeclaration::VariableDeclaration(const Babel::DataType& type, const std::string& name, bool global)
    : Babel::VariableDeclaration(type, name, false), global(global) {}

UserFunction::UserFunction(const Babel::DataType& kind, const std::string& name, Babel::ParameterList* parameters,
                           Babel::StatementList* body)
    : Babel::UserFunction(kind, name, parameters, body) {
    // A UserFunction is itself the Scope whose variables list is filled here.
    Babel::Scope& scope = *this;
    if (kind.name == "surface") {
        DeclareInFront(scope, SURFACE_BEFORE);
        Declare(scope, SURFACE_AFTER);
    } else if (kind.name == "light") {
        DeclareInFront(scope, LIGHT_BEFORE);
    }
}

}  // namespace Rsl
}  // namespace Nelo
