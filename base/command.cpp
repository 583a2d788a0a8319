/*
 * Parses a command declaration once into ordered parameter and flag records plus a block mode, and
 * renders it back as a usage line for error messages. A Command binds to one declaration. Its
 * constructor enters every declared parameter and flag as not given, the reader fills it through
 * SetParameter, SetFlag and SetFlagValue, and callers query it through Parameter, FlagSet and
 * FlagValue. Every failure goes through the declaration's SyntaxError. An end command returns an
 * empty name and false from IsFlag, and raises on every other query or setting.
 */
#include "base/command.h"

#include "core/errors.h"

namespace Nelo {

// Items are split at "," and trimmed, and empty items are skipped, so "a,,b" declares two
// parameters.
CommandSyntax::CommandSyntax(const String& name, const String& syntax) : name_(name) {
    for (const String* part : Split(syntax, ",")) {
        String item = Trimmed(*part);
        if (item.empty()) continue;

        // Block items are tested before "[" and "-", so "[{]" is not read as an optional
        // parameter; when several appear, the last one wins.
        if (item == "{") {
            block_mode_ = BLOCK_REQUIRED;
        } else if (item == "[{]") {
            block_mode_ = BLOCK_OPTIONAL;
        } else if (item[0] == '-') {
            auto* flag = new Flag;
            std::size_t equals = item.find('=');
            // "-depth=n" gives the name "depth" and the value name "n", while "-v" gives the name
            // "v" and no value.
            flag->name = item.substr(1, equals == String::npos ? String::npos : equals - 1);
            if (equals != String::npos) {
                flag->has_value = true;
                flag->value_name = item.substr(equals + 1);
            }
            flags_.Append(flag);
        } else if (item.ends_with("...")) {
            // Tested before "[", so "[x]..." declares a rest parameter named "[x]".
            parameters_.Append(new Parameter{item.substr(0, item.size() - 3), REST});
        } else if (item[0] == '[') {
            // The item's first and last characters, whatever they are.
            parameters_.Append(new Parameter{item.size() >= 2 ? item.substr(1, item.size() - 2) : String(), OPTIONAL});
        } else {
            parameters_.Append(new Parameter{item, REQUIRED});
        }
    }
}

CommandSyntax::~CommandSyntax() = default;

const CommandSyntax::Flag* CommandSyntax::FindFlag(const String& name) const {
    for (std::size_t i = 0; i < flags_.Number(); ++i)
        if (flags_[i]->name == name) return flags_[i];
    return nullptr;
}

String CommandSyntax::Usage() const {
    String items;
    auto add = [&items](const String& item) {
        if (!items.empty()) items += ',';
        items += item;
    };
    for (std::size_t i = 0; i < parameters_.Number(); ++i) {
        const Parameter& parameter = *parameters_[i];
        switch (parameter.kind) {
            case REQUIRED: add("<" + parameter.name + ">"); break;
            case OPTIONAL: add("[<" + parameter.name + ">]"); break;
            case REST: add("[<" + parameter.name + ">],..."); break;
        }
    }
    for (std::size_t i = 0; i < flags_.Number(); ++i) {
        const Flag& flag = *flags_[i];
        add(flag.has_value ? "[" + flag.name + "=<" + flag.value_name + ">]" : "[" + flag.name + "]");
    }
    // Indexed by block_mode_: NO_BLOCK ends with ");", BLOCK_REQUIRED with ") { }" and
    // BLOCK_OPTIONAL with ") [{ }]". Parameters are listed before flags.
    static const char* const endings[] = {");", ") { }", ") [{ }]"};
    return name_ + "(" + items + endings[block_mode_];
}

void CommandSyntax::SyntaxError(const String& message) const { Error("%s", (message + ": " + Usage()).c_str()); }

CommandSyntaxList::CommandSyntaxList() = default;

CommandSyntaxList::~CommandSyntaxList() = default;

void CommandSyntaxList::Add(CommandSyntax* syntax) { syntaxes_.Append(syntax); }

CommandSyntax* CommandSyntaxList::Find(const String& keyword, const OnMissing& on_missing) const {
    for (std::size_t i = 0; i < syntaxes_.Number(); ++i)
        if (syntaxes_[i]->Name() == keyword) return syntaxes_[i];
    if (on_missing == RAISE_ERROR) Error("%s", ("No such command: " + keyword).c_str());
    return nullptr;
}

Command::Command(const CommandSyntax* syntax) : syntax_(syntax) {
    if (!syntax_) return;
    // Every declared name starts out as not given, so absence from parameter_given_ means the name
    // was never declared.
    for (std::size_t i = 0; i < syntax_->Parameters().Number(); ++i)
        parameter_given_[syntax_->Parameters()[i]->name] = false;
    for (std::size_t i = 0; i < syntax_->Flags().Number(); ++i) flag_set_[syntax_->Flags()[i]->name] = false;
}

Command::~Command() = default;

const CommandSyntax& Command::Declared() const {
    if (!syntax_) Error("The end command has no arguments");
    return *syntax_;
}

void Command::CheckParameterName(const String& name) const {
    if (!parameter_given_.contains(name)) Declared().SyntaxError("No such parameter: " + name);
}

const CommandSyntax::Flag& Command::DeclaredFlag(const String& name) const {
    const CommandSyntax::Flag* flag = Declared().FindFlag(name);
    if (!flag) syntax_->SyntaxError("No such flag: " + name);
    return *flag;
}

String Command::Name() const { return syntax_ ? syntax_->Name() : String(); }

String Command::Parameter(const String& name, const String& default_value) const {
    CheckParameterName(name);
    // at() cannot fail here, because CheckParameterName has already raised for any name the
    // constructor did not enter.
    if (!parameter_given_.at(name)) return default_value;
    auto value = parameter_values_.find(name);
    return value == parameter_values_.end() ? String() : value->second;
}

bool Command::FlagSet(const String& name) const {
    DeclaredFlag(name);
    return flag_set_.at(name);
}

String Command::FlagValue(const String& name, const String& default_value) const {
    if (!DeclaredFlag(name).has_value) syntax_->SyntaxError("Flag doesn't take a value: " + name);
    if (!flag_set_.at(name)) return default_value;
    auto value = flag_values_.find(name);
    return value == flag_values_.end() ? String() : value->second;
}

void Command::SetParameter(int index, const String& text) {
    const OwnedVector<CommandSyntax::Parameter>& parameters = Declared().Parameters();
    if (index < 0) syntax_->SyntaxError("No such parameter: " + String(index));
    if (static_cast<std::size_t>(index) < parameters.Number()) {
        const String& name = parameters[static_cast<std::size_t>(index)]->name;
        parameter_values_[name] = text;
        parameter_given_[name] = true;
        return;
    }
    // Past the declared slots, text goes to the last parameter only if it is REST. With "a, b..."
    // and texts x, y, z at indices 0, 1, 2, a is "x" and b becomes "y z".
    if (parameters.Empty() || parameters.Last()->kind != CommandSyntax::REST)
        syntax_->SyntaxError("Too many parameters");
    const String& name = parameters.Last()->name;
    String& value = parameter_values_[name];
    if (!value.empty()) value += ' ';
    value += text;
    parameter_given_[name] = true;
}

bool Command::IsFlag(const String& name) const { return syntax_ && syntax_->FindFlag(name); }

void Command::SetFlag(const String& name) {
    // A flag declared with a value cannot be set bare, and SetFlagValue raises for one without, so
    // each flag can only be given in its declared form.
    if (DeclaredFlag(name).has_value) syntax_->SyntaxError("Flag requires value: " + name);
    flag_set_[name] = true;
}

void Command::SetFlagValue(const String& name, const String& value) {
    if (!DeclaredFlag(name).has_value) syntax_->SyntaxError("Flag doesn't take a value: " + name);
    flag_set_[name] = true;
    flag_values_[name] = value;
}

void Command::CheckParameters(int count) const {
    const OwnedVector<CommandSyntax::Parameter>& parameters = Declared().Parameters();
    // Raises only when the slot at count is REQUIRED. With "name, [type]", a count of 0 raises,
    // while 1, 2 or any negative count does not.
    if (count >= 0 && static_cast<std::size_t>(count) < parameters.Number() &&
        parameters[static_cast<std::size_t>(count)]->kind == CommandSyntax::REQUIRED)
        syntax_->SyntaxError("Not enough parameters");
}

}  // namespace Nelo
