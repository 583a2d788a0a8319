/*
 * Checks SlTokeniser against short shading-language sources. The Kinds helper calls Next until a
 * token of type 0 and renders each token as its kind name plus its text, and the table test
 * compares that list whole. Other tests check the kind names by number and the line number stored
 * in each token. They also check the message thrown for a character no rule accepts, and reading
 * from a file path when the constructor's second argument is true, including paths that cannot be
 * opened or read.
 */
#include "apps/translate/sl_tokeniser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"

namespace Nelo {
namespace {

using Token = Tokeniser::Token;
using K = SlTokeniser::Kind;
using testing::MessageOf;
using testing::ScratchDirectory;

// Every token up to the end of the input, as "KIND text" lines.
std::vector<std::string> Kinds(const std::string& source) {
    // With false, the first argument is the source text itself; the file test below passes true
    // with a path instead.
    SlTokeniser tokeniser(source, false);
    std::vector<std::string> result;
    // Kind 0 is END, so the loop stops at the first end token; an exception from Next leaves Kinds
    // unfinished and reaches the caller, which the rejection test relies on.
    for (Token token = tokeniser.Next(false); token.type != 0; token = tokeniser.Next(false))
        result.push_back(tokeniser.TypeName(token.type) + " " + token.text);
    return result;
}

// One input and the exact, complete token list it must scan to, in order.
struct ScanCase {
    const char* source;
    std::vector<std::string> tokens;
};

TEST(SlTokeniserTest, ScansTokenKindsAndTexts) {
    // The number cases fix several rules. 5LU stops after the L. A minus joins a number even after
    // an identifier with no space, so a-1 gives -1, while x - 1 keeps a separate SYMBOL. 0x1F
    // splits into 0 and the identifier x1F, and 1.2.3 splits at its second dot.
    const ScanCase cases[] = {
        {"surface s(uniform float Ks = .5)",
         {"KEYWORD surface", "IDENTIFIER s", "SYMBOL (", "KEYWORD uniform", "KEYWORD float", "IDENTIFIER Ks",
          "SYMBOL =", "NUMBER .5", "SYMBOL )"}},
        {"colors surface2 light displacement string matrix void output",
         {"IDENTIFIER colors", "IDENTIFIER surface2", "IDENTIFIER light", "IDENTIFIER displacement",
          "IDENTIFIER string", "IDENTIFIER matrix", "IDENTIFIER void", "KEYWORD output"}},
        // Comparisons and %= are one symbol each, so that they print back whole.
        {"a<=b>=c%=d<e", {"IDENTIFIER a", "SYMBOL <=", "IDENTIFIER b", "SYMBOL >=", "IDENTIFIER c", "SYMBOL %=",
                          "IDENTIFIER d", "SYMBOL <", "IDENTIFIER e"}},
        {"!= *= == ^= && &= ++ += -- -= /= :: << >> || |=",
         {"SYMBOL !=", "SYMBOL *=", "SYMBOL ==", "SYMBOL ^=", "SYMBOL &&", "SYMBOL &=", "SYMBOL ++", "SYMBOL +=",
          "SYMBOL --", "SYMBOL -=", "SYMBOL /=", "SYMBOL ::", "SYMBOL <<", "SYMBOL >>", "SYMBOL ||", "SYMBOL |="}},
        {"! % & * , . : ? @ [ ] ^ { } ~",
         {"SYMBOL !", "SYMBOL %", "SYMBOL &", "SYMBOL *", "SYMBOL ,", "SYMBOL .", "SYMBOL :", "SYMBOL ?", "SYMBOL @",
          "SYMBOL [", "SYMBOL ]", "SYMBOL ^", "SYMBOL {", "SYMBOL }", "SYMBOL ~"}},
        {"5LU -5L 0x1F -0x1F 1.2.3 0.5f 1e-3F 2.E+4 7U 8UL",
         {"NUMBER 5L", "IDENTIFIER U", "NUMBER -5", "IDENTIFIER L", "NUMBER 0x1F", "NUMBER -0", "IDENTIFIER x1F",
          "NUMBER 1.2", "NUMBER .3", "NUMBER 0.5", "IDENTIFIER f", "NUMBER 1e-3F", "NUMBER 2.E+4", "NUMBER 7U",
          "NUMBER 8UL"}},
        {"a-1 x - 1", {"IDENTIFIER a", "NUMBER -1", "IDENTIFIER x", "SYMBOL -", "NUMBER 1"}},
        {R"("a\"b\\c\n\r\t" 'x' ''' '\'')",
         {R"(LITTERAL "a\"b\\c\n\r\t")", "CHR_LITERAL 'x'", "CHR_LITERAL '''", R"(CHR_LITERAL '\'')"}},
        // Block comments end at the first "*/", however many stars lead up to it.
        {"x /* note **/ y /*****/ z /**/ w", {"IDENTIFIER x", "IDENTIFIER y", "IDENTIFIER z", "IDENTIFIER w"}},
        {"/* a **/ b */", {"IDENTIFIER b", "SYMBOL *", "SYMBOL /"}},
        {"/* never closed", {"SYMBOL /", "SYMBOL *", "IDENTIFIER never", "IDENTIFIER closed"}},
        {"x // note\ny /// doc\nz", {"IDENTIFIER x", "COMMENT // note\n", "IDENTIFIER y", "IDENTIFIER z"}},
        // The last line of a source without a final line feed is still a comment or preprocessor line.
        {"x // note", {"IDENTIFIER x", "COMMENT // note\n"}},
        {"x /// doc", {"IDENTIFIER x"}},
        {"x\n#define N 3", {"IDENTIFIER x", "PREPROCESSOR #define N 3\n"}},
        {"#include \"a.h\"\n \t#define F(a) \\\n  (a)\nx",
         {"PREPROCESSOR #include \"a.h\"\n", "PREPROCESSOR  \t#define F(a) \\\n  (a)\n", "IDENTIFIER x"}},
        // A backslash inside a continuation line ends the token after the previous line.
        {"#define A \\\nb c\n", {"PREPROCESSOR #define A \\\nb c\n"}},
        {"a\r\nb\r\n", {"IDENTIFIER a", "IDENTIFIER b"}},
    };
    // The source is printed with a failing comparison so the broken case can be found in the
    // table.
    for (const ScanCase& c : cases) EXPECT_EQ(Kinds(c.source), c.tokens) << c.source;
}

TEST(SlTokeniserTest, KindNamesInOrder) {
    SlTokeniser tokeniser("", false);
    const char* names[] = {"END",    "NUMBER",  "LITTERAL",     "CHR_LITERAL", "IDENTIFIER",
                           "SYMBOL", "KEYWORD", "PREPROCESSOR", "COMMENT"};
    // The index is the kind number, so this also checks that END is 0, the value every scanning
    // loop here stops on.
    for (int kind = 0; kind < 9; ++kind) EXPECT_EQ(tokeniser.TypeName(kind), names[kind]);
}

TEST(SlTokeniserTest, CountsTheLinesThatCommentsAndPreprocessorLinesHold) {
    SlTokeniser tokeniser("a\n/* x\ny\n*/ b\n#define X \\\n 1\nc\n// d\ne '\n' f", false);
    std::vector<Token> expected = {
        {K::IDENTIFIER, "a", 1},   {K::IDENTIFIER, "b", 4}, {K::PREPROCESSOR, "#define X \\\n 1\n", 7},
        {K::IDENTIFIER, "c", 7},   {K::COMMENT, "// d\n", 9}, {K::IDENTIFIER, "e", 9},
        {K::CHR_LITERAL, "'\n'", 10}, {K::IDENTIFIER, "f", 10},
    };
    std::vector<Token> tokens;
    for (Token token = tokeniser.Next(false); token.type != 0; token = tokeniser.Next(false)) tokens.push_back(token);
    EXPECT_EQ(tokens, expected);
    // The end of the input comes back on every later request.
    EXPECT_EQ(tokeniser.Next(false).type, 0);
    EXPECT_EQ(tokeniser.Next(false).type, 0);
}

TEST(SlTokeniserTest, RejectsCharactersNoRuleTakes) {
    // Messages quote the whole source and report the line of the offending character with column
    // 0, so "a\n  $" gives 2,0.
    const std::pair<std::string, std::string> cases[] = {
        {"a\n  $", "Syntax error at or near: $ (String: a\n  $ : 2,0)"},
        {"a | b", "Syntax error at or near: | (String: a | b : 1,0)"},
        {"x # y", "Syntax error at or near: # (String: x # y : 1,0)"},
        {"/* a */#define X\n", "Syntax error at or near: # (String: /* a */#define X\n : 1,0)"},
        {"'ab'", "Syntax error at or near: ' (String: 'ab' : 1,0)"},
        {"\"a\\q\"", "Syntax error at or near: \" (String: \"a\\q\" : 1,0)"},
        {"\\", "Syntax error at or near: \\ (String: \\ : 1,0)"},
        {std::string("a\0b", 3), std::string("Syntax error at or near:  (String: a\0b : 1,0)", 45)},
        {"\xc3\xa9", "Syntax error at or near: \xc3 (String: \xc3\xa9 : 1,0)"},
    };
    for (const auto& [source, message] : cases) {
        // The try block separately checks that the thrown SyntaxException reports column 0, as the
        // message text does.
        EXPECT_EQ(MessageOf([&source = source] { Kinds(source); }), message) << source;
        try {
            Kinds(source);
        } catch (const SyntaxException& e) {
            EXPECT_EQ(e.Column(), 0);
        }
    }
}

TEST(SlTokeniserTest, ReadsFilesAndNamesThemInMessages) {
    ScratchDirectory scratch;
    ASSERT_TRUE(scratch.Valid());
    std::string path = scratch.Write("s.sl", "surface s()\n{\n  $\n}\n");
    // With true the first argument is read as a path, and messages say File: and the path instead
    // of String: and the text.
    SlTokeniser tokeniser(path, true);
    EXPECT_EQ(tokeniser.Next(false), (Token{K::KEYWORD, "surface", 1}));
    EXPECT_EQ(MessageOf([&] {
                  for (;;) tokeniser.Next(true);
              }),
              "Syntax error at or near: $ (File: " + path + " : 3,0)");

    // A missing file fails while the tokeniser is being constructed, before any Next.
    EXPECT_EQ(MessageOf([&] { SlTokeniser missing(scratch / "missing.sl", true); }),
              "Could not open input stream: " + scratch / "missing.sl");
    // A directory opens but cannot be read: an error that names it, not an end of the process.
    EXPECT_EQ(MessageOf([&] {
                  SlTokeniser directory(scratch.Path(), true);
                  // Opening the directory succeeds, so the read error appears only on the first
                  // Next.
                  directory.Next(false);
              }),
              "Could not read input stream: " + scratch.Path());
}

}  // namespace
}  // namespace Nelo
