/*
 * Tests a scanner that turns shader source, given as text or read from a named file, into numbered
 * tokens with their text, line and column. `ScanAll` pulls tokens with `Next` until the type-0 end
 * token, and `ExpectTokens` compares them with per-case tables of expected type and text. Other
 * tests read `Line` and `Column` after a set number of `Next` calls, catch the located
 * `SyntaxException` raised for a character that starts no token, and check that the end token
 * repeats. The file tests write or pick inputs in a scratch directory and expect open and read
 * failures to arrive as exceptions.
 */
#include "language/rsl/rsl_tokeniser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"

namespace Nelo {
namespace {
namespace rsl_tokeniser_test {

// Expected type number and text of one token, written as literals in the case tables.
struct Scanned {
    int type;
    const char* text;
};

// Every token of the source up to the end of the input (not included).
std::vector<Tokeniser::Token> ScanAll(const String& source) {
    // With false the first argument is the source text itself; with true it is a file path, as the
    // file tests use it.
    RslTokeniser tokeniser(source, false);
    std::vector<Tokeniser::Token> tokens;
    // Type 0 marks the end of input; the loop stops there, so the end token is never stored and
    // its repetition cannot loop forever.
    for (Tokeniser::Token token = tokeniser.Next(false); token.type != 0; token = tokeniser.Next(false))
        tokens.push_back(token);
    return tokens;
}

struct TokenCase {
    const char* source;
    std::vector<Scanned> tokens;
};

void ExpectTokens(const TokenCase& c) {
    std::vector<Tokeniser::Token> tokens = ScanAll(c.source);
    // ASSERT rather than EXPECT, so a count mismatch stops the case before the loop indexes past
    // the shorter vector.
    ASSERT_EQ(tokens.size(), c.tokens.size()) << c.source;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].type, c.tokens[i].type) << c.source << " token " << i;
        EXPECT_EQ(tokens[i].text, c.tokens[i].text) << c.source << " token " << i;
    }
}

// Splits shown here: "1.5.2" gives "1.5" then ".2" because a number takes one point; "0X1F" gives
// "0" and a name because a capital X is not taken as a hex prefix; "-10UL" and "1e" leave their
// trailing letters as a name. Keywords match only whole words, so "surfaces" and "iffy" stay
// names. A preprocessor line is one token that includes its line feed and any backslash-continued
// lines.
TEST(RslTokeniserTest, SourcesScanIntoTokenNumbers) {
    const TokenCase cases[] = {
        {"surface s(){}", {{269, "surface"}, {261, "s"}, {280, "("}, {281, ")"}, {282, "{"}, {283, "}"}}},
        {"Cs*=2;", {{261, "Cs"}, {287, "*="}, {258, "2"}, {278, ";"}}},
        {"a.b", {{261, "a"}, {293, "."}, {261, "b"}}},
        {"1.5.2", {{258, "1.5"}, {258, ".2"}}},
        {"-.5e+2 1.0F 1e-3 0x1f 0xAb 7UL 7U 7L 2.",
         {{258, "-.5e+2"}, {258, "1.0F"}, {258, "1e-3"}, {258, "0x1f"}, {258, "0xAb"}, {258, "7UL"}, {258, "7U"},
          {258, "7L"}, {258, "2."}}},
        {"-10UL", {{258, "-10"}, {261, "UL"}}},
        {"0X1F", {{258, "0"}, {261, "X1F"}}},
        {"1e", {{258, "1"}, {261, "e"}}},
        {"surface displacement light varying uniform float color normal vector point matrix if else",
         {{269, "surface"}, {270, "displacement"}, {271, "light"}, {267, "varying"}, {268, "uniform"},
          {272, "float"}, {273, "color"}, {274, "normal"}, {275, "vector"}, {276, "point"}, {277, "matrix"},
          {265, "if"}, {266, "else"}}},
        {"solar illuminate ambience", {{294, "solar"}, {294, "illuminate"}, {294, "ambience"}}},
        {"surfaces iffy lighting string void output return for while illuminance _x9",
         {{261, "surfaces"}, {261, "iffy"}, {261, "lighting"}, {261, "string"}, {261, "void"}, {261, "output"},
          {261, "return"}, {261, "for"}, {261, "while"}, {261, "illuminance"}, {261, "_x9"}}},
        {"; , ( ) { } = += -= *= /= + - * / .",
         {{278, ";"}, {279, ","}, {280, "("}, {281, ")"}, {282, "{"}, {283, "}"}, {284, "="}, {285, "+="},
          {286, "-="}, {287, "*="}, {288, "/="}, {289, "+"}, {290, "-"}, {291, "*"}, {292, "/"}, {293, "."}}},
        {R"("a\"b" "" "\\\n\r\t")", {{259, R"("a\"b")"}, {259, R"("")"}, {259, R"("\\\n\r\t")"}}},
        {"'x' '\\n' '''", {{260, "'x'"}, {260, "'\\n'"}, {260, "'''"}}},
        // A comment on the last line needs no line feed after it.
        {"a // b", {{261, "a"}}},
        {"a /// b", {{261, "a"}}},
        {"a // b\nc//\n/", {{261, "a"}, {261, "c"}, {292, "/"}}},
        {"a /* b * / c", {{261, "a"}}},
        {"/**/x/* \n */y", {{261, "x"}, {261, "y"}}},
        {"#include \"x.h\"\ny", {{263, "#include \"x.h\"\n"}, {261, "y"}}},
        {"  #define A\n", {{263, "  #define A\n"}}},
        {"#define A \\\n  b \\\n c\nz", {{263, "#define A \\\n  b \\\n c\n"}, {261, "z"}}},
        {"x\r\ny\r\n", {{261, "x"}, {261, "y"}}},
    };
    for (const TokenCase& c : cases) ExpectTokens(c);
}

