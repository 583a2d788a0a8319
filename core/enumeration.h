#pragma once
// Name tables: a two-way table between names and numbers, and a one-way index
// from a name to its row in a static table. Names compare byte for byte.

#include <cstdint>
#include <map>
#include <ostream>

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class Enumeration {
public:
    // A row of a table that ends with a row whose name is null.
    struct Pair {
        const char* name;
        int number;
    };

    Enumeration() = default;
    // The names enter as 0, 1, 2, ... in argument order.
    explicit Enumeration(const String& n0);
    Enumeration(const String& n0, const String& n1);
    Enumeration(const String& n0, const String& n1, const String& n2);
    Enumeration(const String& n0, const String& n1, const String& n2, const String& n3);
    Enumeration(const String& n0, const String& n1, const String& n2, const String& n3, const String& n4);
    Enumeration(const String& n0, const String& n1, const String& n2, const String& n3, const String& n4,
                const String& n5);
    // Each row enters with its own number, in table order.
    explicit Enumeration(const Pair* table);

    // Restarts the numbering and enters the names as 0, 1, 2, ...; entries
    // already present stay.
    void SetNames(const String& n0);
    void SetNames(const String& n0, const String& n1);
    void SetNames(const String& n0, const String& n1, const String& n2);
    void SetNames(const String& n0, const String& n1, const String& n2, const String& n3);
    void SetNames(const String& n0, const String& n1, const String& n2, const String& n3, const String& n4);
    void SetNames(const String& n0, const String& n1, const String& n2, const String& n3, const String& n4,
                  const String& n5);

    // Enters the pair in both directions; an earlier entry under the other
    // key stays, so entering a as 1 and then as 2 leaves 1 and 2 naming a.
    void Set(const String& name, int number);
    // Enters the name with the number after the last one entered.
    void Add(const String& name);

    // -1 or the empty text when absent; an error under RAISE_ERROR.
    int Number(const String& name, const OnMissing& policy) const;
    String Name(int number, const OnMissing& policy) const;
    String Name(int number) const { return Name(number, RAISE_ERROR); }

    const std::map<String, int>& Names() const { return names_; }
    const std::map<int, String>& Numbers() const { return numbers_; }

private:
    void Restart() { last_ = -1; }

    std::map<String, int> names_;
    std::map<int, String> numbers_;
    int last_ = -1;
};

// Prints the entries in ascending number order through a pretty printer, the
// title on the first row's line. An empty enumeration prints nothing.
void PrintEnumeration(std::ostream& stream, const char* title, const Enumeration& enumeration);

// An index from a name to its row in a static table of names.
using NameIndex = std::map<String, std::int32_t>;

// The name's value, or -1 when it is absent.
int NameIndexLookup(const NameIndex* index, const String& name);
// Enters the name, overwriting an earlier value.
void NameIndexSet(NameIndex* index, const String& name, int value);
// A copy of every name, in name order.
Strings NameIndexNames(const NameIndex* index);

}  // namespace Nelo
