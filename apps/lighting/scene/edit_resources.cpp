#include "apps/lighting/scene/edit_resources.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QtCore5Compat/QRegExp>

#include "core/errors.h"
#include "core/file_stream.h"
#include "core/file_system.h"
#include "core/stream.h"
#include "core/system.h"
#include "core/text_file.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Kestrel {

namespace {

// Each line followed by a line feed.
constexpr const char* BUILT_IN_RULES =
    "point-from:manipulate=light-from\n"
    "point-to:manipulate=light-to\n";

constexpr const char* RULES_FILE_NAME = "/.kw_vireo_edit_resources";
constexpr const char* ANNOTATION_MARK = "// VIREO ";

// Rule lookups remembered per key before the memory starts afresh: far more
// than the parameter names of a scene.
constexpr std::size_t MAX_REMEMBERED_KEYS = 1 << 16;

// The rule lines of the process, built at the first request. The lines
// after the built-in ones come from the rules file, in its order.
struct RuleLineList {
    bool built = false;
    Strings lines;
    std::size_t built_in = 0;
    String path;
    // The lines compiled, made at the first EditRules after the lines.
    std::shared_ptr<const EditRules::Compiled> compiled;
};

RuleLineList& CachedRuleLines() {
    static RuleLineList list;
    return list;
}

// A line of a file saved with CR LF line ends reads as the same line with LF.
String WithoutCarriageReturn(const String& line) {
    if (!line.empty() && line.back() == '\r') return line.substr(0, line.size() - 1);
    return line;
}

void ReadRulesFile(const String& path, Strings& lines) {
    // A FIFO or a device would block or never end; only a regular file (links
    // followed) is read as the rules file.
    FileInputStream in = RefusingIrregularFileAs("Could not open input stream: " + path,
                                                 [&] { return FileInputStream(path, FileKinds::REGULAR_ONLY); });
    // ReadLine fails only where nothing is left, so a last line without a
    // line feed is kept.
    for (String line = ReadLine(in); !in.fail(); line = ReadLine(in)) lines.AppendCopy(WithoutCarriageReturn(line));
}

const RuleLineList& BuiltRuleLines() {
    RuleLineList& cached = CachedRuleLines();
    if (cached.built) return cached;
    // Built aside, so that a rules file that fails to read leaves no half list.
    Strings lines = Split(BUILT_IN_RULES, "\n");
    const std::size_t built_in = lines.Number();
    const String path = HomeDirectory() + RULES_FILE_NAME;
    if (Exists(path)) ReadRulesFile(path, lines);
    cached.lines = std::move(lines);
    cached.built_in = built_in;
    cached.path = path;
    cached.built = true;
    return cached;
}

// Adds a message that says where a failing text came from, and raises again.
[[noreturn]] void RaiseWithContext(Exception& failure, const String& context) {
    failure.AddMessage(context);
    throw;
}

}  // namespace

EditResources::~EditResources() = default;

Strings EditResources::RuleLines() {
    Strings copy;
    for (const String* line : BuiltRuleLines().lines) copy.AppendCopy(*line);
    return copy;
}

void EditResources::ForgetRuleLines() {
    RuleLineList& cached = CachedRuleLines();
    cached.lines.Clear();
    cached.built_in = 0;
    cached.path.clear();
    cached.compiled.reset();
    cached.built = false;
}

std::unique_ptr<Resources> EditResources::ShaderAnnotations(const String& path) {
    // A FIFO would hang the reader.
    const TextLines lines = RefusingIrregularFileAs("Could not load file (" + path + "): not a regular file",
                                                    [&] { return LoadLines(path, FileKinds::REGULAR_ONLY); });
    auto annotations = std::make_unique<Resources>();
    const String mark = ANNOTATION_MARK;
    for (std::size_t number = 0; number < lines.Number(); ++number) {
        const String line = WithoutCarriageReturn(*lines[number]);
        if (line.compare(0, mark.size(), mark) != 0) continue;
        const String rest = line.substr(mark.size());
        const std::size_t blank = rest.find(' ');
        const String name = rest.substr(0, blank);
        const String description = blank == String::npos ? String() : String(rest.substr(blank + 1));
        try {
            annotations->SetResources(name, new Resources(description, true));
        } catch (Exception& failure) {
            RaiseWithContext(failure, Format("In the annotation of %s, line %zu of %s", name.c_str(), number + 1,
                                             path.c_str()));
        }
    }
    return annotations;
}

