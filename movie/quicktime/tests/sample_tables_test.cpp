/*
 * Tests the sample table atoms: time to sample, sample to chunk, sample size, chunk offset (stco
 * and co64), sync sample and edit list. Most keep a version, flags and an entry list written as a
 * count and the entries, while sample sizes choose between a common size and a listed table, and
 * chunk offsets add a chunk base from the write context. The tests check the binary bodies,
 * reading back, the refusal of offsets that do not fit, the text form used on text streams, the
 * meta-object field descriptions and the printed tree.
 */
#include "movie/quicktime/sample_tables.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "movie/quicktime/tests/quicktime_test_support.h"

namespace Nelo {
namespace {

using QuickTime::Atom;
using QuickTime::WriteContext;
using Testing::BodyOf;
using Testing::CapturedLog;
using Testing::Hex;
using Testing::MessageOf;
using Testing::Named;
using Testing::ReadBody;
using Testing::Unhex;
using Testing::Valued;
using Testing::WrittenText;

// Builds a chunk offset atom of the given type, stco or co64, with one entry for each offset in
// the order given.
QuickTimeChunkOffsetAtom ChunkOffsets(const char* type, std::initializer_list<long long> offsets) {
    QuickTimeChunkOffsetAtom atom;
    atom.type = type;
    for (long long offset : offsets) atom.entry.Append(QuickTimeChunkOffsetAtom::Entry(offset));
    return atom;
}

// ---------------------------------------------------------------- bodies

TEST(SampleTableWriteTest, GenericBodiesAreTheirCountedEntries) {
    QuickTimeTimeToSampleAtom times;
    times.entry.Append({3, 20});
    times.entry.Append({1, 40});
    QuickTimeSampleToChunkAtom chunks;
    // The flags are written as three bytes after the one-byte version, giving 00010203.
    chunks.flags = QuickTime::Int24(0x010203);
    chunks.entry.Append({1, 5, 1});
    QuickTimeSyncSampleAtom sync;
    sync.version = QuickTime::Int8(2);
    sync.entry.Append(QuickTimeSyncSampleAtom::Entry(7));
    QuickTimeEditListAtom edits;
    edits.entry.Append({600, 0, 0x10000});
    // With no entries the body is only version, flags and a zero count.
    QuickTimeTimeToSampleAtom empty;
    const struct {
        Atom* atom;
        const char* type;
        std::string body;
    } cases[] = {
        {&times, "stts", "00000000" "00000002" "00000003" "00000014" "00000001" "00000028"},
        {&chunks, "stsc", "00010203" "00000001" "00000001" "00000005" "00000001"},
        {&sync, "stss", "02000000" "00000001" "00000007"},
        {&edits, "elst", "00000000" "00000001" "00000258" "00000000" "00010000"},
        {&empty, "stts", "00000000" "00000000"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.body);
        EXPECT_EQ(row.atom->type, row.type);
        std::string body = BodyOf(*row.atom);
        EXPECT_EQ(Hex(body), row.body);
    }
}

// A nonzero common size writes the size and count fields only; a size of 0 writes the table with
// the list's own length as count.
TEST(SampleTableWriteTest, SampleSizesAreCommonOrListed) {
    QuickTimeSampleSizeAtom common;
    common.size = 5;
    common.count = 3;
    QuickTimeSampleSizeAtom listed;
    // The count of 99 is not written: the listed body below counts the 2 entries instead.
    listed.count = 99;
    listed.entry.Append(QuickTimeSampleSizeAtom::Entry(5));
    listed.entry.Append(QuickTimeSampleSizeAtom::Entry(7));
    QuickTimeSampleSizeAtom common_with_list;
    common_with_list.size = 5;
    common_with_list.count = 3;
    common_with_list.entry.Append(QuickTimeSampleSizeAtom::Entry(9));
    const struct {
        QuickTimeSampleSizeAtom* atom;
        std::string body;
    } cases[] = {
        {&common, "00000000" "00000005" "00000003"},
        {&listed, "00000000" "00000000" "00000002" "00000005" "00000007"},
        // A common size writes no table, whatever the list holds.
        {&common_with_list, "00000000" "00000005" "00000003"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.body);
        EXPECT_EQ(Hex(BodyOf(*row.atom)), row.body);
    }
}

// On writing, the base is added to each offset: for example, 0x12340000 + 100 = 0x12340064, and 48
// + 1000 = 1048 = 0x418.
TEST(SampleTableWriteTest, ChunkOffsetsAddTheBaseInTheWidthOfTheirType) {
    const struct {
        const char* type;
        std::int32_t base;
        std::initializer_list<long long> offsets;
        std::string body;
    } cases[] = {
        {"stco", 0x12340000, {100}, "00000000" "00000001" "12340064"},
        {"co64", 0x12340000, {100}, "00000000" "00000001" "0000000012340064"},
        {"stco", 48, {0, 1000}, "00000000" "00000002" "00000030" "00000418"},
        {"co64", 48, {1ll << 32}, "00000000" "00000001" "0000000100000030"},
        {"co64", -16, {100}, "00000000" "00000001" "0000000000000054"},
        {"stco", 0, {}, "00000000" "00000000"},
        {"stco", 16, {0xffffffefll}, "00000000" "00000001" "ffffffff"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.body);
        QuickTimeChunkOffsetAtom atom = ChunkOffsets(row.type, row.offsets);
        EXPECT_EQ(Hex(BodyOf(atom, row.base)), row.body);
    }
}

// The base changes the offset values but never the body's length, so a size worked out with one
// base still holds when the body is written with another.
TEST(SampleTableWriteTest, BothPassesWriteBodiesOfOneLength) {
    for (const char* type : {"stco", "co64"}) {
        QuickTimeChunkOffsetAtom atom = ChunkOffsets(type, {0, 4096, 8192});
        EXPECT_EQ(BodyOf(atom, 0x12340000).size(), BodyOf(atom, 36).size());
    }
}

TEST(SampleTableWriteTest, A32BitOffsetThatDoesNotFitIsRefused) {
    // This offset plus the base 0x12340000 is exactly 2^32, one past the 32-bit limit.
    QuickTimeChunkOffsetAtom atom = ChunkOffsets("stco", {0xffffffffll - 0x12340000 + 1});
    EXPECT_EQ(MessageOf([&] { BodyOf(atom, 0x12340000); }), "Chunk offset beyond 32 bits in stco (4294967296)");
    QuickTimeChunkOffsetAtom below = ChunkOffsets("stco", {10});
    // 10 + (-11) = -1 is also refused, since a 32-bit offset cannot be negative.
    EXPECT_EQ(MessageOf([&] { BodyOf(below, -11); }), "Chunk offset beyond 32 bits in stco (-1)");
    // The 64-bit form takes them.
    atom.type = "co64";
    // The 64-bit form stores the same sum, 0x100000000.
    EXPECT_EQ(Hex(BodyOf(atom, 0x12340000)), "00000000" "00000001" "0000000100000000");
}

// ---------------------------------------------------------------- reading

TEST(SampleTableReadTest, ChunkOffsetsReadAsStored) {
    QuickTimeChunkOffsetAtom narrow;
    narrow.entry.Append(QuickTimeChunkOffsetAtom::Entry(5));
    // Reading replaces the entry that was there before, and no base is taken away from the stored
    // values.
    ReadBody(narrow, Unhex("00000000" "00000002" "fffffff0" "00000010"));
    ASSERT_EQ(narrow.entry.Count(), 2);
    // fffffff0 is read as an unsigned 32-bit value, 4294967280, not as -16.
    EXPECT_EQ(narrow.entry[0].offset, 4294967280ll);
    EXPECT_EQ(narrow.entry[1].offset, 16);

    QuickTimeChunkOffsetAtom wide;
    wide.type = "co64";
    ReadBody(wide, Unhex("01000003" "00000001" "0000000112340064"));
    EXPECT_EQ(wide.version, QuickTime::Int8(1));
    EXPECT_EQ(wide.flags, QuickTime::Int24(3));
    ASSERT_EQ(wide.entry.Count(), 1);
    EXPECT_EQ(wide.entry[0].offset, 0x112340064ll);
    // Written back with no base, the bytes are the same.
    EXPECT_EQ(Hex(BodyOf(wide)), "01000003" "00000001" "0000000112340064");
}

// A body with a nonzero common size holds no table, so reading it leaves the list untouched.
TEST(SampleTableReadTest, SampleSizesReadTheirOwnForm) {
    QuickTimeSampleSizeAtom common;
    common.entry.Append(QuickTimeSampleSizeAtom::Entry(1));
    ReadBody(common, Unhex("00000000" "00000005" "00000003"));
    EXPECT_EQ(common.size, 5);
    EXPECT_EQ(common.count, 3);
    // The list plays no part and is left as it was.
    EXPECT_EQ(common.entry.Count(), 1);

    QuickTimeSampleSizeAtom listed;
    listed.count = 42;
    ReadBody(listed, Unhex("00000000" "00000000" "00000002" "00000005" "00000007"));
    EXPECT_EQ(listed.size, 0);
    // The count field keeps its old 42 when a table is read; the number of entries comes from the
    // list alone.
    EXPECT_EQ(listed.count, 42);
    ASSERT_EQ(listed.entry.Count(), 2);
    EXPECT_EQ(listed.entry[0].size, 5);
    EXPECT_EQ(listed.entry[1].size, 7);
}

TEST(SampleTableReadTest, GenericBodiesReadBackThroughTheirFields) {
    QuickTimeEditListAtom edits;
    edits.entry.Append({600, -1, 0x10000});
    edits.entry.Append({25, 100, 0x8000});
    std::string body = BodyOf(edits);
    QuickTimeEditListAtom back;
    back.entry.Append({1, 2, 3});
    ::testing::internal::CaptureStderr();
    ReadBody(back, body);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(back.entry.Count(), 2);
    // Edit list media times are signed: -1 survives the round trip.
    EXPECT_EQ(back.entry[0].media_time, -1);
    EXPECT_EQ(back.entry[1].media_rate, 0x8000);
}

TEST(SampleTableReadTest, ACountOfZeroOrLessReadsNoEntries) {
    // 80000000 is the most negative 32-bit count, and ffffffff is -1; each must clear the list
    // rather than read entries.
    for (const char* count : {"00000000", "ffffffff", "80000000"}) {
        SCOPED_TRACE(count);
        QuickTimeSyncSampleAtom sync;
        sync.entry.Append(QuickTimeSyncSampleAtom::Entry(1));
        ReadBody(sync, Unhex(std::string("00000000") + count));
        EXPECT_EQ(sync.entry.Count(), 0);
        QuickTimeChunkOffsetAtom offsets;
        offsets.entry.Append(QuickTimeChunkOffsetAtom::Entry(1));
        ReadBody(offsets, Unhex(std::string("00000000") + count));
        EXPECT_EQ(offsets.entry.Count(), 0);
        QuickTimeSampleSizeAtom sizes;
        sizes.entry.Append(QuickTimeSampleSizeAtom::Entry(1));
        // A sample size body needs a common size of 0 before the count, or no table would be read
        // at all.
        ReadBody(sizes, Unhex(std::string("00000000") + "00000000" + count));
        EXPECT_EQ(sizes.entry.Count(), 0);
    }
}

TEST(SampleTableReadTest, ACountBeyondTheDataIsAShortRead) {
    // Two billion entries announced, one present: nothing is reserved.
    const std::string one_entry = "00000000" "7fffffff" "00000005";
    const struct {
        std::function<Atom*()> create;
        std::string body;
        const char* message;
    } cases[] = {
        {[] { return new QuickTimeSyncSampleAtom; }, one_entry, "Failed to read enough bytes (4)"},
        {[] { return new QuickTimeChunkOffsetAtom; }, one_entry, "Failed to read enough bytes (4)"},
        {[] { return new QuickTimeSampleSizeAtom; }, "00000000" "00000000" "7fffffff" "00000005",
         "Failed to read enough bytes (4)"},
        {[] {
             auto* wide = new QuickTimeChunkOffsetAtom;
             wide->type = "co64";
             return wide;
         },
         "00000000" "7fffffff" "0000000000000005", "Failed to read enough bytes (8)"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.body);
        std::unique_ptr<Atom> atom(row.create());
        EXPECT_EQ(MessageOf([&] { ReadBody(*atom, Unhex(row.body)); }), row.message);
    }
}

// ---------------------------------------------------------------- text form

TEST(SampleTableTextTest, TimeToSampleEntriesGoThroughText) {
    QuickTimeTimeToSampleAtom times;
    times.entry.Append({3, 20});
    times.entry.Append({1, 40});
    // The text form is version, flags and count, then each entry's fields, with an extra space
    // closing each entry.
    std::string text = WrittenText([&](OutputStream& out) { times.Write(out); });
    EXPECT_EQ(text, "0 0 2 3 20  1 40  ");
    QuickTimeTimeToSampleAtom back;
    back.entry.Append({9, 9});
    StringInputStream in(text);
    // Reading the text replaces the {9, 9} entry placed there before.
    back.Read(in);
    ASSERT_EQ(back.entry.Count(), 2);
    EXPECT_EQ(back.entry[0].count, 3);
    EXPECT_EQ(back.entry[0].duration, 20);
    EXPECT_EQ(back.entry[1].count, 1);
    EXPECT_EQ(back.entry[1].duration, 40);
    QuickTimeTimeToSampleAtom empty;
    EXPECT_EQ(WrittenText([&](OutputStream& out) { empty.Write(out); }), "0 0 0 ");
}

// On text streams these bodies take the text form, which differs from the binary rules shown
// above.
TEST(SampleTableTextTest, SizeAndOffsetBodiesTakeTheTextFormOnTextStreams) {
    QuickTimeSampleSizeAtom sizes;
    sizes.size = 5;
    sizes.count = 3;
    sizes.entry.Append(QuickTimeSampleSizeAtom::Entry(8));
    std::string text = WrittenText([&](OutputStream& out) { sizes.WriteBody(out, nullptr); });
    // The text form is version, flags, size, count, list length and entries; unlike the binary
    // form, it writes the list even with a common size of 5.
    EXPECT_EQ(text, "0 0 5 3 1 8  ");
    QuickTimeSampleSizeAtom sizes_back;
    StringInputStream sizes_in(text);
    sizes_back.ReadBody(sizes_in, text.size(), nullptr);
    EXPECT_EQ(sizes_back.size, 5);
    EXPECT_EQ(sizes_back.count, 3);
    ASSERT_EQ(sizes_back.entry.Count(), 1);
    EXPECT_EQ(sizes_back.entry[0].size, 8);

    // No base is added to the text form.
    QuickTimeChunkOffsetAtom offsets = ChunkOffsets("stco", {1ll << 40});
    WriteContext context;
    context.chunk_base = 1000;
    // The chunk base of 1000 is ignored in text, so 2^40 is written as 1099511627776.
    text = WrittenText([&](OutputStream& out) { offsets.WriteBody(out, &context); });
    EXPECT_EQ(text, "0 0 1 1099511627776  ");
    QuickTimeChunkOffsetAtom offsets_back;
    StringInputStream offsets_in(text);
    // ReadBody is given the text's length as its byte limit.
    offsets_back.ReadBody(offsets_in, text.size(), nullptr);
    ASSERT_EQ(offsets_back.entry.Count(), 1);
    EXPECT_EQ(offsets_back.entry[0].offset, 1ll << 40);
}

// ---------------------------------------------------------------- descriptions and printing

TEST(SampleTableDescriptionTest, AtomsAndEntriesDescribeTheirFields) {
    // Each meta object reports its class name and its field names in declaration order; entry
    // names carry their enclosing class.
    const struct {
        const MetaObject* description;
        const char* name;
        const char* fields;
    } cases[] = {
        {QuickTimeTimeToSampleAtom::StaticMetaObject(), "QuickTimeTimeToSampleAtom", "version flags entry"},
        {QuickTimeSampleSizeAtom::StaticMetaObject(), "QuickTimeSampleSizeAtom", "version flags size count entry"},
        {QuickTimeTimeToSampleAtom::Entry::StaticMetaObject(), "QuickTimeTimeToSampleAtom::Entry", "count duration"},
        {QuickTimeSampleToChunkAtom::Entry::StaticMetaObject(), "QuickTimeSampleToChunkAtom::Entry",
         "first samples id"},
        {QuickTimeSampleSizeAtom::Entry::StaticMetaObject(), "QuickTimeSampleSizeAtom::Entry", "size"},
        {QuickTimeChunkOffsetAtom::Entry::StaticMetaObject(), "QuickTimeChunkOffsetAtom::Entry", "offset"},
        {QuickTimeSyncSampleAtom::Entry::StaticMetaObject(), "QuickTimeSyncSampleAtom::Entry", "sample"},
        {QuickTimeEditListAtom::Entry::StaticMetaObject(), "QuickTimeEditListAtom::Entry",
         "track_duration media_time media_rate"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.description->name, row.name);
        std::string fields;
        // Joins the field names with single spaces to compare them with the expected list.
        for (int i = 0; i < row.description->Count(); ++i)
            fields += (i ? " " : "") + std::string(row.description->FieldName(i));
        EXPECT_EQ(fields, row.fields);
    }
    const MetaObject* offsets = QuickTimeChunkOffsetAtom::StaticMetaObject();
    // Field index 2 of the chunk offset atom is a list of structures described by the Entry meta
    // object.
    EXPECT_EQ(offsets->Dimension(2), Property::DimensionList);
    EXPECT_EQ(offsets->ValueType(2), Property::ValueStructure);
    EXPECT_EQ(offsets->SubMetaObject(2), QuickTimeChunkOffsetAtom::Entry::StaticMetaObject());

    // Through the property layer an entry list reports its length and its
    // entries' fields.
    QuickTimeChunkOffsetAtom atom = ChunkOffsets("stco", {1ll << 33, 7});
    // Reading an atom through the property layer: the list property wraps the entry list, and each
    // item is a structure property over one entry.
    std::unique_ptr<Property> property(offsets->CreateProperty(&atom, 2));
    auto* list = dynamic_cast<ListProperty*>(property.get());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 2);
    std::unique_ptr<Property> item(list->Item(0));
    std::unique_ptr<Property> offset(dynamic_cast<StructureProperty&>(*item).Field(0));
    // 2^33 = 8589934592 shows that the offset keeps its 64-bit value through the property text.
    EXPECT_EQ(offset->ToText(), "8589934592");
}

// Each heading is the class name without its QuickTime prefix, checked with rfind at position 0 as
// a prefix.
TEST(SampleTablePrintTest, EachClassPrintsUnderItsHeading) {
    QuickTimeTimeToSampleAtom times;
    QuickTimeSampleToChunkAtom chunks;
    QuickTimeSampleSizeAtom sizes;
    QuickTimeChunkOffsetAtom offsets;
    QuickTimeSyncSampleAtom sync;
    QuickTimeEditListAtom edits;
    const struct {
        Atom* atom;
        const char* heading;
    } cases[] = {{&times, "TimeToSampleAtom"}, {&chunks, "SampleToChunkAtom"}, {&sizes, "SampleSizeAtom"},
                 {&offsets, "ChunkOffsetAtom"}, {&sync, "SyncSampleAtom"},      {&edits, "EditListAtom"}};
    std::string at8(8, ' ');
    for (const auto& row : cases) {
        SCOPED_TRACE(row.heading);
        CapturedLog captured;
        row.atom->PrintAtom(captured.log);
        std::string text = captured.Text();
        EXPECT_EQ(text.rfind(Named(row.heading) + "\n", 0), 0u);
        // An empty list shows its length and no items.
        EXPECT_NE(text.find(at8 + Named("entry") + Valued("0 items") + "\n"), std::string::npos);
        EXPECT_EQ(text.find("item["), std::string::npos);
    }
}

// Only the list holds a value here: the common size and count stay 0, and the one entry prints its
// size nested under item[0].
TEST(SampleTablePrintTest, SampleSizesPrintTheirCommonSizeAndEntries) {
    QuickTimeSampleSizeAtom sizes;
    sizes.entry.Append(QuickTimeSampleSizeAtom::Entry(921600));
    CapturedLog captured;
    sizes.PrintAtom(captured.log);
    std::string at8(8, ' '), at16(16, ' '), at24(24, ' ');
    // A blank line at the next depth opens each group of fields, and each field line ends with two
    // spaces.
    EXPECT_EQ(captured.Text(), Named("SampleSizeAtom") + "\n" +                           //
                                   at8 + "\n" +                                          //
                                   at8 + Named("version") + Valued("0") + "  \n" +        //
                                   at8 + Named("flags") + Valued("0") + "  \n" +          //
                                   at8 + Named("size") + Valued("0") + "  \n" +           //
                                   at8 + Named("count") + Valued("0") + "  \n" +          //
                                   at8 + Named("entry") + Valued("1 items") + "\n" +      //
                                   at16 + "\n" +                                         //
                                   at16 + Named("item[0]") + "\n" +                      //
                                   at24 + "\n" +                                         //
                                   at24 + Named("size") + Valued("921600") + "  \n");
}

}  // namespace
}  // namespace Nelo
