/*
 * These tests cover how atom trees are written, read, looked up, created by type and printed.
 * Collection::WriteChildren writes each child as a header followed by its body, with sizes filled
 * in at every level. WriteContext::chunk_base takes the body offset of the one MovieDataAtom named
 * as the context's media_data. ReadChildren rebuilds children through the type factory and stops
 * with an error on sizes or nesting it cannot trust. NewUnknown and BoxHolding build small nested
 * trees, and the test-support helpers make the expected bytes and run the streams.
 */
#include "movie/quicktime/atom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

#include "core/file_stream.h"
#include "core/tests/scratch_directory.h"
#include "movie/quicktime/atom_factory.h"
#include "movie/quicktime/tests/quicktime_test_support.h"

namespace Nelo::QuickTime {
namespace {

using Testing::AtomBytes;
using Testing::BigEndian32;
using Testing::BinaryInput;
using Testing::DataOf;
using Testing::CapturedLog;
using Testing::Hex;
using Testing::MessageOf;
using Testing::Named;
using Testing::ReadAtoms;
using Testing::Unhex;
using Testing::Valued;
using Testing::Written;
using Testing::KindOf;
using Testing::WrittenAtoms;

// Makes an unattached UnknownAtom whose data is exactly the given bytes; tests hand it straight to
// Add or BoxHolding.
UnknownAtom* NewUnknown(const String& type, const std::string& bytes) {
    auto* atom = new UnknownAtom(type);
    atom->data.Resize(static_cast<std::uint32_t>(bytes.size()), false, false);
    atom->data.CopyFromAll(bytes.data());
    return atom;
}

// A box holding a plain "tref" container that holds the atom.
TestBoxAtom* BoxHolding(Atom* atom) {
    // Two levels of nesting (tbox, then tref) let tests check sizes, offsets and printing below
    // the top level.
    auto* box = new TestBoxAtom;
    auto* reference = new CollectionAtom("tref");
    reference->Add(atom);
    box->Add(reference);
    return box;
}

// ---------------------------------------------------------------- writing

TEST(AtomWriteTest, AnEmptyContainerIsItsHeader) {
    // An empty container writes only its 8-byte header: a 32-bit size of 8 followed by the four
    // type bytes.
    Collection collection;
    collection.Add(new CollectionAtom("tref"));
    EXPECT_EQ(Hex(WrittenAtoms(collection)), "00000008" + Hex("tref"));
}

// Worked sizes: abcd is 8+3=11, tref is 8+11=19, thdr is 8+1+3+4=16, and tbox is 8+19+16=43.
TEST(AtomWriteTest, SizesArePatchedAtEveryLevel) {
    Collection collection;
    auto* box = BoxHolding(NewUnknown("abcd", "xyz"));
    // The null child in tref writes nothing, so tref's size still counts only the abcd atom.
    static_cast<CollectionAtom*>(box->collection.children[0])->Add(nullptr);
    auto* header = new QuickTimeTestHeaderAtom;
    header->value = 0x01020304;
    box->Add(header);
    collection.Add(box);
    // The expected bytes show a two-letter type written as four bytes, padded with zeros.
    collection.Add(NewUnknown("ab", ""));

    EXPECT_EQ(WrittenAtoms(collection),
              AtomBytes("tbox", AtomBytes("tref", AtomBytes("abcd", "xyz")) +
                                    AtomBytes("thdr", Unhex("00" "000000" "01020304"))) +
                  AtomBytes(std::string("ab\0\0", 4), ""));
}

// The preset 0x12340000 shows that chunk_base is overwritten, not added to. The mdat body starts
// after the 8-byte free atom and the 8-byte mdat header, at 16.
TEST(AtomWriteTest, TheMovieDataAtomRecordsTheChunkBase) {
    Collection collection;
    collection.Add(new CollectionAtom("free"));
    auto* media = new MovieDataAtom;
    media->buffer.Append("frame", 5);
    collection.Add(media);
    WriteContext context;
    context.chunk_base = 0x12340000;
    context.media_data = media;
    EXPECT_EQ(WrittenAtoms(collection, &context), AtomBytes("free", "") + AtomBytes("mdat", "frame"));
    EXPECT_EQ(context.chunk_base, 16);
}

// The nested mdat and the trailing empty mdat are both MovieDataAtoms but never move chunk_base.
// Only the one pointed to by media_data does.
TEST(AtomWriteTest, OnlyTheMoviesOwnMediaDataSetsTheChunkBase) {
    // Another "mdat", such as one nested in a read tree, before and after.
    Collection collection;
    auto* nested = new MovieDataAtom;
    nested->buffer.Append("other", 5);
    collection.Add(BoxHolding(nested));
    auto* media = new MovieDataAtom;
    collection.Add(media);
    collection.Add(new MovieDataAtom);
    // First pass: media's body starts after tbox (8 + tref 8 + nested mdat 13 = 29) and its own
    // 8-byte header, so at 37. Second pass: with no media_data, the preset value stays.
    for (const MovieDataAtom* own : {static_cast<const MovieDataAtom*>(media), static_cast<const MovieDataAtom*>(nullptr)}) {
        WriteContext context;
        context.chunk_base = 0x12340000;
        context.media_data = own;
        WrittenAtoms(collection, &context);
        EXPECT_EQ(context.chunk_base, own ? 8 + 8 + 13 + 8 : 0x12340000);
    }
}

// An atom whose body leaves a hole of 4 GiB in a sparse file.
class HoleAtom : public UnknownAtom {
public:
    HoleAtom() : UnknownAtom("hole") {}
    // Seeking 2^32 bytes forward gives a body of 4294967296 bytes without writing them. With the
    // 8-byte header that makes 4294967304, which the 32-bit size field cannot hold.
    void WriteBody(OutputStream& stream, WriteContext*) override {
        stream.seekp(static_cast<std::streamoff>(1) << 32, std::ios_base::cur);
    }
};

TEST(AtomWriteTest, SizesBeyond32BitsAndFailedWritesAreErrors) {
    testing::ScratchDirectory scratch;
    Collection collection;
    collection.Add(new HoleAtom);
    {
        // The inner scope closes the sparse file before the scratch directory goes away.
        FileOutputStream out(scratch / "sparse.mov");
        out.SetBinary(true);
        EXPECT_EQ(MessageOf([&] { collection.WriteChildren(out, nullptr); }),
                  "Atom too large for a 32-bit size in hole (4294967304 bytes)");
    }
    Collection small;
    small.Add(new CollectionAtom("tref"));
    // On Linux, every write to /dev/full fails, so the short tref header is enough to trigger the
    // write error.
    FileOutputStream full("/dev/full");
    full.SetBinary(true);
    EXPECT_EQ(MessageOf([&] { small.WriteChildren(full, nullptr); }),
              "Could not write all data: FileOutputStream(/dev/full)");
}

TEST(AtomWriteTest, AStreamThatCannotSeekIsRefused) {
    Collection collection;
    collection.Add(new CollectionAtom("tref"));
    // The log behind CapturedLog is a LineOutputStream, and the writer refuses it with an error
    // that names the stream's class.
    CapturedLog captured;
    EXPECT_EQ(MessageOf([&] { collection.WriteChildren(captured.log, nullptr); }),
              "Cannot write atoms to a stream that cannot seek: LineOutputStream");
}

// ---------------------------------------------------------------- reading

TEST(AtomReadTest, TypesGiveTheirClasses) {
    const std::string free_body = "padding";
    const std::string bytes = AtomBytes("free", free_body) +
                              AtomBytes("tref", AtomBytes("zzzz", "12") + AtomBytes("clip", "")) +
                              AtomBytes("mdat", "frames");
    Collection collection;
    // The pre-existing "old!" child must be gone afterwards, since the count below is 3. Reading
    // replaces the children instead of appending.
    collection.Add(new CollectionAtom("old!"));
    ReadAtoms(collection, bytes);

    ASSERT_EQ(collection.children.Number(), 3u);
    Atom* free = collection.children[0];
    EXPECT_EQ(KindOf(*free), typeid(UnknownAtom));
    EXPECT_EQ(free->type, "free");
    EXPECT_EQ(DataOf(static_cast<UnknownAtom*>(free)->data), free_body);

    auto* reference = collection.children[1];
    ASSERT_EQ(KindOf(*reference), typeid(CollectionAtom));
    const Collection& children = static_cast<CollectionAtom*>(reference)->collection;
    ASSERT_EQ(children.children.Number(), 2u);
    EXPECT_EQ(KindOf(*children.children[0]), typeid(UnknownAtom));
    EXPECT_EQ(children.children[0]->type, "zzzz");
    EXPECT_EQ(KindOf(*children.children[1]), typeid(CollectionAtom));

    // A MovieDataAtom that was read keeps only where its body lies (data_start is the offset of
    // "frames", total size minus 6, and data_size is 6), not the bytes, so its buffer stays empty.
    auto* media = dynamic_cast<MovieDataAtom*>(collection.children[2]);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->data_start, static_cast<std::int32_t>(bytes.size() - 6));
    EXPECT_EQ(media->data_size, 6u);
    EXPECT_EQ(media->buffer.Size(), 0u);
}

// Every byte value, a non-ASCII type and a uuid body that looks like atoms all survive reading and
// writing unchanged. Unknown bodies are kept as raw data.
TEST(AtomReadTest, UnknownAtomsComeBackByteForByte) {
    std::string binary;
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    const std::string bytes = AtomBytes("skip", binary) + AtomBytes("rmra", AtomBytes("rdrf", std::string("\0\0url ", 6))) +
                              AtomBytes("uuid", AtomBytes("\xa9nam", "name"));
    Collection collection;
    ReadAtoms(collection, bytes);
    EXPECT_EQ(WrittenAtoms(collection), bytes);
}

TEST(AtomReadTest, ExtendedSizesSpanTheirWholeAtom) {
    std::string body(1000, 'e');
    // A size field of 1 means a 64-bit size follows the type. Here 1016 counts the 16-byte
    // extended header plus the 1000-byte body, so "next" starts right after the body.
    std::string bytes = BigEndian32(1) + "wide" + BigEndian32(0) + BigEndian32(1016) + body + AtomBytes("next", "n");
    Collection collection;
    ReadAtoms(collection, bytes);
    ASSERT_EQ(collection.children.Number(), 2u);
    EXPECT_EQ(DataOf(static_cast<UnknownAtom*>(collection.children[0])->data), body);
    EXPECT_EQ(collection.children[1]->type, "next");
    EXPECT_EQ(DataOf(static_cast<UnknownAtom*>(collection.children[1])->data), "n");
}

TEST(AtomReadTest, ReadingStopsAtTheParentsEnd) {
    // The bytes after the given size belong to someone else.
    std::string bytes = AtomBytes("aaaa", "1") + AtomBytes("bbbb", "2");
    BinaryInput in(bytes, true);
    Collection collection;
    InputSettings settings;
    // The size is a byte count from the stream's current position. Nine bytes covers exactly
    // "aaaa" (8 + 1), and the stream is left at that atom's end.
    collection.ReadChildren(in, 9, &settings);
    ASSERT_EQ(collection.children.Number(), 1u);
    EXPECT_EQ(static_cast<std::streamoff>(in.tellg()), 9);
}

TEST(AtomReadTest, PropertyAtomsWarnWhenTheirFieldsMissTheBody) {
    const struct {
        std::string body;
        const char* warning;
    } cases[] = {
        {Unhex("00" "000000" "00000007" "cafebabe"), "Warning: Did not read correct amount in QuickTimeTestHeaderAtom -4 over\n"},
        {Unhex("00" "000000" "00000007"), ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.warning);
        std::string bytes = row.body + AtomBytes("next", "n");
        BinaryInput in(bytes, true);
        InputSettings settings;
        QuickTimeTestHeaderAtom atom;
        ::testing::internal::CaptureStderr();
        atom.ReadBody(in, row.body.size(), &settings);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.warning);
        EXPECT_EQ(atom.value, 7);

        // The reader of the parent goes on at the atom's end.
        in.seekg(static_cast<std::streamoff>(row.body.size()));
        Collection rest;
        // The size 9 is measured from the seek position, whether that is 8 or 12, and it spans
        // exactly the "next" atom.
        rest.ReadChildren(in, 9, &settings);
        ASSERT_EQ(rest.children.Number(), 1u);
        EXPECT_EQ(rest.children[0]->type, "next");
    }
}

