/*
 * Builds and binds the movie containers. Each constructor adds its required children with their
 * defaults and then calls Bind. Bind also runs after a read replaces the children, so the typed
 * references point into the collection that owns the atoms. Required lookups raise when the type
 * is absent, and optional ones leave the reference null. Both raise when a child of the type has
 * another class.
 */
#include "movie/quicktime/container_atoms.h"

#include "core/errors.h"

namespace Nelo::QuickTime {

namespace {

// The child of the reference's class, or null for no child.
template <typename T>
T* Typed(Atom* child, const char* type) {
    // A missing child passes through as null, so only a present child of the wrong class is an
    // error.
    if (!child) return nullptr;
    auto* typed = dynamic_cast<T*>(child);
    if (!typed) Error("Atom not of correct type: %s", type);
    return typed;
}

template <typename T>
T* Required(const CollectionAtom& container, const char* type) {
    // Find with RAISE_ERROR raises "No such atom" itself, so Typed never sees null here.
    return Typed<T>(container.collection.Find(type, RAISE_ERROR), type);
}

template <typename T>
void Optional(OwnedPointer<T>& reference, const CollectionAtom& container, const char* type) {
    // The false marks the reference as not owning; the collection keeps and frees the atom.
    reference.Set(Typed<T>(container.collection.Find(type, RETURN_NULL), type), false);
}

}  // namespace

DataInformationAtom::DataInformationAtom() : CollectionAtom("dinf") {
    // Bind finds the default child again, so a new container is usable before any read.
    Add(new DataReferenceAtom);
    Bind();
}

void DataInformationAtom::Bind() { data_reference = Required<DataReferenceAtom>(*this, "dref"); }

SampleTableAtom::SampleTableAtom() : CollectionAtom("stbl") {
    Add(new SampleDescriptionAtom);
    Add(new QuickTimeTimeToSampleAtom);
    Add(new QuickTimeSampleToChunkAtom);
    Add(new QuickTimeSampleSizeAtom);
    Add(new QuickTimeChunkOffsetAtom);
    Bind();
}

void SampleTableAtom::Bind() {
    description = Required<SampleDescriptionAtom>(*this, "stsd");
    time_to_sample = Required<QuickTimeTimeToSampleAtom>(*this, "stts");
    Optional(sync_sample, *this, "stss");
    sample_to_chunk = Required<QuickTimeSampleToChunkAtom>(*this, "stsc");
    sample_size = Required<QuickTimeSampleSizeAtom>(*this, "stsz");
    // "co64" wins when present, so a table holding both uses the 64-bit offsets; only its absence
    // makes "stco" required.
    chunk_offset = Typed<QuickTimeChunkOffsetAtom>(collection.Find("co64", RETURN_NULL), "co64");
    if (!chunk_offset) chunk_offset = Required<QuickTimeChunkOffsetAtom>(*this, "stco");
}

void MediaInformationAtom::Bind() {
    Optional(handler, *this, "hdlr");
    Optional(data_information, *this, "dinf");
    Optional(sample_table, *this, "stbl");
}

MediaAtom::MediaAtom() : CollectionAtom("mdia") {
    Add(new QuickTimeMediaHeaderAtom);
    Bind();
}

void MediaAtom::Bind() {
    header = Required<QuickTimeMediaHeaderAtom>(*this, "mdhd");
    Optional(handler, *this, "hdlr");
    Optional(information, *this, "minf");
    Optional(user_data, *this, "udta");
}

void EditAtom::Bind() { Optional(edit_list, *this, "elst"); }

TrackAtom::TrackAtom() : CollectionAtom("trak") {
    Add(new QuickTimeTrackHeaderAtom);
    Add(new MediaAtom);
    Bind();
}

void TrackAtom::Bind() {
    header = Required<QuickTimeTrackHeaderAtom>(*this, "tkhd");
    media = Required<MediaAtom>(*this, "mdia");
    Optional(user_data, *this, "udta");
}

MovieAtom::MovieAtom() : CollectionAtom("moov") {
    Add(new QuickTimeMovieHeaderAtom);
    Bind();
}

void MovieAtom::Bind() {
    header = Required<QuickTimeMovieHeaderAtom>(*this, "mvhd");
    Optional(user_data, *this, "udta");
    // Cleared first because Bind runs again after each read; otherwise tracks of earlier children
    // would stay listed.
    tracks.clear();
    for (Atom* child : collection.children)
        if (auto* track = dynamic_cast<TrackAtom*>(child)) tracks.push_back(track);
}

}  // namespace Nelo::QuickTime
