#pragma once
// Declared commands of the structured command files and the commands read
// against them. A declaration is written in a small syntax language: items
// separated by ",", where "{" and "[{]" set the block mode, "-name" and
// "-name=value" declare flags, "name..." a rest parameter, "[name]" an
// optional parameter and any other item a required parameter.

#include <map>

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class CommandSyntax {
public:
    enum BlockMode { NO_BLOCK = 0, BLOCK_REQUIRED = 1, BLOCK_OPTIONAL = 2 };
    enum ParameterKind { REQUIRED = 0, OPTIONAL = 1, REST = 2 };

    struct Parameter {
        String name;
        ParameterKind kind = REQUIRED;
    };
    struct Flag {
        String name;
        bool has_value = false;
        // Shown in the usage text only.
        String value_name;
    };

    CommandSyntax(const String& name, const String& syntax);
    CommandSyntax(const CommandSyntax&) = delete;
    CommandSyntax& operator=(const CommandSyntax&) = delete;
    virtual ~CommandSyntax();

    const String& Name() const { return name_; }
    BlockMode Block() const { return block_mode_; }
    bool HasBlock() const { return block_mode_ != NO_BLOCK; }
    bool BlockOptional() const { return block_mode_ == BLOCK_OPTIONAL; }
    const OwnedVector<Parameter>& Parameters() const { return parameters_; }
    const OwnedVector<Flag>& Flags() const { return flags_; }
    // Null when no flag of that name is declared.
    const Flag* FindFlag(const String& name) const;

    // For example "object(<name>,[<type>]) { }".
    String Usage() const;
    // Raises Nelo::Error with message + ": " + the usage text.
    [[noreturn]] void SyntaxError(const String& message) const;

private:
    String name_;
    BlockMode block_mode_ = NO_BLOCK;
    OwnedVector<Parameter> parameters_;
    OwnedVector<Flag> flags_;
};

// The declared commands of one file kind, owned, in the order added.
class CommandSyntaxList {
public:
    CommandSyntaxList();
    CommandSyntaxList(const CommandSyntaxList&) = delete;
    CommandSyntaxList& operator=(const CommandSyntaxList&) = delete;
    virtual ~CommandSyntaxList();

    // Takes ownership.
    void Add(CommandSyntax* syntax);
    // The first syntax of that name. When there is none: RAISE_ERROR raises
    // "No such command: " + keyword, the other policies return null.
    CommandSyntax* Find(const String& keyword, const OnMissing& on_missing) const;
    std::size_t Number() const { return syntaxes_.Number(); }

private:
    OwnedVector<CommandSyntax> syntaxes_;
};

// One command as read, bound to its declaration (not owned: a command must not
// outlive the syntax list). A null syntax makes the end command, which stands
// for a "}" or the end of input. Failures raise through the syntax's
// SyntaxError, so every message ends with the usage text.
class Command {
public:
    explicit Command(const CommandSyntax* syntax);
    Command(const Command&) = default;
    Command& operator=(const Command&) = default;
    virtual ~Command();

    // The empty text for the end command.
    virtual String Name() const;
    // The value when the parameter was given, else default_value.
    virtual String Parameter(const String& name, const String& default_value) const;
    virtual bool FlagSet(const String& name) const;
    virtual String FlagValue(const String& name, const String& default_value) const;
    virtual bool IsEnd() const { return syntax_ == nullptr; }

    // Building, for the reader. Items beyond the declared parameters go to a
    // last rest parameter, joined with blanks.
    virtual void SetParameter(int index, const String& text);
    virtual bool IsFlag(const String& name) const;
    virtual void SetFlag(const String& name);
    virtual void SetFlagValue(const String& name, const String& value);
    // Raises "Not enough parameters" when the parameter at index count is
    // a required one.
    virtual void CheckParameters(int count) const;

    const CommandSyntax* Syntax() const { return syntax_; }

private:
    // The syntax; the end command raises, having no arguments at all.
    const CommandSyntax& Declared() const;
    void CheckParameterName(const String& name) const;
    const CommandSyntax::Flag& DeclaredFlag(const String& name) const;

    const CommandSyntax* syntax_;
    std::map<String, bool> parameter_given_;
    std::map<String, String> parameter_values_;
    std::map<String, bool> flag_set_;
    std::map<String, String> flag_values_;
};

}  // namespace Nelo
