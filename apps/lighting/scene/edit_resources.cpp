#include "apps/lighting/scene/edit_resources.h"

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

// The rule lines of the process, built at the first request. The lines
// after the built-in ones come from the rules file, in its order.
struct RuleLineList {
    bool built = false;
    Strings lines;
    std::size_t built_in = 0;
    String path;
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

EditRules::EditRules() {
    const RuleLineList& list = BuiltRuleLines();
    for (std::size_t index = 0; index < list.lines.Number(); ++index) {
        const String& line = *list.lines[index];
        const std::size_t colon = line.find(':');
        if (colon == String::npos) continue;
        const String origin = index < list.built_in
                                  ? String("the built-in edit rules")
                                  : Format("edit rule line %zu of %s", index - list.built_in + 1, list.path.c_str());
        const String pattern = line.substr(0, colon);
        auto compiled = std::make_unique<QRegExp>(Facet::ToQString(pattern), Qt::CaseSensitive, QRegExp::Wildcard);
        if (!compiled->isValid()) {
            try {
                Error("Regular expression not valid (%s): %s", Facet::FromQString(compiled->errorString()).c_str(),
                      pattern.c_str());
            } catch (Exception& failure) {
                RaiseWithContext(failure, "In " + origin);
            }
        }
        rules_.insert(rules_.begin(), Rule{std::move(compiled), line.substr(colon + 1), origin, line});
    }
}

EditRules::~EditRules() = default;

std::unique_ptr<Resources> EditRules::Match(const String& key) const {
    const QString subject = Facet::ToQString(key);
    for (const Rule& rule : rules_) {
        if (!rule.pattern->exactMatch(subject)) continue;
        if (rule.description.empty()) return nullptr;
        try {
            return std::make_unique<Resources>(rule.description, true);
        } catch (Exception& failure) {
            RaiseWithContext(failure, "In " + rule.origin + ": " + rule.line);
        }
    }
    return nullptr;
}

}  // namespace Nelo::Kestrel
