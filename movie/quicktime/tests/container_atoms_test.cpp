/*
 * These tests check the reference atoms (ftyp, udta, dref, dinf) and the typed containers. For
 * each they check the default bytes a new atom writes, how a body is read back, which sizes and
 * counts are refused, and how the atom prints. Container classes keep their parsed children in
 * their collection and bind typed members to them. A constructor creates and binds the required
 * children, and after a read Bind reruns the lookup. A missing required child, or a known type of
 * the wrong class, is an error. AtomOf, Defaults and TRACK build expected bytes from freshly
 * constructed atoms.
 */
#include "movie/quicktime/container_atoms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "movie/quicktime/reference_atoms.h"
#include "movie/quicktime/tests/quicktime_test_support.h"

namespace Nelo::QuickTime {
namespace {

using Testing::AtomBytes;
using Testing::BigEndian32;
using Testing::BlockOf;
using Testing::BodyOf;
using Testing::CapturedLog;
using Testing::DataOf;
using Testing::Hex;
using Testing::MessageOf;
using Testing::Named;
using Testing::ReadAtoms;
using Testing::ReadBody;
using Testing::Unhex;
using Testing::Valued;
using Testing::WrittenAtoms;

// One atom written as a file holds it.
std::string AtomOf(Atom* atom) {
    // The atom is handed to a local collection and written as a one-atom file, header included.
    Collection collection;
    collection.Add(atom);
    return WrittenAtoms(collection);
}

// The bytes of default atoms of the given classes.
template <typename... Atoms>
std::string Defaults() {
    // The fold expression joins the default atoms in template-argument order, so the listed order
    // is the order of the bytes.
    return (AtomOf(new Atoms) + ...);
}

// A track made of a default tkhd and mdia holds just the required children that TrackAtom binding
// looks for.
const std::string TRACK = AtomBytes("trak", Defaults<QuickTimeTrackHeaderAtom, MediaAtom>());

// ---------------------------------------------------------------- file type, user data, data reference

TEST(ReferenceAtomWriteTest, NewAtomsWriteTheirDefaults) {
    const struct {
        Atom* atom;
        std::string bytes;
    } cases[] = {
        {new FileTypeCompatibilityAtom, "00000014" + Hex("ftypqt  ") + "20050300" + Hex("qt  ")},
        {new DataReferenceAtom,
         "0000001c" + Hex("dref") + "00000000" "00000001" "0000000c" + Hex("alis") + "00000001"},
        {new DataInformationAtom,
         "00000024" + Hex("dinf") + "0000001c" + Hex("dref") + "00000000" "00000001" "0000000c" + Hex("alis") +
             "00000001"},
        {new UserDataAtom, "0000000c" + Hex("udta") + "00000000"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(Hex(AtomOf(row.atom)), row.bytes);
    }
}

TEST(ReferenceAtomReadTest, FileTypeBrandsFillTheBody) {
    FileTypeCompatibilityAtom atom;
    // After the 4-byte major brand and the 4-byte version, the rest of the body is cut into 4-byte
    // compatible brands, here three.
    ReadBody(atom, "mp42" + Unhex("00000001") + "isommp41qt  ");
    EXPECT_EQ(atom.major_brand.value, "mp42");
    EXPECT_EQ(atom.version, 1);
    ASSERT_EQ(atom.compatible_brands.size(), 3u);
    EXPECT_EQ(atom.compatible_brands[2].value, "qt  ");

    // Reading again replaces the brands instead of adding to them.
    ReadBody(atom, "qt  " + Unhex("20050300"));
    EXPECT_TRUE(atom.compatible_brands.empty());

    // A body that ends inside a brand: the last brand reaches past it, and
    // the next atom still reads from its own start.
    Collection collection;
    // The two leftover bytes "ab" still count as one brand, and the following free atom is read
    // from its own start.
    ReadAtoms(collection, AtomBytes("ftyp", "qt  " + Unhex("20050300") + "ab") + AtomBytes("free", "z"));
    ASSERT_EQ(collection.children.Number(), 2u);
    EXPECT_EQ(static_cast<FileTypeCompatibilityAtom*>(collection.children[0])->compatible_brands.size(), 1u);
    EXPECT_EQ(DataOf(static_cast<UnknownAtom*>(collection.children[1])->data), "z");
}

TEST(ReferenceAtomReadTest, UserDataItemsEndAtTheZeroOrTheBody) {
    // An item size includes its 8-byte size and type header, so 13 = 8 + 5 data bytes.
    const std::string item = BigEndian32(13) + "name" + "hello";
    for (const std::string& body : {item + BigEndian32(0), item}) {
        SCOPED_TRACE(body.size());
        UserDataAtom atom;
        // The "junk" item must vanish, because reading clears the items first.
        atom.items.push_back({"junk", Memory()});
        ReadBody(atom, body);
        ASSERT_EQ(atom.items.size(), 1u);
        EXPECT_EQ(atom.items[0].type, "name");
        EXPECT_EQ(DataOf(atom.items[0].data), "hello");
        // The zero is always written.
        EXPECT_EQ(BodyOf(atom), item + BigEndian32(0));
    }
    UserDataAtom atom;
    atom.items.push_back({"name", BlockOf("hello")});
    // The written size is 8 (udta header) + 13 (item) + 4 (closing zero) = 25.
    EXPECT_EQ(AtomOf(new UserDataAtom(std::move(atom))).size(), 25u);

    UserDataAtom empty;
    empty.items.push_back({"junk", Memory()});
    ReadBody(empty, "");
    EXPECT_TRUE(empty.items.empty());
}

TEST(ReferenceAtomReadTest, DataReferenceEntriesFollowTheirCount) {
    DataReferenceAtom atom;
    // The body holds a version byte, 3 flag bytes and a count, then entries. Each entry has a size
    // counting its 12-byte header (size, type, version/flags) and data. The second entry's size
    // 0x10 leaves 4 data bytes, "file".
    ReadBody(atom, Unhex("01000002" "00000002" "0000000c") + "alis" + Unhex("00000001" "00000010") + "url " +
                       Unhex("02000003") + "file");
    EXPECT_EQ(atom.version, Int8(1));
    EXPECT_EQ(atom.flags, Int24(2));
    ASSERT_EQ(atom.entries.size(), 2u);
    EXPECT_EQ(atom.entries[0].type, "alis");
    EXPECT_EQ(atom.entries[0].flags, Int24(1));
    EXPECT_EQ(atom.entries[0].data.Size(), 0u);
    EXPECT_EQ(atom.entries[1].type, "url ");
    EXPECT_EQ(atom.entries[1].version, Int8(2));
    EXPECT_EQ(atom.entries[1].flags, Int24(3));
    EXPECT_EQ(DataOf(atom.entries[1].data), "file");

    // Counts of 0 and 0xffffffff with no entry bytes both read as no entries, while 0x7fffffff is
    // refused below.
    for (const char* count : {"00000000", "ffffffff"}) {
        DataReferenceAtom none;
        ReadBody(none, Unhex(std::string("00000000") + count));
        EXPECT_TRUE(none.entries.empty());
    }
}

TEST(ReferenceAtomReadTest, SizesThatCannotBeRightAreRefused) {
    const struct {
        const char* type;
        std::string body;
        const char* message;
    } cases[] = {
        {"udta", BigEndian32(1) + "name", "User data item size out of range in udta (1 bytes, 8 left)"},
        {"udta", BigEndian32(7) + "name", "User data item size out of range in udta (7 bytes, 8 left)"},
        {"udta", BigEndian32(20) + "name" + "hello", "User data item size out of range in udta (20 bytes, 13 left)"},
        {"udta", BigEndian32(0xffffffff) + "name", "User data item size out of range in udta (4294967295 bytes, 8 left)"},
        {"udta", BigEndian32(9) + "name" + "a" + BigEndian32(12) + "name",
         "User data item size out of range in udta (12 bytes, 8 left)"},
        {"dref", Unhex("00000000" "00000002" "0000000c") + "alis" + Unhex("00000001"),
         "Data reference entry count too large in dref (2 entries, 12 bytes left)"},
        {"dref", Unhex("00000000" "7fffffff"), "Data reference entry count too large in dref (2147483647 entries, 0 bytes left)"},
        {"dref", Unhex("00000000" "00000001" "0000000b") + "alis" + Unhex("00000001"),
         "Data reference entry size out of range in dref (11 bytes, 12 left)"},
        {"dref", Unhex("00000000" "00000001" "00000014") + "alis" + Unhex("00000001"),
         "Data reference entry size out of range in dref (20 bytes, 12 left)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.message);
        Collection collection;
        EXPECT_EQ(MessageOf([&] { ReadAtoms(collection, AtomBytes(row.type, row.body)); }), row.message);
    }
}

TEST(ReferenceAtomPrintTest, DataPrintsQuotedOrAsAHexDump) {
    auto* user = new UserDataAtom;
    user->items.push_back({"name", BlockOf("hello")});
    user->items.push_back({"\xa9" "day", BlockOf(std::string("\x00\x01", 2))});
    auto* reference = new DataReferenceAtom;
    reference->entries.push_back({"url ", Int8(2), Int24(3), BlockOf("file")});
    Collection collection;
    collection.Add(new FileTypeCompatibilityAtom);
    collection.Add(user);
    collection.Add(reference);
    CapturedLog captured;
    collection.PrintChildren(captured.log);
    std::string at8(8, ' '), at24(24, ' ');
    // The hex dump pads the two bytes out to the text column and shows unprintable bytes as dots.
    std::string hex_line = "00000000:    00 01" + std::string(58 - 5, ' ') + "    ..\n";
    EXPECT_EQ(captured.Text(),
              "\n" +                                                                                       //
                  Named("UserDataAtom") + "\n" +                                                           //
                  at8 + Named("item") + DumpValueStart() + "name: \"hello\"" + DumpValueEnd() + "\n" +     //
                  at8 + Named("item") + DumpValueStart() + "\xa9" "day: 2 bytes" + DumpValueEnd() + "\n" + //
                  at24 + hex_line +                                                                        //
                  "\n" +                                                                                   //
                  Named("DataReferenceAtom") + "\n" +                                                      //
                  at8 + Named("item") + Valued("alis version: 0 flags: 1: 0 bytes") + "\n" +               //
                  at8 + Named("item") + Valued("url  version: 2 flags: 3: \"file\"") + "\n" +              //
                  "\n");
}

// ---------------------------------------------------------------- containers

TEST(ContainerTest, NewContainersHoldTheirRequiredChildrenBound) {
    MovieAtom movie;
    // A new movie holds just its header. User data and tracks stay unset until children that match
    // them exist.
    ASSERT_EQ(movie.collection.children.Number(), 1u);
    EXPECT_EQ(movie.header, movie.collection.children[0]);
    EXPECT_TRUE(movie.user_data.IsNull());
    EXPECT_TRUE(movie.tracks.empty());

    TrackAtom track;
    ASSERT_EQ(track.collection.children.Number(), 2u);
    EXPECT_EQ(track.header, track.collection.children[0]);
    EXPECT_EQ(track.media, track.collection.children[1]);
    EXPECT_EQ(track.media->header, track.media->collection.children[0]);
    EXPECT_TRUE(track.media->handler.IsNull());
    EXPECT_TRUE(track.media->information.IsNull());

    SampleTableAtom table;
    std::string types;
    for (Atom* child : table.collection.children) types += child->type;
    // A new sample table creates its five required tables in this order, with description first.
    // The optional sync sample table stays null.
    EXPECT_EQ(types, "stsdsttsstscstszstco");
    EXPECT_EQ(table.description, table.collection.children[0]);
    EXPECT_EQ(table.time_to_sample, table.collection.children[1]);
    EXPECT_EQ(table.sample_to_chunk, table.collection.children[2]);
    EXPECT_EQ(table.sample_size, table.collection.children[3]);
    EXPECT_EQ(table.chunk_offset, table.collection.children[4]);
    EXPECT_TRUE(table.sync_sample.IsNull());

    DataInformationAtom information;
    EXPECT_EQ(information.data_reference, information.collection.children[0]);

    MediaInformationAtom media_information;
    EditAtom edits;
    // Media information and edit containers start empty, with their members null.
    EXPECT_TRUE(media_information.collection.children.Empty());
    EXPECT_TRUE(media_information.sample_table.IsNull());
    EXPECT_TRUE(edits.collection.children.Empty());
    EXPECT_TRUE(edits.edit_list.IsNull());
}

TEST(ContainerBindTest, AMovieBindsItsHeaderUserDataAndTracksInOrder) {
    Collection collection;
    ReadAtoms(collection, AtomBytes("moov", Defaults<QuickTimeMovieHeaderAtom>() + TRACK +
                                                AtomOf(new UserDataAtom) + TRACK));
    ASSERT_EQ(collection.children.Number(), 1u);
    auto* movie = dynamic_cast<MovieAtom*>(collection.children[0]);
    ASSERT_NE(movie, nullptr);
    const OwnedVector<Atom>& children = movie->collection.children;
    ASSERT_EQ(children.Number(), 4u);
    EXPECT_EQ(movie->header, children[0]);
    // The movie points at the udta child but does not own it, because the collection already holds
    // it.
    EXPECT_EQ(movie->user_data.Raw(), children[2]);
    EXPECT_FALSE(movie->user_data.Owned());
    ASSERT_EQ(movie->tracks.size(), 2u);
    EXPECT_EQ(movie->tracks[0], children[1]);
    EXPECT_EQ(movie->tracks[1], children[3]);
    // Binding also reaches atoms nested deeper: the second track's media header is bound too.
    EXPECT_EQ(movie->tracks[1]->media->header, movie->tracks[1]->media->collection.children[0]);
}

TEST(ContainerBindTest, AMissingRequiredChildIsAnError) {
    const std::string header = Defaults<QuickTimeTrackHeaderAtom>();
    const std::string media = Defaults<MediaAtom>();
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {AtomBytes("moov", TRACK), "No such atom: mvhd"},
        {AtomBytes("trak", media), "No such atom: tkhd"},
        {AtomBytes("trak", header), "No such atom: mdia"},
        {AtomBytes("mdia", ""), "No such atom: mdhd"},
        {AtomBytes("dinf", ""), "No such atom: dref"},
        {AtomBytes("stbl", Defaults<QuickTimeTimeToSampleAtom>()), "No such atom: stsd"},
        {AtomBytes("stbl", Defaults<SampleDescriptionAtom, QuickTimeTimeToSampleAtom, QuickTimeSampleToChunkAtom,
                                    QuickTimeSampleSizeAtom>()),
         "No such atom: stco"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.message);
        Collection collection;
        EXPECT_EQ(MessageOf([&] { ReadAtoms(collection, row.bytes); }), row.message);
    }
}

TEST(ContainerBindTest, AKnownTypeOfAnotherClassIsAnError) {
    MovieAtom movie;
    // With its constructed header removed, the only mvhd is a plain CollectionAtom, which Bind
    // rejects by class.
    movie.collection.children.Clear();
    movie.Add(new CollectionAtom("mvhd"));
    EXPECT_EQ(MessageOf([&] { movie.Bind(); }), "Atom not of correct type: mvhd");
    MediaAtom media;
    // udta is checked here too: a known type present with the wrong class fails even where the
    // member is optional.
    media.Add(new UnknownAtom("udta"));
    EXPECT_EQ(MessageOf([&] { media.Bind(); }), "Atom not of correct type: udta");
}

TEST(ContainerBindTest, ASampleTablePrefersTheWideChunkOffsets) {
    const std::string tables = Defaults<SampleDescriptionAtom, QuickTimeTimeToSampleAtom, QuickTimeSampleToChunkAtom,
                                        QuickTimeSampleSizeAtom>();
    const std::string narrow = Defaults<QuickTimeChunkOffsetAtom>();
    const std::string wide = AtomBytes("co64", Unhex("00000000" "00000000"));
    const std::string sync = Defaults<QuickTimeSyncSampleAtom>();
    const struct {
        std::string body;
        const char* chunk_offset;
        bool sync;
    } cases[] = {
        {tables + narrow + wide, "co64", false},
        {tables + wide + narrow, "co64", false},
        {tables + wide, "co64", false},
        {tables + narrow, "stco", false},
        {tables + sync + narrow, "stco", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.chunk_offset);
        SampleTableAtom table;
        ReadBody(table, row.body);
        ASSERT_NE(table.chunk_offset, nullptr);
        EXPECT_EQ(table.chunk_offset->type, row.chunk_offset);
        EXPECT_EQ(table.sync_sample.IsNull(), !row.sync);
        EXPECT_EQ(table.description, table.collection.children[0]);
    }
}

TEST(ContainerBindTest, OtherChildrenStayAndAreWrittenBack) {
    // An edit list in a track, and media information headers in a media
    // information atom, are kept without references.
    const std::string edits = AtomBytes("edts", Defaults<QuickTimeEditListAtom>());
    const std::string information =
        AtomBytes("minf", Defaults<QuickTimeVideoMediaInformationHeaderAtom, QuickTimeHandlerReferenceAtom,
                                   DataInformationAtom, SampleTableAtom>());
    const std::string track = AtomBytes(
        "trak", Defaults<QuickTimeTrackHeaderAtom>() + edits +
                    AtomBytes("mdia", Defaults<QuickTimeMediaHeaderAtom, QuickTimeHandlerReferenceAtom>() + information));
    // Reading and then writing gives back the same bytes, including children with no bound member,
    // such as vmhd.
    Collection collection;
    ReadAtoms(collection, track);
    EXPECT_EQ(WrittenAtoms(collection), track);

    auto* read = dynamic_cast<TrackAtom*>(collection.children[0]);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->collection.children.Number(), 3u);
    auto* edit = dynamic_cast<EditAtom*>(read->collection.children[1]);
    ASSERT_NE(edit, nullptr);
    EXPECT_NE(edit->edit_list.Raw(), nullptr);
    EXPECT_EQ(read->media, read->collection.children[2]);
    EXPECT_NE(read->media->handler.Raw(), nullptr);
    MediaInformationAtom* media_information = read->media->information.Pointer();
    // Media information binds its handler, data information and sample table at their child
    // positions, 1 to 3, after the unbound vmhd.
    EXPECT_EQ(media_information->handler.Raw(), media_information->collection.children[1]);
    EXPECT_EQ(media_information->data_information.Raw(), media_information->collection.children[2]);
    EXPECT_EQ(media_information->sample_table.Raw(), media_information->collection.children[3]);
}

TEST(ContainerPrintTest, ContainersPrintUnderTheirClassName) {
    const struct {
        Atom* atom;
        std::string heading;
    } cases[] = {
        {new MovieAtom, Named("MovieAtom") + Valued("moov")},
        {new TrackAtom, Named("TrackAtom") + Valued("trak")},
        {new MediaAtom, Named("MediaAtom") + Valued("mdia")},
        {new MediaInformationAtom, Named("MediaInformationAtom") + Valued("minf")},
        {new DataInformationAtom, Named("DataInformationAtom") + Valued("dinf")},
        {new SampleTableAtom, Named("SampleTableAtom") + Valued("stbl")},
        {new EditAtom, Named("EditAtom") + Valued("edts")},
    };
    for (const auto& row : cases) {
        // Each row's atom was made with new in the table, so it is deleted when the loop step
        // ends.
        std::unique_ptr<Atom> atom(row.atom);
        SCOPED_TRACE(atom->type);
        CapturedLog captured;
        atom->PrintAtom(captured.log);
        EXPECT_EQ(captured.Text().rfind(row.heading + "\n", 0), 0u);
    }
    DataInformationAtom information;
    CapturedLog captured;
    information.PrintAtom(captured.log);
    // A full dinf print: dref under it at 8 spaces, its entry at 16 spaces, and the closing blank
    // line at dinf's child indent.
    EXPECT_EQ(captured.Text(), Named("DataInformationAtom") + Valued("dinf") + "\n" +  //
                                   std::string(8, ' ') + Named("DataReferenceAtom") + "\n" +
                                   std::string(16, ' ') + Named("item") + Valued("alis version: 0 flags: 1: 0 bytes") +
                                   "\n" + std::string(8, ' ') + "\n");
}

}  // namespace
}  // namespace Nelo::QuickTime
