/*
 * Splits each added "section:entry:text" at its first two colons and files the text under that
 * section and entry, creating either on first use. Sections and entries each keep an ordered list
 * and a by-name map pointing at the same records, and FindOrAdd keeps the two in step.
 */
#include "core/sectioned_text.h"

#include <memory>

namespace Nelo {

namespace {

const char* const DEFAULT_NAME = "_9";

// Moves the part of rest before its first ":" into name.
void TakeName(String& rest, String& name) {
    const std::size_t colon = rest.find(':');
    // With no colon, rest and name stay as they are, so the default name survives: "A:text" gives
    // section "A", the default entry and text "text".
    if (colon == String::npos) return;
    name = rest.substr(0, colon);
    rest.erase(0, colon + 1);
}

// The record of the name, appended to the list and the index on first use.
template <typename Record>
Record* FindOrAdd(OwnedVector<Record>& list, std::map<String, Record*>& index, const String& name) {
    const auto found = index.find(name);
    if (found != index.end()) return found->second;
    auto record = std::make_unique<Record>();
    record->name = name;
    const auto entered = index.emplace(name, record.get()).first;
    // If Append throws, the map entry is removed again and the unique pointer frees the record, so
    // the map never names a record the list lacks.
    try {
        list.Append(record.get());
    } catch (...) {
        index.erase(entered);
        throw;
    }
    return record.release();
}

}  // namespace

void SectionedText::Add(const String& text) {
    // Only two colons are taken, so "A:B:c:d" stores the text "c:d".
    String section_name = DEFAULT_NAME, entry_name = DEFAULT_NAME, rest = text;
    TakeName(rest, section_name);
    TakeName(rest, entry_name);

    Section* section = FindOrAdd(sections_, section_index_, section_name);
    Entry* entry = FindOrAdd(section->entries, section->entry_index, entry_name);
    entry->texts.AppendCopy(rest);
}

void SectionedText::Clear() {
    section_index_.clear();
    sections_.Clear();
}

String StripOrderPrefix(const String& name) {
    // A name made only of the prefix characters, such as "_12", gives the empty text.
    std::size_t start = 0;
    while (start < name.size() && (name[start] == '_' || (name[start] >= '0' && name[start] <= '9'))) ++start;
    return name.substr(start);
}

}  // namespace Nelo
