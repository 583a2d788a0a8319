/*
 * Turns a four-character type into a newly allocated atom of the class that type calls for. A
 * fixed table pairs each known type with a creator, and CreateAtom scans it in order. A type in no
 * entry falls back to the unknown atom, which keeps its body bytes. The given text then becomes
 * the atom's type, so one class that serves two types, such as the chunk offset atom for "stco"
 * and "co64", carries the type that was actually read.
 */
#include "movie/quicktime/atom_factory.h"

#include <memory>

#include "movie/quicktime/container_atoms.h"
#include "movie/quicktime/header_atoms.h"
#include "movie/quicktime/reference_atoms.h"
#include "movie/quicktime/sample_description.h"
#include "movie/quicktime/sample_tables.h"

namespace Nelo::QuickTime {

namespace {

// One creator per class: a default-constructed T, built with whatever its constructor adds.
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
    {"moov", Make<MovieAtom>},
    {"trak", Make<TrackAtom>},
    {"mdia", Make<MediaAtom>},
    {"minf", Make<MediaInformationAtom>},
    {"dinf", Make<DataInformationAtom>},
    {"stbl", Make<SampleTableAtom>},
    {"edts", Make<EditAtom>},
    {"udta", Make<UserDataAtom>},
    {"ftyp", Make<FileTypeCompatibilityAtom>},
    {"dref", Make<DataReferenceAtom>},
    {"mdat", Make<MovieDataAtom>},
    {"mvhd", Make<QuickTimeMovieHeaderAtom>},
    {"tkhd", Make<QuickTimeTrackHeaderAtom>},
    {"mdhd", Make<QuickTimeMediaHeaderAtom>},
    {"hdlr", Make<QuickTimeHandlerReferenceAtom>},
    {"vmhd", Make<QuickTimeVideoMediaInformationHeaderAtom>},
    {"smhd", Make<QuickTimeSoundMediaInformationHeaderAtom>},
    {"stsd", Make<SampleDescriptionAtom>},
    {"stts", Make<QuickTimeTimeToSampleAtom>},
    {"stsc", Make<QuickTimeSampleToChunkAtom>},
    {"stsz", Make<QuickTimeSampleSizeAtom>},
    {"stco", Make<QuickTimeChunkOffsetAtom>},
    {"co64", Make<QuickTimeChunkOffsetAtom>},
    {"stss", Make<QuickTimeSyncSampleAtom>},
    {"elst", Make<QuickTimeEditListAtom>},
};

}  // namespace

Atom* CreateAtom(const String& type) {
    // The result for any type that matches no table entry.
    Atom* (*create)() = Make<UnknownAtom>;
    for (const AtomKind& kind : ATOM_KINDS)
        if (type == kind.type) {
            create = kind.create;
            break;
        }
    // Held in a unique_ptr so the atom is freed if setting the type throws; release then hands
    // ownership to the caller.
    std::unique_ptr<Atom> atom(create());
    // Replaces the type the constructor set, so the two chunk offset types give atoms that differ
    // in type.
    atom->type = type;
    return atom.release();
}

}  // namespace Nelo::QuickTime
