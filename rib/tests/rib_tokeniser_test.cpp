#include "rib/rib_tokeniser.h"

#include <initializer_list>
#include <utility>

#include "rib/tests/rib_test_support.h"

namespace Nelo {
namespace {

// Every token of the text as "KIND:text", blank separated, END last.
String Tokens(const TemporaryDirectory& directory, const String& text) {
    RibTokeniser tokeniser(directory.Write("scan.rib", text));
    String result;
    for (;;) {
        Tokeniser::Token token = tokeniser.Next(false);
        result += (result.empty() ? "" : " ") + tokeniser.TypeName(token.type) + ":" + token.text;
        if (token.type == RibTokeniser::END) return result;
    }
}

// The message of the first failure while scanning the whole text.
String ScanError(const TemporaryDirectory& directory, const String& name, const String& text) {
    try {
        RibTokeniser tokeniser(directory.Write(name, text));
        while (tokeniser.Next(false).type != RibTokeniser::END) {
        }
    } catch (const SyntaxException& e) {
        return e.what();
    }
    return "";
}

// Scans each text to its first error and compares the message, "@" standing
// for the file's own name.
void ExpectScanErrors(std::initializer_list<std::pair<String, const char*>> cases) {
    TemporaryDirectory directory;
    const String file = "File: " + directory.Write("bad.rib", "");
    for (const auto& [text, message] : cases) {
        String expected = message;
        ReplaceAll(expected, "@", file);
        EXPECT_EQ(ScanError(directory, "bad.rib", text), expected) << text;
    }
}

struct ScanCase {
    const char* text;
    const char* tokens;
};

TEST(RibTokeniserTest, TextToTokens) {
    const ScanCase cases[] = {
        {"", "END:"},
        {"Sphere 1 -1 1 360", "KEYWORD:Sphere NUMBER:1 NUMBER:-1 NUMBER:1 NUMBER:360 END:"},
        {"1. .5 +.5 -2e-3 7E+2", "NUMBER:1. NUMBER:.5 NUMBER:+.5 NUMBER:-2e-3 NUMBER:7E+2 END:"},
        {"1.2.3", "NUMBER:1.2 NUMBER:.3 END:"},
        {"1e", "NUMBER:1 KEYWORD:e END:"},
        {"2E-5e 3eE", "NUMBER:2E-5 KEYWORD:e NUMBER:3 KEYWORD:eE END:"},
        {"[1 2]", "PUNCTUATION:[ NUMBER:1 NUMBER:2 PUNCTUATION:] END:"},
        {"\"a b\" \"\"", "LITTERAL:\"a b\" LITTERAL:\"\" END:"},
        {"\"back\\slash\"", "LITTERAL:\"back\\slash\" END:"},
        {"Attribute1", "KEYWORD:Attribute NUMBER:1 END:"},
        {"WorldBegin\r\nWorldEnd\r\n", "KEYWORD:WorldBegin KEYWORD:WorldEnd END:"},
        {"# comment\n  \t# indented comment\nA", "KEYWORD:A END:"},
        {"# 12 \"scene.rib\"\nA", "KEYWORD:A END:"},
        {"#\n#", "END:"},
        {"A\n# last line without its newline", "KEYWORD:A END:"},
        {"\t \t", "END:"},
        // A "#" after a request starts a comment to the end of the line.
        {"WorldBegin # the world\nWorldEnd", "KEYWORD:WorldBegin KEYWORD:WorldEnd END:"},
        {"Sphere 1 -1 1 360 #last line", "KEYWORD:Sphere NUMBER:1 NUMBER:-1 NUMBER:1 NUMBER:360 END:"},
        {"[1#2\n3]", "PUNCTUATION:[ NUMBER:1 NUMBER:3 PUNCTUATION:] END:"},
        {"\"a#b\" # \"c\"\r\n", "LITTERAL:\"a#b\" END:"},
    };
    TemporaryDirectory directory;
    for (const ScanCase& c : cases) EXPECT_EQ(Tokens(directory, c.text), c.tokens) << c.text;
}

TEST(RibTokeniserTest, CommentsAfterRequestsKeepTheLineCount) {
    TemporaryDirectory directory;
    for (const char* text : {"A # one\n# two\n  # three\nB # four", "A # one\r\n# two\r\n  # three\r\nB # four\r\n"}) {
        RibTokeniser tokeniser(directory.Write("c.rib", text));
        EXPECT_EQ(tokeniser.Next(true).line, 1) << text;
        EXPECT_EQ(tokeniser.Next(true).line, 4) << text;
        EXPECT_EQ(tokeniser.Next(false).type, RibTokeniser::END) << text;
    }
}

// A marker's number and name hold with LF and CR LF line ends alike; a "#"
// later on a line is a comment, never a marker.
TEST(RibTokeniserTest, LineMarkersWithEitherLineEnd) {
    ExpectScanErrors({
        {"# 12 \"scene.rib\"\n%", "Syntax error at or near: % (scene.rib : 12,0)"},
        {"# 12 \"scene.rib\"\r\n%", "Syntax error at or near: % (scene.rib : 12,0)"},
        {"A\r\n# 7 \"x.rib\" 1 \r\n\r\n?", "Syntax error at or near: ? (x.rib : 8,0)"},
        {"A # 7 \"x.rib\"\n?", "Syntax error at or near: ? (@ : 2,0)"},
    });
}

// Line numbers stop at the largest int.
TEST(RibTokeniserTest, LineNumbersSaturate) {
    ExpectScanErrors({
        {"# 2147483647 \"x.rib\"\n\n\n!", "Syntax error at or near: ! (x.rib : 2147483647,0)"},
        {"# 2147483646 \"x.rib\"\nA # c\n!", "Syntax error at or near: ! (x.rib : 2147483647,0)"},
    });
}

// Control bytes in the offending text are escaped, so the location stays.
TEST(RibTokeniserTest, ControlBytesInMessagesAreEscaped) {
    ExpectScanErrors({
        {String("A\n\0", 3), "Syntax error at or near: \\x00 (@ : 2,0)"},
        {"\x1f\x8b\x08", "Syntax error at or near: \\x1f (@ : 1,0)"},
        {"A \x7f", "Syntax error at or near: \\x7f (@ : 1,0)"},
        {"\t\x0b", "Syntax error at or near: \\x0b (@ : 1,0)"},
    });
}

TEST(RibTokeniserTest, EndIsSticky) {
    TemporaryDirectory directory;
    RibTokeniser tokeniser(directory.Write("a.rib", "A"));
    EXPECT_EQ(tokeniser.Next(false).type, RibTokeniser::KEYWORD);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tokeniser.Next(false).type, RibTokeniser::END);
}

TEST(RibTokeniserTest, ErrorsAreLocatedThroughLineMarkers) {
    ExpectScanErrors({
        {"A\n  B ;", "Syntax error at or near: ; (@ : 2,0)"},
        {"# 12 \"scene.rib\"\n%", "Syntax error at or near: % (scene.rib : 12,0)"},
        {"A\n# 7 \"x.rib\" 1 2 \nA\n# 40 \"y.rib\"\n\n?", "Syntax error at or near: ? (y.rib : 41,0)"},
        // Not a line marker: a tab, two trailing numbers, a missing quote.
        {"#\t3 \"x.rib\"\n!", "Syntax error at or near: ! (@ : 2,0)"},
        {"# 3 \"x.rib\" 1 2\n!", "Syntax error at or near: ! (@ : 2,0)"},
        {"# 3 \"x.rib\n!", "Syntax error at or near: ! (@ : 2,0)"},
        {" # 3 \"x.rib\"\n!", "Syntax error at or near: ! (@ : 2,0)"},
        {"\"open\nA", "Syntax error at or near: \" (@ : 1,0)"},
        {"+ 1", "Syntax error at or near: + (@ : 1,0)"},
        {"1\n+.x", "Syntax error at or near: + (@ : 2,0)"},
        {"1e+", "Syntax error at or near: + (@ : 1,0)"},
        {"7E-\n", "Syntax error at or near: - (@ : 1,0)"},
        {"-", "Syntax error at or near: - (@ : 1,0)"},
        {"\"never closed", "Syntax error at or near: \" (@ : 1,0)"},
        {"A\n\n.", "Syntax error at or near: . (@ : 3,0)"},
        {"\xc3\xa9", "Syntax error at or near: \xc3 (@ : 1,0)"},
    });
}

TEST(RibTokeniserTest, TokensLongerThanTheBufferSurvive) {
    TemporaryDirectory directory;
    String long_string = "\"" + String(40000, 'x') + "\"";
    String text = "A " + long_string + " " + String(20000, '7') + "\nB";
    RibTokeniser tokeniser(directory.Write("long.rib", text));
    EXPECT_EQ(tokeniser.Next(true).text, "A");
    EXPECT_EQ(tokeniser.Next(true).text, long_string);
    EXPECT_EQ(tokeniser.Next(true).text, String(20000, '7'));
    EXPECT_EQ(tokeniser.Next(true).text, "B");
}

// Numbers of every shape across many buffer refills, with every separator:
// the texts, kinds and lines come out as written.
TEST(RibTokeniserTest, NumbersAcrossBufferBoundaries) {
    const char* shapes[] = {"7", "-12.5", "+3.", ".25", "6e2", "-1.5E-3", "0", "123456789012345678901234"};
    const char* separators[] = {" ", "  \t", "\n", "]", "[", " \r\n", "\"s\""};
    String text;
    std::vector<std::pair<String, int>> expected;  // number texts and their lines
    int line = 1;
    for (int i = 0; i < 40000; ++i) {
        String number = shapes[i % 8];
        if (i % 3 == 0) number += String(i);
        text += number;
        expected.push_back({number, line});
        const String separator = separators[(i / 8) % 7];
        text += separator;
        if (separator.find('\n') != String::npos) ++line;
    }
    TemporaryDirectory directory;
    RibTokeniser tokeniser(directory.Write("numbers.rib", text));
    std::size_t at = 0;
    for (Tokeniser::Token token = tokeniser.Next(false); token.type != RibTokeniser::END; token = tokeniser.Next(false)) {
        if (token.type != RibTokeniser::NUMBER) continue;
        ASSERT_LT(at, expected.size());
        ASSERT_EQ(token.text, expected[at].first) << "number " << at;
        ASSERT_EQ(token.line, expected[at].second) << "number " << at;
        ++at;
    }
    EXPECT_EQ(at, expected.size());
}

// A path that cannot be read (a directory) is named in the error, which is
// never a syntax error nor the end of the process.
TEST(RibTokeniserTest, UnreadableInputRaises) {
    TemporaryDirectory directory;
    String path = directory.Write("x", "");
    path.resize(path.size() - 2);  // the directory itself is refused as it opens
    try {
        RibTokeniser tokeniser(path);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not open input stream: " + path);
    }
    try {
        // Process memory opens but cannot be read at its start: the path is
        // named as it opens, not later by the scanner.
        RibTokeniser tokeniser("/proc/self/mem");
        tokeniser.Next(false);
        FAIL();
    } catch (const SyntaxException&) {
        FAIL() << "not a syntax error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not open input stream: /proc/self/mem");
    }
}

