/*
 * Checks the Tokeniser base through TestTokeniser, built either from a text or from a file path.
 * The tests cover scanning with lines and columns, the end of input, push-back, recording, type
 * names, helpers that expect a certain token, located errors and warnings, line markers, lines
 * that stop at INT_MAX, the position counters, reading files across buffer boundaries, input
 * failures and PrintTokens. Each location has the form "(name : line,column)". A text input is
 * named "String: " followed by the text itself, and a file is named "File: " followed by its path.
 */
#include "base/tokeniser.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "base/tests/test_tokeniser.h"
#include "core/errors.h"
#include "core/memory_stream.h"

namespace Nelo {
namespace {
namespace tokeniser_test {

using Token = Tokeniser::Token;
using K = TestTokeniser::Kind;

// A fresh directory, removed with everything in it at the end of the test.
class TemporaryDirectory {
public:
    // Unlike a fixture, a constructor cannot use ASSERT, so a failed mkdtemp throws and the test
    // stops.
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nelo_tokeniser_XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string Write(const std::string& name, const std::string& text) const {
        std::filesystem::path file = path_ / name;
        // Parent directories are created first, so nested names such as "scene/x.sl" work.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// The located message of the syntax error that body raises.
template <typename Body>
std::string SyntaxMessage(Body body) {
    try {
        // Any exception other than SyntaxException passes to the caller.
        body();
    } catch (const SyntaxException& e) {
        return e.Message();
    }
    return "(no syntax error)";
}

std::vector<Token> AllTokens(Tokeniser& tokeniser) {
    std::vector<Token> tokens;
    for (Token token = tokeniser.Next(false); token.type != 0; token = tokeniser.Next(false)) tokens.push_back(token);
    return tokens;
}

TEST(TokeniserTest, ScansTokensWithTextAndLine) {
    TestTokeniser tokeniser("object(a, \"b\\\"c\") {\n  -.5e3 x-1\r\n}", false);
    std::vector<Token> expected = {
        {K::KEYWORD, "object", 1},  {K::PUNCTUATION, "(", 1}, {K::KEYWORD, "a", 1},
        {K::PUNCTUATION, ",", 1},   {K::LITTERAL, "\"b\\\"c\"", 1}, {K::PUNCTUATION, ")", 1},
        {K::STRUCTURE, "{", 1},     {K::NUMBER, "-.5e3", 2},  {K::KEYWORD, "x", 2},
        {K::NUMBER, "-1", 2},       {K::STRUCTURE, "}", 3},
    };
    EXPECT_EQ(AllTokens(tokeniser), expected);
    EXPECT_EQ(tokeniser.Line(), 3);
    // End of input is not sticky: it comes back on every call.
    EXPECT_EQ(tokeniser.Next(false), (Token{0, "", 3}));
    EXPECT_EQ(tokeniser.Next(false), (Token{0, "", 3}));
}

TEST(TokeniserTest, EndOfInput) {
    TestTokeniser empty("", false);
    // An empty text is named "String: " with nothing after it, which is why the message shows two
    // blanks before the colon.
    EXPECT_EQ(empty.Next(false), (Token{0, "", 1}));
    EXPECT_EQ(SyntaxMessage([&] { empty.Next(true); }), "Unexpected end of input (String:  : 1,0)");
    TestTokeniser one("a", false);
    // The comma operator runs both calls in order. The second one meets the end after "a" has been
    // consumed, at column 1.
    EXPECT_EQ(SyntaxMessage([&] { one.NextOfType(K::KEYWORD), one.NextOfType(K::KEYWORD); }),
              "Unexpected end of input (String: a : 1,1)");
    TestTokeniser two("a", false);
    EXPECT_EQ(SyntaxMessage([&] { two.Next(true), two.NextMatching(K::PUNCTUATION, ")"); }),
              "Unexpected end of input (String: a : 1,1)");
}

// Pushed-back tokens come back, last pushed first, before anything more is scanned.
TEST(TokeniserTest, PushBackIsLastInFirstOut) {
    TestTokeniser tokeniser("a b c", false);
    Token a = tokeniser.Next(true);
    Token b = tokeniser.Next(true);
    tokeniser.PushBack(a);
    tokeniser.PushBack(b);
    EXPECT_EQ(tokeniser.Next(true).text, "b");
    EXPECT_EQ(tokeniser.Next(true).text, "a");
    EXPECT_EQ(tokeniser.Next(true).text, "c");
    // Pushing back does not move the position.
    Token later{K::KEYWORD, "z", 99};
    tokeniser.PushBack(later);
    EXPECT_EQ(tokeniser.Next(true), later);
    EXPECT_EQ(tokeniser.Line(), 1);
    EXPECT_EQ(tokeniser.Column(), 5);
}

// While recording is on, each token that Next returns is appended, and PushBack removes the last
// one appended. So c, returned twice, is recorded once. Later, d comes back from the push-back
// stack while recording is still on, so it is recorded. e, scanned after recording is turned off,
// is not.
TEST(TokeniserTest, RecordsReturnedTokensAndDropsPushedBackOnes) {
    TestTokeniser tokeniser("a b c d e", false);
    EXPECT_FALSE(tokeniser.IsRecording());
    tokeniser.Next(true);  // a: recording is off
    tokeniser.SetRecording(true);
    tokeniser.Next(true);                    // b
    tokeniser.PushBack(tokeniser.Next(true));  // c delivered, then handed back
    tokeniser.Next(true);                    // c again, from the push-back stack
    std::vector<Token> expected = {{K::KEYWORD, "b", 1}, {K::KEYWORD, "c", 1}};
    EXPECT_EQ(tokeniser.RecordedTokens(), expected);

    // The owner empties the list; a push-back then has nothing to drop.
    tokeniser.RecordedTokens().clear();
    Token d = tokeniser.Next(true);
    tokeniser.RecordedTokens().clear();
    tokeniser.PushBack(d);
    EXPECT_TRUE(tokeniser.RecordedTokens().empty());
    EXPECT_EQ(tokeniser.Next(true).text, "d");
    tokeniser.SetRecording(false);
    tokeniser.Next(true);  // e
    tokeniser.Next(false);
    ASSERT_EQ(tokeniser.RecordedTokens().size(), 1u);
    EXPECT_EQ(tokeniser.RecordedTokens()[0].text, "d");
}

TEST(TokeniserTest, TypeNames) {
    TestTokeniser tokeniser("", false);
    EXPECT_EQ(tokeniser.TypeName(0), "END");
    EXPECT_EQ(tokeniser.TypeName(K::STRUCTURE), "STRUCTURE");
    // Every index with no registered name, negative ones included, gives "TYPE_" followed by the
    // number.
    EXPECT_EQ(tokeniser.TypeName(6), "TYPE_6");
    EXPECT_EQ(tokeniser.TypeName(7), "TYPE_7");
    EXPECT_EQ(tokeniser.TypeName(258), "TYPE_258");
    EXPECT_EQ(tokeniser.TypeName(-1), "TYPE_-1");
}

// The location comes after the consumed token. For example, "12" gives 1,2, and "a\n," gives 2,1.
// A scanner error reports the column where the bad character starts, as in "a @" at 1,2. The text
// given to SyntaxError is printed literally, not used as a format.
TEST(TokeniserTest, ExpectHelpersRaiseLocatedErrors) {
    struct Case {
        const char* input;
        std::function<void(Tokeniser&)> call;
        const char* message;
    } cases[] = {
        {"12", [](Tokeniser& t) { t.NextOfType(K::KEYWORD); }, "Expected a KEYWORD not a NUMBER (String: 12 : 1,2)"},
        {"a\n,", [](Tokeniser& t) { t.Next(true), t.NextMatching(K::PUNCTUATION, ")"); },
         "Expected ) not , (String: a\n, : 2,1)"},
        // The same text of another type does not match either.
        {"\")\"", [](Tokeniser& t) { t.NextMatching(K::PUNCTUATION, "\")\""); },
         "Expected \")\" not \")\" (String: \")\" : 1,3)"},
        {"a @", [](Tokeniser& t) { t.Next(true), t.Next(true); }, "Syntax error at or near: @ (String: a @ : 1,2)"},
        {"x", [](Tokeniser& t) { t.SyntaxError("Bad %s %d"); }, "Bad %s %d (String: x : 1,0)"},
    };
    for (const Case& c : cases) {
        TestTokeniser tokeniser(c.input, false);
        EXPECT_EQ(SyntaxMessage([&] { c.call(tokeniser); }), c.message) << c.input;
    }
    TestTokeniser tokeniser("ok", false);
    EXPECT_EQ(tokeniser.NextOfType(K::KEYWORD).text, "ok");
    TestTokeniser matching(")", false);
    EXPECT_EQ(matching.NextMatching(K::PUNCTUATION, ")").text, ")");
}

TEST(TokeniserTest, SyntaxExceptionCarriesPosition) {
    TestTokeniser tokeniser("a\n  b ~", false);
    try {
        AllTokens(tokeniser);
        FAIL();
    } catch (const SyntaxException& e) {
        EXPECT_EQ(e.Message(), "Syntax error at or near: ~ (String: a\n  b ~ : 2,4)");
        EXPECT_EQ(e.Line(), 2);
        EXPECT_EQ(e.Column(), 4);
        EXPECT_EQ(e.File(), "String: a\n  b ~");
    }
}

TEST(TokeniserTest, SyntaxWarningPrintsLocatedTextLiterally) {
    TestTokeniser tokeniser("x", false);
    ::testing::internal::CaptureStderr();
    tokeniser.SyntaxWarning("odd %s");
    // A warning goes to standard error with a "Warning: " prefix and the location, and it does not
    // consume any input.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: odd %s (String: x : 1,0)\n");
    EXPECT_EQ(tokeniser.Next(true).text, "x");
}

TEST(TokeniserTest, LineMarkerSetsNameAndLine) {
    struct Case {
        const char* marker;
        const char* name;
        int line;
    } cases[] = {
        {"# 40 \"lib/light.sl\"\n", "lib/light.sl", 40},
        {"# 7 \"a.sl\" 2\n", "a.sl", 7},        // the preprocessor's flags are ignored
        {"# 1 \"a.sl\" 1 3 4\n", "a.sl", 1},
        {"#7 \"a.sl\"\n", "a.sl", 7},           // no blank after "#"
        {"# 3 \"my file.sl\"\n", "my file.sl", 3},
        {"#  12   \"x.c\"  \n", "x.c", 12},
        {"# \"a.sl\"\n", "a.sl", 0},            // no number
        {"# 5 \"\"\n", "", 5},
        {"# 5\n", "", 5},                       // no name
        {"# 5 \"open\n", "open", 5},            // no closing quote: up to the line end
        {"# 99999999999 \"big\"\n", "big", 2147483647},
    };
    for (const Case& c : cases) {
        TestTokeniser tokeniser("", false);
        // Setting a non-zero column first makes it visible that the marker resets the column to 0.
        tokeniser.AdvanceColumn(4);
        tokeniser.LineMarker(c.marker);
        EXPECT_EQ(tokeniser.Name(), c.name) << c.marker;
        EXPECT_EQ(tokeniser.Line(), c.line) << c.marker;
        EXPECT_EQ(tokeniser.Column(), 0) << c.marker;
    }
}

// The number in a marker applies to the line after the marker, so an error one line later reports
// that number plus one.
TEST(TokeniserTest, ScannedLineMarkersLocateLaterTokensAndErrors) {
    struct Case {
        const char* input;
        int line;     // of the token b
        const char* error;
    } cases[] = {
        {"a\n# 40 \"lib/light.sl\"\nb\n@", 40, "Syntax error at or near: @ (lib/light.sl : 41,0)"},
        {"# 3 \"my file.sl\"\nb @", 3, "Syntax error at or near: @ (my file.sl : 3,2)"},
        {"#7 \"a.sl\" 2\nb\n@", 7, "Syntax error at or near: @ (a.sl : 8,0)"},
        // Not a marker: a tab breaks the pattern, so the line is a comment.
        {"#\t7 \"a.sl\"\nb\n@", 2, "Syntax error at or near: @ (String: #\t7 \"a.sl\"\nb\n@ : 3,0)"},
    };
    for (const Case& c : cases) {
        TestTokeniser tokeniser(c.input, false);
        Token b;
        do b = tokeniser.Next(true);
        while (b.text != "b");
        EXPECT_EQ(b.line, c.line) << c.input;
        EXPECT_EQ(SyntaxMessage([&] { AllTokens(tokeniser); }), c.error) << c.input;
    }
}

// Every scanner: the line stops at the largest int, and control bytes in
// the offending text are written escaped so that the location follows.
TEST(TokeniserTest, LinesSaturateAndControlBytesAreEscaped) {
    EXPECT_EQ(SyntaxMessage([] {
                  TestTokeniser tokeniser("# 2147483647 \"x.sl\"\n\n\n@", false);
                  AllTokens(tokeniser);
              }),
              "Syntax error at or near: @ (x.sl : 2147483647,0)");
    TestTokeniser tokeniser("", false);
    tokeniser.SetFile("f.sl", INT_MAX);
    // Line ends after INT_MAX do not move the line any further.
    tokeniser.Advance("\n\n");
    EXPECT_EQ(tokeniser.Line(), INT_MAX);
    // The explicit length keeps the embedded NUL. Bytes below 0x20 and the byte 0x7f are written
    // as \xNN, while 0x80 passes through unchanged.
    EXPECT_EQ(SyntaxMessage([&] { tokeniser.SyntaxErrorNear(String("a\0\x01\x1f\x7f\x80 b", 8)); }),
              "Syntax error at or near: a\\x00\\x01\\x1f\\x7f\x80 b (f.sl : 2147483647,0)");
}

TEST(TokeniserTest, AdvanceCountsLinesAndColumns) {
    TestTokeniser tokeniser("", false);
    tokeniser.AdvanceColumn(3);
    tokeniser.Advance("a\r\nb");
    EXPECT_EQ(tokeniser.Line(), 2);
    EXPECT_EQ(tokeniser.Column(), 1);
    tokeniser.Advance("\tx");
    EXPECT_EQ(tokeniser.Column(), 3);
    // SetFile sets the name and the line and also resets the column to 0.
    tokeniser.SetFile("f", 10);
    EXPECT_EQ(tokeniser.Name(), "f");
    EXPECT_EQ(tokeniser.Line(), 10);
    EXPECT_EQ(tokeniser.Column(), 0);
}

TEST(TokeniserTest, ReadsFilesAndNamesThem) {
    TemporaryDirectory directory;
    std::string path = directory.Write("scene/x.sl", "a\nb ~");
    TestTokeniser tokeniser(path, true);
    EXPECT_EQ(tokeniser.Name(), "File: " + path);
    EXPECT_EQ(SyntaxMessage([&] { AllTokens(tokeniser); }),
              "Syntax error at or near: ~ (File: " + path + " : 2,2)");

    // Longer than one input buffer, and a token across the buffer boundary.
    std::string text(FLEX_BUFFER_SIZE - 2, ' ');
    text += "word\nnext";
    std::string long_path = directory.Write("long.txt", text);
    TestTokeniser long_tokeniser(long_path, true);
    std::vector<Token> expected = {{K::KEYWORD, "word", 1}, {K::KEYWORD, "next", 2}};
    EXPECT_EQ(AllTokens(long_tokeniser), expected);
}

// Every scanner refills its buffer through the shared support: tokens many
// buffers long come through whole, with the lines around them counted.
TEST(TokeniserTest, TokensManyBuffersLongComeThroughWhole) {
    TemporaryDirectory directory;
    const std::string word(3 << 20, 'w');
    const std::string literal = "\"" + std::string(3 << 20, 's') + "\"";
    std::string path = directory.Write("long.txt", "# " + std::string(3 << 20, 'c') + "\n" + word + "\n" + literal + " x");
    TestTokeniser tokeniser(path, true);
    std::vector<Token> expected = {{K::KEYWORD, word, 2}, {K::LITTERAL, literal, 3}, {K::KEYWORD, "x", 3}};
    // EXPECT_TRUE with == avoids printing megabytes of token text when the check fails.
    EXPECT_TRUE(AllTokens(tokeniser) == expected);
}

TEST(TokeniserTest, InputFailuresRaiseExceptions) {
    TemporaryDirectory directory;
    std::string missing = directory.Path() + "/missing.sl";
    try {
        TestTokeniser tokeniser(missing, true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not open input stream: " + missing);
    }
    // A directory is refused as it opens.
    try {
        TestTokeniser tokeniser(directory.Path(), true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not open input stream: " + directory.Path());
    }
    // Process memory opens but cannot be read at its start: flex's fatal
    // error must not end the process.
    try {
        TestTokeniser tokeniser("/proc/self/mem", true);
        tokeniser.Next(false);
        FAIL();
    } catch (const SyntaxException&) {
        FAIL() << "not a syntax error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "input in flex scanner failed");
    }
}

TEST(TokeniserTest, PrintTokensDumpsTheRestOfTheInput) {
    TestTokeniser tokeniser("a 1\n\"s\"\n# 9 \"f.sl\"\nb", false);
    StringOutputStream output;
    tokeniser.PrintTokens(output);
    // A line number is printed only when a token's line differs from the line printed last, which
    // starts as 1. A marker prints FILE with its name, and the line count then continues from the
    // marker's number.
    EXPECT_EQ(output.String(),
              "\tKEYWORD: a\n"
              "\tNUMBER: 1\n"
              "2:\tLITTERAL: \"s\"\n"
              "FILE: f.sl\n"
              "9:\tKEYWORD: b\n");
    // PrintTokens has consumed the whole input, so the next call returns END.
    EXPECT_EQ(tokeniser.Next(false).type, 0);
}

}  // namespace tokeniser_test
}  // namespace
}  // namespace Nelo
