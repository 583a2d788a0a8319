#pragma once
// The containers of a movie: movie, track, media, media information, data
// information, sample table and edits. Their bodies are their children; each
// keeps typed references to the children it knows, found again by Bind after
// every read, so that the movie code reaches a track's sample table without
// searching. References never own. A new container holds its required
// children with their defaults, already bound.

#include <vector>

#include "core/owned.h"
#include "movie/quicktime/atom.h"
#include "movie/quicktime/header_atoms.h"
#include "movie/quicktime/reference_atoms.h"
#include "movie/quicktime/sample_description.h"
#include "movie/quicktime/sample_tables.h"

namespace Nelo::QuickTime {

// Every Bind raises "No such atom: <type>" for a missing required child and
// "Atom not of correct type: <type>" for a known type of another class.

// "dinf".
class DataInformationAtom : public CollectionAtom {
public:
    DataInformationAtom();
    void Bind() override;

    DataReferenceAtom* data_reference = nullptr;
};

// "stbl". A "co64" child is the chunk offset table when there is one; only
// without it is an "stco" required.
class SampleTableAtom : public CollectionAtom {
public:
    SampleTableAtom();
    void Bind() override;

    SampleDescriptionAtom* description = nullptr;
    QuickTimeTimeToSampleAtom* time_to_sample = nullptr;
    OwnedPointer<QuickTimeSyncSampleAtom> sync_sample;
    QuickTimeSampleToChunkAtom* sample_to_chunk = nullptr;
    QuickTimeSampleSizeAtom* sample_size = nullptr;
    QuickTimeChunkOffsetAtom* chunk_offset = nullptr;
};

// "minf": new ones are empty.
class MediaInformationAtom : public CollectionAtom {
public:
    MediaInformationAtom() : CollectionAtom("minf") {}
    void Bind() override;

    OwnedPointer<QuickTimeHandlerReferenceAtom> handler;
    OwnedPointer<DataInformationAtom> data_information;
    OwnedPointer<SampleTableAtom> sample_table;
};

// "mdia".
class MediaAtom : public CollectionAtom {
public:
    MediaAtom();
    void Bind() override;

    QuickTimeMediaHeaderAtom* header = nullptr;
    OwnedPointer<QuickTimeHandlerReferenceAtom> handler;
    OwnedPointer<MediaInformationAtom> information;
    OwnedPointer<UserDataAtom> user_data;
};

// "edts": new ones are empty.
class EditAtom : public CollectionAtom {
public:
    EditAtom() : CollectionAtom("edts") {}
    void Bind() override;

    OwnedPointer<QuickTimeEditListAtom> edit_list;
};

// "trak".
class TrackAtom : public CollectionAtom {
public:
    TrackAtom();
    void Bind() override;

    QuickTimeTrackHeaderAtom* header = nullptr;
    MediaAtom* media = nullptr;
    OwnedPointer<UserDataAtom> user_data;
};

// "moov".
class MovieAtom : public CollectionAtom {
public:
    MovieAtom();
    // Also lists every track child in child order.
    void Bind() override;

    QuickTimeMovieHeaderAtom* header = nullptr;
    OwnedPointer<UserDataAtom> user_data;
    std::vector<TrackAtom*> tracks;
};

}  // namespace Nelo::QuickTime
