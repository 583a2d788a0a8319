/*
 * Checks the text form of Resources trees in both layouts: Write gives the pretty layout, with one
 * entry per line and nested trees indented by tabs, and ToString gives the compact layout.
 * ReadResources reads either layout back. Every test goes through the helpers Pretty and Read, and
 * judges round trips with testing::SameTree against the tree that was written. Further tests pin
 * the exact messages for malformed input, the nesting limit as counted through braces, path keys
 * and attribute blocks, the quoting of awkward keys and types, the wrapping of long memory blocks,
 * random trees, and number text that ignores the process locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "base/resources.h"
#include "base/resources_streams.h"
#include "base/tests/resources_testing.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/memory_stream.h"

namespace Nelo {
namespace {
namespace resources_text_test {

using testing::Block;
using testing::Failure;

// Renders the tree in the pretty layout, whose exact shape WorkedExample's pretty string shows.
String Pretty(const Resources& tree) {
    StringOutputStream out;
    tree.Write(out, "", "", true);
    return out.String();
}

// Any exception from ReadResources passes straight out to the caller, which is what lets the
// failure tests hand Read to Failure.
Resources Read(const String& text) {
    StringInputStream in(text);
    Resources tree;
    ReadResources(in, tree);
    return tree;
}

// The tree of the worked example, in both layouts.
class WorkedExample : public ::testing::Test {
protected:
    // Builds one tree with each kind of value: plain text, text that needs quotes, a path key that
    // creates the nested camera tree, a float, empty text (written as the bare key flag), a
    // three-byte memory block and a typed text entry.
    void SetUp() override {
        tree.SetText("name", "value");
        tree.SetText("size", "two words");
        tree.SetText("camera->width", "923");
        tree.SetFloat("camera->near", 0.1f);
        tree.SetText("flag", "");
        tree.SetMemory("blob", Block("abc"));
        Resource* note = nullptr;
        tree.FindOrAdd("note", note, true);
        // The first argument is the value and the second is its type, as the expected
        // note=[text/x-note "a\tb"] shows.
        note->SetText("a\tb", "text/x-note");
    }
    Resources tree;
    // The float 0.1f is written with nine significant digits, 0.100000001, so that it reads back
    // as the same float. In the memory block "[3 hex 616263]", 3 is the byte count.
    const String pretty =
        "name=value\n"
        "size=\"two words\"\n"
        "camera=\t{\n"
        "\twidth=923\n"
        "\tnear=0.100000001\n"
        "\t}\n"
        "flag\n"
        "blob=[- [3 hex 616263]]\n"
        "note=[text/x-note \"a\\tb\"]\n";
    // The compact layout uses the same entries with commas between them, no line ends and no
    // indentation inside braces.
    const String compact =
        "name=value,size=\"two words\",camera={width=923,near=0.100000001},flag,"
        "blob=[- [3 hex 616263]],note=[text/x-note \"a\\tb\"]";
};

TEST_F(WorkedExample, WritesBothLayouts) {
    EXPECT_EQ(Pretty(tree), pretty);
    EXPECT_EQ(tree.ToString(), compact);
}

TEST_F(WorkedExample, ReadsBothLayoutsBack) {
    EXPECT_TRUE(testing::SameTree(Read(pretty), tree));
    EXPECT_TRUE(testing::SameTree(Read(compact), tree));
}

// Each case reads the text and then writes it compactly. Commas, blanks, tabs and line ends all
// separate entries, and empty separators vanish. After "=", a line end is skipped, so "k=\nx=1"
// becomes k="x=1". A value holding "=", brackets or "\r" is quoted. A "\r" before the line end
// stays in a value but not in a key. Path keys, quoted or not, merge into nested trees. A stray
// "}" ends the read, and duplicate keys are all kept. An attribute block with no value after it is
// written with "" so that the next entry stays at its level.
TEST(ResourcesTextTest, TextsAndTheirCompactForm) {
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"", ""},
        {" ,\n, \t,", ""},
        {"x=1,,y=2", "x=1,y=2"},
        {"x=1 y=2", "x=1,y=2"},
        {"x=1\ny=2\n", "x=1,y=2"},
        {"a=1\tb={c=2\td=3}", "a=1,b={c=2,d=3}"},
        {"k", "k"},
        {"k=", "k"},
        {"k=,j={i=}", "k,j={i}"},
        {"k=\nx=1", "k=\"x=1\""},
        {"a=b=c", "a=\"b=c\""},
        {"a=b[{\"c", "a=\"b[{\\\"c\""},
        {"a=b\r\n", "a=\"b\\r\""},
        {"a\r\n=1", "a=1"},
        {"k=a\\b", "k=a\\b"},
        {"k=\"a b\"", "k=\"a b\""},
        {"k=\"[x\"", "k=\"[x\""},
        {"k=\"{x}\"", "k=\"{x}\""},
        {"\"a key\"=1", "\"a key\"=1"},
        {"\"\"=x", "\"\"=x"},
        {"=x", "\"\"=x"},
        {"k=[- \"x\"]", "k=x"},
        {"k=[ - \"x\" ]", "k=x"},
        {"k=[image/png [3 hex 616263]]", "k=[image/png [3 hex 616263]]"},
        {"k=[t {a=1}]", "k=[t {a=1}]"},
        {"k=[\"a b\" \"x\"]", "k=[\"a b\" \"x\"]"},
        {"a->b=1 a->c=2", "a={b=1,c=2}"},
        {"a={x=1} a->y=2", "a={x=1,y=2}"},
        {"a->b->c=1,a->b->c=2,\"x->y\"=3", "a={b={c=1,c=2}},x={y=3}"},
        {"x=1 } y=2", "x=1"},
        {"k=1,k=2", "k=1,k=2"},
        {"k=^x", "k=^x"},
        {"k=^{a=1}v", "k=^{a=1}v"},
        {"k=^{a=1,b=\"x y\"} {c=2}", "k=^{a=1,b=\"x y\"}{c=2}"},
        {"k=^{a=1},j=2", "k=^{a=1}\"\",j=2"},
        {"k=^{}[t \"x\"]", "k=^{}[t \"x\"]"},
    };
    // Streaming the input into the failure message names the failing case.
    for (const auto& c : cases) EXPECT_EQ(Read(c.text).ToString(), c.written) << "[" << c.text << "]";
}

// Every message from the reader ends with the stream's name, here StringInputStream. "k=[-"
// reports an unknown type, not the end of input. A path that runs through a key holding text
// fails: one step gives "Returning a NULL pointer", two steps give "Resource does not point to
// resources". A block that declares 2 bytes but holds one fails at its closing bracket.
TEST(ResourcesTextTest, MalformedTextsFail) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"k={a=1", "Expected } bracket at end of resources in MimeObject: StringInputStream"},
        {"k=[t {a=1", "Expected } bracket at end of resources in MimeObject: StringInputStream"},
        {"k=[- x]", "Unknown type in MimeObject: StringInputStream"},
        {"k=[-", "Unknown type in MimeObject: StringInputStream"},
        {"k=[- \"x\"", "Expected ] bracket at end of MimeObject: StringInputStream"},
        {"k=[- \"x\" }", "Expected ] bracket at end of MimeObject: StringInputStream"},
        {"k=\"abc", "Unexpectedly reach end of file inside a quoted string: StringInputStream"},
        {"a=1 a->b=2", "Returning a NULL pointer"},
        {"a=1 a->b->c=2", "Resource does not point to resources: a"},
        {"k=^{a=1", "Expected } bracket at end of attributes in MimeObject: StringInputStream"},
        {"k=[- [2 hex 41]]", "Expecting ] bracket at end of memory block"},
    };
    for (const auto& c : cases) EXPECT_EQ(Failure([&] { Read(c.text); }), c.message) << c.text;
}

// Entries read completely before the error stay in the tree that was passed in. The unfinished d
// entry is not added.
TEST(ResourcesTextTest, EntriesBeforeAFailureStay) {
    StringInputStream in("a=1,b={c=2},d=\"open");
    Resources tree;
    EXPECT_THROW(ReadResources(in, tree), Exception);
    EXPECT_EQ(tree.ToString(), "a=1,b={c=2}");
}

// 100000 nested braces must stop with the nesting error instead of recursing that deep. 200 nested
// typed values stay inside the limit.
TEST(ResourcesTextTest, DeepNestingFailsInsteadOfExhaustingTheStack) {
    String deep;
    for (int i = 0; i < 100000; ++i) deep += "k={";
    EXPECT_EQ(Failure([&] { Read(deep); }), "Resources nested too deeply: StringInputStream");
    String fine;
    for (int i = 0; i < 200; ++i) fine += "k=[t {";
    for (int i = 0; i < 200; ++i) fine += "}]";
    EXPECT_NO_THROW(Read(fine));
}

// A path key reaches as deep as the nested trees it stands for, and an
// attribute block is a level of its own: whatever reads, reads back.
TEST(ResourcesTextTest, PathKeysAndAttributesCountTowardsTheNestingLimit) {
    // Every fitting text reaches exactly arrows levels below the top, whether through path steps,
    // a brace, an attribute block or a nested value. Every too_deep text goes one level further.
    // For example, arrows - 1 steps plus an attribute block whose key p->q adds two levels more.
    const int arrows = NestingGuard::MAX_DEPTH - 1;
    const String fitting[] = {
        Repeat("a->", arrows) + "x=1",
        "k={" + Repeat("a->", arrows - 1) + "x=1}",
        Repeat("a->", arrows - 1) + "x=^{y=1} v",
        Repeat("a->", arrows - 1) + "x={y=1}",
    };
    for (const String& text : fitting) {
        const Resources tree = Read(text);
        // Both written layouts of a tree that fits must read back too, so writing can never
        // produce text deeper than the reader accepts. The tail of the text is printed because its
        // head only repeats "a->".
        EXPECT_TRUE(testing::SameTree(Read(Pretty(tree)), tree)) << text.substr(text.size() - 20);
        EXPECT_TRUE(testing::SameTree(Read(tree.ToString()), tree)) << text.substr(text.size() - 20);
    }
    const String too_deep[] = {
        Repeat("a->", arrows + 1) + "x=1",
        "k={" + Repeat("a->", arrows) + "x=1}",
        Repeat("a->", arrows) + "x=^{y=1} v",
        Repeat("a->", arrows - 1) + "x=^{p->q=1} v",
        Repeat("a->", arrows) + "x={y=1}",
        Repeat("a->", 40000) + "x=1",
    };
    for (const String& text : too_deep) {
        EXPECT_EQ(Failure([&] { Read(text); }), "Resources nested too deeply: StringInputStream")
            << text.substr(text.size() - 20);
        // MergeText leaves the existing tree untouched when it fails, unlike ReadResources, which
        // keeps the entries read before the error.
        Resources tree("kept=1", true);
        EXPECT_EQ(Failure([&] { tree.MergeText(text); }), "Resources nested too deeply: StringInputStream");
        EXPECT_EQ(tree.ToString(), "kept=1");
    }
}

// Attributes are written as a block in front of the value, and read back
// in place: later entries stay at their level.
TEST(ResourcesTextTest, AttributesSurviveBothLayouts) {
    Resources tree;
    tree.SetText("a->v", "abc");
    tree.SetText("a->w", "");
    tree.SetText("after", "1");
    Resource* v = nullptr;
    tree.Find("a->v", v);
    v->SetAttribute("size", "10");
    v->SetAttribute("label", "two words");
    Resource* w = nullptr;
    tree.Find("a->w", w);
    w->SetAttribute("x", "");
    Resource* a = nullptr;
    tree.Find("a", a);
    a->SetAttribute("open", "1");
    // The attribute block ^{...} goes in front of the value. An attribute with empty text is
    // written as its bare key. An empty value after attributes is written as "" so that the
    // following entry does not become the value.
    EXPECT_EQ(tree.ToString(), "a=^{open=1}{v=^{size=10,label=\"two words\"}abc,w=^{x}\"\"},after=1");
    EXPECT_TRUE(testing::SameTree(Read(tree.ToString()), tree));
    EXPECT_TRUE(testing::SameTree(Read(Pretty(tree)), tree));
}

TEST(ResourcesTextTest, KeysAndTypesThatNeedQuotesReadBack) {
    Resources tree;
    // These keys hold quote characters, leading or trailing blanks, vertical tabs, separators, a
    // brace, a backslash, and the empty key.
    const char* keys[] = {"\"quoted", "\"", " lead", "\vtab", "a b", "", "x=y", "c,d", "}", "tail\v", "a\\b"};
    for (const char* key : keys) tree.AddText(key, key);
    const char* types[] = {"a b", "x]", "]", "\"q", "t\tu", "ok/type"};
    for (const char* type : types) {
        // The "t" prefix keeps these keys apart from the keys added above, such as "a b".
        auto entry = new Resource(String("t") + type, String());
        entry->SetText("x", type);
        tree.Add(entry);
    }
    tree.AddText("text", "\vvertical");
    EXPECT_TRUE(testing::SameTree(Read(tree.ToString()), tree));
    EXPECT_TRUE(testing::SameTree(Read(Pretty(tree)), tree));
}

// 40 bytes of 'A' give 80 hex digits. The pretty layout breaks the line after 32 bytes, that is 64
// digits, and continues on a line indented by three tabs. The reader skips that whitespace between
// the digits.
TEST(ResourcesTextTest, LongMemoryBlocksWrapInThePrettyLayout) {
    Resources tree;
    tree.SetMemory("m", Block(String(40, 'A')));
    String digits;
    for (int i = 0; i < 32; ++i) digits += "41";
    digits += "\n\t\t\t";
    for (int i = 0; i < 8; ++i) digits += "41";
    const String text = Pretty(tree);
    EXPECT_EQ(text, "m=[- [40 hex " + digits + "]]\n");
    EXPECT_TRUE(testing::SameTree(Read(text), tree));
}

TEST(ResourcesTextTest, RandomTreesReadBackUnchanged) {
    // ASSERT stops at the first seed that fails, and the message carries the seed and the text so
    // that the case can be rebuilt.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        testing::RandomTrees random(seed, testing::RandomTrees::Form::TEXT);
        std::unique_ptr<Resources> tree(random.Tree(3));
        ASSERT_TRUE(testing::SameTree(Read(tree->ToString()), *tree)) << "seed " << seed << ": " << tree->ToString();
        ASSERT_TRUE(testing::SameTree(Read(Pretty(*tree)), *tree)) << "seed " << seed << ": " << Pretty(*tree);
    }
}

// The process locale of a German user writes "0,1" with printf.
TEST(ResourcesTextTest, NumbersIgnoreTheProcessLocale) {
    // setlocale returns a pointer into storage that the next call may overwrite, so the current
    // locale name is copied before it is changed.
    const String saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    char probe[16];
    // Confirms that this locale really writes a decimal comma, so the test proves something.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    Resources tree;
    tree.SetFloat("near", 0.1f);
    tree.SetFloat("far", 1500.25f);
    const String text = tree.ToString();
    // Reading "0.100000001" and "2.5" back must parse the dot even though the locale uses a comma.
    Resources back(text, true);
    float near = 0, far = 0;
    back.GetFloat("near", near);
    back.GetFloat("far", far);
    Resources typed("x=2.5", true);
    float x = 0;
    typed.GetFloat("x", x);
    // Every value is captured under the German locale first, and the locale is restored before any
    // check, so later tests run under the saved locale.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_STREQ(probe, "0,5");
    EXPECT_EQ(text, "near=0.100000001,far=1500.25");
    EXPECT_EQ(near, 0.1f);
    EXPECT_EQ(far, 1500.25f);
    EXPECT_EQ(x, 2.5f);
}

}  // namespace resources_text_test
}  // namespace
}  // namespace Nelo
