/*
 * Tests the QuickTime header atoms for movie, track, media, handler reference, and video and sound
 * media information. HEADER_CASES pairs a factory for each with the hex of the body a new atom
 * writes and the heading it prints, and several tests run over that table. Other tests write a
 * body, read it into a fresh atom and write again to compare, and inspect the field descriptions
 * from each class's MetaObject. The rest check the text form and the printed lines, and read a
 * version 1 movie header with the version 0 layout to see the warning and that the next atom still
 * reads.
 */
#include "movie/quicktime/header_atoms.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "movie/quicktime/tests/quicktime_test_support.h"

namespace Nelo {
namespace {
namespace header_atoms_test {

using QuickTime::Atom;
using QuickTime::Collection;
using QuickTime::PropertyAtom;
using Testing::AtomBytes;
using Testing::BinaryInput;
using Testing::BodyOf;
using Testing::CapturedLog;
using Testing::Hex;
using Testing::MessageOf;
using Testing::Named;
using Testing::ReadAtoms;
using Testing::Unhex;
using Testing::Valued;

// Hex text for the given number of zero bytes, two digits each: Zeros(4) is "00000000".
std::string Zeros(int bytes) { return std::string(static_cast<std::size_t>(2 * bytes), '0'); }

// Nine 32-bit values: 0x00010000 is 1 in 16.16 and 0x40000000 is 1 in 2.30, set on the diagonal
// with zeros elsewhere.
const std::string IDENTITY = "00010000" "00000000" "00000000" "00000000" "00010000" "00000000" "00000000" "00000000"
                             "40000000";

// The first four characters of name are the atom type, body is hex, and heading is the first
// printed line; create returns a new atom that the caller deletes.
struct HeaderCase {
    const char* name;
    std::function<Atom*()> create;
    std::string body;
    const char* heading;
};

// The mvhd body adds up to 100 bytes. It holds 4 of version and flags, 8 zero, time scale 0x258 =
// 600, 4 zero, and rate 1.0 in 16.16. Then come volume 1.0 in 8.8, 10 reserved, the 36-byte
// matrix, 24 zero and next track id 1.
const HeaderCase HEADER_CASES[] = {
    {"mvhd", [] { return new QuickTimeMovieHeaderAtom; },
     "00000000" + Zeros(8) + "00000258" + Zeros(4) + "00010000" "0100" + Zeros(10) + IDENTITY + Zeros(24) + "00000001",
     "MovieHeaderAtom"},
    {"tkhd", [] { return new QuickTimeTrackHeaderAtom; },
     "0000000f" + Zeros(28) + "0000" "0000" "0100" "0000" + IDENTITY + Zeros(8), "TrackHeaderAtom"},
    {"mdhd", [] { return new QuickTimeMediaHeaderAtom; }, "00000000" + Zeros(8) + "000003e8" + Zeros(4) + Zeros(4),
     "MediaHeaderAtom"},
    {"hdlr", [] { return new QuickTimeHandlerReferenceAtom; },
     "00000000" + Hex("mhlrvideappl") + Zeros(8) + "0c" + Hex("export_movie"), "HandlerReferenceAtom"},
    {"hdlr without a name",
     [] {
         // Clearing the name makes the body end in a lone 00 length byte, 12 bytes shorter.
         auto* handler = new QuickTimeHandlerReferenceAtom;
         handler->component_name = QuickTime::CountedString("");
         return handler;
     },
     "00000000" + Hex("mhlrvideappl") + Zeros(8) + "00", "HandlerReferenceAtom"},
    {"vmhd", [] { return new QuickTimeVideoMediaInformationHeaderAtom; }, "00000001" "0040" "8000" "8000" "8000",
     "VideoMediaInformationHeaderAtom"},
    {"smhd", [] { return new QuickTimeSoundMediaInformationHeaderAtom; }, "00000001" "0000" "0000",
     "SoundMediaInformationHeaderAtom"},
};

// lengths follows the order of HEADER_CASES, since row i is checked against lengths[i].
TEST(HeaderAtomTest, NewAtomsWriteTheirDefaultBodies) {
    const struct {
        const char* name;
        std::size_t bytes;
    } lengths[] = {{"mvhd", 100}, {"tkhd", 84}, {"mdhd", 24}, {"hdlr", 37}, {"hdlr without a name", 25},
                   {"vmhd", 12},  {"smhd", 8}};
    for (std::size_t i = 0; i < std::size(HEADER_CASES); ++i) {
        const HeaderCase& row = HEADER_CASES[i];
        SCOPED_TRACE(row.name);
        std::unique_ptr<Atom> atom(row.create());
        EXPECT_EQ(atom->type, std::string(row.name).substr(0, 4));
        std::string body = BodyOf(*atom);
        EXPECT_EQ(Hex(body), row.body);
        EXPECT_EQ(body.size(), lengths[i].bytes);
    }
    // The flags and volume bytes of the track header where players look.
    QuickTimeTrackHeaderAtom track;
    std::string body = BodyOf(track);
    EXPECT_EQ(Hex(body.substr(1, 3)), "00000f");
    // Offset 36 follows 4 bytes of version and flags, 28 zero bytes and two 2-byte fields; 0x0100
    // is 1.0 in 8.8.
    EXPECT_EQ(Hex(body.substr(36, 2)), "0100");
}

// Each written atom holds non-default values, and its body is read into a fresh atom. Empty stderr
// shows the read used exactly the body length, and writing the fresh atom must give the same
// bytes.
TEST(HeaderAtomTest, BodiesReadBackIntoEveryField) {
    QuickTimeMovieHeaderAtom movie;
    movie.time_scale = 25;
    movie.duration = 1234;
    movie.creation = 0xfffffffe;
    movie.matrix_8 = QuickTime::FixedPoint230(0x12345678);
    movie.next_track_id = 3;
    QuickTimeHandlerReferenceAtom handler("dhlr", "alis");
    handler.component_flags_mask = -1;
    QuickTimeSoundMediaInformationHeaderAtom sound;
    sound.balance = 0xff00;
    const struct {
        Atom* written;
        std::function<Atom*()> fresh;
    } cases[] = {
        {&movie, [] { return new QuickTimeMovieHeaderAtom; }},
        {&handler, [] { return new QuickTimeHandlerReferenceAtom; }},
        {&sound, [] { return new QuickTimeSoundMediaInformationHeaderAtom; }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.written->type);
        std::string body = BodyOf(*row.written);
        std::unique_ptr<Atom> back(row.fresh());
        BinaryInput in(body, true);
        ::testing::internal::CaptureStderr();
        back->ReadBody(in, body.size(), nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(Hex(BodyOf(*back)), Hex(body));
    }
    // Hex characters 8 to 23 are body bytes 4 to 11, where the component type and subtype follow
    // version and flags.
    EXPECT_EQ(Hex(BodyOf(handler)).substr(8, 16), Hex("dhlralis"));
}

// Only type and subtype come from the arguments; manufacturer, flags, mask and name keep their
// defaults.
TEST(HeaderAtomTest, TheHandlerConstructorTakesTypeAndSubtype) {
    QuickTimeHandlerReferenceAtom handler("dhlr", "alis");
    EXPECT_EQ(handler.type, "hdlr");
    EXPECT_EQ(handler.component_type.value, "dhlr");
    EXPECT_EQ(handler.component_subtype.value, "alis");
    EXPECT_EQ(handler.component_manufacturer.value, "appl");
    EXPECT_EQ(handler.component_flags, 0);
    EXPECT_EQ(handler.component_flags_mask, 0);
    EXPECT_EQ(handler.component_name.value, "export_movie");
}

TEST(HeaderAtomTest, ANameOf256CharactersCannotBeWritten) {
    QuickTimeHandlerReferenceAtom handler;
    handler.component_name = QuickTime::CountedString(String(255, 'n'));
    // 24 fixed bytes come before the name, then 1 length byte and 255 characters.
    EXPECT_EQ(BodyOf(handler).size(), 24u + 256u);
    handler.component_name = QuickTime::CountedString(String(256, 'n'));
    EXPECT_EQ(MessageOf([&] { BodyOf(handler); }), "Assert failed: value.Length()<256");
}

// The description lists the fields in the order the body holds them, each a single plain value,
// and instance and class give the same MetaObject pointer.
TEST(HeaderAtomTest, DescriptionsNameTheFieldsInFileOrder) {
    QuickTimeMediaHeaderAtom media;
    const MetaObject* description = media.GetMetaObject();
    EXPECT_EQ(description->name, "QuickTimeMediaHeaderAtom");
    EXPECT_EQ(description, QuickTimeMediaHeaderAtom::StaticMetaObject());
    const char* names[] = {"version", "flags", "creation", "modification", "time_scale", "duration", "language",
                           "quality"};
    ASSERT_EQ(description->Count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(description->FieldName(i), names[i]);
        EXPECT_EQ(description->Dimension(i), Property::DimensionSingle);
        EXPECT_EQ(description->ValueType(i), Property::ValuePlain);
    }
    const MetaObject* movie_description = QuickTimeMovieHeaderAtom::StaticMetaObject();
    // Fields 11 to 19 are matrix_0 to matrix_8, between reserved_0c and preview_time.
    ASSERT_EQ(movie_description->Count(), 27);
    EXPECT_EQ(movie_description->FieldName(10), "reserved_0c");
    EXPECT_EQ(movie_description->FieldName(11), "matrix_0");
    EXPECT_EQ(movie_description->FieldName(19), "matrix_8");
    EXPECT_EQ(movie_description->FieldName(20), "preview_time");
    // The matrix fields are properties of the header like any other.
    QuickTimeMovieHeaderAtom movie;
    movie.matrix_2 = QuickTime::FixedPoint230(0x20000000);
    std::unique_ptr<Property> corner(movie_description->CreateProperty(&movie, 13));
    EXPECT_EQ(corner->name, "matrix_2");
    // 0x20000000 is half of 0x40000000, which is 1 in 2.30, so the property text is 0.5.
    EXPECT_EQ(corner->ToText(), "0.5");
    // Index 13 of the movie description applied to a media header fails a type check, so a
    // description makes properties only for its own class.
    EXPECT_EQ(MessageOf([&] { delete movie_description->CreateProperty(&media, 13); }), "EnsureIs failed");
    EXPECT_EQ(QuickTimeTrackHeaderAtom::StaticMetaObject()->Count(), 24);
    EXPECT_EQ(QuickTimeVideoMediaInformationHeaderAtom::StaticMetaObject()->name,
              "QuickTimeVideoMediaInformationHeaderAtom");
}

// Defaults write as version 0, flags 1, balance 0 and reserved 0, each followed by one blank.
TEST(HeaderAtomTest, TextFormFollowsEveryFieldWithABlank) {
    QuickTimeSoundMediaInformationHeaderAtom sound;
    EXPECT_EQ(Testing::WrittenText([&](OutputStream& out) { sound.Write(out); }), "0 1 0 0 ");
    QuickTimeSoundMediaInformationHeaderAtom back;
    // Flags are cleared first so the read is seen to replace them with 7.
    back.flags = QuickTime::Int24(0);
    StringInputStream in("3 7 65535 2 ");
    back.Read(in);
    EXPECT_EQ(back.version, QuickTime::Int8(3));
    EXPECT_EQ(back.flags, QuickTime::Int24(7));
    EXPECT_EQ(back.balance, 65535);
    EXPECT_EQ(back.reserved, 2);
}

// ---------------------------------------------------------------- printing

TEST(HeaderAtomPrintTest, AFreshVideoHeaderPrintsSixLines) {
    // A fresh video header prints its heading and a line of eight blanks, then each field indented
    // by eight blanks, with graphics_mode 0x40 as 64 and each colour 0x8000 as 32768.
    QuickTimeVideoMediaInformationHeaderAtom video;
    CapturedLog captured;
    video.PrintAtom(captured.log);
    std::string at8(8, ' ');
    EXPECT_EQ(captured.Text(), Named("VideoMediaInformationHeaderAtom") + "\n" +  //
                                   at8 + "\n" +                                   //
                                   at8 + Named("version") + Valued("0") + "  \n" +
                                   at8 + Named("flags") + Valued("1") + "  \n" +
                                   at8 + Named("graphics_mode") + Valued("64") + "  \n" +
                                   at8 + Named("opcolour_red") + Valued("32768") + "  \n" +
                                   at8 + Named("opcolour_green") + Valued("32768") + "  \n" +
                                   at8 + Named("opcolour_blue") + Valued("32768") + "  \n");
}

// Only the first line is checked for each class; the handler's default name must also appear among
// its field lines.
TEST(HeaderAtomPrintTest, EachClassPrintsUnderItsHeading) {
    for (const HeaderCase& row : HEADER_CASES) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<Atom> atom(row.create());
        CapturedLog captured;
        atom->PrintAtom(captured.log);
        EXPECT_EQ(captured.Text().rfind(Named(row.heading) + "\n", 0), 0u);
    }
    QuickTimeHandlerReferenceAtom handler;
    CapturedLog captured;
    handler.PrintAtom(captured.log);
    EXPECT_NE(captured.Text().find(Named("component_name") + Valued("export_movie") + "  \n"), std::string::npos);
}

// ---------------------------------------------------------------- layouts of other versions

TEST(HeaderAtomReadTest, AVersion1MovieHeaderWarnsAndTheNextAtomReads) {
    // Version 1 has 64-bit times: 112 body bytes, read with the 100-byte layout.
    std::string body = Unhex("01000000" + Zeros(16) + "00000258" + Zeros(8)) + std::string(80, '\0');
    // The body holds 4 bytes of version 1 and flags, 16 zero for the two 64-bit times, time scale
    // 0x258 and 8 zero for the 64-bit duration, then 80 zero bytes, 112 in all.
    ASSERT_EQ(body.size(), 112u);
    Collection collection;
    ::testing::internal::CaptureStderr();
    // The 100-byte layout leaves 12 of the 112 bytes unread, reported as -12 over; the free atom
    // after it is still read as the second child.
    ReadAtoms(collection, AtomBytes("mvhd", body) + AtomBytes("free", "x"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Did not read correct amount in QuickTimeMovieHeaderAtom -12 over\n");
    ASSERT_EQ(collection.children.Number(), 2u);
    auto* movie = dynamic_cast<QuickTimeMovieHeaderAtom*>(collection.children[0]);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->version, QuickTime::Int8(1));
    // creation comes from the first four bytes of the 64-bit creation time, which are zero.
    EXPECT_EQ(movie->creation, 0u);
    EXPECT_EQ(collection.children[1]->type, "free");
    EXPECT_EQ(Testing::DataOf(static_cast<QuickTime::UnknownAtom*>(collection.children[1])->data), "x");
}

}  // namespace header_atoms_test
}  // namespace
}  // namespace Nelo
