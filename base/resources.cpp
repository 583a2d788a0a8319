#include "base/resources.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <memory>
#include <vector>

#include "base/resources_streams.h"
#include "core/errors.h"
#include "core/memory.h"

namespace Nelo {

namespace {

// The "C" numeric locale, whatever the process has selected with setlocale.
locale_t CLocale() {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c_locale;
}

// The smallest double that rounds to infinity as a float: the largest float
// plus half of its last step.
constexpr double FLOAT_ROUNDING_LIMIT = 0x1.ffffffp+127;

// True when target is tree itself or a tree held somewhere below it.
bool HoldsTree(const Resources& tree, const Resources* target) {
    if (&tree == target) return true;
    for (const Resource* entry : tree.Entries()) {
        if (entry->Kind() == MIME_RESOURCES && HoldsTree(*entry->GetResources(), target)) return true;
        if (const Resources* attributes = entry->Attributes(RETURN_NULL))
            if (HoldsTree(*attributes, target)) return true;
    }
    return false;
}

std::vector<std::unique_ptr<Resource>> CopyEntries(const Resources& tree) {
    std::vector<std::unique_ptr<Resource>> copies;
    copies.reserve(tree.Entries().Number());
    for (const Resource* entry : tree.Entries()) copies.push_back(std::make_unique<Resource>(*entry));
    return copies;
}

// A key reaches no deeper than a reader follows below the top level of a
// file, so that every tree can be written, read back, copied and destroyed
// without exhausting the stack.
void CheckKeyDepth(const String& key) {
    if (PathLevels(key) > NestingGuard::MAX_DEPTH - 1) Error("Resources nested too deeply: %s", key.c_str());
}

// The levels a reader enters for the tree: 1 for the tree itself, 1 more for
// each tree nested in it (values and attributes) and, with paths, a path
// key's PathLevels; counted without recursion and no further than past limit.
int TreeLevels(const Resources& tree, int limit, bool paths = false) {
    int deepest = 0;
    std::vector<std::pair<const Resources*, int>> pending{{&tree, 1}};
    while (!pending.empty() && deepest <= limit) {
        const auto [current, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (const Resource* entry : current->Entries()) {
            const int entry_level = level + (paths ? PathLevels(entry->key) : 0);
            deepest = std::max(deepest, entry_level);
            if (entry->Kind() == MIME_RESOURCES) pending.emplace_back(entry->GetResources(), entry_level + 1);
            if (const Resources* attributes = entry->Attributes(RETURN_NULL))
                pending.emplace_back(attributes, entry_level + 1);
        }
    }
    return deepest;
}

// A tree under the key reaches no deeper than a key may (CheckKeyDepth).
void CheckTreeDepth(const String& key, const Resources* tree) {
    const int limit = NestingGuard::MAX_DEPTH - 1;
    const int levels = PathLevels(key);
    if (levels > limit || (tree && TreeLevels(*tree, limit - levels) > limit - levels))
        Error("Resources nested too deeply: %s", key.c_str());
}

}  // namespace

void RefuseTooDeepToWrite(const MimeObject& value, const String& key) {
    const int level = 1 + PathLevels(key);
    int deepest = level;
    for (const Resources* tree :
         {value.Kind() == MIME_RESOURCES ? value.GetResources() : nullptr, value.Attributes(RETURN_NULL)})
        if (tree && deepest <= NestingGuard::MAX_DEPTH)
            deepest = std::max(deepest, level + TreeLevels(*tree, NestingGuard::MAX_DEPTH - level, true));
    if (deepest > NestingGuard::MAX_DEPTH) Error("Resources nested too deeply: %s", key.c_str());
}

void RefuseTooDeepToWrite(const Resources& tree) {
    for (const Resource* entry : tree.Entries()) RefuseTooDeepToWrite(*entry, entry->key);
}

namespace {

// isalnum in the "C" locale, whatever locale the process has selected.
bool IsAsciiAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

Resources::Resources() = default;

Resources::Resources(const Resources& other) { AppendCopies(other); }

// However deep the tree, freeing it does not recurse: the nested trees are
// taken out and freed one after the other, each without trees of its own.
Resources::~Resources() {
    std::vector<std::unique_ptr<Resources>> pending;
    ReleaseNestedTrees(pending);
    while (!pending.empty()) {
        const std::unique_ptr<Resources> tree = std::move(pending.back());
        pending.pop_back();
        tree->ReleaseNestedTrees(pending);
    }
}

void Resources::ReleaseNestedTrees(std::vector<std::unique_ptr<Resources>>& into) {
    for (Resource* entry : entries_) entry->ReleaseTrees(into);
}

Resources& Resources::operator=(const Resources& other) {
    if (this == &other) return *this;
    // Copies first: other may live inside this tree.
    auto copies = CopyEntries(other);
    Clear();
    for (auto& copy : copies) AppendIndexed(copy.release());
    return *this;
}

void Resources::AppendIndexed(Resource* entry) {
    std::unique_ptr<Resource> held(entry);
    CheckKeyDepth(entry->key);
    entries_.Append(held.get());
    held.release();
    index_[entry->key] = entry;
}

void Resources::Add(Resource* entry) { AppendIndexed(entry); }

void Resources::AddText(const String& key, const String& text) { AppendIndexed(new Resource(key, text)); }

void Resources::AddResources(const String& key, Resources* tree) {
    std::unique_ptr<Resources> held(tree);
    CheckTreeDepth(key, tree);
    auto entry = std::make_unique<Resource>(key, String());
    entry->SetResources(held.release());
    AppendIndexed(entry.release());
}

void Resources::Clear() {
    index_.clear();
    entries_.Clear();
}

void Resources::AppendCopies(const Resources& other) {
    auto copies = CopyEntries(other);
    for (auto& copy : copies) AppendIndexed(copy.release());
}

bool Resources::Locate(const String& key, Resource*& out, bool create) {
    // Nothing is made for a key that is too deep.
    if (create) CheckKeyDepth(key);
    // Part by part, without copying the rest of the key at each level.
    Resources* tree = this;
    std::size_t start = 0;
    for (std::size_t arrow = key.find("->"); arrow != String::npos; arrow = key.find("->", start)) {
        const String head = key.substr(start, arrow - start);
        start = arrow + 2;
        if (auto found = tree->index_.find(head); found != tree->index_.end()) {
            if (found->second->Kind() != MIME_RESOURCES)
                Error("Resource does not point to resources: %s", head.c_str());
            tree = found->second->GetResources();
            continue;
        }
        if (!create) return false;
        auto nested = new Resources;
        tree->AddResources(head, nested);
        tree = nested;
    }
    const String last = key.substr(start);
    if (auto found = tree->index_.find(last); found != tree->index_.end()) {
        out = found->second;
        return true;
    }
    if (!create) return false;
    auto entry = new Resource(last, String());
    tree->AppendIndexed(entry);
    out = entry;
    return true;
}

bool Resources::Find(const String& key, Resource*& out) const {
    // Without create the lookup changes nothing.
    return const_cast<Resources*>(this)->Locate(key, out, false);
}

bool Resources::FindOrAdd(const String& key, Resource*& out, bool create) { return Locate(key, out, create); }

void Resources::SetText(const String& key, const String& text) {
    Resource* entry = nullptr;
    FindOrAdd(key, entry, true);
    entry->SetText(text, String());
}

void Resources::SetResources(const String& key, Resources* tree) {
    std::unique_ptr<Resources> held(tree);
    CheckTreeDepth(key, tree);
    Resource* entry = nullptr;
    FindOrAdd(key, entry, true);
    entry->SetResources(held.release(), String());
}

void Resources::SetMemory(const String& key, Memory* block) {
    std::unique_ptr<Memory> held(block);
    Resource* entry = nullptr;
    FindOrAdd(key, entry, true);
    entry->SetMemory(held.release(), String());
}

bool Resources::GetText(const String& key, String& out) const {
    Resource* entry = nullptr;
    if (!Find(key, entry)) return false;
    out = entry->Text();
    return true;
}

bool Resources::GetResources(const String& key, Resources*& out) const {
    Resource* entry = nullptr;
    if (!Find(key, entry)) return false;
    out = entry->GetResources();
    return true;
}

bool Resources::GetMemory(const String& key, Memory*& out) const {
    Resource* entry = nullptr;
    if (!Find(key, entry)) return false;
    out = entry->GetMemory();
    return true;
}

String Resources::Text(const String& key, const OnMissing& policy) const {
    String text;
    if (GetText(key, text)) return text;
    if (policy == RAISE_ERROR) Error("Key not found (%s)", key.c_str());
    return String();
}

bool Resources::GetFloat(const String& key, float& out) const {
    String text;
    if (!GetText(key, text)) return false;
    out = FloatFromText(text);
    return true;
}

bool Resources::GetInt(const String& key, int& out) const {
    String text;
    if (!GetText(key, text)) return false;
    const long value = strtol(text.c_str(), nullptr, 10);
    out = static_cast<int>(std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return true;
}

void Resources::SetFloat(const String& key, float value) { SetText(key, FloatText(value)); }

float FloatFromText(const String& text) { return FloatFromDouble(strtod_l(text.c_str(), nullptr, CLocale())); }

float FloatFromDouble(double value) {
    // A double beyond the float range has no defined conversion: it becomes
    // an infinity, as the processor's rounding would make it.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return std::copysign(std::fabs(value) < FLOAT_ROUNDING_LIMIT ? std::numeric_limits<float>::max()
                                                                     : std::numeric_limits<float>::infinity(),
                             static_cast<float>(value > 0 ? 1 : -1));
    return static_cast<float>(value);
}

namespace {

template <typename Number>
bool ReadWholeNumber(std::string_view text, Number& value) {
    const char* first = text.data();
    const char* const last = first + text.size();
    // from_chars takes a minus sign only, so a plus sign is passed over
    // here, but not one followed by a minus.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;
    }
    Number read = 0;
    const auto [end, error] = std::from_chars(first, last, read);
    if (first == last || error != std::errc() || end != last) return false;
    value = read;
    return true;
}

}  // namespace

bool WholeNumberFromText(std::string_view text, float& value) { return ReadWholeNumber(text, value); }
bool WholeNumberFromText(std::string_view text, double& value) { return ReadWholeNumber(text, value); }

String FloatText(float value) {
    char digits[32];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::general, 9);
    return String(digits, result.ptr);
}

void Resources::Merge(const Resources& other) {
    // Merging may replace the trees that other lives in.
    if (HoldsTree(*this, &other)) {
        const Resources copy(other);
        Merge(copy);
        return;
    }
    for (const Resource* source : other.entries_) {
        Resource* here = nullptr;
        if (FindOrAdd(source->key, here, false) && here->Kind() == MIME_RESOURCES &&
            source->Kind() == MIME_RESOURCES) {
            here->GetResources()->Merge(*source->GetResources());
            continue;
        }
        FindOrAdd(source->key, here, true);
        static_cast<MimeObject&>(*here) = *source;
    }
}

void Resources::SubstituteVariables(const Resources& values, bool recursive) {
    for (Resource* entry : entries_) {
        if (entry->Kind() == MIME_TEXT) {
            if (values.IsEmpty()) continue;
            String text = entry->Text();
            for (const Resource* value : values.entries_) ReplaceAll(text, "{" + value->key + "}", value->Text());
            entry->SetText(text, String());
        } else if (entry->Kind() == MIME_RESOURCES && recursive) {
            entry->GetResources()->SubstituteVariables(values, recursive);
        }
    }
}

bool ExpandVariables(String& text, const Resources& values, bool recursive, bool keep_unknown, bool bracket_form) {
    const String open = bracket_form ? "{[" : "{";
    const String close = bracket_form ? "]}" : "}";
    // A value put in front of the input is active until the input is shorter
    // than the tail that followed its name; a name met inside an active
    // value of the same name would expand for ever.
    struct Active {
        String name;
        std::size_t tail;
    };
    std::vector<Active> active;
    String input = text;
    std::size_t position = 0;
    String output;
    bool replaced = false;
    int substitutions = 0;
    for (;;) {
        const std::size_t start = input.find(open, position);
        if (start == String::npos) {
            output.append(input, position, String::npos);
            break;
        }
        output.append(input, position, start - position);
        const std::size_t name_start = start + open.size();
        const std::size_t close_at = input.find(close, name_start);
        const std::size_t name_end = close_at == String::npos ? input.size() : close_at;
        const std::size_t after = close_at == String::npos ? input.size() : close_at + close.size();
        const String name = input.substr(name_start, name_end - name_start);
        const char first = name.empty() ? 'a' : name[0];
        Resource* found = nullptr;
        if (!IsAsciiAlphanumeric(first)) {
            output += open + name + close;
            position = after;
            continue;
        }
        if (keep_unknown && !values.Find(name, found)) {
            output += open + name + close;
            position = after;
            continue;
        }
        String value;
        values.GetText(name, value);
        replaced = true;
        // Values that name other values twice would double the text at every
        // level; stop long before time or memory run out.
        const std::size_t size = output.size() + value.size() + (input.size() - after);
        if (++substitutions > MAX_SUBSTITUTIONS || size > MAX_EXPANDED_SIZE)
            Error("Variable expansion too large: %s", name.c_str());
        if (!recursive) {
            output += value;
            position = after;
            continue;
        }
        const std::size_t remaining = input.size() - start;
        std::erase_if(active, [&](const Active& a) { return remaining <= a.tail; });
        for (const Active& a : active)
            if (a.name == name) Error("Recursive variable: %s", name.c_str());
        const std::size_t tail = input.size() - after;
        active.push_back({name, tail});
        input = value + input.substr(after);
        position = 0;
    }
    text = output;
    return replaced;
}

}  // namespace Nelo
