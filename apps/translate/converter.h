#pragma once
// Writes nodes of a parsed shader tree back as RSL source. Calls, among them
// the operators and casts that the tree holds as calls of named functions,
// go through a table of text templates in which "$0" to "$3" stand for the
// call's argument texts.

#include <map>

#include "core/string.h"

namespace Nelo {
namespace Babel {
class Arguments;
class Expression;
class Function;
class Parameter;
class ParameterList;
class Statement;
}  // namespace Babel

namespace Rsl {

class Converter {
public:
    Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    virtual ~Converter();

    // The template of the call's name, else of its name and argument types
    // ("color(float,float,float,string)") with the arguments put in; without
    // either, name(arguments).
    virtual String FunctionCode(const Babel::Function& call) const;
    // "varying" or "uniform", the type, the name, and "=" with the default.
    virtual String ParameterCode(const Babel::Parameter& parameter) const;
    // The parameters' texts joined with ";\n"; null entries are skipped.
    virtual String ParameterListCode(const Babel::ParameterList& list) const;

    // A constant's literal, a variable's name or a call's text; anything
    // else (null included) raises "Unknown expression type".
    String ExpressionCode(const Babel::Expression* expression) const;
    // The non-null arguments' texts joined with "," without blanks.
    String ArgumentsCode(const Babel::Arguments& arguments) const;
    // Expression, declaration, function-flow and block statements; other
    // kinds raise "Unknown statement type: " and the kind, null raises
    // "Tried to dereference NULL pointer".
    String StatementCode(const Babel::Statement* statement) const;

    // The template of a key, or null.
    const String* Template(const String& key) const;

protected:
    void FillTable();

private:
    std::map<String, String> table_;
};

}  // namespace Rsl
}  // namespace Nelo