TEST(AtomReadTest, FieldsBeyondAShortBodyWarnWithAPositiveDifference) {
    std::string bytes = Unhex("00" "000000" "00000007");
    BinaryInput in(bytes, true);
    QuickTimeTestHeaderAtom atom;
    ::testing::internal::CaptureStderr();
    // A body size of 4 against 8 bytes of fields gives the positive difference 8 - 4 = 4. Null
    // settings are accepted here.
    atom.ReadBody(in, 4, nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Did not read correct amount in QuickTimeTestHeaderAtom 4 over\n");
}

TEST(AtomReadTest, SizesThatCannotBeRightAreRefused) {
    const std::string inner = AtomBytes("kid!", "12345678");
    const struct {
        std::string bytes;
        std::uint64_t size;  // 0: all the bytes
        const char* message;
    } cases[] = {
        // Size 0 reaches to the end of the file, which only a top-level atom can.
        {AtomBytes("tref", BigEndian32(0) + "zero"), 0, "Atom of size 0 inside tref in zero: StringInputStream"},
        {BigEndian32(2) + "tiny" + "12345678", 0, "Atom size smaller than its header in tiny (2): StringInputStream"},
        {BigEndian32(7) + "tiny" + "12345678", 0, "Atom size smaller than its header in tiny (7): StringInputStream"},
        {BigEndian32(1) + "wide" + BigEndian32(0) + BigEndian32(15) + "1234", 0,
         "Atom size smaller than its header in wide (15): StringInputStream"},
        {BigEndian32(1) + "wide" + BigEndian32(1) + BigEndian32(16) + "1234", 0,
         "Atom reaches past its parent in wide (4294967312 bytes at 0, 20 left in file): StringInputStream"},
        {BigEndian32(1) + "wide", 0, "Extended atom header cut short in wide: StringInputStream"},
        {AtomBytes("tref", BigEndian32(24) + "kid!" + "12345678"), 0,
         "Atom reaches past its parent in kid! (24 bytes at 8, 16 left in tref): StringInputStream"},
        {AtomBytes("aaaa", "") + BigEndian32(0xfffffff0) + "huge" + "1234", 1ull << 33,
         "Atom reaches past the end of the file in huge (4294967280 bytes at 8, 12 left): StringInputStream"},
        {inner + "1234", 0, "Atom header cut short at 16: 4 bytes left in file: StringInputStream"},
        // The start of a JPEG file: the size passes the file, the type is no text.
        {std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11) + std::string(404, 'j'), 0,
         "Atom reaches past its parent in \\x00\\x10JF (4292411360 bytes at 0, 415 left in file): StringInputStream"},
        {AtomBytes("tref", AtomBytes("kid!", "") + "1234"), 0,
         "Atom header cut short at 16: 4 bytes left in tref: StringInputStream"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.message);
        BinaryInput in(row.bytes, true);
        Collection collection;
        InputSettings settings;
        EXPECT_EQ(MessageOf([&] { collection.ReadChildren(in, row.size ? row.size : row.bytes.size(), &settings); }),
                  row.message);
    }
}

