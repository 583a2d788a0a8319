/*
 * Looks up, converts and dumps RIB parameters held as name and value texts. Every lookup goes
 * through one linear search that returns the first entry whose name matches exactly. The OnMissing
 * policy decides whether a missing name raises or gives an empty result. Bare names come from the
 * last blank-separated word of a name, and the dumps write a label line followed by one marked
 * line per entry or axis.
 */
#include "rib/rib_parameter_list.h"

#include "core/errors.h"
#include "core/stream.h"
#include "core/type_name.h"
#include "rib/rib_number.h"

namespace Nelo {

namespace {

// Scans in list order and stops at the first exact match, so with duplicate names the earlier
// entry wins; null when none matches.
const RibParameter* FindEntry(const RibParameterList& list, const String& name) {
    for (const RibParameter* entry : list)
        if (entry->name == name) return entry;
    return nullptr;
}

const RibParameter* FindEntry(const RibParameterList& list, const String& name, const OnMissing& policy) {
    const RibParameter* entry = FindEntry(list, name);
    // Only RAISE_ERROR turns a miss into an error naming the key; any other policy passes the null
    // on to the caller.
    if (!entry && policy == RAISE_ERROR) Error("No such key: %s", name.c_str());
    return entry;
}

}  // namespace

bool RibParameterList::Has(const String& name) const { return FindEntry(*this, name) != nullptr; }

String RibParameterList::Text(const String& name, const OnMissing& policy) const {
    const RibParameter* entry = FindEntry(*this, name, policy);
    return entry ? entry->value : String();
}

float RibParameterList::Float(const String& name) const {
    // The stored text is converted on every call; no number is cached in the entry.
    return RibTextToFloat(FindEntry(*this, name, RAISE_ERROR)->value);
}

const String* RibParameterList::Find(const String& name, const OnMissing& policy) const {
    const RibParameter* entry = FindEntry(*this, name, policy);
    // The pointer refers into the list's own entry, so it stays usable only while that entry is
    // held by the list.
    return entry ? &entry->value : nullptr;
}

const char* RibParameterList::FindChars(const String& name, const OnMissing& policy) const {
    const RibParameter* entry = FindEntry(*this, name, policy);
    return entry ? entry->value.c_str() : nullptr;
}

String RibBareName(const String& name) {
    const char* const blanks = " \t\r\n";
    // Trailing blanks are skipped first: for "float x " the end is 'x' at 6, the blank before it
    // is at 5, so start is 6 and the result is "x". A name with no blank gives the whole name, and
    // an all-blank name gives npos and the empty text.
    const std::size_t end = name.find_last_not_of(blanks);
    if (end == String::npos) return String();
    const std::size_t blank = name.find_last_of(blanks, end);
    const std::size_t start = blank == String::npos ? 0 : blank + 1;
    return name.substr(start, end + 1 - start);
}

RibParameterList RibBareNames(const RibParameterList& list) {
    RibParameterList bare;
    // Values are copied unchanged, and names can collide: "uniform float x" and "float x" both
    // become "x", and lookups then find only the first.
    for (const RibParameter* entry : list) bare.AppendCopy(RibParameter{RibBareName(entry->name), entry->value});
    return bare;
}

namespace {

// The label line of a dump; markers and line feeds are plain characters, so a
// binary stream carries only the texts.
void PrintLabel(OutputStream& stream, const String& label) {
    stream << DumpNameStart().c_str();
    stream.WriteString(label);
    stream << DumpNameEnd().c_str() << '\n';
}

}  // namespace

void RibParameterList::Print(OutputStream& stream, const String& label, const RibParameterList& list) {
    PrintLabel(stream, label);
    for (const RibParameter* entry : list) {
        stream << DumpValueStart().c_str() << '\t';
        stream.WriteString(entry->name);
        stream << '=';
        stream.WriteString(entry->value);
        stream << DumpValueEnd().c_str() << '\n';
    }
}

void PrintBound(OutputStream& stream, const String& label, const RibBox& box) {
    PrintLabel(stream, label);
    // Nine digits show a float's value closely; the stream's previous precision is restored
    // afterwards so later output is unaffected.
    std::streamsize precision = stream.precision(9);
    for (std::size_t axis = 0; axis < 3; ++axis)
        stream << DumpValueStart().c_str() << '\t' << box[2 * axis] << " -> " << box[2 * axis + 1]
               << DumpValueEnd().c_str() << '\n';
    stream.precision(precision);
}

}  // namespace Nelo
