// The documents generated from a program's declarations: help, syntax and
// usage lines, manual page, zsh completion, version line and build table.

#include "base/arguments.h"
#include "base/build_info.h"
#include "core/file_path.h"
#include "core/pretty_printer.h"

namespace Nelo {

namespace {

// A description line whose first byte is this marker is written as a sub-heading, with the marker
// dropped, in both the help and the manual page.
const char SUB_HEADING = '\x80';
// In a see-also entry, only the text after the first such byte is written, followed by " (web)";
// an entry without it is shown as a command name.
const char WEB_REFERENCE = '\x80';

// Heading records sit among the parameters and flags with a leading "-". Syntax lines and
// completions skip them, while the help and the manual page show them as group titles.
bool IsHeading(const String& name) { return !name.empty() && name[0] == '-'; }

// Turns a mode code into the marker the pretty printer reads inside a text; each styled piece
// below is closed with the empty code.
String M(const char* mode) { return PrettyPrinter::Mode(mode); }

// One wrapped paragraph: continuation indentation, first-line indentation,
// no margin, one extra line end per line end of the text, no label.
void Wrapped(PrettyPrinter& printer, const String& text, int indent, int first_indent) {
    printer.WriteWrapped(text, indent, first_indent, 0, 1, "");
}
void Wrapped(PrettyPrinter& printer, const String& text, int indent) { Wrapped(printer, text, indent, indent); }

// Appends "S" for any count but one, so Counted("FLAG", 3) and Counted("FLAG", 0) both give
// "FLAGS".
String Counted(const char* word, std::size_t count) { return count == 1 ? String(word) : String(word) + "S"; }

String ParameterForm(const Arguments::ParameterRecord& parameter) {
    switch (parameter.kind) {
        case Arguments::OPTIONAL: return "[<" + parameter.name + ">] ";
        case Arguments::REST: return "[<" + parameter.name + "> <...>] ";
        default: return "<" + parameter.name + "> ";
    }
}

// A flag "o" with value name "path" gives "[-o <path>]", and one without a value gives "[-o]";
// unlike ParameterForm, there is no trailing blank.
String FlagForm(const Arguments::FlagRecord& flag) {
    if (flag.takes_value) return "[-" + flag.name + " <" + flag.value_name + ">]";
    return "[-" + flag.name + "]";
}

// Troff takes a line that begins with "." or "'" as a request and a backslash
// as an escape: declared texts keep their backslashes, and every line of
// them that starts with such a character is protected by "\&".
String ManText(const String& text, bool at_line_start) {
    String out;
    out.reserve(text.size() + 8);
    bool line_start = at_line_start;
    // Only a "." or "'" right after a line end, or at the very start when at_line_start is set, is
    // protected. With true, ".x\n'y" becomes "\&.x\n\&'y", while "a.b" stays as it is.
    for (char c : text) {
        if (line_start && (c == '.' || c == '\'')) out += "\\&";
        line_start = c == '\n';
        // Doubling makes troff print the backslash itself instead of starting an escape.
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// Inside double quotes in a zsh script, and inside the brackets and colon
// fields of a zsh _arguments item.
String ZshText(const String& text) {
    String out;
    for (char c : text) {
        // Inside zsh double quotes, one of the two backslashes written before "[", "]" or ":"
        // survives, so _arguments sees that character escaped. The other four characters only need
        // the shell's escape.
        if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
        else if (c == '[' || c == ']' || c == ':') out += "\\\\";
        out += c;
    }
    return out;
}

}  // namespace

void Arguments::WriteSyntax(std::ostream& stream, bool error_report) const {
    String text = M(error_report ? "1" : "6") + "Syntax" + ": " + M("3") + program_path_ + M("2");
    for (const FlagRecord* flag : flags_) {
        if (IsHeading(flag->name)) continue;
        text += ' ';
        text += FlagForm(*flag);
    }
    text += M("3");
    for (const ParameterRecord* parameter : parameters_) {
        if (IsHeading(parameter->name)) continue;
        // The form without its trailing blank, after a leading one.
        String form = ParameterForm(*parameter);
        // Never empty here, since every ParameterForm ends with a blank.
        form.pop_back();
        text += ' ';
        text += form;
    }
    text += M("");
    PrettyPrinter printer(stream);
    Wrapped(printer, text, 0);
}

void Arguments::WriteUsage(std::ostream& stream, bool coloured) const {
    // With no usage lines, nothing is written, not even a blank line.
    if (usage_.Empty()) return;
    PrettyPrinter printer(stream);
    for (const String* line : usage_) Wrapped(printer, coloured ? String(M("6") + *line + M("")) : *line, 0);
}

void Arguments::WriteHelp(std::ostream& stream) const {
    PrettyPrinter printer(stream);
    Wrapped(printer, "", 0);
    Wrapped(printer, M("2") + "COMMAND" + M(""), 0);
    // With no short description, only the program path is shown, closed with mode "0" instead of
    // the empty one.
    if (!short_description_.empty())
        Wrapped(printer, M("3") + program_path_ + M("6") + " - " + short_description_ + M(""), 8);
    else
        Wrapped(printer, M("3") + program_path_ + M("0"), 8);
    Wrapped(printer, "", 0);

    // Parameters and flags share the layout: a heading introduces a group.
    auto heading = [&](const String& name, bool first) {
        // Every record clears first, so only a heading that opens its section goes without a blank
        // line before it.
        if (!first) Wrapped(printer, "", 0);
        Wrapped(printer, M("2") + name.substr(1) + M(""), 8);
    };
    if (!parameters_.Empty()) {
        // Number() counts heading records too, so one parameter under one heading is titled
        // "PARAMETERS".
        Wrapped(printer, M("2") + Counted("PARAMETER", parameters_.Number()) + M(""), 0);
        bool first = true;
        for (const ParameterRecord* parameter : parameters_) {
            // Entries start at column 8 and wrap to 16, so continuation lines sit deeper than the
            // form.
            if (IsHeading(parameter->name))
                heading(parameter->name, first);
            else
                Wrapped(printer, M("3") + ParameterForm(*parameter) + M("6") + parameter->description + M(""), 16, 8);
            first = false;
        }
        Wrapped(printer, "", 0);
    }
    if (!flags_.Empty()) {
        Wrapped(printer, M("2") + Counted("FLAG", flags_.Number()) + M(""), 0);
        bool first = true;
        for (const FlagRecord* flag : flags_) {
            if (IsHeading(flag->name))
                heading(flag->name, first);
            else
                Wrapped(printer, M("3") + FlagForm(*flag) + " " + M("6") + flag->description + M(""), 16, 8);
            first = false;
        }
        Wrapped(printer, "", 0);
    }
    if (!description_.Empty()) {
        Wrapped(printer, M("2") + "DESCRIPTION" + M(""), 0);
        for (const String* line : description_) {
            // A sub-heading gets no extra line end, while a plain line gets "\n" so that a blank
            // line follows it.
            if (!line->empty() && (*line)[0] == SUB_HEADING)
                Wrapped(printer, M("2") + line->substr(1) + M(""), 8);
            else
                Wrapped(printer, M("6") + *line + M("") + "\n", 8);
        }
    }
    if (!examples_.Empty()) {
        Wrapped(printer, M("2") + Counted("EXAMPLE", examples_.Number()) + M(""), 0);
        // Each example is its command on one line and its description on the next, followed by a
        // blank line.
        for (const auto* example : examples_)
            Wrapped(printer, M("3") + example->first + "\n" + M("6") + example->second + M("") + "\n\n", 8);
    }
    if (!limitations_.Empty()) {
        Wrapped(printer, M("2") + "LIMITATIONS" + M(""), 0);
        for (const String* line : limitations_) Wrapped(printer, M("6") + *line + M("") + "\n", 8);
    }
    if (!see_also_.Empty()) {
        Wrapped(printer, M("2") + "SEE ALSO" + M(""), 0);
        String text;
        // All entries make one wrapped paragraph, separated by ", ".
        for (std::size_t i = 0; i < see_also_.Number(); ++i) {
            const String& entry = *see_also_[i];
            if (i > 0) text += ", ";
            std::size_t web = entry.find(WEB_REFERENCE);
            if (web != String::npos)
                text += entry.substr(web + 1) + " (web)";
            else
                text += M("3") + entry + M("6");
        }
        Wrapped(printer, text + M(""), 8);
    }
    Wrapped(printer, "", 0);
}

std::ostream& Arguments::WriteManPage(std::ostream& stream) const {
    // No line-start protection is needed: the path always follows a request name or "\fB".
    const String path = ManText(program_path_, false);
    // Defines the troff macros EX and EE, which begin and end an indented, unfilled,
    // constant-width block.
    stream << ".de EX\n.in +4n\n.nf\n.ft CW\n..\n.de EE\n.ft R\n.fi\n.in -4n\n..\n";
    stream << ".TH " << path << " 1nelo \"NELO\" \"Nelo developers\"\n";
    stream << ".SH COMMAND\n";
    // With a short description, the path is bold and followed by " - " and the text. Without one,
    // the path stands alone at a line start and so gets the "." protection.
    if (!short_description_.empty())
        stream << "\\fB" << path << "\\fP - " << ManText(short_description_, false) << "\n";
    else
        stream << ManText(program_path_, true) << "\n";
    stream << ".PD\n";

    // A heading becomes a .SS subsection without its leading "-".
    auto heading = [&](const String& name) { stream << "\n.SS " << ManText(name.substr(1), false) << "\n.PP\n"; };
    if (!parameters_.Empty()) {
        // ".PD 0" removes the spacing between the .TP items until the closing ".PD" restores the
        // default.
        stream << ".SH " << Counted("PARAMETER", parameters_.Number()) << "\n.PD 0\n";
        for (const ParameterRecord* parameter : parameters_) {
            if (IsHeading(parameter->name)) {
                heading(parameter->name);
                continue;
            }
            String form = ParameterForm(*parameter);
            // .TP makes the next line, the bold form, the tag, and the description the indented
            // body. The description starts its own line, so it is protected as a line start.
            stream << ".TP\n\\fB" << ManText(form, false) << "\\fP\n"
                   << ManText(parameter->description, true) << "\n.PP\n";
        }
        stream << ".PD\n";
    }
    if (!flags_.Empty()) {
        stream << ".SH " << Counted("FLAG", flags_.Number()) << "\n.PD 0\n";
        for (const FlagRecord* flag : flags_) {
            if (IsHeading(flag->name)) {
                heading(flag->name);
                continue;
            }
            stream << ".TP\n\\fB" << ManText(FlagForm(*flag), false) << "\\fP\n"
                   << ManText(flag->description, true) << "\n.PP\n";
        }
        stream << ".PD\n";
    }
    if (!description_.Empty()) {
        stream << ".SH DESCRIPTION\n";
        for (const String* line : description_) {
            if (!line->empty() && (*line)[0] == SUB_HEADING)
                stream << ".SS " << ManText(line->substr(1), false) << "\n";
            else
                stream << ManText(*line, true) << "\n.PP\n";
        }
    }
    if (!examples_.Empty()) {
        stream << ".SH " << Counted("EXAMPLE", examples_.Number()) << "\n";
        for (const auto* example : examples_) {
            // ".PD 0" keeps the bold command next to its description, and ".PD 1" restores one
            // line of spacing before the next example.
            stream << ".PD 0\n\\fB" << ManText(example->first, false) << "\\fP\n.PP\n"
                   << ManText(example->second, true) << "\n.PD 1\n.PP\n";
        }
    }
    if (!limitations_.Empty()) {
        stream << ".SH LIMITATIONS\n";
        for (const String* line : limitations_) stream << ManText(*line, true) << "\n.PP\n";
    }
    if (!see_also_.Empty()) {
        stream << ".SH SEE ALSO\n";
        for (std::size_t i = 0; i < see_also_.Number(); ++i) {
            const String& entry = *see_also_[i];
            if (i > 0) stream << ", ";
            std::size_t web = entry.find(WEB_REFERENCE);
            // Only the first entry begins a line; later ones follow ", ". Named entries begin with
            // "\fB", so they never need the protection.
            if (web != String::npos)
                stream << ManText(entry.substr(web + 1), i == 0) << " (web)";
            else
                stream << "\\fB" << ManText(entry, false) << "\\fP";
        }
        stream << "\n";
    }
    stream << ".PP\n";
    return stream;
}

std::ostream& Arguments::WriteZshCompletion(std::ostream& stream) const {
    // The function is named after the command it completes.
    String command = program_path_.empty() ? name_ : BaseName(program_path_);
    // "-s" lets single-letter flags stack in one word, and "-S" makes "--" end the flags. Each
    // item below ends in a backslash-newline, so all of them continue the one _arguments command.
    stream << "#compdef " << command << "\n"
           << "typeset -A opt_args\n"
           << "local context state line\n"
           << "\n"
           << "_arguments -s -S \\\n";
    for (const FlagRecord* flag : flags_) {
        if (IsHeading(flag->name)) continue;
        // The hint is the description up to its first ".", or all of it when there is none; "Write
        // output. Slow." gives "Write output".
        String hint = flag->description.substr(0, flag->description.find('.'));
        // The "+" lets the value follow the flag in the same word or come as the next word. The
        // field after the first colon is the value's message, with an empty action.
        if (flag->takes_value)
            stream << "  \"-" << ZshText(flag->name) << "+[" << ZshText(hint) << "]:" << ZshText(flag->value_name)
                   << ":\" \\\n";
        else
            stream << "  \"-" << ZshText(flag->name) << "[" << ZshText(hint) << "]\" \\\n";
    }
    // Each non-heading parameter completes file names, in declared order, whatever its kind.
    for (const ParameterRecord* parameter : parameters_)
        if (!IsHeading(parameter->name)) stream << "  \":" << ZshText(parameter->name) << ":_files\" \\\n";
    stream << "  && return 0\n\nreturn 1\n";
    return stream;
}

void Arguments::WriteVersion(std::ostream& stream) const {
    // Uses the declared name, else the program path, and the declared version, else the build
    // revision.
    stream << (name_.empty() ? program_path_ : name_) << " " << (version_.empty() ? BuildRevision() : version_)
           << "\n";
}

void Arguments::WriteBuildInfo(std::ostream& stream) const {
    PrettyPrinter printer(stream);
    printer.BeginTable("", 0, 2, "");
    printer.AddRowText("Revision\t" + BuildRevision());
    printer.AddRowText("Host\t" + BuildHost());
    printer.AddRowText("Os\t" + BuildOs());
    printer.AddRowText("Date\t" + BuildDate());
    printer.AddRowText("Platform\t" + BuildPlatform());
    printer.AddRowText("CompilerVersion\t" + CompilerVersion());
    printer.EndTable();
}

}  // namespace Nelo