// Tokens of megabytes scan in time linear in their length (the benchmark
// measures it); here they must come through whole.
TEST(RibTokeniserTest, MegabyteTokensScanWhole) {
    TemporaryDirectory directory;
    const std::size_t size = 8 << 20;
    String literal = "\"" + String(size, 's') + "\"";
    String text = "A " + literal + "\n# " + String(size, 'c') + "\nB #" + String(size, 'd') + "\nC";
    RibTokeniser tokeniser(directory.Write("big.rib", text));
    EXPECT_EQ(tokeniser.Next(true).text, "A");
    Tokeniser::Token token = tokeniser.Next(true);
    EXPECT_EQ(token.text.size(), literal.size());
    EXPECT_TRUE(token.text == literal);
    token = tokeniser.Next(true);
    EXPECT_EQ(token.text, "B");
    EXPECT_EQ(token.line, 3);
    token = tokeniser.Next(true);
    EXPECT_EQ(token.text, "C");
    EXPECT_EQ(token.line, 4);
}

TEST(RibTokeniserTest, MissingFileRaises) {
    TemporaryDirectory directory;
    String path = directory.Write("x", "") + ".missing";
    try {
        RibTokeniser tokeniser(path);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not open input stream: " + path);
    }
}

}  // namespace
}  // namespace Nelo
