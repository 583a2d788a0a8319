/*
 * Checks StructuredTokeniser, a scanner that reads from an istream or from a file path. The tests
 * cover its kind names, how text splits into tokens by longest match, line counting and "# N
 * \"file\"" line markers, the characters it rejects, files that cannot be opened, empty input, and
 * streams that fail while being read. AllTokens gathers tokens until a token of type 0 (END) comes
 * back. SyntaxMessage returns the message of the first SyntaxException, or a fixed text if none is
 * raised.
 */
#include "base/structured_tokeniser.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/errors.h"

namespace Nelo {
namespace {
namespace structured_tokeniser_test {

using Token = Tokeniser::Token;
using K = StructuredTokeniser::Kind;

std::vector<Token> AllTokens(Tokeniser& tokeniser) {
    std::vector<Token> tokens;
    // With false, the end of input returns a token of type 0 instead of raising an error, and that
    // ends the loop.
    for (Token token = tokeniser.Next(false); token.type != 0; token = tokeniser.Next(false)) tokens.push_back(token);
    return tokens;
}

std::vector<Token> TokensOf(const std::string& text) {
    std::istringstream input(text);
    StructuredTokeniser tokeniser(&input);
    return AllTokens(tokeniser);
}

std::string SyntaxMessage(const std::string& text) {
    std::istringstream input(text);
    StructuredTokeniser tokeniser(&input);
    try {
        AllTokens(tokeniser);
    } catch (const SyntaxException& e) {
        return e.Message();
    }
    return "(no syntax error)";
}

TEST(StructuredTokeniser, RegistersTheKindNamesInOrder) {
    std::istringstream input;
    StructuredTokeniser tokeniser(&input);
    const char* names[] = {"END", "NUMBER", "LITTERAL", "KEYWORD", "PUNCTUATION", "STRUCTURE"};
    for (int kind = 0; kind < 6; ++kind) EXPECT_EQ(tokeniser.TypeName(kind), names[kind]);
    EXPECT_EQ(tokeniser.Name(), "Input Stream");
    EXPECT_EQ(tokeniser.Line(), 1);
}

struct ScanCase {
    const char* input;
    std::vector<Token> expected;  // with the line of each token
};

// A sign joins the number after it, as in "x-1", which gives x and -1. "1e" gives 1 and e, and
// "1.2.3" gives 1.2 and .3. "//" is two slashes, not a comment. "#" starts a comment only at the
// start of a line, after blanks, and only when a line end follows. A quote with no closing quote
// on its line is punctuation. When a later escaped quote exists, the longest match ends at that
// quote.
TEST(StructuredTokeniser, ScansByLongestMatchInRuleOrder) {
    const ScanCase cases[] = {
        {"object(a, b) {\n",
         {{K::KEYWORD, "object", 1}, {K::PUNCTUATION, "(", 1}, {K::KEYWORD, "a", 1}, {K::PUNCTUATION, ",", 1},
          {K::KEYWORD, "b", 1}, {K::PUNCTUATION, ")", 1}, {K::STRUCTURE, "{", 1}}},
        {"+5 -.5e3 1.e+2 5. .", {{K::NUMBER, "+5", 1}, {K::NUMBER, "-.5e3", 1}, {K::NUMBER, "1.e+2", 1},
                                 {K::NUMBER, "5.", 1}, {K::PUNCTUATION, ".", 1}}},
        {"x-1 1e 1.2.3 - +",
         {{K::KEYWORD, "x", 1}, {K::NUMBER, "-1", 1}, {K::NUMBER, "1", 1}, {K::KEYWORD, "e", 1},
          {K::NUMBER, "1.2", 1}, {K::NUMBER, ".3", 1}, {K::PUNCTUATION, "-", 1}, {K::PUNCTUATION, "+", 1}}},
        {"a // note\nb", {{K::KEYWORD, "a", 1}, {K::KEYWORD, "b", 2}}},
        {"//abc", {{K::PUNCTUATION, "/", 1}, {K::PUNCTUATION, "/", 1}, {K::KEYWORD, "abc", 1}}},
        {"\t# a comment\nx", {{K::KEYWORD, "x", 2}}},
        {"# last line without line feed",
         {{K::PUNCTUATION, "#", 1}, {K::KEYWORD, "last", 1}, {K::KEYWORD, "line", 1}, {K::KEYWORD, "without", 1},
          {K::KEYWORD, "line", 1}, {K::KEYWORD, "feed", 1}}},
        {"a#b", {{K::KEYWORD, "a", 1}, {K::PUNCTUATION, "#", 1}, {K::KEYWORD, "b", 1}}},
        {"\"ab\\\"c\"", {{K::LITTERAL, "\"ab\\\"c\"", 1}}},
        {"\"x\ny", {{K::PUNCTUATION, "\"", 1}, {K::KEYWORD, "x", 1}, {K::KEYWORD, "y", 2}}},
        {"\"a\\\"b\\\" c\n", {{K::LITTERAL, "\"a\\\"b\\\"", 1}, {K::KEYWORD, "c", 1}}},
        {"a\r\nb\r\n", {{K::KEYWORD, "a", 1}, {K::KEYWORD, "b", 2}}},
        {"{ } ; = [ ] |", {{K::STRUCTURE, "{", 1}, {K::STRUCTURE, "}", 1}, {K::PUNCTUATION, ";", 1},
                           {K::PUNCTUATION, "=", 1}, {K::PUNCTUATION, "[", 1}, {K::PUNCTUATION, "]", 1},
                           {K::PUNCTUATION, "|", 1}}},
        {"_a1 \"x#y\" # not a comment", {{K::KEYWORD, "_a1", 1}, {K::LITTERAL, "\"x#y\"", 1},
                                        {K::PUNCTUATION, "#", 1}, {K::KEYWORD, "not", 1},
                                        {K::KEYWORD, "a", 1}, {K::KEYWORD, "comment", 1}}},
        {"", {}},
    };
    // Tokens compare equal only when type, text and line all match.
    for (const ScanCase& row : cases) EXPECT_EQ(TokensOf(row.input), row.expected) << row.input;
}

TEST(StructuredTokeniser, CountsLinesAndHonoursLineMarkers) {
    std::istringstream input("object(a, b) {\n");
    StructuredTokeniser plain(&input);
    AllTokens(plain);
    // The final line end has been consumed, so the line has already moved to 2.
    EXPECT_EQ(plain.Line(), 2);

    std::istringstream marked("# 12 \"x.c\"\nfoo\n@");
    StructuredTokeniser tokeniser(&marked);
    Token foo = tokeniser.Next(true);
    // The marker names the file and gives the line after it the number 12. The error on the next
    // line is then reported at 13.
    EXPECT_EQ(foo, (Token{K::KEYWORD, "foo", 12}));
    EXPECT_EQ(tokeniser.Name(), "x.c");
    try {
        tokeniser.Next(true);
        FAIL() << "no error for @";
    } catch (const SyntaxException& e) {
        EXPECT_EQ(e.Message(), "Syntax error at or near: @ (x.c : 13,0)");
    }

    // A marker with a carriage-return line end is still a marker.
    std::istringstream crlf("# 7 \"y.c\"\r\nbar");
    StructuredTokeniser with_cr(&crlf);
    EXPECT_EQ(with_cr.Next(true), (Token{K::KEYWORD, "bar", 7}));
    EXPECT_EQ(with_cr.Name(), "y.c");
}

TEST(StructuredTokeniser, RejectsCharactersOutsideItsClasses) {
    for (const char* character : {"@", "~", "'", "`", "\xe9"})
        EXPECT_EQ(SyntaxMessage(std::string("a\n") + character),
                  std::string("Syntax error at or near: ") + character + " (Input Stream : 2,0)");
    // Control bytes are written escaped.
    EXPECT_EQ(SyntaxMessage("a\n\x7f"), "Syntax error at or near: \\x7f (Input Stream : 2,0)");
    EXPECT_EQ(SyntaxMessage("a\n\x01"), "Syntax error at or near: \\x01 (Input Stream : 2,0)");
    // Bytes past ASCII are ordinary inside comments and string literals.
    EXPECT_EQ(TokensOf("# caf\xc3\xa9\n\"caf\xc3\xa9\""), (std::vector<Token>{{K::LITTERAL, "\"caf\xc3\xa9\"", 2}}));
}

// Each test gets its own directory, made by mkdtemp and removed with all its files in TearDown. A
// failure to remove it is ignored rather than thrown.
class StructuredFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "nelo_structured_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it must be given the string's writable
        // buffer.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = (directory_ / name).string();
        // Binary mode keeps the line ends exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::filesystem::path directory_;
};

TEST_F(StructuredFiles, NamesTheFileByItsPath) {
    std::string path = Write("a.var", "a\n\nb $");
    StructuredTokeniser tokeniser{String(path)};
    EXPECT_EQ(tokeniser.Name(), path);
    EXPECT_EQ(tokeniser.Next(true), (Token{K::KEYWORD, "a", 1}));
    EXPECT_EQ(tokeniser.Next(true), (Token{K::KEYWORD, "b", 3}));
    EXPECT_EQ(tokeniser.Next(true), (Token{K::PUNCTUATION, "$", 3}));
    EXPECT_EQ(tokeniser.Next(false).type, K::END);
    EXPECT_EQ(tokeniser.Next(false).type, K::END);
}

TEST_F(StructuredFiles, AFileThatCannotBeOpenedRaises) {
    // Both a missing file and a directory must fail as they are opened, with the same message.
    for (const std::string& path : {(directory_ / "missing.var").string(), directory_.string()}) {
        try {
            StructuredTokeniser tokeniser{String(path)};
            ADD_FAILURE() << "opened " << path;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Could not open input stream: " + path);
        }
    }
}

// No input must never mean the process's standard input: with a pipe that
// holds a token on standard input, the tokeniser still reads nothing.
TEST(StructuredTokeniser, NoInputNeverReadsStandardInput) {
    std::istringstream stand_in("stolen\n");
    std::streambuf* saved = std::cin.rdbuf(stand_in.rdbuf());
    // An empty path gives the name "" and a null stream gives "Input Stream", and both return END
    // straight away.
    StructuredTokeniser from_path{String()};
    StructuredTokeniser from_null(static_cast<std::istream*>(nullptr));
    Token path_token = from_path.Next(false);
    Token null_token = from_null.Next(false);
    std::cin.rdbuf(saved);

    EXPECT_EQ(path_token.type, K::END);
    EXPECT_EQ(null_token.type, K::END);
    EXPECT_EQ(from_path.Name(), "");
    EXPECT_EQ(from_null.Name(), "Input Stream");
}

// A stream that fails while the scanner reads it: the scanner's fatal error
// comes back as an exception instead of ending the process.
class FailingBuffer : public std::streambuf {
protected:
    // The first attempt to fill the buffer throws, so the very first scan fails.
    int_type underflow() override { throw std::ios_base::failure("device gone"); }
};

TEST(StructuredTokeniser, ReadFailureRaisesAnException) {
    FailingBuffer buffer;
    std::istream input(&buffer);
    StructuredTokeniser tokeniser(&input);
    try {
        tokeniser.Next(false);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "input in flex scanner failed");
    }
}

}  // namespace structured_tokeniser_test
}  // namespace
}  // namespace Nelo
