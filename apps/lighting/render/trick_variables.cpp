#include "apps/lighting/render/trick_variables.h"

#include <cctype>

#include "core/errors.h"
#include "core/text_file.h"

namespace Nelo::Kestrel {

namespace {

// The text after the first occurrence of marker; empty when there is none.
String After(const String& text, const String& marker) {
    std::size_t at = text.find(marker);
    return at == String::npos ? String() : text.substr(at + marker.size());
}

// The text before the first occurrence of marker; all of it when there is none.
String Before(const String& text, const String& marker) {
    return text.substr(0, text.find(marker));
}

// The leading decimal digits; none give 0. Offsets past the table's last
// slot stop growing one past it instead of overflowing.
int LeadingInteger(const String& text) {
    long value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        value = value * 10 + (c - '0');
        if (value > MAX_VARIABLE_OFFSET) value = MAX_VARIABLE_OFFSET + 1;
    }
    return static_cast<int>(value);
}

}  // namespace

TrickVariableList::TrickVariableList(const String& path) {
    for (const String* text : LoadLines(path, FileKinds::REGULAR_ONLY)) {
        const String& line = *text;
        if (line.find("kw_vireo_variable") == String::npos || line.find("kw_vireo_offset") == String::npos) continue;
        auto entry = std::make_unique<Entry>();
        String declaration = After(line, "uniform ");
        entry->type = Trimmed(Before(declaration, " "));
        entry->name = Trimmed(Before(After(declaration, " "), "="));
        const String offset = Trimmed(Before(After(line, "kw_vireo_offset+"), ")"));
        entry->offset = LeadingInteger(offset);
        if (entry->offset > MAX_VARIABLE_OFFSET)
            Error("%s", ("Renderer variable offset out of range: " + offset + " (in " + path + ")").c_str());
        entry->default_text = Trimmed(After(line, "DEFAULT"));
        if (entry->type == "float")
            entry->size = 1;
        else if (entry->type == "point" || entry->type == "vector" || entry->type == "normal" || entry->type == "color")
            entry->size = 3;
        else
            Error("%s", ("Unknown trick parameter type: " + entry->type).c_str());
        extent = std::max(extent, entry->offset + entry->size);
        entries.Append(entry.release());
    }
}

TrickVariableList::~TrickVariableList() = default;

}  // namespace Nelo::Kestrel
