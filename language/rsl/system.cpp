/*
 * Builds an RSL System by running an RslParser over an RslTokeniser of the source, so the parser
 * fills the system's scopes as it reads. A syntax error is rethrown with the failing source lines
 * and a caret added. The shader lookups scan the global scope's functions in definition order for
 * the first whose result type names the wanted kind.
 */
#include "language/rsl/system.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "core/errors.h"
#include "core/text_file.h"
#include "language/rsl/language.h"
#include "language/rsl/rsl_parser.h"
#include "language/rsl/rsl_tokeniser.h"

namespace Nelo {
namespace Rsl {

namespace {

// One width serves both the quoted line and the caret column, so the caret lands under the
// expanded character.
constexpr int TAB_WIDTH = 8;

// The lines of a text source as a file of it would give them: a last line
// without a line feed counts, a final line feed opens no empty line.
std::vector<String> TextSourceLines(const String& text) {
    // Example: "a\n\nb" gives "a", "" and "b"; "a\n" gives only "a"; an empty text gives no lines.
    // This matches the line numbers the scanner reports.
    std::vector<String> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == String::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<String> SourceLines(const String& text, bool is_file) {
    if (!is_file) return TextSourceLines(text);
    TextLines file(text);
    std::vector<String> lines;
    lines.reserve(file.Number());
    // A null line becomes an empty string, so index i still holds line i + 1.
    for (const String* line : file) lines.push_back(line ? *line : String());
    return lines;
}

// The error with the line before the failing one, the failing line (tabs
// expanded) and a caret under the failing column.
SyntaxException WithContext(const SyntaxException& error, const String& text, bool is_file) {
    const std::vector<String> lines = SourceLines(text, is_file);
    SyntaxException located(error);
    located.AddMessage("");
    const int count = static_cast<int>(lines.size());
    const int last = std::min(error.Line(), count);
    const int first = std::min(std::max(error.Line() - 1, 1), count);
    for (int line = first; line >= 1 && line <= last; ++line)
        located.AddMessage(ExpandTabs(lines[static_cast<std::size_t>(line - 1)], TAB_WIDTH));
    const String raw = last >= 1 ? lines[static_cast<std::size_t>(last - 1)] : String();
    located.AddMessage(String(static_cast<std::size_t>(DisplayColumn(raw, error.Column(), TAB_WIDTH)), ' ') + "^");
    return located;
}

// Definition order decides, not the order of kinds. The first function of any listed kind wins,
// and null entries are skipped.
Babel::FunctionDefinition* FirstOfKinds(const Babel::Scope& scope, std::initializer_list<const char*> kinds) {
    for (Babel::FunctionDefinition* definition : scope.functions) {
        if (!definition) continue;
        for (const char* kind : kinds)
            if (definition->result_type.name == kind) return definition;
    }
    return nullptr;
}

}  // namespace

System::System(Language* language) : Babel::System(language) {}

System::System(Language* language, const String& text, bool is_file, FileKinds kinds) : Babel::System(language) {
    try {
        RslParser parser;
        // The language and the system must both be set before Parse, because the builders resolve
        // names and register definitions through them while the parse runs.
        parser.tokeniser.Set(new RslTokeniser(text, is_file, kinds), true);
        parser.language = language;
        parser.system = this;
        parser.Parse();
    } catch (const SyntaxException& error) {
        throw WithContext(error, text, is_file);
    }
}

Babel::FunctionDefinition* System::Definition() const {
    Babel::FunctionDefinition* definition = FirstOfKinds(global_scope, {"light", "surface", "displacement"});
    if (!definition) Error("%s", "Definition not found");
    return definition;
}

Babel::FunctionDefinition* System::Light() const {
    Babel::FunctionDefinition* definition = FirstOfKinds(global_scope, {"light"});
    if (!definition) Error("%s", "Light not found");
    return definition;
}

Babel::FunctionDefinition* System::Surface() const {
    Babel::FunctionDefinition* definition = FirstOfKinds(global_scope, {"surface"});
    if (!definition) Error("%s", "Surface not found");
    return definition;
}

}  // namespace Rsl
}  // namespace Nelo
