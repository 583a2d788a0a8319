/*
 * Builds callable signatures and the nodes for user functions. A FunctionDefinition parses its
 * result and argument type texts through the Language, so those types must already be defined
 * there. Parameter and ParameterList print themselves back as source text and expose only non-null
 * children to the tree walks. UserFunction owns its parameter list and body, copies each
 * parameter's type into its own signature, and declares each parameter as a variable of its own
 * scope so that its body can find the parameters by name.
 */
#include "language/babel/function_definition.h"

#include "core/errors.h"
#include "core/string.h"
#include "language/babel/language.h"
#include "language/babel/statement.h"

namespace Nelo::Babel {

FunctionDefinition::FunctionDefinition(Language* language, const std::string& name,
                                       const std::string& result_type_text, const std::string& argument_types_text)
    : name(name),
      result_type(language->ParseType(result_type_text)),
      argument_types(language->ParseTypeList(argument_types_text)) {}

std::vector<Entity*> Parameter::Children() const {
    if (default_value.IsNull()) return {};
    return {default_value.Raw()};
}

std::string Parameter::Code() const {
    std::string text = (varying ? "varying " : "uniform ") + type.Text() + " " + name;
    if (!default_value.IsNull()) text += "=" + default_value->Code();
    return text;
}

std::vector<Entity*> ParameterList::Children() const { return NonNullEntities(parameters); }

std::string ParameterList::Code() const {
    return JoinTexts(parameters, [](const Parameter& parameter) { return parameter.Code(); });
}

UserFunction::UserFunction(DataType result_type, const std::string& name, ParameterList* parameters,
                           StatementList* body)
    : parameters(parameters, true), body(body, true) {
    // The member initialisers have already taken both pointers. Error raises, and the members
    // built so far are destroyed as it leaves, so the body is released first to keep its
    // OwnedPointer from deleting a list the caller still holds.
    if (!parameters) {
        this->body.Release();  // a failed construction leaves the body to the caller
        Error("%s", "Tried to dereference NULL pointer");
    }
    this->result_type = std::move(result_type);
    this->name = name;
    // Null slots are skipped. argument_types and variables then stay aligned with each other, but
    // not with the indices of parameters->parameters. Each declaration is marked as a parameter,
    // but it does not take the parameter's varying flag; the tests see false for both parameters.
    for (const Parameter* parameter : parameters->parameters) {
        if (!parameter) continue;
        argument_types.type.AppendCopy(parameter->type);
        variables.Append(new VariableDeclaration(parameter->type, parameter->name, true));
    }
}

UserFunction::~UserFunction() = default;

// Pointer() raises "Returning a NULL pointer" when either member is null, so a function still
// without a body cannot be walked.
std::vector<Entity*> UserFunction::Children() const { return {parameters.Pointer(), body.Pointer()}; }

std::string UserFunction::Code(int indent) const {
    std::string tabs = Repeat("\t", indent);
    // The braces stand one tab deeper than the header, and the body prints at indent+1. An empty
    // void function "s" at indent 0 gives "void s()\n\t{\n\t}\n".
    return tabs + result_type.Text() + " " + name + "(" + parameters->Code() + ")\n" + tabs + "\t{\n" +
           body->Code(indent + 1) + tabs + "\t}\n";
}

// The true flag makes the new body owned; the old one is deleted if it was owned.
void UserFunction::SetBody(StatementList* new_body) { body.Set(new_body, true); }

}  // namespace Nelo::Babel