// A minus directly before a number is the number's sign only where no
// operand ends before it; after a name, a number or ")" it subtracts.
TEST(RslTokeniserTest, MinusAfterAnOperandSubtracts) {
    // Each case checks whether "-" becomes its own token or joins the number after it; in "x--1"
    // the first minus follows a name and subtracts, and the second follows an operator and so
    // becomes the sign.
    const TokenCase cases[] = {
        {"x-1", {{261, "x"}, {290, "-"}, {258, "1"}}},
        {"x -1", {{261, "x"}, {290, "-"}, {258, "1"}}},
        {"2-1", {{258, "2"}, {290, "-"}, {258, "1"}}},
        {"f(a)-.5", {{261, "f"}, {280, "("}, {261, "a"}, {281, ")"}, {290, "-"}, {258, ".5"}}},
        {"x = -1", {{261, "x"}, {284, "="}, {258, "-1"}}},
        {"x=-1e2", {{261, "x"}, {284, "="}, {258, "-1e2"}}},
        {"(-1)", {{280, "("}, {258, "-1"}, {281, ")"}}},
        {"a*-1,-2", {{261, "a"}, {291, "*"}, {258, "-1"}, {279, ","}, {258, "-2"}}},
        {"-x", {{290, "-"}, {261, "x"}}},
        {"x--1", {{261, "x"}, {290, "-"}, {258, "-1"}}},
        // A statement header's ")" ends no operand: the statement is -1.
        {"if (f(x)) -1", {{265, "if"}, {280, "("}, {261, "f"}, {280, "("}, {261, "x"}, {281, ")"}, {281, ")"}, {258, "-1"}}},
        {"solar() -1", {{294, "solar"}, {280, "("}, {281, ")"}, {258, "-1"}}},
        {"if ((x)-1) (x)-1", {{265, "if"}, {280, "("}, {280, "("}, {261, "x"}, {281, ")"}, {290, "-"}, {258, "1"},
                              {281, ")"}, {280, "("}, {261, "x"}, {281, ")"}, {290, "-"}, {258, "1"}}},
    };
    for (const TokenCase& c : cases) ExpectTokens(c);
    // After "x" and "-" the column reads 2, the end of the minus counted from 0, so the minus was
    // scanned alone and not held back to join the "1".
    RslTokeniser tokeniser("x-1", false);
    tokeniser.Next(false);
    tokeniser.Next(false);
    EXPECT_EQ(tokeniser.Column(), 2);
}

// Where the scanner stands after a given number of `Next` calls.
struct PositionCase {
    const char* source;
    int tokens;  // scanned before the position is read
    int line;
    int column;
};

// Column is the offset just past the last token, counted from 0 with a tab as one character. "\tCi
// = y;" ends after ";" at 8. In "'\n'" the line stays 1 because the line feed sits inside a
// character literal. For "a" the second call returns the end token and leaves the position at 1,1.
TEST(RslTokeniserTest, LinesAndColumnsFollowTheInput) {
    const PositionCase cases[] = {
        {"/* a\nb */ x", 1, 2, 6},
        {"// note\ny", 1, 2, 1},
        {"/// note\ny", 1, 2, 1},
        {"#include \"x.h\"\ny", 1, 2, 0},
        {"#include \"x.h\"\ny", 2, 2, 1},
        {"\tCi = y;", 4, 1, 8},
        {"x\r\nyy", 2, 2, 2},
        {"'\n'", 1, 1, 3},
        {"a\n\n  b", 2, 3, 3},
        {"a", 2, 1, 1},
    };
    for (const PositionCase& c : cases) {
        RslTokeniser tokeniser(c.source, false);
        Tokeniser::Token token;
        // `token` ends holding the last token scanned, which is the end token when `tokens`
        // exceeds the input's count.
        for (int i = 0; i < c.tokens; ++i) token = tokeniser.Next(false);
        EXPECT_EQ(tokeniser.Line(), c.line) << c.source;
        EXPECT_EQ(tokeniser.Column(), c.column) << c.source;
        EXPECT_EQ(token.line, c.line) << c.source;
    }
}

struct ErrorCase {
    const char* source;
    const char* message;
};

