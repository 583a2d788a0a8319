/*
 * Checks the atom factory. Each known type code must give its class, holding the default contents
 * its constructor sets. Unknown codes must give an UnknownAtom that keeps its bytes. Reading
 * through a collection must produce typed atoms. MovieFile builds and writes a one-track video
 * movie, and the last test reads it back, checks the chunk offsets against the media data
 * position, specialises the sample description, and rewrites the movie body to compare its bytes.
 */
#include "movie/quicktime/atom_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "movie/quicktime/container_atoms.h"
#include "movie/quicktime/tests/quicktime_test_support.h"

namespace Nelo::QuickTime {
namespace {

using Testing::AtomBytes;
using Testing::BinaryInput;
using Testing::DataOf;
using Testing::Hex;
using Testing::ReadAtoms;
using Testing::Unhex;
using Testing::WrittenAtoms;

// The types of a container's children, one after the other.
std::string ChildTypes(Atom* atom) {
    std::string types;
    // The child codes are four characters each, so "tkhdmdia" means a track header followed by a
    // media atom.
    for (Atom* child : dynamic_cast<CollectionAtom&>(*atom).collection.children) types += child->type;
    return types;
}

template <typename T>
T& As(Atom* atom) {
    // A reference cast, so a wrong class fails the test instead of giving a null pointer.
    return dynamic_cast<T&>(*atom);
}

// ---------------------------------------------------------------- the table

TEST(AtomFactoryTest, EveryKnownTypeGivesItsClassAndContents) {
    // Each row is a type code, the class the factory must return, and a check of that atom's
    // default contents.
    const struct {
        const char* type;
        const std::type_info& kind;
        std::function<void(Atom*)> check;
    } cases[] = {
        {"moov", typeid(MovieAtom),
         [](Atom* atom) {
             EXPECT_EQ(ChildTypes(atom), "mvhd");
             EXPECT_EQ(As<MovieAtom>(atom).header, As<MovieAtom>(atom).collection.children[0]);
         }},
        {"trak", typeid(TrackAtom),
         [](Atom* atom) {
             EXPECT_EQ(ChildTypes(atom), "tkhdmdia");
             EXPECT_NE(As<TrackAtom>(atom).media, nullptr);
         }},
        {"mdia", typeid(MediaAtom),
         [](Atom* atom) {
             EXPECT_EQ(ChildTypes(atom), "mdhd");
             EXPECT_NE(As<MediaAtom>(atom).header, nullptr);
         }},
        {"minf", typeid(MediaInformationAtom), [](Atom* atom) { EXPECT_EQ(ChildTypes(atom), ""); }},
        {"dinf", typeid(DataInformationAtom),
         [](Atom* atom) {
             EXPECT_EQ(ChildTypes(atom), "dref");
             EXPECT_NE(As<DataInformationAtom>(atom).data_reference, nullptr);
         }},
        {"stbl", typeid(SampleTableAtom),
         [](Atom* atom) {
             EXPECT_EQ(ChildTypes(atom), "stsdsttsstscstszstco");
             EXPECT_NE(As<SampleTableAtom>(atom).chunk_offset, nullptr);
         }},
        {"edts", typeid(EditAtom), [](Atom* atom) { EXPECT_EQ(ChildTypes(atom), ""); }},
        {"udta", typeid(UserDataAtom), [](Atom* atom) { EXPECT_TRUE(As<UserDataAtom>(atom).items.empty()); }},
        {"ftyp", typeid(FileTypeCompatibilityAtom),
         [](Atom* atom) {
             auto& file_type = As<FileTypeCompatibilityAtom>(atom);
             EXPECT_EQ(file_type.major_brand.value, "qt  ");
             EXPECT_EQ(file_type.version, 0x20050300);
             ASSERT_EQ(file_type.compatible_brands.size(), 1u);
             EXPECT_EQ(file_type.compatible_brands[0].value, "qt  ");
         }},
        {"dref", typeid(DataReferenceAtom),
         [](Atom* atom) {
             auto& reference = As<DataReferenceAtom>(atom);
             EXPECT_EQ(reference.version, Int8(0));
             EXPECT_EQ(reference.flags, Int24(0));
             ASSERT_EQ(reference.entries.size(), 1u);
             EXPECT_EQ(reference.entries[0].type, "alis");
             EXPECT_EQ(reference.entries[0].version, Int8(0));
             EXPECT_EQ(reference.entries[0].flags, Int24(1));
             EXPECT_EQ(reference.entries[0].data.Size(), 0u);
         }},
        {"mdat", typeid(MovieDataAtom),
         [](Atom* atom) {
             auto& media = As<MovieDataAtom>(atom);
             EXPECT_EQ(media.data_start, 0);
             EXPECT_EQ(media.data.Size(), 0u);
             EXPECT_EQ(media.buffer.Size(), 0u);
         }},
        {"mvhd", typeid(QuickTimeMovieHeaderAtom),
         [](Atom* atom) { EXPECT_EQ(As<QuickTimeMovieHeaderAtom>(atom).time_scale, 600); }},
        {"tkhd", typeid(QuickTimeTrackHeaderAtom),
         [](Atom* atom) { EXPECT_EQ(As<QuickTimeTrackHeaderAtom>(atom).flags, Int24(15)); }},
        {"mdhd", typeid(QuickTimeMediaHeaderAtom),
         [](Atom* atom) { EXPECT_EQ(As<QuickTimeMediaHeaderAtom>(atom).time_scale, 1000); }},
        {"hdlr", typeid(QuickTimeHandlerReferenceAtom),
         [](Atom* atom) {
             auto& handler = As<QuickTimeHandlerReferenceAtom>(atom);
             EXPECT_EQ(handler.component_type.value + handler.component_subtype.value +
                           handler.component_manufacturer.value,
                       "mhlrvideappl");
             EXPECT_EQ(handler.component_flags, 0);
             EXPECT_EQ(handler.component_flags_mask, 0);
             EXPECT_EQ(handler.component_name.value, "export_movie");
         }},
        {"vmhd", typeid(QuickTimeVideoMediaInformationHeaderAtom),
         [](Atom* atom) {
             auto& video = As<QuickTimeVideoMediaInformationHeaderAtom>(atom);
             EXPECT_EQ(video.version, Int8(0));
             EXPECT_EQ(video.flags, Int24(1));
             EXPECT_EQ(video.graphics_mode, 64);
             EXPECT_EQ(video.opcolour_red + video.opcolour_green + video.opcolour_blue, 3 * 0x8000);
         }},
        {"smhd", typeid(QuickTimeSoundMediaInformationHeaderAtom),
         [](Atom* atom) { EXPECT_EQ(As<QuickTimeSoundMediaInformationHeaderAtom>(atom).flags, Int24(1)); }},
        {"stsd", typeid(SampleDescriptionAtom),
         [](Atom* atom) {
             auto& description = As<SampleDescriptionAtom>(atom);
             EXPECT_EQ(description.version, Int8(0));
             EXPECT_EQ(description.flags, Int24(0));
             EXPECT_TRUE(description.items.empty());
         }},
        {"stts", typeid(QuickTimeTimeToSampleAtom),
         [](Atom* atom) { EXPECT_TRUE(As<QuickTimeTimeToSampleAtom>(atom).entry.Empty()); }},
        {"stsc", typeid(QuickTimeSampleToChunkAtom),
         [](Atom* atom) { EXPECT_TRUE(As<QuickTimeSampleToChunkAtom>(atom).entry.Empty()); }},
        {"stsz", typeid(QuickTimeSampleSizeAtom),
         [](Atom* atom) {
             auto& sizes = As<QuickTimeSampleSizeAtom>(atom);
             EXPECT_EQ(sizes.size, 0);
             EXPECT_EQ(sizes.count, 0);
             EXPECT_TRUE(sizes.entry.Empty());
         }},
        {"stco", typeid(QuickTimeChunkOffsetAtom),
         [](Atom* atom) { EXPECT_TRUE(As<QuickTimeChunkOffsetAtom>(atom).entry.Empty()); }},
        {"co64", typeid(QuickTimeChunkOffsetAtom),
         [](Atom* atom) { EXPECT_TRUE(As<QuickTimeChunkOffsetAtom>(atom).entry.Empty()); }},
        {"stss", typeid(QuickTimeSyncSampleAtom),
         [](Atom* atom) { EXPECT_TRUE(As<QuickTimeSyncSampleAtom>(atom).entry.Empty()); }},
        {"elst", typeid(QuickTimeEditListAtom),
         [](Atom* atom) { EXPECT_TRUE(As<QuickTimeEditListAtom>(atom).entry.Empty()); }},
        {"tref", typeid(CollectionAtom), [](Atom* atom) { EXPECT_EQ(ChildTypes(atom), ""); }},
        {"free", typeid(UnknownAtom), [](Atom* atom) { EXPECT_EQ(As<UnknownAtom>(atom).data.Size(), 0u); }},
        {"Moov", typeid(UnknownAtom), [](Atom*) {}},
        {"moov ", typeid(UnknownAtom), [](Atom*) {}},
    };
    // The trace names the failing type. The type must be kept exactly as given, even for the
    // five-character "moov " and the differently cased "Moov", which both give UnknownAtom.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.type);
        std::unique_ptr<Atom> atom(CreateAtom(row.type));
        ASSERT_EQ(Testing::TypeOf(*atom), row.kind);
        EXPECT_EQ(atom->type, row.type);
        row.check(atom.get());
    }
}

// ---------------------------------------------------------------- reading through the factory

TEST(AtomFactoryTest, WideChunkOffsetsKeepTheirTypeAndWidth) {
    // The body is version and flags, a count of 2, then two 64-bit offsets; the first needs more
    // than 32 bits.
    const std::string bytes = AtomBytes("co64", Unhex("00000000" "00000002" "0000000112345678" "0000000000000010"));
    Collection collection;
    ReadAtoms(collection, bytes);
    auto& offsets = As<QuickTimeChunkOffsetAtom>(collection.children[0]);
    EXPECT_EQ(offsets.type, "co64");
    ASSERT_EQ(offsets.entry.Count(), 2);
    EXPECT_EQ(offsets.entry[0].offset, 0x112345678ll);
    // Because the type stays "co64", the write uses 64-bit entries and reproduces the input
    // exactly.
    EXPECT_EQ(WrittenAtoms(collection), bytes);
}

TEST(AtomFactoryTest, UnknownTypesKeepTheirBytes) {
    // The length is given so the embedded zero byte stays in the body.
    const std::string body = std::string("\0\xff skipped", 10);
    Collection collection;
    // "skip" has an empty body, yet it still becomes an UnknownAtom.
    ReadAtoms(collection, AtomBytes("free", body) + AtomBytes("skip", ""));
    ASSERT_EQ(collection.children.Number(), 2u);
    EXPECT_EQ(DataOf(As<UnknownAtom>(collection.children[0]).data), body);
    EXPECT_EQ(Testing::TypeOf(*collection.children[1]), typeid(UnknownAtom));
}

TEST(AtomFactoryTest, AReadTrackHoldsExactlyTheChildrenRead) {
    std::unique_ptr<Atom> atom(CreateAtom("trak"));
    auto& track = As<TrackAtom>(atom.get());
    Collection defaults;
    // "tref" sits between the two children a default track holds, so the test can tell a read
    // track from one that only kept its defaults.
    defaults.Add(new QuickTimeTrackHeaderAtom);
    defaults.Add(new CollectionAtom("tref"));
    defaults.Add(new MediaAtom);
    std::string body = WrittenAtoms(defaults);
    BinaryInput in(body, true);
    InputSettings settings;
    // Reading replaces the tkhd and mdia children the factory's track started with.
    track.ReadBody(in, body.size(), &settings);
    EXPECT_EQ(ChildTypes(atom.get()), "tkhdtrefmdia");
    // The header and media pointers must point to the children read, not to the defaults they
    // replaced.
    EXPECT_EQ(track.header, track.collection.children[0]);
    EXPECT_EQ(track.media, track.collection.children[2]);
    EXPECT_EQ(Testing::TypeOf(*track.collection.children[1]), typeid(CollectionAtom));
}

// A movie as the movie writer builds it: one video track with its tables.
std::string MovieFile() {
    auto* movie = new MovieAtom;
    auto* track = new TrackAtom;
    auto* information = new MediaInformationAtom;
    information->Add(new QuickTimeVideoMediaInformationHeaderAtom);
    information->Add(new QuickTimeHandlerReferenceAtom("dhlr", "alis"));
    information->Add(new DataInformationAtom);
    auto* table = new SampleTableAtom;
    // A default video item with no extensions is written as 90 bytes: the size, the 82 fixed bytes
    // and the zero terminator.
    table->description->items.emplace_back(new SampleDescriptionAtom::VideoItem);
    table->time_to_sample->entry.Append({2, 40});
    table->sample_to_chunk->entry.Append({1, 1, 1});
    table->sample_size->size = 4;
    table->sample_size->count = 2;
    // Offsets are kept relative to the media data: the two 4-byte samples lie at 0 and 4.
    table->chunk_offset->entry.Append(QuickTimeChunkOffsetAtom::Entry(0));
    table->chunk_offset->entry.Append(QuickTimeChunkOffsetAtom::Entry(4));
    information->Add(table);
    information->Bind();
    track->media->Add(new QuickTimeHandlerReferenceAtom("mhlr", "vide"));
    track->media->Add(information);
    track->media->Bind();
    movie->Add(track);
    movie->Bind();

    Collection file;
    file.Add(new FileTypeCompatibilityAtom);
    file.Add(movie);
    file.Add(new UnknownAtom("free"));
    auto* media = new MovieDataAtom;
    media->buffer.Append("abcdefgh", 8);
    file.Add(media);
    WriteContext context;
    context.chunk_base = 0x12340000;
    // The base set above matters only to this pass. The final pass writes with the base this one
    // left in the context, and the test below finds the written offsets equal to the media data
    // position.
    WrittenAtoms(file, &context);
    // The second pass, with the real position of the media data.
    return WrittenAtoms(file, &context);
}

TEST(MovieFileTest, AWrittenMovieReadsBackIntoTypedAtoms) {
    const std::string bytes = MovieFile();
    Collection file;
    ReadAtoms(file, bytes);
    ASSERT_EQ(file.children.Number(), 4u);
    EXPECT_EQ(Testing::TypeOf(*file.children[0]), typeid(FileTypeCompatibilityAtom));
    EXPECT_EQ(Testing::TypeOf(*file.children[1]), typeid(MovieAtom));
    EXPECT_EQ(Testing::TypeOf(*file.children[2]), typeid(UnknownAtom));
    EXPECT_EQ(Testing::TypeOf(*file.children[3]), typeid(MovieDataAtom));

    // The media data start at the ninth byte of "mdat".
    std::size_t media_atom = bytes.size() - 16;
    // The mdat atom comes last: its 8-byte header plus the 8 bytes of data are the final 16 bytes.
    ASSERT_EQ(bytes.substr(media_atom + 4, 4), "mdat");
    auto& media = As<MovieDataAtom>(file.children[3]);
    EXPECT_EQ(media.data_start, static_cast<std::int32_t>(media_atom + 8));
    EXPECT_EQ(DataOf(media.data), "abcdefgh");

    auto& movie = As<MovieAtom>(file.children[1]);
    ASSERT_EQ(movie.tracks.size(), 1u);
    MediaAtom* track_media = movie.tracks[0]->media;
    EXPECT_EQ(track_media->handler->component_subtype.value, "vide");
    // The sample table is reached through the typed pointers that the read set.
    SampleTableAtom* table = track_media->information->sample_table.Pointer();
    // Offsets are read as stored: with the real base.
    ASSERT_EQ(table->chunk_offset->entry.Count(), 2);
    // Since the offsets were 0 and 4 before the base was added, they now equal data_start and
    // data_start plus 4.
    EXPECT_EQ(table->chunk_offset->entry[0].offset, media.data_start);
    EXPECT_EQ(table->chunk_offset->entry[1].offset, media.data_start + 4);
    EXPECT_EQ(table->sample_size->count, 2);
    EXPECT_EQ(table->time_to_sample->entry[0].duration, 40);

    // The one description is raw until the handler's kind specialises it.
    ASSERT_EQ(table->description->items.size(), 1u);
    // The 90 bytes written, less the 4-byte size field.
    EXPECT_EQ(table->description->items[0]->RawSize(), 86);
    // The handler's subtype "vide" selects the video layout.
    table->description->Specialise(track_media->handler->component_subtype.value);
    EXPECT_NE(dynamic_cast<SampleDescriptionAtom::VideoItem*>(table->description->items[0].get()), nullptr);

    // Read offsets already hold the base: written back with none, the
    // movie atom is the same.
    std::size_t movie_start = 20 + 8;
    // The movie body starts after the 20-byte ftyp atom (header, major brand, version, one brand)
    // and the movie atom's 8-byte header. Writing with no context adds no base, and the
    // specialised video item must write back the same 86 bytes.
    std::string movie_body = Testing::Written(true, [&](OutputStream& out) { movie.WriteBody(out, nullptr); });
    EXPECT_EQ(Hex(movie_body), Hex(bytes.substr(movie_start, movie_body.size())));
    // The body must end where the movie atom ends: the "free" type follows right after the free
    // atom's 4-byte size.
    EXPECT_EQ(bytes.substr(movie_start + movie_body.size() + 4, 4), "free");
}

}  // namespace
}  // namespace Nelo::QuickTime
