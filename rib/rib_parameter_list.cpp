#include "rib/rib_parameter_list.h"

#include "core/errors.h"
#include "rib/rib_number.h"

namespace Nelo {

namespace {

const RibParameter* FindEntry(const RibParameterList& list, const String& name) {
    for (const RibParameter* entry : list)
        if (entry->name == name) return entry;
    return nullptr;
}

const RibParameter* FindEntry(const RibParameterList& list, const String& name, const OnMissing& policy) {
    const RibParameter* entry = FindEntry(list, name);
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
    return RibTextToFloat(FindEntry(*this, name, RAISE_ERROR)->value);
}

const String* RibParameterList::Find(const String& name, const OnMissing& policy) const {
    const RibParameter* entry = FindEntry(*this, name, policy);
    return entry ? &entry->value : nullptr;
}

const char* RibParameterList::FindChars(const String& name, const OnMissing& policy) const {
    const RibParameter* entry = FindEntry(*this, name, policy);
    return entry ? entry->value.c_str() : nullptr;
}

}  // namespace Nelo