// Empty "clip" containers, each inside the one before.
std::string NestedClips(int depth) {
    std::string bytes;
    for (int i = 0; i < depth; ++i) bytes += BigEndian32(static_cast<std::uint32_t>(8 * (depth - i))) + "clip";
    return bytes;
}

TEST(AtomReadTest, NestingStopsAtSixtyFourLevels) {
    const struct {
        int depth;
        const char* message;
    } cases[] = {
        {InputSettings::MAX_DEPTH, "(no exception)"},
        {InputSettings::MAX_DEPTH + 1, "Atoms nested too deeply in clip: StringInputStream"},
        // Deep enough to exhaust the stack without the limit.
        {40000, "Atoms nested too deeply in clip: StringInputStream"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.depth);
        const std::string bytes = NestedClips(row.depth);
        // The limit also holds when no settings are passed. With settings, their depth counter is
        // back at 0 after both a success and the error.
        for (bool with_settings : {true, false}) {
            BinaryInput in(bytes, true);
            Collection collection;
            InputSettings settings;
            EXPECT_EQ(MessageOf([&] { collection.ReadChildren(in, bytes.size(), with_settings ? &settings : nullptr); }),
                      row.message);
            EXPECT_EQ(settings.depth, 0);
        }
    }
}

TEST(AtomReadTest, AStreamThatCannotSeekIsRefused) {
    Testing::PipeInput in(AtomBytes("free", ""));
    in.SetBinary(true);
    // The pipe cannot seek, so reading fails with an error naming the stream, even though the
    // bytes form a valid atom.
    in.SetSwap();
    Collection collection;
    EXPECT_EQ(MessageOf([&] { collection.ReadChildren(in, 8, nullptr); }),
              "Cannot read atoms from a stream that cannot seek: pipe");
}

