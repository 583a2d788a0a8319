/*
 * Stores shader-variable entries in insertion order and finds them by a linear scan, so for a
 * repeated name the first entry added is the one Find returns.
 */
#include "apps/lighting/shading/mapping.h"

#include "core/errors.h"

namespace Nelo::Kestrel {

Mapping::Mapping() = default;

Mapping::~Mapping() = default;

void Mapping::Add(const String& name, const String& source, const String& swizzle, int flag) {
    entries_.AppendCopy(Entry{name, source, swizzle, flag});
}

const Mapping::Entry* Mapping::Find(const String& name, const OnMissing& policy) const {
    for (const Entry* entry : entries_)
        if (entry->name == name) return entry;
    if (policy == RAISE_ERROR) Error("Could not find the parameter: %s", name.c_str());
    return nullptr;
}

}  // namespace Nelo::Kestrel
