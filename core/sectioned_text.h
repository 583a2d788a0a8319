#pragma once
// Texts gathered into named sections and, within each, named entries, so that
// many contributors can add to one document that is printed grouped.

#include <map>

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class SectionedText {
public:
    struct Entry {
        String name;
        Strings texts;  // in the order added
    };
    struct Section {
        String name;
        OwnedVector<Entry> entries;              // in the order of first use
        std::map<String, Entry*> entry_index;  // by name
    };

    SectionedText() = default;
    SectionedText(const SectionedText&) = delete;
    SectionedText& operator=(const SectionedText&) = delete;
    virtual ~SectionedText() = default;

    // Adds "section:entry:text"; a missing section or entry name is "_9".
    void Add(const String& text);
    void Clear();

    const OwnedVector<Section>& Sections() const { return sections_; }
    const std::map<String, Section*>& SectionIndex() const { return section_index_; }

private:
    OwnedVector<Section> sections_;
    std::map<String, Section*> section_index_;
};

// The name without its leading run of "_" and digits, the order prefix that
// sorting by name uses: "_10_2Camera" gives "Camera".
String StripOrderPrefix(const String& name);

}  // namespace Nelo