struct EditRules::Compiled {
    struct Rule {
        std::unique_ptr<QRegExp> pattern;
        String description;
        // "line <n> of <file>" or "built-in", for messages.
        String origin;
        String line;
    };
    static constexpr std::size_t NO_RULE = static_cast<std::size_t>(-1);

    std::vector<Rule> rules;  // the last line first
    // The failure of the first pattern that is not valid; the list then
    // holds no rules and every use raises it.
    std::optional<Exception> failure;
    // The index of each key's rule, or NO_RULE, once a key has been looked up.
    mutable std::unordered_map<std::string, std::size_t> matches;
};

namespace {

std::shared_ptr<const EditRules::Compiled> Compile(const RuleLineList& list) {
    auto compiled = std::make_shared<EditRules::Compiled>();
    for (std::size_t index = 0; index < list.lines.Number(); ++index) {
        const String& line = *list.lines[index];
        const std::size_t colon = line.find(':');
        if (colon == String::npos) continue;
        const String origin = index < list.built_in
                                  ? String("the built-in edit rules")
                                  : Format("edit rule line %zu of %s", index - list.built_in + 1, list.path.c_str());
        const String pattern = line.substr(0, colon);
        auto expression = std::make_unique<QRegExp>(Facet::ToQString(pattern), Qt::CaseSensitive, QRegExp::Wildcard);
        if (!expression->isValid()) {
            compiled->rules.clear();
            compiled->failure.emplace(Format("Regular expression not valid (%s): %s",
                                             Facet::FromQString(expression->errorString()).c_str(), pattern.c_str()));
            compiled->failure->AddMessage("In " + origin);
            break;
        }
        compiled->rules.push_back(
            EditRules::Compiled::Rule{std::move(expression), line.substr(colon + 1), origin, line});
    }
    std::reverse(compiled->rules.begin(), compiled->rules.end());
    return compiled;
}

}  // namespace

EditRules::EditRules() {
    const RuleLineList& list = BuiltRuleLines();
    RuleLineList& cached = CachedRuleLines();
    if (!cached.compiled) cached.compiled = Compile(list);
    const Compiled& compiled = *cached.compiled;
    if (compiled.failure) throw *compiled.failure;
    compiled_ = cached.compiled;
}

EditRules::~EditRules() = default;

std::size_t EditRules::Number() const { return compiled_->rules.size(); }

std::unique_ptr<Resources> EditRules::Match(const String& key) const {
    const Compiled& compiled = *compiled_;
    std::size_t index = Compiled::NO_RULE;
    if (const auto known = compiled.matches.find(key); known != compiled.matches.end()) {
        index = known->second;
    } else {
        const QString subject = Facet::ToQString(key);
        for (std::size_t i = 0; i < compiled.rules.size(); ++i)
            if (compiled.rules[i].pattern->exactMatch(subject)) {
                index = i;
                break;
            }
        if (compiled.matches.size() >= MAX_REMEMBERED_KEYS) compiled.matches.clear();
        compiled.matches.emplace(key, index);
    }
    if (index == Compiled::NO_RULE) return nullptr;
    const Compiled::Rule& rule = compiled.rules[index];
    if (rule.description.empty()) return nullptr;
    try {
        return std::make_unique<Resources>(rule.description, true);
    } catch (Exception& failure) {
        RaiseWithContext(failure, "In " + rule.origin + ": " + rule.line);
    }
}

}  // namespace Nelo::Kestrel
