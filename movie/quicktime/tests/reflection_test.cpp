/*
 * Tests the reflection layer: the one description each class builds from its Fields tuple, the
 * Property objects that description creates over a single instance's field, and the Read, Write
 * and Print operations that Reflective provides, plus the HexDump forms. Most tests start from
 * SampleRecord, create a property by field index in the order of TestRecord::Fields (so 4 is layer
 * and 12 is entry), then compare its text, its bytes written with the swap flag, and the value
 * after reading those bytes back. Log output is compared through CapturedLog, whose Text flushes
 * the pending line before returning everything written.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "movie/quicktime/object.h"
#include "movie/quicktime/property.h"
#include "movie/quicktime/reflective.h"
#include "movie/quicktime/tests/quicktime_test_support.h"

namespace Nelo {
namespace {

using QuickTime::CountedString;
using QuickTime::FixedPoint1616;
using QuickTime::FixedPoint230;
using QuickTime::FixedPoint88;
using QuickTime::FourCharacterCode;
using QuickTime::Int24;
using QuickTime::Int8;
using Testing::BinaryInput;
using Testing::CapturedLog;
using Testing::Hex;
using Testing::MessageOf;
using Testing::Named;
using Testing::Unhex;
using Testing::Valued;
using Testing::Written;

// Turns the list of string pointers into plain strings so EXPECT_EQ can compare and print the
// whole vector; each pointer is dereferenced, so the list must hold no null.
std::vector<std::string> Names(const Strings& list) {
    std::vector<std::string> names;
    for (const String* name : list) names.push_back(*name);
    return names;
}

// Each value hits a width, sign or format edge: count is above the signed 32-bit range, mode sets
// only the top bit, offset is 2^40, rate 0x00018000 is 1.5 in 16.16, weight 0x40000000 is 1 in
// 2.30, volume 0x0100 is 1 in 8.8, and the code ends in a blank. The two entries, 5 and 7, give
// the list something to write and print.
TestRecord SampleRecord() {
    TestRecord record;
    record.version = Int8(-5);
    record.flags = Int24(15);
    record.count = 4000000000u;
    record.scale = -1;
    record.layer = -2;
    record.mode = 0x8000;
    record.offset = 1ll << 40;
    record.volume = FixedPoint88(0x0100);
    record.rate = FixedPoint1616(0x00018000);
    record.weight = FixedPoint230(0x40000000);
    record.code = FourCharacterCode("raw ");
    record.label = CountedString("export_movie");
    record.entry.Append(TestEntry(5));
    record.entry.Append(TestEntry(7));
    return record;
}

// ---------------------------------------------------------------- descriptions

TEST(MetaObjectTest, EachClassBuildsOneDescriptionOnce) {
    // Comparing pointers makes the test fail if any instance or call built a description of its
    // own.
    const MetaObject* description = TestRecord::StaticMetaObject();
    TestRecord a, b;
    EXPECT_EQ(a.GetMetaObject(), description);
    EXPECT_EQ(b.GetMetaObject(), description);
    EXPECT_EQ(TestRecord::StaticMetaObject(), description);
    EXPECT_EQ(description->name, "TestRecord");
    // Thirteen is the number of Field entries in TestRecord::Fields, and FieldNames keeps their
    // declaration order.
    EXPECT_EQ(description->Count(), 13);
    EXPECT_EQ(Names(a.FieldNames()),
              (std::vector<std::string>{"version", "flags", "count", "scale", "layer", "mode", "offset", "volume",
                                        "rate", "weight", "code", "label", "entry"}));
}

TEST(MetaObjectTest, NamesComeFromTheImplementingClass) {
    Object object;
    QuickTime::TestBoxAtom box;
    QuickTime::TestListAtom list;
    QuickTimeTestHeaderAtom header;
    TestEmpty empty;
    // TestBoxAtom does not derive from Reflective, so it reports the description it inherits,
    // which the check after the loop shows is the same pointer as Object's; names from the
    // QuickTime namespace keep their prefix.
    const struct {
        const Object* object;
        const char* name;
        int count;
    } cases[] = {
        {&object, "Object", 0},
        // A container does not describe itself: it reports its base.
        {&box, "Object", 0},
        {&list, "QuickTime::TestListAtom", 3},
        {&header, "QuickTimeTestHeaderAtom", 3},
        {&empty, "TestEmpty", 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.object->GetMetaObject()->name, row.name);
        EXPECT_EQ(row.object->GetMetaObject()->Count(), row.count);
    }
    EXPECT_EQ(object.GetMetaObject(), box.GetMetaObject());
    EXPECT_TRUE(empty.FieldNames().Empty());
    EXPECT_EQ(TestEntry::StaticMetaObject()->name, "TestEntry");
}

TEST(MetaObjectTest, OnlyTheListFieldHoldsStructures) {
    const MetaObject* description = TestRecord::StaticMetaObject();
    // Of all the fields, only entry is a List of a reflective type; for every other field, asking
    // for a sub-description throws "No sub meta", which MessageOf turns into a string.
    for (int i = 0; i < description->Count(); ++i) {
        SCOPED_TRACE(description->FieldName(i));
        bool list = description->FieldName(i) == "entry";
        EXPECT_EQ(description->Dimension(i), list ? Property::DimensionList : Property::DimensionSingle);
        EXPECT_EQ(description->ValueType(i), list ? Property::ValueStructure : Property::ValuePlain);
        if (list)
            EXPECT_EQ(description->SubMetaObject(i), TestEntry::StaticMetaObject());
        else
            EXPECT_EQ(MessageOf([&] { description->SubMetaObject(i); }), "No sub meta");
    }
    // Pins the numeric value of the enum constant.
    EXPECT_EQ(static_cast<int>(Property::DimensionList), 2);
}

TEST(MetaObjectTest, PropertiesAreMadeOnlyForTheOwnerClass) {
    const MetaObject* description = TestRecord::StaticMetaObject();
    TestEntry entry;
    QuickTime::TestListAtom list;
    // Indices 0, 3 and 12 are the first, a middle and the last field; the owner check rejects both
    // an instance of another class and null. The delete frees a property if one is created anyway.
    for (int i : {0, 3, 12}) {
        EXPECT_EQ(MessageOf([&] { delete description->CreateProperty(&entry, i); }), "EnsureIs failed");
        EXPECT_EQ(MessageOf([&] { delete description->CreateProperty(nullptr, i); }), "EnsureIs failed");
    }
    EXPECT_EQ(MessageOf([&] { delete list.GetMetaObject()->CreateProperty(&entry, 2); }), "EnsureIs failed");
    // Index 2 of TestListAtom is its entry list.
    std::unique_ptr<Property> property(list.GetMetaObject()->CreateProperty(&list, 2));
    EXPECT_EQ(property->name, "entry");
}

TEST(MetaObjectTest, SchemaOfTheBaseIsThreeLines) {
    CapturedLog captured;
    // A class with no fields still prints its name and a pair of braces indented by eight spaces.
    Object().GetMetaObject()->PrintSchema(captured.log);
    EXPECT_EQ(captured.Text(), "Object\n        {\n        }\n");
}

TEST(MetaObjectTest, SchemaNestsTheStructureOfAList) {
    CapturedLog captured;
    // Each nesting level adds eight spaces, and the entry's schema sits inside square brackets one
    // level below the list field.
    QuickTime::TestListAtom::StaticMetaObject()->PrintSchema(captured.log);
    EXPECT_EQ(captured.Text(),
              "QuickTime::TestListAtom\n"
              "        {\n"
              "        version\n"
              "        flags\n"
              "        entry\n"
              "                [\n"
              "                TestEntry\n"
              "                        {\n"
              "                        size\n"
              "                        }\n"
              "                ]\n"
              "        }\n");
}

// ---------------------------------------------------------------- properties

// Each field's property over a sample record: its text and its bytes with
// the swap flag.
TEST(PropertyTest, ValuePropertiesViewTheirFieldInPlace) {
    // The swapped column is the big-endian hex the property writes; in the label, 0c is the length
    // of the twelve characters of "export_movie", followed by their bytes.
    TestRecord record = SampleRecord();
    const MetaObject* description = record.GetMetaObject();
    const struct {
        const char* field;
        const char* text;
        const char* swapped;
    } cases[] = {
        {"version", "-5", "fb"},
        {"flags", "15", "0000000f"},
        {"count", "4000000000", "ee6b2800"},
        {"scale", "-1", "ffffffff"},
        {"layer", "-2", "fffe"},
        {"mode", "32768", "8000"},
        {"offset", "1099511627776", "0000010000000000"},
        {"volume", "1", "0100"},
        {"rate", "1.5", "00018000"},
        {"weight", "1", "40000000"},
        {"code", "raw ", "72617720"},
        {"label", "export_movie", "0c6578706f72745f6d6f766965"},
    };
    // Stops at 12 so the list field, whose property has no plain text or bytes, is left to
    // ListsOpenIntoStructures.
    for (int i = 0; i < 12; ++i) {
        const auto& row = cases[i];
        SCOPED_TRACE(row.field);
        std::unique_ptr<Property> property(description->CreateProperty(&record, i));
        EXPECT_EQ(property->name, row.field);
        EXPECT_EQ(property->Dimension(), Property::DimensionSingle);
        EXPECT_EQ(property->ValueType(), Property::ValuePlain);
        EXPECT_EQ(property->ToText(), row.text);
        std::string bytes = Written(true, [&](OutputStream& out) { property->Write(out); });
        EXPECT_EQ(Hex(bytes), row.swapped);

        // Reading the bytes into a fresh record's field restores the value.
        TestRecord fresh;
        // The fresh record starts at its defaults, so getting the original text back shows that
        // Read stored the value through the property into fresh.
        std::unique_ptr<Property> target(description->CreateProperty(&fresh, i));
        BinaryInput in(bytes, true);
        target->Read(in);
        EXPECT_EQ(target->ToText(), row.text);
    }
}

TEST(PropertyTest, TheSwapFlagDecidesTheByteOrder) {
    TestRecord record;
    record.layer = 0x0102;
    // Index 4 is layer; the value 0x0102 has distinct bytes, so byte order is visible.
    std::unique_ptr<Property> layer(record.GetMetaObject()->CreateProperty(&record, 4));
    std::string swapped = Written(true, [&](OutputStream& out) { layer->Write(out); });
    std::string plain = Written(false, [&](OutputStream& out) { layer->Write(out); });
    EXPECT_EQ(Hex(swapped), "0102");
    EXPECT_EQ(Hex(plain), "0201");
    // Writing through the property leaves the field it views unchanged.
    EXPECT_EQ(record.layer, 0x0102);
    for (bool swap : {true, false}) {
        record.layer = 0;
        // Each form is read back with the same flag it was written with, and both restore 0x0102.
        BinaryInput in(swap ? swapped : plain, swap);
        layer->Read(in);
        EXPECT_EQ(record.layer, 0x0102);
    }
    // One byte where a short needs two; the message names the count it wanted.
    BinaryInput short_input(Unhex("01"), true);
    EXPECT_EQ(MessageOf([&] { layer->Read(short_input); }), "Failed to read enough bytes (2)");
}

// The list property itself has text "xx" and writes nothing; its contents are reached through
// Item, which returns an unnamed StructureProperty over one entry.
TEST(PropertyTest, ListsOpenIntoStructures) {
    TestRecord record = SampleRecord();
    std::unique_ptr<Property> property(record.GetMetaObject()->CreateProperty(&record, 12));
    auto* list = dynamic_cast<ListProperty*>(property.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Dimension(), Property::DimensionList);
    EXPECT_EQ(list->ValueType(), Property::ValuePlain);
    EXPECT_EQ(list->ToText(), "xx");
    EXPECT_EQ(Written(true, [&](OutputStream& out) { list->Write(out); }), "");
    ASSERT_EQ(list->Count(), 2);

    std::unique_ptr<Property> item(list->Item(1));
    auto* structure = dynamic_cast<StructureProperty*>(item.get());
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(structure->name, "");
    EXPECT_EQ(structure->Dimension(), Property::DimensionSingle);
    EXPECT_EQ(structure->ValueType(), Property::ValueStructure);
    EXPECT_EQ(structure->ToText(), "xxX");
    ASSERT_EQ(structure->FieldCount(), 1);
    // The field property views record.entry[1] in place, so reading 9 through it changes the
    // record itself.
    std::unique_ptr<Property> size(structure->Field(0));
    EXPECT_EQ(size->name, "size");
    EXPECT_EQ(size->ToText(), "7");
    BinaryInput in(Unhex("00000009"), true);
    size->Read(in);
    EXPECT_EQ(record.entry[1].size, 9);
}

TEST(PropertyTest, PrintingAListShowsEachStructure) {
    TestRecord record;
    record.entry.Append(TestEntry(5));
    record.entry.Append(TestEntry(7));
    // Printing numbers the entries from 0 and closes each structure with a tab and an empty
    // indented line.
    std::unique_ptr<Property> property(record.GetMetaObject()->CreateProperty(&record, 12));
    CapturedLog captured;
    PrintProperty(*property, captured.log);
    EXPECT_EQ(captured.Text(),
              "entry =  [\n"
              "        0:   {\n"
              "                size = 5\n"
              "        \t}\n"
              "        \n"
              "        1:   {\n"
              "                size = 7\n"
              "        \t}\n"
              "        \n"
              "\t]\n"
              "\n");
}

TEST(PropertyTest, PrintingPlainAndEmptyProperties) {
    TestRecord record = SampleRecord();
    record.entry.Clear();
    CapturedLog captured;
    // Indices 3, 8 and 12 are scale, rate and the emptied entry list, which still prints its
    // brackets.
    for (int i : {3, 8, 12}) {
        std::unique_ptr<Property> property(record.GetMetaObject()->CreateProperty(&record, i));
        PrintProperty(*property, captured.log);
    }
    EXPECT_EQ(captured.Text(), "scale = -1\nrate = 1.5\nentry =  [\n\t]\n\n");
}

// ---------------------------------------------------------------- generated operations

TEST(ReflectiveTest, BinaryFormIsTheFieldsBackToBack) {
    TestRecord record = SampleRecord();
    // The binary form is the fields in declaration order with nothing between them: flags takes
    // three bytes, and the list is a 32-bit count of 2 followed by each entry's size.
    std::string bytes = Written(true, [&](OutputStream& out) { record.Write(out); });
    EXPECT_EQ(Hex(bytes),
              "fb" "00000f" "ee6b2800" "ffffffff" "fffe" "8000" "0000010000000000" "0100" "00018000" "40000000"
              "72617720" "0c6578706f72745f6d6f766965" "00000002" "00000005" "00000007");

    TestRecord back;
    // The stale entry 99 shows that Read replaces the list rather than appending to it; rewriting
    // the same bytes and finding nothing left unread confirms an exact round trip.
    back.entry.Append(TestEntry(99));
    BinaryInput in(bytes, true);
    back.Read(in);
    EXPECT_EQ(in.Remaining(), 0);
    EXPECT_EQ(Written(true, [&](OutputStream& out) { back.Write(out); }), bytes);
}

TEST(ReflectiveTest, TextFormSpacesFieldsAndEntries) {
    TestRecord record = SampleRecord();
    // Fields are separated by one space, and each entry adds spaces of its own, giving "5  7  ";
    // the unquoted code "raw " runs into the next field's separator.
    std::string text = Testing::WrittenText([&](OutputStream& out) { record.Write(out); });
    EXPECT_EQ(text, "-5 15 4000000000 -1 -2 32768 1099511627776 1 1.5 1 raw  export_movie 2 5  7  ");

    // Quoted, the code keeps its blank on the way back.
    StringOutputStream quoted;
    // Quoting keeps the code's trailing blank as part of one token, so the read-back record writes
    // the same unquoted text.
    quoted.SetQuoted(true);
    record.Write(quoted);
    TestRecord back;
    StringInputStream in(quoted.String());
    back.Read(in);
    EXPECT_EQ(Testing::WrittenText([&](OutputStream& out) { back.Write(out); }), text);
}

TEST(ReflectiveTest, AStoredCountReservesNothing) {
    // A count of two billion entries with one entry's bytes behind it.
    BinaryInput in(Unhex("00" "000000" "7fffffff" "00000005"), true);
    QuickTime::TestListAtom atom;
    // Reading fails on the second entry, asking for 4 bytes, yet the first entry is kept, showing
    // entries are appended as they are read instead of reserved from the count.
    EXPECT_EQ(MessageOf([&] { atom.Read(in); }), "Failed to read enough bytes (4)");
    ASSERT_EQ(atom.entry.Count(), 1);
    EXPECT_EQ(atom.entry[0].size, 5);

    StringInputStream text("0 0 2000000000 5  ");
    // The text count of two billion with one entry behind it is expected to return without
    // throwing, leaving one entry.
    atom.Read(text);
    EXPECT_EQ(atom.entry.Count(), 1);

    StringInputStream negative("0 0 -3 ");
    // A negative count yields an empty list.
    atom.Read(negative);
    EXPECT_EQ(atom.entry.Count(), 0);
}

TEST(ReflectiveTest, PrintShowsFieldLinesAndItems) {
    QuickTime::TestListAtom atom;
    atom.flags = Int24(1);
    atom.entry.Append(TestEntry(5));
    atom.entry.Append(TestEntry(7));
    CapturedLog captured;
    // The log indents by eight spaces per level, and a list field prints its item count as the
    // value before its items.
    atom.Print(captured.log, "ListAtom");
    // Each newline ends the pending line, and a push or pop ends it first:
    // the newline before the first field line of a heading gives an empty line.
    std::string at8(8, ' '), at16(16, ' '), at24(24, ' ');
    EXPECT_EQ(captured.Text(), Named("ListAtom") + "\n" +                            //
                                   at8 + "\n" +                                     //
                                   at8 + Named("version") + Valued("0") + "  \n" +  //
                                   at8 + Named("flags") + Valued("1") + "  \n" +    //
                                   at8 + Named("entry") + Valued("2 items") + "\n" +  //
                                   at16 + "\n" +                                    //
                                   at16 + Named("item[0]") + "\n" +                 //
                                   at24 + "\n" +                                    //
                                   at24 + Named("size") + Valued("5") + "  \n" +    //
                                   at16 + "\n" +                                    //
                                   at16 + Named("item[1]") + "\n" +                 //
                                   at24 + "\n" +                                    //
                                   at24 + Named("size") + Valued("7") + "  \n");
}

// ---------------------------------------------------------------- hex dump

TEST(HexDumpTest, AFullLineHasGradedSeparators) {
    StringOutputStream out;
    // A group of -1 gives graded spacing: two bytes are separated by one space, pairs by two,
    // groups of four by three and groups of eight by four, with four spaces before the character
    // column, 91 characters in all.
    HexDump(out, String("ABCDEFGHIJKLMNOP"), -1, 16);
    std::string line = "00000000:    41 42  43 44   45 46  47 48    49 4a  4b 4c   4d 4e  4f 50    ABCDEFGHIJKLMNOP";
    EXPECT_EQ(line.size(), 91u);
    EXPECT_EQ(out.String(), line + "\n");
}

TEST(HexDumpTest, LinesAndGroups) {
    const struct {
        std::string bytes;
        int group;
        int width;
        std::string dump;
    } cases[] = {
        {"", -1, 16, ""},
        {"ABCDEFGHIJKLMNOPQ", -1, 16,
         "00000000:    41 42  43 44   45 46  47 48    49 4a  4b 4c   4d 4e  4f 50    ABCDEFGHIJKLMNOP\n"
         "00000010:    51                                                            Q\n"},
        {"ABCDEFGH", 4, 8, "00000000:    41424344 45464748    ABCDEFGH\n"},
        {"ABCDEFGHI", 0, 4, "00000000:    41424344    ABCD\n00000004:    45464748    EFGH\n00000008:    49          I\n"},
        {std::string("\x7f\x80 \x00~", 5), 1, 5, "00000000:    7f 80 20 00 7e    .. .~\n"},
    };
    // Empty input prints nothing; a short last line is padded so its characters line up with full
    // lines; group 4 joins four bytes, group 0 joins the whole line, group 1 spaces every byte;
    // bytes 7f, 80 and 00 show as dots, while a space and a tilde show as themselves.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.bytes);
        StringOutputStream out;
        // The size is passed explicitly so the embedded zero byte is dumped.
        HexDump(out, row.bytes.data(), row.bytes.size(), row.group, row.width);
        EXPECT_EQ(out.String(), row.dump);
    }
}

TEST(HexDumpTest, AllFormsDumpTheSameBytes) {
    std::string bytes = "0123456789abcdefghijklmnopqrstuvwxyz";
    StringOutputStream range, text, block, stream, partial;
    HexDump(range, bytes.data(), bytes.size(), -1, 16);
    HexDump(text, String(bytes), -1, 16);
    Memory memory(static_cast<std::uint32_t>(bytes.size()));
    memory.CopyFromAll(bytes.data());
    HexDump(block, memory, -1, 16);
    StringInputStream input(bytes);
    // A limit of 1000 on a 36-byte stream stops at the end of the data, matching the other forms.
    HexDump(stream, input, 1000, -1, 16);
    StringInputStream first(bytes);
    HexDump(partial, first, 3, -1, 16);
    EXPECT_EQ(text.String(), range.String());
    EXPECT_EQ(block.String(), range.String());
    EXPECT_EQ(stream.String(), range.String());
    StringOutputStream three;
    HexDump(three, bytes.data(), 3, -1, 16);
    EXPECT_EQ(partial.String(), three.String());
    // The 79 characters are the 13-character offset prefix, the 58-character padded hex area, four
    // spaces, the three characters and the newline.
    EXPECT_EQ(three.String().size(), 79u);
}

}  // namespace
}  // namespace Nelo