// ---------------------------------------------------------------- finding and creating

TEST(CollectionTest, FindGivesTheFirstMatch) {
    Collection collection;
    // A null child is skipped during lookup, the first of two matching children wins, and types
    // match case-sensitively.
    collection.Add(nullptr);
    collection.Add(new CollectionAtom("trak"));
    auto* second = new CollectionAtom("trak");
    collection.Add(second);
    EXPECT_EQ(collection.Find("trak", RAISE_ERROR), collection.children[1]);
    EXPECT_EQ(collection.Find("TRAK", RETURN_NULL), nullptr);
    // At Collection level, CREATE_IF_MISSING gives null for a missing type, while RAISE_ERROR
    // throws "No such atom".
    EXPECT_EQ(collection.Find("moov", CREATE_IF_MISSING), nullptr);
    EXPECT_EQ(MessageOf([&] { collection.Find("moov", RAISE_ERROR); }), "No such atom: moov");
}

TEST(AtomFactoryTest, TypesChooseClasses) {
    const struct {
        const char* type;
        const std::type_info& kind;
    } cases[] = {
        {"clip", typeid(CollectionAtom)}, {"cmov", typeid(CollectionAtom)}, {"gmhd", typeid(CollectionAtom)},
        {"matt", typeid(CollectionAtom)}, {"rmda", typeid(CollectionAtom)}, {"rmra", typeid(CollectionAtom)},
        {"tref", typeid(CollectionAtom)}, {"meta", typeid(CollectionAtom)}, {"tapt", typeid(CollectionAtom)},
        {"mdat", typeid(MovieDataAtom)},  {"free", typeid(UnknownAtom)},    {"skip", typeid(UnknownAtom)},
        {"TREF", typeid(UnknownAtom)},    {"", typeid(UnknownAtom)},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.type);
        // The caller owns what CreateAtom returns, so unique_ptr deletes each atom.
        std::unique_ptr<Atom> atom(CreateAtom(row.type));
        EXPECT_EQ(KindOf(*atom), row.kind);
        EXPECT_EQ(atom->type, row.type);
    }
}

