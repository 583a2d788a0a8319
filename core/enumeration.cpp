/*
 * Keeps names and numbers in two ordered maps that point at each other. The constructors call
 * SetNames, whose overloads chain down to the one-name form, which restarts the count before each
 * further name is added. Add and table rows both go through Set, which writes both maps and makes
 * its number the one that the next Add continues from. Lookups read one map each and either raise
 * or return a sentinel. The printing and NameIndex helpers only read or write the maps.
 */
#include "core/enumeration.h"

#include <cstring>

#include "core/errors.h"
#include "core/pretty_printer.h"

namespace Nelo {

Enumeration::Enumeration(const String& n0) { SetNames(n0); }
Enumeration::Enumeration(const String& n0, const String& n1) { SetNames(n0, n1); }
Enumeration::Enumeration(const String& n0, const String& n1, const String& n2) { SetNames(n0, n1, n2); }
Enumeration::Enumeration(const String& n0, const String& n1, const String& n2, const String& n3) {
    SetNames(n0, n1, n2, n3);
}
Enumeration::Enumeration(const String& n0, const String& n1, const String& n2, const String& n3,
                         const String& n4) {
    SetNames(n0, n1, n2, n3, n4);
}
Enumeration::Enumeration(const String& n0, const String& n1, const String& n2, const String& n3,
                         const String& n4, const String& n5) {
    SetNames(n0, n1, n2, n3, n4, n5);
}

Enumeration::Enumeration(const Pair* table) {
    // A null table enters nothing. After the loop last_ is the final row's number, so with rows
    // {"a",5} and {"b",2} a later Add("c") enters 3.
    for (; table && table->name; ++table) Set(table->name, table->number);
}

void Enumeration::SetNames(const String& n0) {
    // Only last_ is reset. If "x" already stands for 3, SetNames("x") sets names_["x"] to 0, while
    // numbers_[3] still holds "x".
    Restart();
    Add(n0);
}
void Enumeration::SetNames(const String& n0, const String& n1) {
    SetNames(n0);
    Add(n1);
}
void Enumeration::SetNames(const String& n0, const String& n1, const String& n2) {
    SetNames(n0, n1);
    Add(n2);
}
void Enumeration::SetNames(const String& n0, const String& n1, const String& n2, const String& n3) {
    SetNames(n0, n1, n2);
    Add(n3);
}
void Enumeration::SetNames(const String& n0, const String& n1, const String& n2, const String& n3,
                           const String& n4) {
    SetNames(n0, n1, n2, n3);
    Add(n4);
}
void Enumeration::SetNames(const String& n0, const String& n1, const String& n2, const String& n3,
                           const String& n4, const String& n5) {
    SetNames(n0, n1, n2, n3, n4);
    Add(n5);
}

void Enumeration::Set(const String& name, int number) {
    // Both writes overwrite. Entering "a" as 0 and then "b" as 0 leaves numbers_[0] as "b", while
    // names_["a"] still gives 0.
    numbers_[number] = name;
    names_[name] = number;
    last_ = number;
}

// With last_ at its initial -1, the first Add enters 0.
void Enumeration::Add(const String& name) { Set(name, last_ + 1); }

int Enumeration::Number(const String& name, const OnMissing& policy) const {
    const auto found = names_.find(name);
    if (found != names_.end()) return found->second;
    // The name goes in as a "%s" argument, so a '%' in it is never read as a format. Error does
    // not return, so -1 is reached only without RAISE_ERROR.
    if (policy == RAISE_ERROR) Error("%s", ("No such name in enumeration (" + name + ")").c_str());
    return -1;
}

String Enumeration::Name(int number, const OnMissing& policy) const {
    const auto found = numbers_.find(number);
    if (found != numbers_.end()) return found->second;
    if (policy == RAISE_ERROR) Error("No such number in enumeration (%d)", number);
    return String();
}

void PrintEnumeration(std::ostream& stream, const char* title, const Enumeration& enumeration) {
    PrettyPrinter printer(stream);
    const String plain = PrettyPrinter::Mode("");
    const String name_mode = PrettyPrinter::Mode("6");
    printer.BeginTable("lr", int(std::strlen(title)) + 2, 2, PrettyPrinter::Mode("5") + title + plain);
    // Runs over numbers_, whose keys are in order. A number later entered under another name
    // prints once, with that name. A name entered under two numbers prints on both rows.
    for (const auto& [number, name] : enumeration.Numbers())
        printer.AddRowText(name_mode + name + "\t" + Format("%d", number) + plain);
    printer.EndTable();
}

int NameIndexLookup(const NameIndex* index, const String& name) {
    const auto found = index->find(name);
    // A stored -1 looks the same as an absent name.
    return found == index->end() ? -1 : found->second;
}

void NameIndexSet(NameIndex* index, const String& name, int value) { (*index)[name] = value; }

Strings NameIndexNames(const NameIndex* index) {
    Strings names;
    for (const auto& entry : *index) names.AppendCopy(entry.first);
    return names;
}

}  // namespace Nelo
