#include "language/rsl/constant_default.h"

#include "language/babel/expression.h"
#include "language/babel/function_definition.h"

namespace Nelo {

namespace {

bool IsTriple(const String& type) { return type == "color" || type == "point" || type == "vector" || type == "normal"; }

// A call of one of the triple types, null for anything else.
const Babel::Function* TripleCall(const Babel::Expression& expression) {
    const auto* call = dynamic_cast<const Babel::Function*>(&expression);
    return call && call->definition && IsTriple(call->definition->name) ? call : nullptr;
}

}  // namespace

String NumberText(const Babel::Expression* expression) {
    const auto* constant = dynamic_cast<const Babel::Constant*>(expression);
    if (constant) return constant->type.name == "float" ? String(constant->text) : String();
    const auto* call = dynamic_cast<const Babel::Function*>(expression);
    if (!call || !call->definition || call->definition->name != "negate" || call->arguments.expressions.Number() != 1)
        return String();
    constant = dynamic_cast<const Babel::Constant*>(call->arguments.expressions[0]);
    if (!constant || constant->type.name != "float" || constant->text.empty()) return String();
    const std::string& text = constant->text;
    if (text[0] == '-') return text.substr(1);
    return "-" + text.substr(text[0] == '+' ? 1 : 0);
}

String CallSpace(const Babel::Expression& expression) {
    const Babel::Function* call = TripleCall(expression);
    if (!call || call->arguments.expressions.Number() == 0) return String();
    // The parser hands the space over as the call's last argument, a string.
    const auto* space = dynamic_cast<const Babel::Constant*>(call->arguments.expressions.Last());
    return space && space->type.name == "string" ? String(space->text) : String();
}

String ConstantDefault(const Babel::Expression& expression, bool shader_points) {
    if (const auto* constant = dynamic_cast<const Babel::Constant*>(&expression)) return constant->text;
    const Babel::Function* call = TripleCall(expression);
    if (!call) return String();
    std::size_t count = call->arguments.expressions.Number();
    if (const String space = CallSpace(expression); !space.empty()) {
        if (!shader_points || call->definition->name != "point" || space != "shader") return String();
        --count;
    }
    if (count != 1 && count != 3) return String();
    String value;
    for (std::size_t i = 0; i < 3; ++i) {
        const String number = NumberText(call->arguments.expressions[count == 1 ? 0 : i]);
        if (number.empty()) return String();
        value += (i == 0 ? "" : " ") + number;
    }
    return value;
}

}  // namespace Nelo
