/*
 * Tests RibParameterList. Lookups by name go through Has, Text, Float, Find and FindChars, and
 * take an OnMissing policy. The tests also cover stripping inline declarations from names, deep
 * copies, and the dump printers, which write into an OutputStream backed by a stringbuf. List
 * builds every fixture list from name/value pairs. The last test instead parses RIB text with
 * RibParser into a LoggingProcessor, to check which value texts and floats the parameter readers
 * keep.
 */
#include "rib/rib_parameter_list.h"

#include <sstream>

#include "core/stream.h"
#include "core/type_name.h"
#include "rib/tests/rib_test_support.h"

namespace Nelo {
namespace {

// Appends one new RibParameter per pair, in the given order. Repeated names therefore keep their
// order, and the first-match test depends on that.
RibParameterList List(std::initializer_list<std::pair<const char*, const char*>> entries) {
    RibParameterList list;
    for (const auto& [name, value] : entries) list.Append(new RibParameter{name, value});
    return list;
}

TEST(RibParameterListTest, LookupsTakeTheFirstExactMatch) {
    // "Kd" appears twice, so each lookup must return the first value, 0.5, not 0.7. Has matches
    // the whole name and is case-sensitive: "kd" and the prefix "K" both miss.
    RibParameterList list = List({{"Cs", "1 0 0"}, {"Kd", "0.5"}, {"Kd", "0.7"}, {"name", "\"grid.tex\""}});
    EXPECT_TRUE(list.Has("Kd"));
    EXPECT_FALSE(list.Has("kd"));
    EXPECT_FALSE(list.Has("K"));
    EXPECT_EQ(list.Text("Kd", RAISE_ERROR), "0.5");
    EXPECT_EQ(list.Text("name", RAISE_ERROR), "\"grid.tex\"");
    // Float reads only the leading number of the value text. "1 0 0" gives 1, and a quoted string
    // such as "\"grid.tex\"" gives 0 rather than raising.
    EXPECT_FLOAT_EQ(list.Float("Kd"), 0.5f);
    EXPECT_FLOAT_EQ(list.Float("Cs"), 1.0f);
    EXPECT_FLOAT_EQ(list.Float("name"), 0.0f);
    EXPECT_EQ(*list.Find("Kd", RAISE_ERROR), "0.5");
    EXPECT_STREQ(list.FindChars("Cs", RAISE_ERROR), "1 0 0");
}

TEST(RibParameterListTest, MissingNamesFollowThePolicy) {
    RibParameterList list = List({{"Kd", "0.5"}});
    // Both non-raising policies give an empty text and null pointers here. The count check after
    // the loop shows that CREATE_IF_MISSING added no entry: Number is still 1.
    for (const OnMissing& policy : {RETURN_NULL, CREATE_IF_MISSING}) {
        EXPECT_EQ(list.Text("Ks", policy), "");
        EXPECT_EQ(list.Find("Ks", policy), nullptr);
        EXPECT_EQ(list.FindChars("Ks", policy), nullptr);
    }
    EXPECT_EQ(list.Number(), 1u);
    // Runs a lookup that must throw Exception with the message "No such key: Ks". Reaching FAIL
    // means the lookup returned normally. Float takes no policy and raises like RAISE_ERROR.
    auto expect_missing = [](auto lookup) {
        try {
            lookup();
            FAIL();
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "No such key: Ks");
        }
    };
    expect_missing([&] { list.Text("Ks", RAISE_ERROR); });
    expect_missing([&] { list.Find("Ks", RAISE_ERROR); });
    expect_missing([&] { list.FindChars("Ks", RAISE_ERROR); });
    expect_missing([&] { list.Float("Ks"); });
}

TEST(RibParameterListTest, BareNamesDropTheInlineDeclaration) {
    // The bare name is the last word, with surrounding blanks, tabs and line ends dropped. Any
    // type and array prefix goes, as in "float[2] x" giving "x". An empty or all-blank name gives
    // "".
    const char* const cases[][2] = {
        {"Kd", "Kd"},       {"float Kd", "Kd"}, {"uniform color Cs", "Cs"}, {"float[2] x", "x"},
        {" \tfov \r\n", "fov"}, {"", ""},          {"  ", ""},
    };
    for (const auto& [name, bare] : cases) EXPECT_EQ(RibBareName(name), bare) << name;
    // RibBareNames gives a list with the same count and order, with only the names stripped.
    // Values, including a quoted string with a blank inside, are unchanged.
    const RibParameterList bare = RibBareNames(List({{"float Kd", "0.5"}, {"Cs", "1 0 0"}, {"string s", "\"a b\""}}));
    ASSERT_EQ(bare.Number(), 3u);
    EXPECT_EQ(bare.Text("Kd", RAISE_ERROR), "0.5");
    EXPECT_EQ(bare.Text("Cs", RAISE_ERROR), "1 0 0");
    EXPECT_EQ(bare.Text("s", RAISE_ERROR), "\"a b\"");
}

TEST(RibParameterListTest, CopiesAreDeep) {
    RibParameterList original = List({{"a", "1"}, {"b", "2"}});
    // A copied or assigned list holds its own entries. Writing through copy[0] leaves the
    // original's "a" at "1", and the assigned list's entry pointers differ from the original's.
    RibParameterList copy = original;
    copy[0]->value = "changed";
    EXPECT_EQ(original.Text("a", RAISE_ERROR), "1");
    RibParameterList assigned;
    assigned = original;
    const RibParameterList& itself = assigned;
    // Assigning a list to itself through a const reference must keep both entries and their
    // values.
    assigned = itself;  // self-assignment keeps the entries
    ASSERT_EQ(assigned.Number(), 2u);
    EXPECT_NE(assigned[1], original[1]);
    EXPECT_EQ(assigned[1]->value, "2");
}

// Points the OutputStream at buffer so each test can read back what was printed with buffer.str()
// and clear it with buffer.str("").
class RibDumpTest : public ::testing::Test {
protected:
    RibDumpTest() { stream.rdbuf(&buffer); }
    std::stringbuf buffer;
    OutputStream stream;
};

TEST_F(RibDumpTest, PrintWritesLabelAndEntries) {
    RibParameterList list = List({{"uniform float Kd", "0.5"}, {"Cs", "1 0 0"}});
    RibParameterList::Print(stream, "Surface", list);
    const String name = DumpNameStart(), name_end = DumpNameEnd(), value = DumpValueStart(),
                 value_end = DumpValueEnd();
    // The label sits between the name markers on its own line. Each entry follows on its own line
    // as tab, name, "=", value, between the value markers. Names keep their inline declarations,
    // such as "uniform float Kd".
    EXPECT_EQ(buffer.str(), name + "Surface" + name_end + "\n" + value + "\tuniform float Kd=0.5" + value_end + "\n" +
                                value + "\tCs=1 0 0" + value_end + "\n");
    buffer.str("");
    // With quoting on, a name or value that contains a blank is written in double quotes: "a b"="1
    // 2".
    stream.SetQuoted(true);
    RibParameterList::Print(stream, "S", List({{"a b", "1 2"}}));
    EXPECT_EQ(buffer.str(), name + "S" + name_end + "\n" + value + "\t\"a b\"=\"1 2\"" + value_end + "\n");
}

TEST_F(RibDumpTest, PrintBoundWritesNineDigits) {
    // The six floats print as three "min -> max" lines with nine significant digits, which show
    // float rounding. For example, 0.1f prints as 0.100000001, 1/3 as 0.333333343, and 1e10f as
    // 1e+10.
    PrintBound(stream, "Bound", RibBox{-1, 1, 0.1f, 2, 1.0f / 3.0f, 1e10f});
    const String value = DumpValueStart(), value_end = DumpValueEnd();
    EXPECT_EQ(buffer.str(), DumpNameStart() + "Bound" + DumpNameEnd() + "\n" + value + "\t-1 -> 1" + value_end +
                                "\n" + value + "\t0.100000001 -> 2" + value_end + "\n" + value +
                                "\t0.333333343 -> 1e+10" + value_end + "\n");
    // PrintBound leaves the stream's precision at 6 after printing.
    EXPECT_EQ(stream.precision(), 6);
}

// The parameter readers, through the parser: the value texts and floats.
TEST(RibParameterListTest, ReadersKeepTokenTextsAndFloats) {
    TemporaryDirectory directory;
    LoggingProcessor processor;
    // Surface values keep their token text whether bracketed or bare: [0.5] and 0.5 both give
    // "0.5", and an empty [] gives an empty text. Polygon values keep only numbers. The string "x"
    // inside [1 "x" 2] is dropped, the bare string value of "s" becomes [0], and -2.5e1 becomes
    // -25.
    RibParser parser(directory.Write("p.rib",
                                     "Surface \"s\" \"Kd\" [0.5] \"Ks\" 0.5 \"Cs\" [1 0 0] \"texturename\" "
                                     "[\"grid.tex\"] \"uniform string mapname\" \"env.map\" \"e\" []\n"
                                     "Polygon \"P\" [1 \"x\" 2] \"s\" \"x\" \"t\" -2.5e1 \"u\" []"),
                     &processor);
    parser.Parse();
    EXPECT_EQ(processor.calls.at(0),
              "Surface('s', {Kd=0.5 Ks=0.5 Cs=1 0 0 texturename=\"grid.tex\" uniform string mapname=\"env.map\" e=})");
    EXPECT_EQ(processor.calls.at(1), "Polygon({P=[1 2] s=[0] t=[-25] u=[]})");
}

}  // namespace
}  // namespace Nelo
