#pragma once
// The middle layer of shader generation: parsed RSL written as Cg text, one
// expression or statement at a time. Calls, operators included, go through a
// table of templates in which "$0", "$1" and "$2" stand for the argument
// codes; a construct outside the table or the few statement kinds raises an
// error naming it. Purely textual: nothing is added to the program lists.

#include <map>

#include "apps/lighting/shading/cg_shader.h"
#include "core/string.h"

namespace Nelo {
namespace Babel {
struct DataType;
class Expression;
class Function;
class Statement;
}  // namespace Babel

namespace Kestrel {

class GeneralShader : public CgShader {
public:
    GeneralShader();
    ~GeneralShader() override;

    // Enters the templates; the generating subclass calls it first.
    void FillTable();

    // A constant's literal as written, a variable's name (a formal's with
    // parameter_prefix in front), a call through FunctionCode; anything else
    // raises "Unknown expression type".
    String ExpressionCode(const Babel::Expression* expression) const;
    // Expression, declaration, illuminate and solar, and block statements,
    // possibly over several lines; any other kind raises "Unknown statement
    // type: " and its class name.
    String StatementCode(const Babel::Statement* statement) const;
    // A call: component access, then the template of the call's signature,
    // then of its bare name, with the argument codes put in; without either,
    // "Function not in translation table: " + signature.
    virtual String FunctionCode(const Babel::Function* call) const;
    // "float", or "float3" for color, vector, normal and point; any other
    // type raises "Unknown type: " + name.
    String TypeName(const Babel::DataType& type) const;

    // Written before every reference to a formal; set while a light is inlined.
    String parameter_prefix;
    // Key (an RSL function name or a signature "name(type,type&)") to template.
    std::map<String, String> table;
};

}  // namespace Kestrel
}  // namespace Nelo
