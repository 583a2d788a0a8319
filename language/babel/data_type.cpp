/*
 * Prints type lists as comma-joined texts and compares them entry by entry.
 */
#include "language/babel/data_type.h"

namespace Nelo::Babel {

std::string TypeList::Text() const {
    return JoinTexts(type, [](const DataType& entry) { return entry.Text(); });
}

bool TypeList::operator==(const TypeList& other) const {
    if (type.Number() != other.type.Number()) return false;
    for (std::size_t i = 0; i < type.Number(); ++i)
        if (!type[i] || !other.type[i] ? type[i] != other.type[i] : !(*type[i] == *other.type[i])) return false;
    return true;
}

}  // namespace Nelo::Babel