// ---------------------------------------------------------------- printing

TEST(AtomPrintTest, HeadingsNameTheClassOrTheType) {
    Collection collection;
    collection.Add(BoxHolding(NewUnknown("zzzz", "ABC")));
    collection.Add(new MovieDataAtom);
    CapturedLog captured;
    collection.PrintChildren(captured.log);
    // The printed lines show each nesting level indented by 8 more spaces. Atoms with their own
    // class head with the class name and type, and plain containers with just the type. Unknown
    // data is shown as a hex dump with offset, bytes and text. Each container closes with a blank
    // line at its own indent.
    std::string at8(8, ' '), at16(16, ' '), at24(24, ' ');
    EXPECT_EQ(captured.Text(),
              Named("TestBoxAtom") + Valued("tbox") + "\n" +                                           //
                  at8 + "tref\n" +                                                                       //
                  at16 + "zzzz\n" +                                                                      //
                  at24 + "00000000:    41 42  43" + std::string(53, ' ') + "ABC\n" +                     //
                  at16 + "\n" +                                                                          //
                  at8 + "\n" +                                                                           //
                  "\n" +                                                                                 //
                  "mdat\n" +                                                                             //
                  "\n");
}

TEST(AtomPrintTest, PropertyAtomsPrintUnderTheirClassName) {
    CapturedLog captured;
    QuickTimeTestHeaderAtom header;
    header.PrintAtom(captured.log);
    TestListAtom list;
    list.PrintAtom(captured.log);
    std::string text = captured.Text();
    // The header atom prints under the name TestHeaderAtom as its first line. The list atom's
    // heading starts a later line of the same log.
    EXPECT_EQ(text.rfind(Named("TestHeaderAtom") + "\n", 0), 0u);
    EXPECT_NE(text.find("\n" + Named("TestListAtom") + "\n"), std::string::npos);
}

}  // namespace
}  // namespace Nelo::QuickTime
