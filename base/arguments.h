#pragma once
// A program's command line and the declarations it is read against:
// positional parameters, flags, and the texts from which the help, the
// manual page and the shell completion are generated.
//
// Syntax: flags first ("-name", a flag with a value takes the next word),
// "--" ends the flags and is dropped, the first word without a leading "-"
// ends them too; the remaining words fill the parameters in order.

#include <map>
#include <ostream>
#include <utility>
#include <vector>

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class Arguments {
public:
    enum ParameterKind { REQUIRED = 0, OPTIONAL = 1, REST = 2 };

    struct ParameterRecord {
        String name;  // a leading "-" makes the record a heading
        String description;
        int kind = REQUIRED;
        String value;
        String default_value;  // kept with the declaration, never applied
    };

    struct FlagRecord {
        String name;  // without its "-"; a leading "-" makes it a heading
        String description;
        bool takes_value = false;
        String value_name;
        bool given = false;
        String value;
        String default_value;  // kept with the declaration, never applied
    };

    // The program path is argv[0], the words argv[1] to argv[argc-1].
    Arguments(int argc, char** argv);
    // An empty program path and the given words.
    explicit Arguments(const Strings& words);
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    ~Arguments();

    // Declarations.
    void SetName(const String& name) { name_ = name; }
    void SetVersion(const String& version) { version_ = version; }
    void SetShortDescription(const String& text) { short_description_ = text; }
    void SetProgramPath(const String& path) { program_path_ = path; }
    String ProgramPath() const { return program_path_; }
    const String& Name() const { return name_; }
    const String& Version() const { return version_; }
    const Strings& Words() const { return words_; }

    void AddParameter(const String& name, const String& description, int kind, const String& default_value = "");
    void AddParameterHeading(const String& title);
    // A non-empty value name makes the flag take a value.
    void AddFlag(const String& name, const String& description, const String& value_name = "",
                 const String& default_value = "");
    void AddFlagHeading(const String& title);
    void AddExample(const String& command, const String& description);
    void AddUsage(const String& line);
    void AddDescription(const String& line);
    void AddDescriptionHeading(const String& title);
    void AddLimitation(const String& line);
    void AddSeeAlso(const String& name);
    // Only the address is shown, followed by " (web)".
    void AddSeeAlsoUrl(const String& name, const String& address);

    // Parses the words: the empty text on success, else the message. Never throws.
    String ParseArguments();
    // Serves a built-in switch given as the first word, puts the words of
    // "NELO_<NAME>_FLAGS" in front, parses and reports a bad command line, all
    // on the global error log. False when the program is to stop.
    bool ProcessArguments();

    // Undeclared names raise "Unknown flag: " or "Unknown parameter: ".
    bool FlagSet(const String& name) const;
    // The value of a given flag (empty for one without a value), else the fallback.
    String FlagValue(const String& name, const String& fallback = "") const;
    // The empty text when no word was given for the parameter.
    String ParameterValue(const String& name) const;

    // Generated texts. Help, syntax, usage and build information go through a
    // pretty printer (coloured and wrapped to a terminal, 60 columns elsewhere).
    void WriteHelp(std::ostream& stream) const;
    void WriteSyntax(std::ostream& stream, bool error_report) const;
    void WriteUsage(std::ostream& stream, bool coloured) const;
    std::ostream& WriteManPage(std::ostream& stream) const;
    std::ostream& WriteZshCompletion(std::ostream& stream) const;
    void WriteVersion(std::ostream& stream) const;
    void WriteBuildInfo(std::ostream& stream) const;

private:
    const FlagRecord& FindFlag(const String& name) const;
    void ReportError(const String& message) const;

    String program_path_;
    Strings words_;
    String name_;
    String version_;
    OwnedVector<ParameterRecord> parameters_;
    OwnedVector<FlagRecord> flags_;
    std::map<String, ParameterRecord*> parameter_index_;
    std::map<String, FlagRecord*> flag_index_;
    std::vector<ParameterRecord*> positional_;
    Strings usage_;
    String short_description_;
    Strings description_;
    OwnedVector<std::pair<String, String>> examples_;
    Strings limitations_;
    Strings see_also_;
};

}  // namespace Nelo
