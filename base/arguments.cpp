/*
 * Declares and parses a program's command line. Each parameter and flag is a record owned by
 * parameters_ or flags_ and indexed by name; positional_ keeps the non-heading parameters in
 * declaration order, and names starting with '-' are headings kept only for listings.
 * ProcessArguments serves a built-in switch named by the first word, otherwise puts the words of
 * the variable NELO_<NAME>_FLAGS in front of the command line and calls ParseArguments. That call
 * takes the leading flags, then fills positional parameters in order. FlagSet, FlagValue and
 * ParameterValue read the filled records and raise for undeclared names.
 */
#include "base/arguments.h"

#include <memory>

#include "core/errors.h"
#include "core/log.h"
#include "core/number_format.h"
#include "core/pretty_printer.h"
#include "core/system.h"

namespace Nelo {

namespace {

// Headings come from AddParameterHeading and AddFlagHeading, which add the '-'; their names are
// never indexed.
bool IsHeading(const String& name) { return !name.empty() && name[0] == '-'; }

}  // namespace

Arguments::Arguments(int argc, char** argv) {
    // argv[0] only names the program; the words start at argv[1].
    if (argc > 0 && argv) program_path_ = argv[0];
    for (int i = 1; i < argc; ++i) words_.AppendCopy(String(argv[i]));
}

Arguments::Arguments(const Strings& words) {
    for (const String* word : words) words_.AppendCopy(*word);
}

Arguments::~Arguments() = default;

// ---------------------------------------------------------------- declarations

void Arguments::AddParameter(const String& name, const String& description, int kind, const String& default_value) {
    auto parameter = std::make_unique<ParameterRecord>();
    parameter->name = name;
    parameter->description = description;
    parameter->kind = kind;
    parameter->default_value = default_value;
    ParameterRecord* record = parameter.get();
    // Reserved while the unique_ptr still owns the record, so the later push_back cannot
    // reallocate and throw after ownership has moved to parameters_.
    positional_.reserve(positional_.size() + 1);
    parameters_.Append(parameter.release());
    if (IsHeading(name)) return;
    // A second declaration of a name takes over the index, but both records stay positional.
    parameter_index_[name] = record;
    positional_.push_back(record);
}

void Arguments::AddParameterHeading(const String& title) { AddParameter("-" + title, "", REQUIRED, ""); }

void Arguments::AddFlag(const String& name, const String& description, const String& value_name,
                        const String& default_value) {
    auto flag = std::make_unique<FlagRecord>();
    flag->name = name;
    flag->description = description;
    // An empty value name declares a switch that takes no value.
    flag->takes_value = !value_name.empty();
    flag->value_name = value_name;
    flag->default_value = default_value;
    FlagRecord* record = flag.get();
    flags_.Append(flag.release());
    if (!IsHeading(name)) flag_index_[name] = record;
}

void Arguments::AddFlagHeading(const String& title) { AddFlag("-" + title, "", "", ""); }

void Arguments::AddExample(const String& command, const String& description) {
    examples_.AppendCopy(std::pair<String, String>(command, description));
}

void Arguments::AddUsage(const String& line) { usage_.AppendCopy(line); }
void Arguments::AddDescription(const String& line) { description_.AppendCopy(line); }
void Arguments::AddDescriptionHeading(const String& title) { description_.AppendCopy("\x80" + title); }
void Arguments::AddLimitation(const String& line) { limitations_.AppendCopy(line); }
void Arguments::AddSeeAlso(const String& name) { see_also_.AppendCopy(name); }
void Arguments::AddSeeAlsoUrl(const String& name, const String& address) {
    see_also_.AppendCopy(name + "\x80" + address);
}

// ---------------------------------------------------------------- parsing

String Arguments::ParseArguments() {
    std::size_t i = 0;
    const std::size_t count = words_.Number();
    while (i < count) {
        const String& word = *words_[i];
        // Flags are read only before the first word not starting with '-'; an empty word also ends
        // them and becomes a parameter.
        if (word.empty() || word[0] != '-') break;
        // "--" ends the flags, so a following parameter may start with '-'.
        if (word == "--") {
            ++i;
            break;
        }
        // One dash is stripped, so "--x" looks up "-x", a heading name that is never indexed, and
        // is reported unknown.
        auto found = flag_index_.find(word.substr(1));
        if (found == flag_index_.end()) return "Unknown flag: " + word;
        FlagRecord* flag = found->second;
        // A repeated flag keeps its last value.
        flag->given = true;
        ++i;
        if (flag->takes_value) {
            if (i >= count) return "Flag -" + flag->name + " requires a value";
            // The next word is taken as the value even when it starts with '-'.
            flag->value = *words_[i++];
        }
    }

    std::size_t j = 0;
    while (i < count) {
        // With one non-REST parameter and words "a b", "a" fills it and j becomes 1; at "b" the
        // message reports expected 1, got 1 + 2 - 1 = 2.
        if (j >= positional_.size()) {
            return " Too many parameters (expected " + String(static_cast<long>(positional_.size())) + ", got " +
                   String(static_cast<long>(j + count - i)) + ")";
        }
        ParameterRecord* parameter = positional_[j++];
        if (parameter->kind == REST) {
            // A REST parameter takes every remaining word, joined by single spaces: "a.sl b.sl"
            // stays "a.sl b.sl".
            String value = *words_[i++];
            while (i < count) value += " " + *words_[i++];
            parameter->value = value;
        } else {
            parameter->value = *words_[i++];
        }
    }

    // Only the run of REQUIRED parameters right after the last filled one is reported; the first
    // non-REQUIRED one ends it.
    if (j >= positional_.size() || positional_[j]->kind != REQUIRED) return String();
    String names;
    long missing = 0;
    for (std::size_t k = j; k < positional_.size() && positional_[k]->kind == REQUIRED; ++k, ++missing)
        names += " " + positional_[k]->name;
    return Plural("Parameter", missing) + " missing:" + names;
}

namespace {

// The built-in switches, served when they are the first word; each ends the program.
struct BuiltInSwitch {
    const char* word;
    void (*write)(const Arguments& arguments, std::ostream& stream);  // null: nothing is written
};

// Each match ends ProcessArguments with false; an entry with a null writer ends it without output.
const BuiltInSwitch BUILT_IN_SWITCHES[] = {
    {"-syntax", [](const Arguments& a, std::ostream& s) { a.WriteSyntax(s, false); }},
    {"-help", [](const Arguments& a, std::ostream& s) { a.WriteHelp(s); }},
    {"-help_html", nullptr},
    {"-man_page", [](const Arguments& a, std::ostream& s) { a.WriteManPage(s); }},
    {"-zsh_completion", [](const Arguments& a, std::ostream& s) { a.WriteZshCompletion(s); }},
    {"-browse_help", nullptr},
    {"-build_info", [](const Arguments& a, std::ostream& s) { a.WriteBuildInfo(s); }},
    {"-version", [](const Arguments& a, std::ostream& s) { a.WriteVersion(s); }},
};

}  // namespace

bool Arguments::ProcessArguments() {
    Log& log = GlobalErrorLog();
    if (!words_.Empty()) {
        for (const BuiltInSwitch& entry : BUILT_IN_SWITCHES) {
            // A switch is recognised only as the first command-line word, before the environment
            // words are put in front.
            if (*words_[0] != entry.word) continue;
            if (entry.write) entry.write(*this, log);
            return false;
        }
    }

    if (!name_.empty()) {
        // A program named "translate" reads NELO_TRANSLATE_FLAGS; its words come first, so a flag
        // repeated on the command line overrides them by the last-value rule.
        String variable = ToUpper("NELO_" + name_ + "_FLAGS");
        Strings pieces = Split(GetEnvironment(variable, ""), " ", false, false);
        if (!pieces.Empty()) {
            Strings words;
            for (const String* piece : pieces)
                if (!piece->empty()) words.AppendCopy(*piece);
            for (const String* word : words_) words.AppendCopy(*word);
            words_ = std::move(words);
        }
    }

    String message = ParseArguments();
    if (message.empty()) return true;
    ReportError(message);
    return false;
}

void Arguments::ReportError(const String& message) const {
    Log& log = GlobalErrorLog();
    // The error line is written between the usage and the syntax listing, followed by a pointer to
    // -help.
    WriteUsage(log, true);
    {
        PrettyPrinter printer(log);
        printer.WriteWrapped("", 0, 0, 0, 1, "");
        printer.WriteWrapped(PrettyPrinter::Mode("1") + "Syntax error: " + program_path_ + ": " + message +
                                 PrettyPrinter::Mode("") + "\n",
                             0, 0, 0, 1, "");
    }
    WriteSyntax(log, true);
    PrettyPrinter printer(log);
    printer.WriteWrapped("", 0, 0, 0, 1, "");
    printer.WriteWrapped(PrettyPrinter::Mode("6") + "See " + PrettyPrinter::Mode("2") + "-help" +
                             PrettyPrinter::Mode("6") + " for more details" + PrettyPrinter::Mode("") + "\n",
                         0, 0, 0, 1, "");
}

// ---------------------------------------------------------------- values

const Arguments::FlagRecord& Arguments::FindFlag(const String& name) const {
    auto found = flag_index_.find(name);
    // An undeclared flag raises rather than reading as not given.
    if (found == flag_index_.end()) Error("Unknown flag: %s", name.c_str());
    return *found->second;
}

bool Arguments::FlagSet(const String& name) const { return FindFlag(name).given; }

String Arguments::FlagValue(const String& name, const String& fallback) const {
    const FlagRecord& flag = FindFlag(name);
    // The declared default_value is not used here; the caller's fallback is returned when the flag
    // was not given.
    return flag.given ? flag.value : fallback;
}

String Arguments::ParameterValue(const String& name) const {
    auto found = parameter_index_.find(name);
    if (found == parameter_index_.end()) Error("Unknown parameter: %s", name.c_str());
    // A parameter that received no word returns its value as ParseArguments left it; default_value
    // is not applied here.
    return found->second->value;
}

}  // namespace Nelo
