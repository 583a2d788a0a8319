#include "rib/rib_tokeniser.h"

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
    };
    TemporaryDirectory directory;
    for (const ScanCase& c : cases) EXPECT_EQ(Tokens(directory, c.text), c.tokens) << c.text;
}

TEST(RibTokeniserTest, EndIsSticky) {
    TemporaryDirectory directory;
    RibTokeniser tokeniser(directory.Write("a.rib", "A"));
    EXPECT_EQ(tokeniser.Next(false).type, RibTokeniser::KEYWORD);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tokeniser.Next(false).type, RibTokeniser::END);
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

TEST(RibTokeniserTest, ErrorsAreLocatedThroughLineMarkers) {
    TemporaryDirectory directory;
    const String file = "File: " + directory.Write("bad.rib", "") ;
    const ScanCase cases[] = {
        {"A\n  B ;", "Syntax error at or near: ; (@ : 2,0)"},
        {"# 12 \"scene.rib\"\n%", "Syntax error at or near: % (scene.rib : 12,0)"},
        {"A\n# 7 \"x.rib\" 1 2 \nA\n# 40 \"y.rib\"\n\n?", "Syntax error at or near: ? (y.rib : 41,0)"},
        // Not a line marker: a tab, two trailing numbers, a missing quote.
        {"#\t3 \"x.rib\"\n!", "Syntax error at or near: ! (@ : 2,0)"},
        {"# 3 \"x.rib\" 1 2\n!", "Syntax error at or near: ! (@ : 2,0)"},
        {"# 3 \"x.rib\n!", "Syntax error at or near: ! (@ : 2,0)"},
        {" # 3 \"x.rib\"\n!", "Syntax error at or near: ! (@ : 2,0)"},
        {"A # late", "Syntax error at or near: # (@ : 1,0)"},
        {"\"open\nA", "Syntax error at or near: \" (@ : 1,0)"},
        {"+ 1", "Syntax error at or near: + (@ : 1,0)"},
        {"1\n+.x", "Syntax error at or near: + (@ : 2,0)"},
        {"1e+", "Syntax error at or near: + (@ : 1,0)"},
        {"7E-\n", "Syntax error at or near: - (@ : 1,0)"},
        {"-", "Syntax error at or near: - (@ : 1,0)"},
        {"\"never closed", "Syntax error at or near: \" (@ : 1,0)"},
        {"A\n\n.", "Syntax error at or near: . (@ : 3,0)"},
        {"\xc3\xa9", "Syntax error at or near: \xc3 (@ : 1,0)"},
    };
    for (const ScanCase& c : cases) {
        String expected = c.tokens;
        ReplaceAll(expected, "@", file);
        EXPECT_EQ(ScanError(directory, "bad.rib", c.text), expected) << c.text;
    }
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

// A fatal scanner error is an exception, never the end of the process.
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
        // Process memory opens but cannot be read at its start.
        RibTokeniser tokeniser("/proc/self/mem");
        tokeniser.Next(false);
        FAIL();
    } catch (const SyntaxException&) {
        FAIL() << "not a syntax error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "input in flex scanner failed");
    }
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
