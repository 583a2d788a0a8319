/*
 * Checks how SectionedText files each added "section:entry:text" string. The list keeps sections
 * and entries in order of first use, the index keeps them sorted by name, and Clear empties both.
 * The helpers render either view as one compact string, so a single comparison covers the whole
 * structure.
 */
#include "core/sectioned_text.h"

#include <gtest/gtest.h>

namespace Nelo {
namespace {

// Section and entry names in list order, e.g. "x[y,z]".
String ListOrder(const SectionedText& text) {
    String result;
    for (const SectionedText::Section* section : text.Sections()) {
        result += section->name + "[";
        for (const SectionedText::Entry* entry : section->entries) result += entry->name + ",";
        result += "]";
    }
    return result;
}

// Renders the sorted index the same way as ListOrder, and checks that each key matches its
// section's own name.
String IndexOrder(const SectionedText& text) {
    String result;
    for (const auto& [name, section] : text.SectionIndex()) {
        EXPECT_EQ(section->name, name);
        result += name + "[";
        for (const auto& [entry_name, entry] : section->entry_index) result += entry_name + ",";
        result += "]";
    }
    return result;
}

TEST(SectionedTextTest, TextsGoToTheirSectionAndEntry) {
    SectionedText text;
    text.Add("x:y:one");
    text.Add("x:z:two");
    // Only the first two colons split the string; later ones stay in the text, and a repeated
    // entry collects its texts in order.
    text.Add("x:y:three:with:colons");
    ASSERT_EQ(text.Sections().Number(), 1u);
    const SectionedText::Section* x = text.Sections()[0];
    ASSERT_EQ(x->entries.Number(), 2u);
    EXPECT_EQ(x->entries[0]->name, "y");
    EXPECT_EQ(Join(x->entries[0]->texts, "|"), "one|three:with:colons");
    EXPECT_EQ(Join(x->entries[1]->texts, "|"), "two");
}

TEST(SectionedTextTest, ListKeepsFirstUseAndIndexSortsByName) {
    struct Case {
        std::vector<const char*> added;
        const char* list_order;
        const char* index_order;
    } cases[] = {
        {{"b:e:t1", "a:e:t2"}, "b[e,]a[e,]", "a[e,]b[e,]"},
        {{"_9second::t", "_10first::t"}, "_9second[,]_10first[,]", "_10first[,]_9second[,]"},
        {{"plain text", "Menu:one colon"}, "_9[_9,]Menu[_9,]", "Menu[_9,]_9[_9,]"},
        {{":e:t", "s:e2:t", "s:e1:t", "2:x"}, "[e,]s[e2,e1,]2[_9,]", "[e,]2[_9,]s[e1,e2,]"},
    };
    // Index order is a plain byte comparison. "_10first" sorts before "_9second" because '1'
    // precedes '9', and "Menu" sorts before "_9" because capitals precede the underscore. A text
    // with no colon goes to section "_9" and entry "_9", and a single colon names only the
    // section.
    for (const Case& c : cases) {
        SectionedText text;
        for (const char* added : c.added) text.Add(added);
        EXPECT_EQ(ListOrder(text), c.list_order);
        EXPECT_EQ(IndexOrder(text), c.index_order);
    }
}

TEST(SectionedTextTest, ClearForgetsEverything) {
    SectionedText text;
    text.Add("a:b:c");
    text.Add("d:e:f");
    text.Clear();
    EXPECT_TRUE(text.Sections().Empty());
    EXPECT_TRUE(text.SectionIndex().empty());
    text.Add("d:x:y");
    EXPECT_EQ(ListOrder(text), "d[x,]");
    EXPECT_EQ(text.Sections()[0]->entries[0]->texts.Number(), 1u);
}

TEST(SectionedTextTest, StripOrderPrefix) {
    const char* cases[][2] = {
        {"_9", ""}, {"7View", "View"}, {"_10_2Camera", "Camera"}, {"_23D view", "D view"},
        {"", ""},   {"Plain", "Plain"}, {"a_1", "a_1"},
    };
    // Leading digits go, with or without an underscore before them, and the prefix may repeat. All
    // of the digits go, so "_23D view" loses its 3 as well, while "a_1" has no prefix at its
    // start.
    for (const auto& c : cases) EXPECT_EQ(StripOrderPrefix(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace Nelo
