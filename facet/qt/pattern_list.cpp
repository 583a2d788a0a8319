/*
 * Keeps one owned wildcard expression per blank- or comma-separated part, and matches a text when
 * any expression covers all of it.
 */
#include "facet/qt/pattern_list.h"

#include "facet/qt/qt_string.h"

namespace Nelo {

PatternList::PatternList(const String& text) { Set(text); }

void PatternList::Set(const String& text) {
    // Clearing first makes each Set replace the list rather than add to it.
    patterns_.Clear();
    for (const String* part : Split(text, " ,"))
        patterns_.Append(new QRegExp(Facet::ToQString(*part), Qt::CaseSensitive, QRegExp::Wildcard));
}

bool PatternList::Match(const String& text) const {
    const QString subject = Facet::ToQString(text);
    for (const QRegExp* pattern : patterns_) {
        if (pattern->exactMatch(subject)) return true;
    }
    return false;
}

}  // namespace Nelo
