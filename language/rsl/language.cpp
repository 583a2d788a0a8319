/*
 * Builds the RSL language's tables in a fixed order: data types first, then the ten operator
 * functions for each of float, color, normal and vector, then the casts with their costs, then the
 * built-ins parsed from signature text. Each table is a constexpr array of C strings, so building
 * the language reads no other static object. Functions are added in table order, and that order
 * decides ties in overload resolution, so reordering an entry can change which function a call
 * resolves to.
 */
#include "language/rsl/language.h"

#include "core/errors.h"
#include "core/string.h"

namespace Nelo::Rsl {

namespace {

// Constant tables only: the language may be built during static
// initialisation, before any other static object of the program.

constexpr const char* DATA_TYPES[] = {"void", "float", "color", "normal", "vector", "point", "matrix", "string"};

// The types with a family of operator functions.
constexpr const char* OPERATOR_TYPES = "float color normal vector";

// One operator of each family; T stands for the family's type.
struct Operator {
    const char* name;
    // Comma-separated argument types in which each T becomes the family's type. The assign
    // operators take their target as a reference, T&.
    const char* arguments;
};
// Ten operators for each of the four types in OPERATOR_TYPES, 40 functions in all, entered before
// any cast or built-in.
constexpr Operator OPERATORS[] = {
    {"negate", "T"},           {"add", "T,T"},
    {"subtract", "T,T"},       {"multiply", "T,T"},
    {"divide", "T,T"},         {"assign", "T&,T"},
    {"assign_add", "T&,T"},    {"assign_subtract", "T&,T"},
    {"assign_multiply", "T&,T"}, {"assign_divide", "T&,T"},
};

// A one-argument conversion entered with AddCast: the result type, the function name, the source
// type and the cost.
struct CastEntry {
    const char* result;
    const char* name;
    const char* argument;
    int cost;
};
// The cost-0 casts let a variable stand for its value. The cost-1 entries promote a float to any
// of the four triple types, and turn a normal into a vector.
constexpr CastEntry CASTS[] = {
    {"float", "cast", "float&", 0},   {"color", "cast", "color&", 0},   {"normal", "cast", "normal&", 0},
    {"vector", "cast", "vector&", 0}, {"point", "cast", "point&", 0},   {"color", "color", "float", 1},
    {"normal", "normal", "float", 1}, {"vector", "vector", "float", 1}, {"point", "point", "float", 1},
    {"vector", "cast", "normal", 1},
};

// The four-argument point takes a space name as a trailing string. The parser appends that string
// when it reads point "space" (x, y, z).
constexpr const char* BUILTINS[] = {
    "point add(point,vector)",
    "point add(vector,point)",
    "vector subtract(point,point)",
    "point subtract(point,vector)",
    "point assign(point&,point)",
    "normal assign(normal&,vector)",
    "float pow(float,float)",
    "color color(float,float,float)",
    "vector vector(float,float,float)",
    "point point(float,float,float)",
    "point point(float,float,float,string)",
    "float comp(color,float)",
    "float dot(vector,vector)",
    "float length(vector)",
    "vector normalize(vector)",
    "float radians(float)",
    "float degrees(float)",
    "float sin(float)",
    "float asin(float)",
    "float cos(float)",
    "float acos(float)",
    "float tan(float)",
    "float atan(float)",
    "float atan(float,float)",
    "float exp(float)",
    "float sqrt(float)",
    "float inversesqrt(float)",
    "float log(float)",
    "float log(float,float)",
    "float mod(float,float)",
    "float abs(float)",
    "float sign(float)",
    "float min(float,float)",
    "float max(float,float)",
    "float clamp(float,float,float)",
    "float floor(float)",
    "float ceil(float)",
    "float round(float)",
    "float step(float,float)",
    "color step(color,color)",
    "float smoothstep(float,float,float)",
    "color smoothstep(color,color,color)",
    "color ambient()",
    "color diffuse()",
    "color specular(normal,vector,float)",
    "void ambience()",
    "void solar()",
    "void solar(vector,float)",
    "void illuminate(point)",
    "void illuminate(point,vector,float)",
    "color transmission(point,point)",
};

// Replaces every capital T, so no pattern may hold any other T. For example, "T&,T" with "color"
// gives "color&,color".
std::string Substitute(const char* pattern, const std::string& type) {
    std::string text;
    for (const char* c = pattern; *c; ++c) {
        if (*c == 'T')
            text += type;
        else
            text += *c;
    }
    return text;
}

}  // namespace

Language::Language() {
    for (const char* name : DATA_TYPES) data_types.Append(new Babel::DataTypeDefinition(name));
    // The outer loop runs over the types, so each type gets its whole family before the next type
    // starts.
    for (const String* type : Split(OPERATOR_TYPES, " \t\r\n"))
        for (const Operator& op : OPERATORS) AddFunction(op.name, *type, Substitute(op.arguments, *type));
    for (const CastEntry& cast : CASTS) AddCast(AddFunction(cast.name, cast.result, cast.argument), cast.cost);
    for (const char* signature : BUILTINS) DefineFunction(signature);
}

// For "float pow(float,float)": the blank is at 5, the '(' at 9 and the ')' at 21. The name is the
// 3 characters after the blank, "pow", the result is "float", and the arguments are the 11
// characters "float,float".
Babel::FunctionDefinition* Language::DefineFunction(const std::string& signature) {
    std::size_t blank = signature.find(' ');
    // The '(' is searched for only after the blank, and the ')' only after the '('.
    std::size_t open = signature.find('(', blank == std::string::npos ? 0 : blank);
    std::size_t close = open == std::string::npos ? std::string::npos : signature.find(')', open);
    // With no '(', open is npos and close is set to npos, so this one test covers a missing blank,
    // a missing '(' and a missing ')'.
    if (blank == std::string::npos || close == std::string::npos)
        Error("%s", ("Bad function signature: " + signature).c_str());
    return AddFunction(signature.substr(blank + 1, open - blank - 1), signature.substr(0, blank),
                       signature.substr(open + 1, close - open - 1));
}

}  // namespace Nelo::Rsl
