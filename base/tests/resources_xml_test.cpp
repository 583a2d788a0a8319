/*
 * Checks the XML form of Resources trees. WriteXml writes each entry as an element named by its
 * key, with nested trees as tab-indented child elements and empty text as a self-closing element.
 * ReadXml parses such text back, skipping the declaration, the document type and comments. The
 * tests go through the helpers Xml and ReadXml. They cover escaping, keeping empty trees, empty
 * texts and blank texts apart, attribute layout that stays the same over repeated round trips,
 * location comments, the exact error messages, and a nesting limit counted the same way as in the
 * text reader.
 */
#include <gtest/gtest.h>

#include "base/resources.h"
#include "base/resources_streams.h"
#include "base/tests/resources_testing.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/memory_stream.h"

namespace Nelo {
namespace {

using testing::Failure;

String Xml(const Resources& tree) {
    StringOutputStream out;
    tree.WriteXml(out, "");
    return out.String();
}

Resources ReadXml(const String& text) {
    StringInputStream in(text);
    Resources tree;
    tree.ReadXml(in);
    return tree;
}

TEST(ResourcesXmlTest, WritesElementsAndReadsThemBack) {
    Resources tree;
    tree.SetText("a", "x&y");
    tree.SetText("b->c", "1");
    tree.SetText("e", "");
    // "&" becomes &amp;, the nested tree b gets its child on a tab-indented line, and empty text e
    // is written as <e/>.
    EXPECT_EQ(Xml(tree), "<a>x&amp;y</a>\n<b>\n\t<c>1</c>\n</b>\n<e/>\n");
    EXPECT_TRUE(testing::SameTree(ReadXml(Xml(tree)), tree));
}

TEST(ResourcesXmlTest, EscapesOnlyMarkupAndKeepsEightBitBytes) {
    Resources tree;
    tree.SetText("t", "<a href=\"x\">'caf\xc3\xa9' \x7f\xff</a>");
    // Only the five markup characters are replaced by entities. Bytes at or above 0x7f are written
    // unchanged.
    EXPECT_EQ(Xml(tree), "<t>&lt;a href=&quot;x&quot;&gt;&apos;caf\xc3\xa9&apos; \x7f\xff&lt;/a&gt;</t>\n");
    EXPECT_TRUE(testing::SameTree(ReadXml(Xml(tree)), tree));
    // An escaped entity reads back as its text, not as the character.
    tree.SetText("t", "&lt; &amp;amp;");
    EXPECT_TRUE(testing::SameTree(ReadXml(Xml(tree)), tree));
}

TEST(ResourcesXmlTest, EmptyTreesEmptyTextsAndBlankTextsStayApart) {
    Resources tree;
    tree.SetResources("tree", new Resources);
    tree.SetText("empty", "");
    tree.SetText("blank", " \n\t");
    // An empty tree is written as an open and close pair and empty text as a self-closing tag.
    // Blank text keeps its whitespace exactly, so the reader must not trim text content.
    EXPECT_EQ(Xml(tree), "<tree></tree>\n<empty/>\n<blank> \n\t</blank>\n");
    EXPECT_TRUE(testing::SameTree(ReadXml(Xml(tree)), tree));
}

TEST(ResourcesXmlTest, AttributesAndTheirTextLayoutDoNotGrow) {
    Resources tree;
    tree.SetText("v", "abc");
    tree.SetText("n->inner", " padded ");
    tree.SetResources("empty", new Resources);
    tree.SetText("blank", " ");
    for (const char* key : {"v", "n", "n->inner", "empty", "blank"}) {
        Resource* entry = nullptr;
        tree.Find(key, entry);
        entry->SetAttribute("size", "10");
    }
    Resource* v = nullptr;
    tree.Find("v", v);
    v->SetAttribute("label", "say \"hi\"\n");
    // With attributes, each attribute goes on its own line, indented four spaces past the element,
    // and the text goes on its own indented line. Inside an attribute value, a quote and a line
    // end are escaped with backslashes.
    const String v_element = "<v\n    size=\"10\"\n    label=\"say \\\"hi\\\"\\n\">\n\tabc\n</v>\n";
    EXPECT_EQ(Xml(tree).substr(0, v_element.size()), v_element);
    // For a nested element, the attribute indent is the element's tab plus four spaces. The text "
    // padded " keeps its own blanks after the added indentation of two tabs.
    EXPECT_NE(Xml(tree).find("<inner\n\t    size=\"10\">\n\t\t padded \n\t</inner>"), String::npos);
    Resources once = ReadXml(Xml(tree));
    EXPECT_TRUE(testing::SameTree(once, tree));
    // Writing the tree that was read gives identical XML, twice over, so the reader strips exactly
    // the layout the writer adds and the padding never grows.
    EXPECT_EQ(Xml(once), Xml(tree));
    EXPECT_EQ(Xml(ReadXml(Xml(once))), Xml(tree));
}

TEST(ResourcesXmlTest, DeclarationDocumentTypeAndCommentsAreSkipped) {
    const String text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n\n"
        "<!DOCTYPE resources>\n"
        "<!-- a comment -->\n"
        "<a>1</a>\n"
        "<!-- two\nlines -->"
        "<b>2</b>\n"
        "</top>\n"
        "<c>3</c>\n";
    // A stray closing tag at the top level ends the read, so <c> is never reached.
    EXPECT_EQ(ReadXml(text).ToString(), "a=1,b=2");
}

TEST(ResourcesXmlTest, LocationCommentsMarkTheFollowingEntries) {
    // A LOC comment sets the location of every following entry at its level until the next LOC
    // comment. Entry a, before any LOC comment, has an empty location, and d inside c does not
    // inherit scene.res:4.
    const String text = "<a>1</a><!--LOC:scene.res:4--><b>2</b><c><d>3</d></c><!--LOC:x--><e/>";
    Resources tree = ReadXml(text);
    ASSERT_EQ(tree.ToString(), "a=1,b=2,c={d=3},e");
    const char* locations[] = {"", "scene.res:4", "scene.res:4", "x"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tree.Entries()[i]->location, locations[i]) << i;
    EXPECT_EQ(tree.Entries()[2]->GetResources()->Entries()[0]->location, "");
    // A location cut at "/" by the tag name reads as empty.
    EXPECT_EQ(ReadXml("<!--LOC:/a/b.res--><e/>").Entries()[0]->location, "");
}

TEST(ResourcesXmlTest, MarkupInsideTextIsDropped) {
    // The ">" that closes an inner tag stays, as it always has.
    EXPECT_EQ(ReadXml("<t>a<b>x</b>c</t>").Text("t"), "a>x>c");
    // The self-closing <br/> leaves only its ">" behind.
    EXPECT_EQ(ReadXml("<t>a<br/>c</t><u>1</u>").ToString(), "t=a>c,u=1");
}

TEST(ResourcesXmlTest, TypesAndMemoryDoNotTravel) {
    Resources tree;
    Resource* typed = nullptr;
    tree.FindOrAdd("typed", typed, true);
    typed->SetText("x", "text/x-note");
    // The XML form carries no type, so the typed entry reads back with an empty raw type.
    EXPECT_EQ(ReadXml(Xml(tree)).Entries()[0]->RawType(), "");
    tree.SetMemory("m", new Memory(1, 1));
    // A tree that holds memory cannot be written as XML and fails with this message.
    EXPECT_EQ(Failure([&] { Xml(tree); }), "Returning a NULL pointer");
}

TEST(ResourcesXmlTest, BrokenInputFails) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"<a>text", "Unexpected end of input inside element <a>: StringInputStream"},
        {"<a>text</a", "Unexpected end of input inside element <a>: StringInputStream"},
        {"<a>te<b>xt", "Unexpected end of input inside element <a>: StringInputStream"},
        {"<a><b>1</b>", "Unexpected end of input inside element <a>: StringInputStream"},
        {"<a>\n  ", "Unexpected end of input inside element <a>: StringInputStream"},
        {"<a><b>1</b>text</a><c>2</c>", "Unexpected text after the elements inside <a>: StringInputStream"},
        {"<a> <!-- c --> text</a><c>2</c>", "Unexpected text after the elements inside <a>: StringInputStream"},
        {"<a x=\"1\"", "Assert failed: stream.get()=='='"},
        {"<a x", "Assert failed: stream.get()=='='"},
        {"<a/ >", "Assert failed: stream.get()=='>'"},
        {"</a", "Assert failed: stream.get()=='>'"},
        {"<a x=\"1>", "Unexpectedly reach end of file inside a quoted string: StringInputStream"},
    };
    // The cases cover the end of input inside an open element, text after child elements, the
    // checked reads of "=" and ">" while parsing tags and attributes, and an attribute quote left
    // open.
    for (const auto& c : cases) EXPECT_EQ(Failure([&] { ReadXml(c.text); }), c.message) << c.text;
    const String deep = [] {
        String text;
        for (int i = 0; i < 100000; ++i) text += "<a>";
        return text;
    }();
    EXPECT_EQ(Failure([&] { ReadXml(deep); }), "Resources nested too deeply: StringInputStream");
}

