/*
 * Turns parsed expression and statement nodes back into RSL text by recursion. StatementCode
 * dispatches on the node's dynamic type and calls ExpressionCode. ExpressionCode calls
 * FunctionCode for calls, and FunctionCode in turn calls ExpressionCode for each argument. The
 * constructor fills the template table once from TEMPLATES, and after that the table is only read.
 * Unknown node kinds and missing links raise through Error instead of returning partial text.
 */
#include "apps/translate/converter.h"

#include <typeinfo>

#include "core/errors.h"
#include "core/type_name.h"
#include "language/babel/expression.h"
#include "language/babel/function_definition.h"
#include "language/babel/statement.h"

namespace Nelo {
namespace Rsl {

namespace {

// Operators and casts are calls of these names in the RSL language; the four
// constructors with a coordinate-space name put the space first.
constexpr const char* TEMPLATES[][2] = {
    {"cast", "$0"},
    {"assign", "$0=$1"},
    {"assign_add", "$0+=$1"},
    {"assign_subtract", "$0-=$1"},
    {"assign_multiply", "$0*=$1"},
    {"assign_divide", "$0/=$1"},
    {"add", "($0)+($1)"},
    {"subtract", "($0)-($1)"},
    {"multiply", "($0)*($1)"},
    {"divide", "($0)/($1)"},
    {"negate", "-($0)"},
    {"vector(float,float,float,string)", "vector \"$3\" ($0,$1,$2)"},
    {"point(float,float,float,string)", "point \"$3\" ($0,$1,$2)"},
    {"normal(float,float,float,string)", "normal \"$3\" ($0,$1,$2)"},
    {"color(float,float,float,string)", "color \"$3\" ($0,$1,$2)"},
    {"pow", "pow($0,$1)"},
    {"dot", "($0).($1)"},
};

// The held node where one is needed: "Tried to dereference NULL pointer".
template <typename T>
const T* Required(const OwnedPointer<T>& holder) {
    return holder.operator->();
}

}  // namespace

Converter::Converter() { FillTable(); }

Converter::~Converter() = default;

void Converter::FillTable() {
    // The keys in TEMPLATES are all distinct, so every entry ends up in the map.
    for (const auto& entry : TEMPLATES) table_[entry[0]] = entry[1];
}

const String* Converter::Template(const String& key) const {
    auto found = table_.find(key);
    // The returned pointer stays valid as long as the converter lives, because table_ is not
    // changed after construction.
    return found == table_.end() ? nullptr : &found->second;
}

String Converter::FunctionCode(const Babel::Function& call) const {
    if (!call.definition) Error("%s", "Tried to dereference NULL pointer");
    const Babel::FunctionDefinition& definition = *call.definition;
    const String* found = Template(definition.name);
    // When the plain name has no template, the name plus the argument types is tried. For example,
    // color with float, float, float and string arguments finds the template color "$3"
    // ($0,$1,$2).
    if (!found) found = Template(definition.name + "(" + definition.argument_types.Text() + ")");
    // A call with no template at all is written as an ordinary call, such as foo(a,b).
    if (!found) return definition.name + "(" + ArgumentsCode(call.arguments) + ")";
    // Each argument's text goes in as it is; a placeholder inside an inserted
    // text is replaced by a later argument like any other.
    String code = *found;
    const OwnedVector<Babel::Expression>& arguments = call.arguments.expressions;
    // Placeholders are replaced in argument order. For example, add with "a" and "b*c" gives
    // "(a)+(b*c)", and negate with "x" gives "-(x)".
    for (std::size_t i = 0; i < arguments.Number(); ++i)
        ReplaceAll(code, "$" + std::to_string(i), ExpressionCode(arguments[i]));
    return code;
}

String Converter::ParameterCode(const Babel::Parameter& parameter) const {
    // A varying float Kd with default 0.5 gives "varying float Kd=0.5".
    String code = String(parameter.varying ? "varying" : "uniform") + " " + parameter.type.name + " " + parameter.name;
    if (!parameter.default_value.IsNull()) code += "=" + ExpressionCode(parameter.default_value.Raw());
    return code;
}

String Converter::ParameterListCode(const Babel::ParameterList& list) const {
    String code;
    for (const Babel::Parameter* parameter : list.parameters)
        if (parameter) code += (code.empty() ? "" : ";\n") + ParameterCode(*parameter);
    return code;
}

String Converter::ExpressionCode(const Babel::Expression* expression) const {
    // A constant's stored text is written as it stands, with no reformatting.
    if (auto constant = dynamic_cast<const Babel::Constant*>(expression)) return constant->text;
    if (auto variable = dynamic_cast<const Babel::Variable*>(expression)) {
        if (!variable->declaration) Error("%s", "Tried to dereference NULL pointer");
        // A variable is written by its declaration's name, so it needs a declaration.
        return variable->declaration->name;
    }
    if (auto call = dynamic_cast<const Babel::Function*>(expression)) return FunctionCode(*call);
    // A null expression fails all three casts and ends here as well.
    Error("%s", "Unknown expression type");
}

String Converter::ArgumentsCode(const Babel::Arguments& arguments) const {
    String code;
    bool first = true;
    for (const Babel::Expression* expression : arguments.expressions) {
        // Because first only turns false after a text is written, skipped nulls add no comma: a,
        // null, b gives "a,b".
        if (!expression) continue;
        if (!first) code += ",";
        code += ExpressionCode(expression);
        first = false;
    }
    return code;
}

String Converter::StatementCode(const Babel::Statement* statement) const {
    if (!statement) Error("%s", "Tried to dereference NULL pointer");
    if (auto expression = dynamic_cast<const Babel::ExpressionStatement*>(statement))
        return ExpressionCode(Required(expression->expression)) + ";";
    if (auto declaration = dynamic_cast<const Babel::DeclarationStatement*>(statement)) {
        if (!declaration->declaration) Error("%s", "Tried to dereference NULL pointer");
        String code = declaration->declaration->type.name + " " + declaration->declaration->name;
        if (!declaration->initialiser.IsNull()) code += "=" + ExpressionCode(declaration->initialiser.Raw());
        return code + ";";
    }
    if (auto flow = dynamic_cast<const Babel::FunctionFlow*>(statement)) {
        if (!flow->definition) Error("%s", "Tried to dereference NULL pointer");
        // A function-flow statement is written as its name, its arguments and a newline, followed
        // by the body's own text.
        return flow->definition->name + "(" + ArgumentsCode(flow->arguments) + ")\n" +
               StatementCode(Required(flow->body));
    }
    if (auto block = dynamic_cast<const Babel::Block*>(statement)) {
        // A block holding the statement x=1 becomes "\t{\n\tx=1;\n}": the opening brace and each
        // inner statement are indented by a tab, the closing brace is not.
        String code = "\t{\n";
        for (const Babel::Statement* inner : block->statements)
            if (inner) code += "\t" + StatementCode(inner) + "\n";
        return code + "}";
    }
    // The message names the statement's dynamic type, found through typeid.
    Error("Unknown statement type: %s", TypeName(typeid(*statement).name(), false).c_str());
}

}  // namespace Rsl
}  // namespace Nelo
