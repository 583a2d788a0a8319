#pragma once
// The parameter lists that end most RIB requests: name and value pairs in file
// order. The text form keeps each value as the token texts joined by blanks,
// the geometry form as floats. Lookups compare whole names exactly and take
// the first match.

#include <array>
#include <vector>

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class OutputStream;

struct RibParameter {
    String name;   // the string's content: an inline declaration stays part of it
    String value;  // token texts as scanned, bracketed ones joined by one blank
};

struct RibGeometryParameter {
    String name;
    std::vector<float> values;
};

// An owning list that copies every entry when it is copied.
template <typename Entry>
class RibList : public OwnedVector<Entry> {
public:
    RibList() = default;
    RibList(const RibList& other) : OwnedVector<Entry>() { CopyFrom(other); }
    RibList(RibList&&) noexcept = default;
    RibList& operator=(const RibList& other) {
        if (this != &other) {
            this->Clear();
            CopyFrom(other);
        }
        return *this;
    }
    RibList& operator=(RibList&&) noexcept = default;

private:
    void CopyFrom(const RibList& other) {
        for (const Entry* entry : other) this->AppendCopy(*entry);
    }
};

class RibParameterList : public RibList<RibParameter> {
public:
    bool Has(const String& name) const;
    // A copy of the value; a missing name raises "No such key: " under
    // RAISE_ERROR and gives the empty text under the other policies.
    String Text(const String& name, const OnMissing& policy) const;
    // The value converted to a number; a missing name always raises.
    float Float(const String& name) const;
    // The value, or null when missing (RAISE_ERROR raises instead).
    const String* Find(const String& name, const OnMissing& policy) const;
    const char* FindChars(const String& name, const OnMissing& policy) const;

    // A labelled debug dump, one line per entry.
    static void Print(OutputStream& stream, const String& label, const RibParameterList& list);
};

class RibGeometryParameterList : public RibList<RibGeometryParameter> {};

// A parameter name without its inline declaration: its last word ("uniform
// color Cs" and "float[2] x" are "Cs" and "x"); the empty text when it has none.
String RibBareName(const String& name);
// A copy of the list whose names are bare, for lookups by the names a shader
// or a request declares.
RibParameterList RibBareNames(const RibParameterList& list);

// Six floats in RIB order: x min, x max, y min, y max, z min, z max.
using RibBox = std::array<float, 6>;

// A labelled debug dump of a box, one line per axis.
void PrintBound(OutputStream& stream, const String& label, const RibBox& box);

}  // namespace Nelo
