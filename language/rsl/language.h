#pragma once
// The RenderMan shading language as the tree sees it: its types, operator
// functions, casts with their costs and built-in functions, in the order
// that breaks ties of overload resolution. Built complete by the constructor,
// also during static initialisation; only read afterwards.

#include <string>

#include "language/babel/language.h"

namespace Nelo::Rsl {

class Language : public Babel::Language {
public:
    Language();

    // Enters one built-in from its signature text, "float pow(float,float)":
    // the result type, a blank, the name, and the argument types in
    // parentheses.
    Babel::FunctionDefinition* DefineFunction(const std::string& signature);
};

}  // namespace Nelo::Rsl