// An error's column is where the offending character starts, so "ab #" gives 1,3. A string broken
// by a line feed, and "'ab'" with more than one character, both fail at the opening quote at 1,0.
TEST(RslTokeniserTest, CharactersThatStartNoTokenAreLocatedErrors) {
    const ErrorCase cases[] = {
        {"$", "Syntax error at or near: $ (String: $ : 1,0)"},
        {"ab #", "Syntax error at or near: # (String: ab # : 1,3)"},
        {"x\n#b", "Syntax error at or near: # (String: x\n#b : 2,0)"},
        {"\"abc\n\"", "Syntax error at or near: \" (String: \"abc\n\" : 1,0)"},
        {"'ab'", "Syntax error at or near: ' (String: 'ab' : 1,0)"},
        {"x; \\", "Syntax error at or near: \\ (String: x; \\ : 1,3)"},
    };
    for (const ErrorCase& c : cases) {
        try {
            ScanAll(c.source);
            ADD_FAILURE() << c.source;
        } catch (const SyntaxException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Control bytes are written escaped in the message.
    const std::pair<const char*, const char*> characters[] = {
        {"!", "!"}, {"%", "%"}, {"&", "&"}, {":", ":"}, {"<", "<"}, {">", ">"}, {"?", "?"},        {"@", "@"},
        {"[", "["}, {"]", "]"}, {"^", "^"}, {"`", "`"}, {"|", "|"}, {"~", "~"}, {"\x7f", "\\x7f"}, {"\x01", "\\x01"}};
    for (const auto& [character, shown] : characters) {
        try {
            ScanAll(String("a ") + character);
            ADD_FAILURE() << int(character[0]);
        } catch (const SyntaxException& e) {
            EXPECT_EQ(e.Message(), String("Syntax error at or near: ") + shown + " (String: a " + character +
                                       " : 1,2)");
            EXPECT_EQ(e.Line(), 1);
            EXPECT_EQ(e.Column(), 2);
        }
    }
}

// A continued preprocessor line ends at the first continued line feed when a
// later line holds a stray backslash.
TEST(RslTokeniserTest, PreprocessorContinuationStopsAtStrayBackslash) {
    // Only the first line is taken as the directive: "b" follows as a name, and the stray
    // backslash on the third line then throws.
    RslTokeniser tokeniser("#a\\\nb\\\nc \\ d\n", false);
    Tokeniser::Token token = tokeniser.Next(false);
    EXPECT_EQ(token.type, 263);
    EXPECT_EQ(token.text, "#a\\\n");
    EXPECT_EQ(tokeniser.Next(false).text, "b");
    EXPECT_THROW(tokeniser.Next(false), SyntaxException);
}

TEST(RslTokeniserTest, EndOfInputRepeatsAndNamesItself) {
    // An unclosed block comment runs to the end of input without an error.
    RslTokeniser tokeniser("x /* open", false);
    EXPECT_EQ(tokeniser.Next(false).type, 261);
    for (int i = 0; i < 3; ++i) {
        Tokeniser::Token token = tokeniser.Next(false);
        EXPECT_EQ(token.type, 0);
        EXPECT_EQ(token.text, "");
    }
    // Types without a name of their own are shown as "TYPE_" followed by the number.
    EXPECT_EQ(tokeniser.TypeName(0), "END");
    EXPECT_EQ(tokeniser.TypeName(8), "COMMENT");
    EXPECT_EQ(tokeniser.TypeName(261), "TYPE_261");
}

TEST(RslTokeniserFileTest, FilesAreNamedAndLongInputIsRead) {
    testing::ScratchDirectory directory;
    ASSERT_TRUE(directory.Valid());
    const String path = directory / "long.sl";
    {
        std::ofstream file(path);
        // Far more than one input buffer, with a token across every refill.
        for (int i = 0; i < 5000; ++i) file << "surface_name_" << i << " = 1.25;\n";
        file << "$";
    }
    // true makes `path` a file name to open.
    RslTokeniser tokeniser(path, true);
    int identifiers = 0;
    try {
        for (Tokeniser::Token token = tokeniser.Next(false); token.type != 0; token = tokeniser.Next(false))
            if (token.type == 261) {
                EXPECT_EQ(token.text, "surface_name_" + std::to_string(identifiers));
                ++identifiers;
            }
        ADD_FAILURE();
    } catch (const SyntaxException& e) {
        EXPECT_EQ(e.Message(), "Syntax error at or near: $ (File: " + path + " : 5001,0)");
    }
    EXPECT_EQ(identifiers, 5000);
}

TEST(RslTokeniserFileTest, UnreadableInputIsAnExceptionNotAnExit) {
    testing::ScratchDirectory directory;
    ASSERT_TRUE(directory.Valid());
    EXPECT_THROW(RslTokeniser(directory / "missing.sl", true), Exception);
    // A directory is refused as it opens; process memory opens but cannot be
    // read at its start.
    EXPECT_THROW(RslTokeniser(directory.Path(), true), Exception);
    // Here the failure comes from the first `Next`, not from the constructor, and it is reported
    // as an `Exception`.
    RslTokeniser tokeniser("/proc/self/mem", true);
    try {
        tokeniser.Next(false);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "input in flex scanner failed");
    }
}

}  // namespace rsl_tokeniser_test
}  // namespace
}  // namespace Nelo
