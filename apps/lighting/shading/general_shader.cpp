/*
 * Writes parsed RSL as Cg source text. StatementCode dispatches on the statement's dynamic type
 * and hands expressions to ExpressionCode, which passes calls to FunctionCode. FunctionCode fills
 * a template from the table, so FillTable must run before any call is translated, or every lookup
 * fails. Illuminate and solar statements also emit a light-vector line through LightVectorLine.
 * parameter_prefix is shared state: it changes how every formal parameter is referenced while it
 * is set.
 */
#include "apps/lighting/shading/general_shader.h"

#include <typeinfo>

#include "core/errors.h"
#include "core/type_name.h"
#include "language/babel/expression.h"
#include "language/babel/function_definition.h"
#include "language/babel/statement.h"

namespace Nelo::Kestrel {

namespace {

// In the order they are entered. The two-argument atan has a signature entry
// of its own: the bare "atan" template would drop its second argument.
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
    {"color(float)", "($0).xxx"},
    {"color(float,float,float)", "float3($0,$1,$2)"},
    {"vector(float,float,float)", "float3($0,$1,$2)"},
    {"point(float,float,float)", "float3($0,$1,$2)"},
    {"vector(float)", "($0).xxx"},
    {"point(float)", "($0).xxx"},
    {"pow", "pow($0,$1)"},
    {"dot", "dot($0,$1)"},
    {"length", "length($0)"},
    {"normalize", "normalize($0)"},
    {"radians", "radians($0)"},
    {"degrees", "degrees($0)"},
    {"sin", "sin($0)"},
    {"asin", "asin($0)"},
    {"cos", "cos($0)"},
    {"acos", "acos($0)"},
    {"tan", "tan($0)"},
    {"atan", "atan($0)"},
    {"atan(float,float)", "atan2($0,$1)"},
    {"max", "max($0,$1)"},
    {"min", "min($0,$1)"},
    {"smoothstep", "smoothstep($0,$1,$2)"},
};

// The held node where one is needed: "Tried to dereference NULL pointer".
template <typename T>
const T& Required(const T* node) {
    if (!node) Error("%s", "Tried to dereference NULL pointer");
    // Raises the error for a null node, and otherwise returns the node by reference.
    return *node;
}

String Signature(const Babel::FunctionDefinition& definition) {
    // A definition named "atan" whose argument types print as "float,float" gives
    // "atan(float,float)", which matches its table entry.
    return definition.name + "(" + definition.argument_types.Text() + ")";
}

// The light vector line of illuminate and solar; only the position or the
// direction is translated, never the cone.
String LightVectorLine(const GeneralShader& shader, const Babel::FunctionFlow& flow) {
    const std::size_t count = flow.arguments.expressions.Number();
    const String& name = Required(flow.definition).name;
    if (name == "solar") {
        // solar with two arguments sets L to its first argument, the direction; any other count
        // yields the zero vector.
        if (count != 2) return "L=float3(0,0,0);\n";
        return "L=(" + shader.ExpressionCode(flow.arguments.expressions[0]) + ");\n";
    }
    if (name == "illuminate") {
        if (count != 1 && count != 3) return "L=float3(0,0,0);\n";
        // illuminate with one or three arguments points L from the position to the surface. With
        // the argument "from" a formal and the prefix "l0_", this gives "L=Ps-(l0_from);\n".
        return "L=Ps-(" + shader.ExpressionCode(flow.arguments.expressions[0]) + ");\n";
    }
    // Any flow statement other than solar or illuminate ends here with an error.
    Error("%s", "Unknown flow function");
}

}  // namespace

GeneralShader::GeneralShader() = default;

GeneralShader::~GeneralShader() = default;

void GeneralShader::FillTable() {
    // The table is a map, so running FillTable again just reassigns the same keys.
    for (const auto& entry : TEMPLATES) table[entry[0]] = entry[1];
}

String GeneralShader::TypeName(const Babel::DataType& type) const {
    if (type.name == "float") return "float";
    if (type.name == "color" || type.name == "vector" || type.name == "normal" || type.name == "point")
        return "float3";
    Error("%s", ("Unknown type: " + type.name).c_str());
}

String GeneralShader::ExpressionCode(const Babel::Expression* expression) const {
    if (auto constant = dynamic_cast<const Babel::Constant*>(expression)) return constant->text;
    if (auto variable = dynamic_cast<const Babel::Variable*>(expression)) {
        const Babel::VariableDeclaration& declaration = Required(variable->declaration);
        // A formal "intensity" with the prefix "l0_" gives "l0_intensity"; local variables are
        // never prefixed.
        return declaration.parameter ? parameter_prefix + declaration.name : declaration.name;
    }
    if (auto call = dynamic_cast<const Babel::Function*>(expression)) return FunctionCode(call);
    Error("%s", "Unknown expression type");
}

String GeneralShader::FunctionCode(const Babel::Function* call) const {
    const Babel::FunctionDefinition& definition = Required(Required(call).definition);
    const OwnedVector<Babel::Expression>& arguments = call->arguments.expressions;
    if (definition.name == "comp" && arguments.Number() >= 2) {
        if (auto index = dynamic_cast<const Babel::Constant*>(arguments[1])) {
            const char* component = index->text == "0"   ? ").x"
                                    : index->text == "1" ? ").y"
                                    : index->text == "2" ? ").z"
                                                         : nullptr;
            if (!component) Error("%s", "Invalid constant expression");
            // comp(N, 1) gives "(N).y". An index of 3 raises the error, and a non-constant index
            // falls through to the table lookup.
            return "(" + ExpressionCode(arguments[0]) + component;
        }
    }
    // The signature first: only atan has both a signature and a name entry.
    const String signature = Signature(definition);
    auto found = table.find(signature);
    // The bare name is tried only when no signature entry exists.
    if (found == table.end()) found = table.find(definition.name);
    if (found == table.end()) Error("%s", ("Function not in translation table: " + signature).c_str());
    // Every argument's code is made, also where the template leaves it out.
    String code = found->second;
    for (std::size_t i = 0; i < arguments.Number(); ++i)
        ReplaceAll(code, "$" + std::to_string(i), ExpressionCode(arguments[i]));
    return code;
}

String GeneralShader::StatementCode(const Babel::Statement* statement) const {
    if (auto expression = dynamic_cast<const Babel::ExpressionStatement*>(statement))
        return ExpressionCode(expression->expression.Raw()) + ";";
    if (auto declaration = dynamic_cast<const Babel::DeclarationStatement*>(statement)) {
        const Babel::VariableDeclaration& declared = Required(declaration->declaration);
        String code = TypeName(declared.type) + " " + declared.name;
        if (!declaration->initialiser.IsNull()) code += "=" + ExpressionCode(declaration->initialiser.Raw());
        return code + ";";
    }
    if (auto flow = dynamic_cast<const Babel::FunctionFlow*>(statement))
        return LightVectorLine(*this, *flow) + StatementCode(&*flow->body) + ";";
    if (auto block = dynamic_cast<const Babel::Block*>(statement)) {
        String code = "\t{\n";
        for (const Babel::Statement* inner : block->statements)
            if (inner) code += "\t" + StatementCode(inner) + "\n";
        return code + "}";
    }
    const Babel::Statement& other = Required(statement);
    // A null statement fails in Required before typeid is reached.
    Error("%s", ("Unknown statement type: " + Nelo::TypeName(typeid(other).name(), false)).c_str());
}

}  // namespace Nelo::Kestrel
