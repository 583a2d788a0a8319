#pragma once
// Types as the shading-language tree sees them.

#include <string>

#include "core/owned.h"

namespace Nelo::Babel {

// The type of an expression or declaration. The reference form is an lvalue
// (a variable) and is written with "&" after the name.
struct DataType {
    std::string name;
    bool reference = false;

    DataType() = default;
    DataType(const std::string& name, bool reference) : name(name), reference(reference) {}

    // The name, followed by "&" for the reference form.
    std::string Text() const { return reference ? name + "&" : name; }
    bool operator==(const DataType&) const = default;
};

// The texts of the non-null entries of a list, joined with "," and no blanks;
// an empty list gives the empty text.
template <typename T, typename TextOf>
std::string JoinTexts(const OwnedVector<T>& list, TextOf text_of) {
    std::string text;
    for (const T* entry : list) {
        if (!entry) continue;
        if (!text.empty()) text += ",";
        text += text_of(*entry);
    }
    return text;
}

// The type signature of a call or a definition, in argument order.
class TypeList {
public:
    TypeList() = default;
    TypeList(TypeList&&) = default;
    TypeList& operator=(TypeList&&) = default;
    virtual ~TypeList() = default;

    // The entries' texts joined with "," and no blanks.
    std::string Text() const;
    bool operator==(const TypeList& other) const;

    OwnedVector<DataType> type;
};

// One type that a language defines.
class DataTypeDefinition {
public:
    explicit DataTypeDefinition(const std::string& name) : name(name) {}
    virtual ~DataTypeDefinition() = default;

    std::string name;
};

}  // namespace Nelo::Babel
