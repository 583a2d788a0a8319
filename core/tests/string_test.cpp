/*
 * Tests the text helpers of core/string.h with fixed examples: number formatting, the Format
 * length cap, counted searches in both directions and the positions they report, splitting, case
 * conversion and padding, and quoting with its inverse.
 */
#include "core/string.h"

#include <gtest/gtest.h>

namespace Nelo {
namespace {

TEST(StringTest, NumbersAsText) {
    // A double prints with twenty decimals, exposing the binary value of 0.1, while the float 0.5
    // prints short; passing true selects hex.
    EXPECT_EQ(String(0.1), "0.10000000000000000555");
    EXPECT_EQ(String(0.5f), "0.5");
    EXPECT_EQ(String(255, true), "ff");
    EXPECT_EQ(String(-7), "-7");
    EXPECT_EQ(String(1LL << 40), "1099511627776");
}

TEST(StringTest, FormatCutsAt2047Characters) {
    const std::string long_text(3000, 'q');
    const struct {
        std::size_t length;
        std::size_t expected;
    } cases[] = {{0, 0}, {2046, 2046}, {2047, 2047}, {2048, 2047}, {3000, 2047}};
    // Output of up to 2047 characters passes whole, and anything longer is cut to 2047.
    for (const auto& c : cases)
        EXPECT_EQ(Format("%s", long_text.substr(0, c.length).c_str()), std::string(c.expected, 'q')) << c.length;
}

struct SearchCase {
    const char* text;
    const char* wanted;
    int n;
    bool found;
    std::size_t first, second;
};

TEST(StringTest, ForwardAndBackwardSearches) {
    std::size_t a, b;
    EXPECT_FALSE(FindCharacter("abc", ':', 0, a, b));
    // A failed forward search sets both positions to the text length, here 3; a failed backward
    // search sets both to 0.
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(b, 3u);
    EXPECT_FALSE(FindCharacterFromEnd("abc", '/', 0, a, b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 0u);
    EXPECT_FALSE(FindCharacterFromEnd("a", 'a', 1, a, b));
    // n counts the matches skipped from the end, so n = 1 in "a/b/c" finds the slash at 1, while
    // "a" has no second match.
    EXPECT_TRUE(FindCharacterFromEnd("a/b/c", '/', 1, a, b));
    EXPECT_EQ(a, 2u);  // after
    EXPECT_EQ(b, 1u);  // at
    const SearchCase text_cases[] = {
        {"aaaa", "aa", 1, true, 2, 4},
        {"aaaa", "aa", 2, false, 4, 4},
        {"x->y->z", "->", 1, true, 4, 6},
    };
    // Matches do not overlap: in "aaaa" match 1 spans 2 to 4 and there is no match 2, which leaves
    // both positions at the length, 4. Forward searches report the start first, then the end.
    for (const auto& c : text_cases) {
        EXPECT_EQ(FindText(c.text, c.wanted, c.n, a, b), c.found) << c.text;
        EXPECT_EQ(a, c.first) << c.text;
        EXPECT_EQ(b, c.second) << c.text;
    }
    EXPECT_FALSE(FindTextFromEnd("xab", "ab", 1, a, b));
    // Backward text searches report the end first, then the start. "xab" holds only one "ab", so
    // skipping one fails.
    EXPECT_TRUE(FindTextFromEnd("x->y->z", "->", 0, a, b));
    EXPECT_EQ(a, 6u);  // end
    EXPECT_EQ(b, 4u);  // start
}

TEST(StringTest, SplitKeepsOrDropsEmptyParts) {
    // The last argument keeps empty parts: ",a,,b," gives two parts without it and five with it,
    // and an empty text still gives one empty part.
    Strings dropped = Split(",a,,b,", ",", false, false);
    ASSERT_EQ(dropped.Number(), 2u);
    EXPECT_EQ(*dropped[0], "a");
    EXPECT_EQ(*dropped[1], "b");
    Strings kept = Split(",a,,b,", ",", false, true);
    EXPECT_EQ(Join(kept, "|"), "|a||b|");
    EXPECT_EQ(Split("", ",", false, true).Number(), 1u);
    EXPECT_EQ(Join(Split("a->b->c", "->", true, false), "/"), "a/b/c");
    EXPECT_EQ(ItemOrEmpty(kept, 5), "");
    // An index past the end, or a negative one, gives an empty text.
    EXPECT_EQ(ItemOrEmpty(kept, -1), "");
}

TEST(StringTest, CaseAndPadding) {
    const std::pair<const char*, const char*> title[] = {
        {"field_of_view", "Field Of View"}, {"__a", " A"}, {"a__", "A"}, {"ab-CD e", "Ab Cd E"}};
    // Underscores and dashes turn into spaces, a run of them gives a single space, and a trailing
    // run disappears. Each word is capitalised and the rest of it lowered.
    for (auto& [in, out] : title) EXPECT_EQ(TitleCase(in), out) << in;
    const std::pair<const char*, const char*> snake[] = {
        {"FieldOfView", "field_of_view"}, {"ABC", "abc"}, {"a1B", "a1_b"}, {"Field Of  View", "field_of_view"},
        {" a", "_a"}};
    // A capital starts a new word unless it is first or follows another capital. Runs of spaces
    // become one underscore, and a leading space stays as one.
    for (auto& [in, out] : snake) EXPECT_EQ(SnakeCase(in), out) << in;
    // Odd padding puts the extra space on the right; text already wider than the width stays as it
    // is.
    EXPECT_EQ(PadCentre("ab", 5), " ab  ");
    EXPECT_EQ(PadLeft("ab", 4), "  ab");
    EXPECT_EQ(PadRight("abcdef", 4), "abcdef");
    // The tab reaches column 8 and x adds one, giving 9.
    EXPECT_EQ(DisplayColumn("\tx", 2, 8), 9);
    EXPECT_EQ(ExpandTabs("abcdefgh\t", 8), "abcdefgh        ");
    EXPECT_EQ(Repeat("ab", 3), "ababab");
    EXPECT_EQ(Repeat("ab", -1), "");
    const std::pair<const char*, const char*> trimmed[] = {
        {"", ""}, {" \t\r\n", ""}, {"\ta b \n", "a b"}, {"x", "x"}, {" \vx", "\vx"}};
    // Space, tab, CR and LF are trimmed, but a vertical tab is kept.
    for (auto& [in, out] : trimmed) EXPECT_EQ(Trimmed(in), out) << in;
}

TEST(StringTest, QuotingRoundTrips) {
    EXPECT_EQ(Quote("", true), "\"\"");
    // An empty text is always quoted; any other text is quoted only when it holds one of the
    // listed characters.
    EXPECT_EQ(QuoteIfNeeded("", "x"), "\"\"");
    EXPECT_EQ(QuoteIfNeeded("plain", " ="), "plain");
    EXPECT_EQ(QuoteIfNeeded("a b", " ="), "\"a b\"");
    // Without the flag only quotes and backslashes are escaped; with it, tab, CR and LF are
    // escaped too.
    EXPECT_EQ(Quote("a\"b\\c\td", false), "\"a\\\"b\\\\c\td\"");
    EXPECT_EQ(Quote("\t\r\n", true), "\"\\t\\r\\n\"");
    // Text that does not start with a quote comes back unchanged. In a quoted text an unknown
    // escape is dropped, and anything after the closing quote is ignored.
    EXPECT_EQ(Unquote(" \"x\""), " \"x\"");
    EXPECT_EQ(Unquote("\"a\\qb\"tail"), "ab");
    for (const char* text : {"", "a b", "q\"uo\\te", "tab\tcr\rlf\n", "\x80\xff"})
        EXPECT_EQ(Unquote(Quote(text, true)), text);
    String text = "aXbXc";
    // Replacements are not searched again, so X to XX does not loop; an empty pattern changes
    // nothing and returns false.
    EXPECT_TRUE(ReplaceAll(text, "X", "XX"));
    EXPECT_EQ(text, "aXXbXXc");
    EXPECT_FALSE(ReplaceAll(text, "", "y"));
    // n counts the separators skipped, so n = 1 returns the text after the second colon. true
    // keeps the separator, and a missing separator gives an empty text.
    EXPECT_EQ(AfterText("a:b:c", ":", 1, false), "c");
    EXPECT_EQ(AfterText("a:b:c", ":", 0, true), ":b:c");
    EXPECT_EQ(AfterText("abc", ":", 0, true), "");
}

}  // namespace
}  // namespace Nelo
