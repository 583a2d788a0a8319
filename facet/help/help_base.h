#pragma once
// The help of a Facet window: lines gathered in help sections while the
// window is built (menu items, keys, input modes, mouse navigation), turned
// into HTML for the help browser and the key-help bubble.
//
// A help line is "section:entry:text" (see SectionedText::Add). Names may
// start with an order prefix of "_" and digits, which orders them and is not
// shown. Texts may hold the markers "[SHIFT]", "[CTRL]", "[ALT]",
// "[WINDOWS]", "[LEFT]", "[MIDDLE]", "[RIGHT]", "[NONE]" and "[HS]", which
// become key and mouse pictures, "[S]", one non-breaking space, and "[T]",
// six.

#include "core/sectioned_text.h"
#include "core/string.h"

namespace Nelo::Facet {

class HelpBase {
public:
    HelpBase() = default;
    HelpBase(const HelpBase&) = delete;
    HelpBase& operator=(const HelpBase&) = delete;
    virtual ~HelpBase();

    // The HTML of a help topic: "menus" gives the sections at level 1 in the
    // order they were made; other topics are empty here. Subclasses answer
    // their own topics and hand the others on.
    virtual String HelpText(const String& topic) const;

    SectionedText& HelpSections() { return help_sections_; }
    const SectionedText& HelpSections() const { return help_sections_; }

private:
    SectionedText help_sections_;
};

// The HTML of the sections: headings "<h level+1>" for sections and
// "<h level+2>" for entries that have a display name, "<br>\n" between
// nameless ones, a "<p>" paragraph per text with its markers replaced and
// "<h5>&nbsp;</h5>" for an empty text. Sorted walks sections and entries by
// their full names, byte by byte, else in the order they were made.
String HelpHtml(const SectionedText& sections, int level, bool sorted);

// The text with every help marker replaced, marker by marker.
String ReplaceHelpMarkers(const String& text);

}  // namespace Nelo::Facet