// Attribute names are keys, split at "->" like paths: the reader counts
// attribute trees and paths as the text reader does, so that whatever it
// reads also reads back from the text form.
TEST(ResourcesXmlTest, AttributesCountTowardsTheNestingLimit) {
    // nested(n, inner) wraps inner in n <e> elements, each one level of tree. An attribute block
    // adds a level, and each "p->" in an attribute name adds another. So every fitting case
    // reaches deepest - 1 levels, and every too_deep case goes one level past that.
    const int deepest = NestingGuard::MAX_DEPTH;
    const auto nested = [](int elements, const String& innermost) {
        return Repeat("<e>", elements) + innermost + Repeat("</e>", elements);
    };
    const String fitting[] = {
        nested(deepest - 2, "<f a=\"1\">t</f>"),
        nested(deepest - 2, "<f a=\"1\"/>"),
        nested(deepest - 1, "<f>t</f>"),
        "<k " + Repeat("p->", deepest - 2) + "q=\"1\"/>",
    };
    for (const String& xml : fitting) {
        const Resources tree = ReadXml(xml);
        StringOutputStream text;
        tree.Write(text, "", "", true);
        StringInputStream in(text.String());
        Resources back;
        // The pretty text of each fitting tree must also pass the text reader, which shows that
        // both readers enforce the same limit.
        EXPECT_NO_THROW(ReadResources(in, back)) << xml.substr(0, 20);
    }
    const String too_deep[] = {
        nested(deepest - 1, "<f a=\"1\">t</f>"),
        nested(deepest, "<f>t</f>"),
        "<k " + Repeat("p->", deepest - 1) + "q=\"1\"/>",
        "<k " + Repeat("p->", 40000) + "q=\"1\"/>",
    };
    for (const String& xml : too_deep)
        EXPECT_EQ(Failure([&] { ReadXml(xml); }), "Resources nested too deeply: StringInputStream")
            << xml.substr(0, 20);
}

TEST(ResourcesXmlTest, RandomTreesReadBackUnchanged) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        testing::RandomTrees random(seed, testing::RandomTrees::Form::XML);
        std::unique_ptr<Resources> tree(random.Tree(3));
        const String text = Xml(*tree);
        Resources back = ReadXml(text);
        ASSERT_TRUE(testing::SameTree(back, *tree)) << "seed " << seed << ":\n" << text;
        // Beyond being the same tree, the read-back tree must write byte for byte the XML it came
        // from.
        ASSERT_EQ(Xml(back), text) << "seed " << seed;
    }
}

}  // namespace
}  // namespace Nelo
