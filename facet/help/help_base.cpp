/*
 * Turns SectionedText help sections into HTML by walking sections, then their entries, then each
 * entry's texts. Every section and entry name goes through AppendHeading, and every text goes
 * through the marker table. Ordered picks, per call, either creation order or the index's name
 * order. HelpText uses creation order at level 1 for the "menus" topic.
 */
#include "facet/help/help_base.h"

#include <vector>

#include "core/string.h"
#include "facet/help/help_images.h"

namespace Nelo::Facet {
namespace {

struct HelpMarker {
    const char* marker;
    const char* replacement;
};

// In the order of replacement.
constexpr HelpMarker help_markers[] = {
    {"[SHIFT]", "<img src=\"facet_base/key_shift.png\">"},
    {"[CTRL]", "<img src=\"facet_base/key_control.png\">"},
    {"[ALT]", "<img src=\"facet_base/key_alt.png\">"},
    {"[WINDOWS]", "<img src=\"facet_base/key_windows.png\">"},
    {"[LEFT]", "<img src=\"facet_base/mouse_left.png\">"},
    {"[MIDDLE]", "<img src=\"facet_base/mouse_middle.png\">"},
    {"[RIGHT]", "<img src=\"facet_base/mouse_right.png\">"},
    {"[NONE]", "<img src=\"facet_base/mouse.png\">"},
    {"[HS]", "<img src=\"facet_base/key_separator.png\">"},
    {"[S]", "&nbsp;"},
    {"[T]", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"},
};

// A heading for a name with a display name; "<br>\n" for a nameless one
// that is not the first of its list.
void AppendHeading(String& html, const String& name, int number, bool first) {
    // The order prefix is stripped: "_2Keys" at number 3 gives "<h3>Keys</h3>" and a newline,
    // while a name that is only a prefix, like "_5", shows no heading.
    const String shown = StripOrderPrefix(name);
    if (!shown.empty()) {
        html += Format("<h%d>", number) + shown + Format("</h%d>\n", number);
    } else if (!first) {
        html += "<br>\n";
    }
}

// The list's items in creation order, or by name from its index.
template <typename Item, typename Index>
std::vector<const Item*> Ordered(const OwnedVector<Item>& items, const Index& index, bool sorted) {
    std::vector<const Item*> ordered;
    if (sorted) {
        // The index yields full names with their prefixes, so prefixes set the sorted order even
        // though the headings hide them.
        for (const auto& [name, item] : index) ordered.push_back(item);
    } else {
        for (const Item* item : items) ordered.push_back(item);
    }
    return ordered;
}

}  // namespace

HelpBase::~HelpBase() = default;

String HelpBase::HelpText(const String& topic) const {
    // Level 1 puts sections in h2 and entries in h3, which the browser style sheet sizes at 10 and
    // 8 points.
    if (topic == "menus") return HelpHtml(help_sections_, 1, false);
    return "";
}

String ReplaceHelpMarkers(const String& text) {
    String replaced = text;
    // No replacement holds a "[", so a later marker never matches inside an earlier one's output.
    for (const HelpMarker& marker : help_markers) ReplaceAll(replaced, marker.marker, marker.replacement);
    return replaced;
}

String HelpHtml(const SectionedText& sections, int level, bool sorted) {
    RegisterHelpImages();
    String html;
    bool first_section = true;
    for (const SectionedText::Section* section : Ordered(sections.Sections(), sections.SectionIndex(), sorted)) {
        AppendHeading(html, section->name, level + 1, first_section);
        first_section = false;
        bool first_entry = true;
        for (const SectionedText::Entry* entry : Ordered(section->entries, section->entry_index, sorted)) {
            AppendHeading(html, entry->name, level + 2, first_entry);
            first_entry = false;
            for (const String* text : entry->texts) {
                const String replaced = ReplaceHelpMarkers(*text);
                // An empty text becomes an h5 spacer, which the browser style sizes at 1 point.
                html += replaced.empty() ? String("<h5>&nbsp;</h5>") : "<p>" + replaced + "</p>\n";
            }
        }
    }
    return html;
}

}  // namespace Nelo::Facet
