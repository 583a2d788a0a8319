#include "language/rsl/constant_default.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

#include "base/resources.h"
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

// The value of a number constant: decimal, with the scanner's suffixes.
std::optional<double> ConstantValue(const Babel::Constant& constant) {
    if (constant.type.name != "float") return std::nullopt;
    std::string_view text = constant.text;
    for (std::string_view suffix : {"UL", "U", "L", "F"}) {
        if (text.size() > suffix.size() && text.ends_with(suffix)) {
            text.remove_suffix(suffix.size());
            break;
        }
    }
    double value = 0;
    if (!WholeNumberFromText(text, value)) return std::nullopt;
    return value;
}

// Number constants combined by the float operators, radians and degrees,
// computed in double; nothing for anything else, for a division by zero or
// for a step that is not finite. The front end bounds the depth.
std::optional<double> Computed(const Babel::Expression* expression) {
    if (const auto* constant = dynamic_cast<const Babel::Constant*>(expression)) return ConstantValue(*constant);
    const auto* call = dynamic_cast<const Babel::Function*>(expression);
    if (!call || !call->definition || call->definition->result_type.name != "float") return std::nullopt;
    const String& name = call->definition->name;
    const OwnedVector<Babel::Expression>& arguments = call->arguments.expressions;
    std::optional<double> value;
    if (arguments.Number() == 1) {
        const std::optional<double> x = Computed(arguments[0]);
        if (!x) return std::nullopt;
        if (name == "negate") value = -*x;
        if (name == "radians") value = *x * std::numbers::pi / 180;
        if (name == "degrees") value = *x * 180 / std::numbers::pi;
    } else if (arguments.Number() == 2) {
        const std::optional<double> a = Computed(arguments[0]);
        const std::optional<double> b = a ? Computed(arguments[1]) : std::nullopt;
        if (!b) return std::nullopt;
        if (name == "add") value = *a + *b;
        if (name == "subtract") value = *a - *b;
        if (name == "multiply") value = *a * *b;
        if (name == "divide" && *b != 0) value = *a / *b;
    }
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// The computed value rounded once to float, as "%.9g" writes it; the empty
// text when there is none or the float is not finite.
String ComputedText(const Babel::Expression* expression) {
    const std::optional<double> value = Computed(expression);
    if (!value) return String();
    const float rounded = FloatFromDouble(*value);
    return std::isfinite(rounded) ? FloatText(rounded) : String();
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
    if (!call) return ComputedText(&expression);
    std::size_t count = call->arguments.expressions.Number();
    if (const String space = CallSpace(expression); !space.empty()) {
        if (!shader_points || call->definition->name != "point" || space != "shader") return String();
        --count;
    }
    if (count != 1 && count != 3) return String();
    const auto components = [&](String (*read)(const Babel::Expression*)) {
        String value;
        for (std::size_t i = 0; i < 3; ++i) {
            const String number = read(call->arguments.expressions[count == 1 ? 0 : i]);
            if (number.empty()) return String();
            value += (i == 0 ? "" : " ") + number;
        }
        return value;
    };
    // Numbers as written keep their texts; a call that needs arithmetic has
    // every component computed.
    if (String written = components(NumberText); !written.empty()) return written;
    return components(ComputedText);
}

bool IsNumberType(const String& type) { return type == "float" || IsTriple(type); }

}  // namespace Nelo
