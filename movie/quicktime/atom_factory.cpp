#include "movie/quicktime/atom_factory.h"

#include <memory>

namespace Nelo::QuickTime {

namespace {

template <typename T>
Atom* Make() {
    return new T;
}

struct AtomKind {
    const char* type;
    Atom* (*create)();
};

// The known types in the order they are tried; the first match decides.
constexpr AtomKind ATOM_KINDS[] = {
    {"clip", Make<CollectionAtom>}, {"cmov", Make<CollectionAtom>}, {"gmhd", Make<CollectionAtom>},
    {"matt", Make<CollectionAtom>}, {"rmda", Make<CollectionAtom>}, {"rmra", Make<CollectionAtom>},
    {"tref", Make<CollectionAtom>}, {"meta", Make<CollectionAtom>}, {"tapt", Make<CollectionAtom>},
    {"mdat", Make<MovieDataAtom>},
};

}  // namespace

Atom* CreateAtom(const String& type) {
    Atom* (*create)() = Make<UnknownAtom>;
    for (const AtomKind& kind : ATOM_KINDS)
        if (type == kind.type) {
            create = kind.create;
            break;
        }
    std::unique_ptr<Atom> atom(create());
    atom->type = type;
    return atom.release();
}

}  // namespace Nelo::QuickTime
