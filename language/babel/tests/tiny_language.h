#pragma once
// A small language for the tree's tests: three value types with
// dereferencing casts, one promotion and a few overloaded functions.

#include "language/babel/language.h"

namespace Nelo::Babel {

class TinyLanguage : public Language {
public:
    TinyLanguage() {
        for (const char* name : {"void", "float", "color", "string"}) data_types.Append(new DataTypeDefinition(name));
        AddCast(AddFunction("cast", "float", "float&"), 0);
        AddCast(AddFunction("cast", "color", "color&"), 0);
        AddCast(AddFunction("color", "color", "float"), 1);
        add_float = AddFunction("add", "float", "float,float");
        add_color = AddFunction("add", "color", "color,color");
        assign = AddFunction("assign", "color", "color&,color");
        shade = AddFunction("shade", "void", "color");
        ambient = AddFunction("ambient", "color", "");
    }

    FunctionDefinition* add_float;
    FunctionDefinition* add_color;
    FunctionDefinition* assign;
    FunctionDefinition* shade;
    FunctionDefinition* ambient;
};

}  // namespace Nelo::Babel
