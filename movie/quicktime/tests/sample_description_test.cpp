/*
 * Tests the sample description atom, which keeps a version, flags and a list of items that are
 * video, sound or raw unknown descriptions. Reading always turns each description into a raw item
 * holding its bytes after the size field. Specialise, given the track kind, then rebuilds raw
 * items as video or sound items, and writing any form back should give the same bytes. The tests
 * check the byte layout on writing, the round trips through reading and specialising, the refusal
 * of sizes that cannot fit, and the printed tree.
 */
#include "movie/quicktime/sample_description.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "movie/quicktime/tests/quicktime_test_support.h"

namespace Nelo::QuickTime {
namespace {
namespace sample_description_test {

using Item = SampleDescriptionAtom::Item;
using SoundItem = SampleDescriptionAtom::SoundItem;
using UnknownItem = SampleDescriptionAtom::UnknownItem;
using VideoItem = SampleDescriptionAtom::VideoItem;
using Testing::BinaryInput;
using Testing::BodyOf;
using Testing::CapturedLog;
using Testing::DataOf;
using Testing::Hex;
using Testing::MessageOf;
using Testing::Named;
using Testing::ReadBody;
using Testing::Unhex;
using Testing::Valued;

// Gives the hex text of a run of zero bytes, two characters per byte; for example, Zeros(6) is
// twelve '0' characters.
std::string Zeros(int bytes) { return std::string(static_cast<std::size_t>(2 * bytes), '0'); }

// A new video description from its data format on, without its terminator.
const std::string VIDEO_FIXED = Hex("raw ") + Zeros(6) + "0001" "0001" "0001" + Hex("appl") + Zeros(4) +
                                "00000200" "0000" "0000" "00480000" "00480000" + Zeros(4) + "0001" + "04" +
                                Hex("None") + Zeros(27) + "0018" "ffff";

// Wraps one item in an otherwise default atom, which takes ownership of the raw pointer through
// its items list.
SampleDescriptionAtom Holding(Item* item) {
    SampleDescriptionAtom atom;
    atom.items.emplace_back(item);
    return atom;
}

// ---------------------------------------------------------------- writing

TEST(SampleDescriptionWriteTest, ANewVideoDescriptionIs90Bytes) {
    // The 98 bytes are 4 of version and flags, 4 of count and the 90-byte description (0x5a): its
    // 4-byte size, the 82 fixed bytes and a 4-byte zero terminator.
    SampleDescriptionAtom atom = Holding(new VideoItem);
    std::string body = BodyOf(atom);
    ASSERT_EQ(body.size(), 98u);
    EXPECT_EQ(Hex(body), "00000000" "00000001" "0000005a" + VIDEO_FIXED + "00000000");
}

// A null item is left out: the count reads 2 and nothing follows the raw item.
TEST(SampleDescriptionWriteTest, EveryDescriptionGetsItsOwnSize) {
    SampleDescriptionAtom atom;
    atom.version = Int8(1);
    atom.flags = Int24(2);
    atom.items.emplace_back(new SoundItem);
    auto* raw = new UnknownItem;
    raw->data = Testing::BlockOf("abcdef");
    atom.items.emplace_back(raw);
    atom.items.emplace_back(nullptr);
    // The sound description is 0x24 = 36 bytes, 4 of size and 32 of fields; the raw item is 0x0a =
    // 10 bytes, 4 of size and the 6 data bytes.
    EXPECT_EQ(Hex(BodyOf(atom)), "01000002" "00000002"
                                 "00000024" + Hex("twos") + Zeros(6) + "0001" "0000" "0000" + Zeros(4) +
                                     "0002" "0008" "0000" "0000" "bb800000"
                                     "0000000a" + Hex("abcdef"));
}

// The compressor name field holds a length byte and 31 characters, so a 40-character name must be
// cut to keep the fields after it in place.
TEST(SampleDescriptionWriteTest, ALongCompressorNameIsCutTo31Characters) {
    auto* video = new VideoItem;
    video->compressor_name = CountedString(String(40, 'c'));
    video->depth = 32;
    SampleDescriptionAtom atom = Holding(video);
    std::string body = BodyOf(atom);
    ASSERT_EQ(body.size(), 98u);
    // The length byte, 31 characters, and the depth after the field intact.
    EXPECT_EQ(Hex(body.substr(8 + 50, 32)), "1f" + Hex(std::string(31, 'c')));
    // Depth 32 is 0x20, then the colour table id is still ffff right after the 32-byte name field.
    EXPECT_EQ(Hex(body.substr(8 + 82, 4)), "0020ffff");

    SampleDescriptionAtom back;
    ReadBody(back, body);
    back.Specialise("vide");
    auto* read = dynamic_cast<VideoItem*>(back.items[0].get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->compressor_name.value, std::string(31, 'c'));
    EXPECT_EQ(read->depth, 32);

    // A stored length beyond the field gives what the field holds.
    std::string stored = VIDEO_FIXED;
    // The name's length byte sits 46 bytes into VIDEO_FIXED, which starts after the 4-byte size,
    // so 50 - 4; the factor 2 turns bytes into hex characters.
    ASSERT_EQ(stored.substr(2 * 46, 2), "04");
    stored.replace(2 * 46, 2, "40");
    SampleDescriptionAtom long_name;
    // 0x56 = 86 is the size field and the 82 fixed bytes, with no terminator.
    ReadBody(long_name, Unhex("00000000" "00000001" "00000056" + stored));
    long_name.Specialise("vide");
    auto* cut = dynamic_cast<VideoItem*>(long_name.items[0].get());
    ASSERT_NE(cut, nullptr);
    // A stored length of 0x40 = 64 is clamped to the 31 bytes of the field, so the padding zeros
    // become part of the name, and depth is still read from its own offset.
    EXPECT_EQ(cut->compressor_name.value, "None" + std::string(27, '\0'));
    EXPECT_EQ(cut->depth, 24);
}

// ---------------------------------------------------------------- reading and specialising

TEST(SampleDescriptionReadTest, DescriptionsReadAsTheirBytes) {
    SampleDescriptionAtom written = Holding(new VideoItem);
    std::string body = BodyOf(written);
    SampleDescriptionAtom atom;
    atom.items.emplace_back(new SoundItem);
    // Reading clears the items that were there before, so the SoundItem added just above is gone.
    ReadBody(atom, body);
    ASSERT_EQ(atom.items.size(), 1u);
    auto* raw = dynamic_cast<UnknownItem*>(atom.items[0].get());
    ASSERT_NE(raw, nullptr);
    // 86 bytes is the description without its own 4-byte size field: 82 fixed bytes and the 4-byte
    // terminator.
    EXPECT_EQ(raw->data.Size(), 86u);
    EXPECT_EQ(raw->RawSize(), 86);
    EXPECT_EQ(Hex(DataOf(raw->data)), VIDEO_FIXED + "00000000");
    // Written back unchanged.
    EXPECT_EQ(BodyOf(atom), body);
}

// A negative height and a non-default colour table id are set to show that signed fields survive
// the round trip.
TEST(SampleDescriptionReadTest, VideoDescriptionsSpecialiseToTheWrittenItem) {
    auto* video = new VideoItem;
    video->data_format = FourCharacterCode("2vuy");
    video->width = 640;
    video->height = -480;
    video->compressor_name = CountedString("Component Video");
    video->colour_table_id = 8;
    SampleDescriptionAtom written = Holding(video);
    std::string body = BodyOf(written);

    SampleDescriptionAtom atom;
    ReadBody(atom, body);
    atom.Specialise("vide");
    auto* read = dynamic_cast<VideoItem*>(atom.items[0].get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->data_format.value, "2vuy");
    EXPECT_EQ(read->width, 640);
    EXPECT_EQ(read->height, -480);
    EXPECT_EQ(read->compressor_name.value, "Component Video");
    EXPECT_EQ(read->colour_table_id, 8);
    EXPECT_EQ(read->horizontal_resolution, FixedPoint1616(0x480000));
    EXPECT_EQ(read->extensions.children.Number(), 0u);
    // Once specialised, the item keeps no raw bytes of its own: RawSize is 0 and writing rebuilds
    // the bytes from the fields.
    EXPECT_EQ(read->RawSize(), 0);
    EXPECT_EQ(BodyOf(atom), body);

    // Again with the same kind changes nothing.
    atom.Specialise("vide");
    // The same pointer shows that the item was not rebuilt or replaced.
    EXPECT_EQ(atom.items[0].get(), read);
}

// An unknown extension atom placed after the fixed fields must be read back as a child of the
// video item.
TEST(SampleDescriptionReadTest, ExtensionAtomsComeBackWithTheirVideoDescription) {
    auto* video = new VideoItem;
    auto* gamma = new UnknownAtom("gama");
    gamma->data = Testing::BlockOf(Unhex("00023333"));
    video->extensions.Add(gamma);
    SampleDescriptionAtom written = Holding(video);
    std::string body = BodyOf(written);
    // 0x66 = 102 is the 90-byte default description plus the 12-byte extension atom: an 8-byte
    // header and 4 bytes of data.
    EXPECT_EQ(Hex(body.substr(8, 4)), "00000066");

    SampleDescriptionAtom atom;
    ReadBody(atom, body);
    atom.Specialise("vide");
    auto* read = dynamic_cast<VideoItem*>(atom.items[0].get());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->extensions.children.Number(), 1u);
    EXPECT_EQ(read->extensions.children[0]->type, "gama");
    EXPECT_EQ(BodyOf(atom), body);
}

TEST(SampleDescriptionReadTest, AVideoDescriptionWithoutTerminatorSpecialises) {
    // The standard 86 bytes: size and fixed members only.
    SampleDescriptionAtom atom;
    ReadBody(atom, Unhex("00000000" "00000001" "00000056" + VIDEO_FIXED));
    // 82 raw bytes: the 86-byte description less its size field, with no terminator.
    ASSERT_EQ(atom.items[0]->RawSize(), 82);
    atom.Specialise("vide");
    auto* read = dynamic_cast<VideoItem*>(atom.items[0].get());
    ASSERT_NE(read, nullptr);
    // Depth 24 (0x18) and colour table id -1 (ffff) are the last four bytes of VIDEO_FIXED.
    EXPECT_EQ(read->depth, 24);
    EXPECT_EQ(read->colour_table_id, -1);
    EXPECT_EQ(read->extensions.children.Number(), 0u);
}

TEST(SampleDescriptionReadTest, ExtensionAtomsWithoutTerminatorFillTheDescription) {
    // As ffmpeg writes them: "fiel" and "pasp" up to the description's end.
    const std::string extensions = "0000000a" + Hex("fiel") + "0100" "00000010" + Hex("pasp") + "00000001" "00000001";
    SampleDescriptionAtom atom;
    // 0x70 = 112 = 86 + 10 + 16, so the two atoms end exactly at the description's end, with no
    // terminator after them.
    ReadBody(atom, Unhex("00000000" "00000001" "00000070" + VIDEO_FIXED + extensions));
    atom.Specialise("vide");
    auto* read = dynamic_cast<VideoItem*>(atom.items[0].get());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->extensions.children.Number(), 2u);
    EXPECT_EQ(read->extensions.children[0]->type, "fiel");
    EXPECT_EQ(read->extensions.children[1]->type, "pasp");
    // Sizes that do not chain are still reported.
    SampleDescriptionAtom broken;
    // The description is 0x66 = 102 bytes, which leaves 16 bytes for the extension, yet the pasp
    // atom claims 0x20 = 32.
    ReadBody(broken, Unhex("00000000" "00000001" "00000066" + VIDEO_FIXED + "00000020" + Hex("pasp") + "00000001" "00000001"));
    // rfind with position 0 checks only that the message starts with this text.
    EXPECT_EQ(MessageOf([&] { broken.Specialise("vide"); }).rfind("Atom reaches past its parent in pasp", 0), 0u);
}

TEST(SampleDescriptionReadTest, SoundDescriptionsTakeTheStoredValues) {
    // 32 bytes of fields: format, 6 reserved, reference index, version, revision, vendor,
    // channels, sample size, compression id, a 2-byte field and a 4-byte fixed-point sample rate.
    const std::string sound = Hex("raw ") + Zeros(6) + "0003" "0001" "0002" + Hex("abcd") +
                              "0001" "0010" "fffe" "0000" "ac440000";
    SampleDescriptionAtom atom;
    ReadBody(atom, Unhex("00000000" "00000001" "00000024" + sound));
    atom.Specialise("soun");
    auto* read = dynamic_cast<SoundItem*>(atom.items[0].get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->data_format.value, "raw ");
    EXPECT_EQ(read->data_reference_index, 3);
    EXPECT_EQ(read->version, 1);
    EXPECT_EQ(read->revision, 2);
    EXPECT_EQ(read->vendor.value, "abcd");
    EXPECT_EQ(read->channels, 1);
    EXPECT_EQ(read->sample_size, 16);
    // fffe is read as a signed 16-bit value, giving -2.
    EXPECT_EQ(read->compression_id, -2);
    EXPECT_EQ(read->sample_rate, FixedPoint1616(0xac440000));
    EXPECT_EQ(Hex(BodyOf(atom)), "00000000" "00000001" "00000024" + sound);
}

// Only the exact lowercase kinds handled by Specialise change an item; the case of the letters
// matters, and an empty kind changes nothing.
TEST(SampleDescriptionReadTest, OtherKindsStayRaw) {
    SampleDescriptionAtom written = Holding(new VideoItem);
    std::string body = BodyOf(written);
    for (const char* kind : {"text", "VIDE", ""}) {
        SCOPED_TRACE(kind);
        SampleDescriptionAtom atom;
        ReadBody(atom, body);
        Item* before = atom.items[0].get();
        atom.Specialise(kind);
        // The item is kept as it was, not replaced by a new raw copy.
        EXPECT_EQ(atom.items[0].get(), before);
        EXPECT_NE(dynamic_cast<UnknownItem*>(before), nullptr);
    }
}

TEST(SampleDescriptionReadTest, AShortDescriptionFailsToSpecialiseAndStaysRaw) {
    SampleDescriptionAtom atom;
    // The description is 0x10 = 16 bytes: size, format and 8 zero bytes, which is far short of the
    // video fields.
    ReadBody(atom, Unhex("00000000" "00000001" "00000010" + Hex("raw ") + Zeros(8)));
    Item* before = atom.items[0].get();
    // A failed specialisation reports the short read and leaves the raw item in place, so no data
    // is lost.
    EXPECT_EQ(MessageOf([&] { atom.Specialise("vide"); }), "Failed to read enough bytes (2)");
    EXPECT_EQ(atom.items[0].get(), before);
}

TEST(SampleDescriptionReadTest, ACountOfZeroOrLessLeavesNoItems) {
    // ffffffff is a count of -1, so any count that is not positive must give an empty list rather
    // than a huge one.
    for (const char* count : {"00000000", "ffffffff"}) {
        SCOPED_TRACE(count);
        SampleDescriptionAtom atom = Holding(new VideoItem);
        ReadBody(atom, Unhex(std::string("01000002") + count));
        EXPECT_TRUE(atom.items.empty());
        // The version and flags are still taken from the body even when no items follow.
        EXPECT_EQ(atom.version, Int8(1));
        EXPECT_EQ(atom.flags, Int24(2));
    }
}

TEST(SampleDescriptionReadTest, SizesThatCannotBeRightAreRefused) {
    const struct {
        std::string body;
        // The case with 16 limits the body to its first 16 of 20 bytes, so the second
        // description's size lies outside the body.
        std::uint64_t size;  // 0: all the bytes
        const char* message;
    } cases[] = {
        {"00000000" "00000001" "00000003", 0, "Sample description size out of range in stsd (3 bytes, 4 left)"},
        {"00000000" "00000001" "ffffffff" "00000000", 0,
         "Sample description size out of range in stsd (-1 bytes, 8 left)"},
        {"00000000" "00000001" "00000010" + Hex("raw ") + Zeros(4), 0,
         "Sample description size out of range in stsd (16 bytes, 12 left)"},
        // The second description's size lies beyond the body.
        {"00000000" "00000002" "00000008" + Hex("raw ") + "00000008" + Hex("raw "), 16,
         "Sample description size out of range in stsd (8 bytes, 0 left)"},
        {"00000000" "7fffffff" "00000004", 0, "Failed to read enough bytes (4)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.message);
        std::string bytes = Unhex(row.body);
        BinaryInput in(bytes, true);
        SampleDescriptionAtom atom;
        // The atom is read directly here, not through the ReadBody helper, so the byte limit can
        // differ from the length of the data.
        EXPECT_EQ(MessageOf([&] { atom.ReadBody(in, row.size ? row.size : bytes.size(), nullptr); }), row.message);
    }
}

// ---------------------------------------------------------------- printing

TEST(SampleDescriptionPrintTest, ItemsPrintUnderTheAtomHeading) {
    auto* video = new VideoItem;
    video->extensions.Add(new CollectionAtom("tref"));
    SampleDescriptionAtom atom = Holding(video);
    atom.items.emplace_back(new SoundItem);
    auto* raw = new UnknownItem;
    raw->data = Testing::BlockOf("raw data");
    atom.items.emplace_back(raw);
    CapturedLog captured;
    atom.PrintAtom(captured.log);
    // Each nesting level adds 8 spaces: the atom heading, its items at 8, their children at 16,
    // and the hex dump of raw data at 24.
    std::string at8(8, ' '), at16(16, ' '), at24(24, ' ');
    EXPECT_EQ(captured.Text(),
              Named("SampleDescriptionAtom") + "\n" +                              //
                  at8 + Named("video item") + "\n" +                               //
                  at16 + "tref\n" +                                                //
                  at16 + "\n" +                                                    //
                  at8 + Named("sound item") + "\n" +                               //
                  at8 + Named("unknown item") + Valued("8 bytes") + "\n" +         //
                  at24 + "00000000:    72 61  77 20   64 61  74 61" + std::string(35, ' ') + "raw data\n");
}

}  // namespace sample_description_test
}  // namespace
}  // namespace Nelo::QuickTime
