#pragma once
// Which cached data feed which variable of a surface shader: an image layer's
// index, or a cache channel's, per shader variable. A variable without an
// entry is zero in the generated program.

#include "core/owned.h"
#include "core/string.h"

namespace Nelo::Kestrel {

class Mapping {
public:
    struct Entry {
        // The shader variable (a surface formal or an RSL global such as N),
        // compared exactly.
        String name;
        // The data source's decimal index; its Cg names derive from it.
        String source;
        // The Cg components read from the source's four ("rgb").
        String swizzle;
        // 1 for an image layer, 0 for a cache channel.
        int flag;
    };

    Mapping();
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    virtual ~Mapping();

    // Appends an entry; a name may appear more than once.
    void Add(const String& name, const String& source, const String& swizzle, int flag);
    // The first entry of that name. None: under RAISE_ERROR "Could not find
    // the parameter: " + name, under any other policy null.
    const Entry* Find(const String& name, const OnMissing& policy = RAISE_ERROR) const;

    const OwnedVector<Entry>& Entries() const { return entries_; }

private:
    OwnedVector<Entry> entries_;
};

}  // namespace Nelo::Kestrel
