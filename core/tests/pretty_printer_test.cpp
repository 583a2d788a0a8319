/*
 * Tests PrettyPrinter: mode marks embedded in text, their removal off a terminal, indentation with
 * tabs, word wrapping, tables, and the escape codes written on a terminal. Marks are three-byte
 * strings built by PrettyPrinter::Mode and placed inside the text. A printer on a string stream
 * writes them as nothing, and one on a terminal turns them into terminfo codes. Terminal tests
 * compile their own terminfo entries with tic into a temporary directory once per suite. Each test
 * then points TERMINFO and TERM at those entries and attaches standard output or standard error to
 * a pseudo-terminal, whose output is read back after the printer is gone.
 */
#include "core/pretty_printer.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "core/tests/scratch_directory.h"

#include "core/enumeration.h"
#include "core/errors.h"
#include "core/log.h"

// The process environment, handed to posix_spawnp so that tic runs with the same variables as the
// tests.
extern char** environ;

namespace Nelo {
namespace {
namespace pretty_printer_test {


// Marks shared by many tests. The empty mode goes back to plain, and "1" and "6" are used as red
// and cyan; the terminal tests show them as codes 31 and 36.
const String PLAIN = PrettyPrinter::Mode("");
const String RED = PrettyPrinter::Mode("1");
const String CYAN = PrettyPrinter::Mode("6");

TEST(PrettyPrinterModeTest, MarkBytes) {
    struct Case {
        const char* mode;
        unsigned char attributes, colours;
    } cases[] = {
        {"", 0x80, 0x80},        {"1", 0x82, 0x81},   {"12", 0x83, 0x91},  {"b", 0x88, 0x80},
        {"s", 0x84, 0x80},       {"u", 0x90, 0x80},   {"+u", 0xF0, 0x80},  {"-u", 0xD0, 0x80},
        {"+b6", 0xEA, 0x86},     {"07", 0x83, 0xB8},
    };
    for (const Case& c : cases) {
        const String mark = PrettyPrinter::Mode(c.mode);
        // Every mark is exactly three bytes and starts with 0x7f. The second and third bytes are
        // compared to the table as given.
        ASSERT_EQ(mark.size(), 3u) << c.mode;
        EXPECT_EQ(mark[0], '\x7f') << c.mode;
        EXPECT_EQ((unsigned char)mark[1], c.attributes) << c.mode;
        EXPECT_EQ((unsigned char)mark[2], c.colours) << c.mode;
    }
}

TEST(PrettyPrinterModeTest, BadModesRaise) {
    const char* cases[][2] = {
        {"123", "Too many colours in PrettyPrinter mode (123)"},
        {"x", "Unknown character in PrettyPrinter mode (x)"},
        {"1 ", "Unknown character in PrettyPrinter mode (1 )"},
        {"8", "Unknown character in PrettyPrinter mode (8)"},
        {"%s", "Unknown character in PrettyPrinter mode (%s)"},
    };
    // Each bad mode must throw an Exception with that exact message. A call that returns normally
    // is reported as a failure.
    for (const auto& c : cases) {
        try {
            PrettyPrinter::Mode(c[0]);
            ADD_FAILURE() << "no error for " << c[0];
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c[1]);
        }
    }
}

TEST(PrettyPrinterTest, VisibleLengthSkipsMarks) {
    EXPECT_EQ(PrettyPrinter::VisibleLength(""), 0);
    EXPECT_EQ(PrettyPrinter::VisibleLength("abc"), 3);
    EXPECT_EQ(PrettyPrinter::VisibleLength(RED + "abc" + PLAIN), 3);
    // A mark cut off at the end of a text has no visible bytes.
    EXPECT_EQ(PrettyPrinter::VisibleLength("ab\x7f"), 2);
    EXPECT_EQ(PrettyPrinter::VisibleLength("ab\x7f\x82"), 2);
}

// Off a terminal: width 60, no codes, marks removed.
class PlainPrinterTest : public ::testing::Test {
protected:
    std::ostringstream out;
    // The printer writes into out, which is not a terminal, so it uses the fallback width of 60
    // and turns marks into nothing.
    PrettyPrinter printer{out};
};

TEST_F(PlainPrinterTest, MarksVanishOffATerminal) {
    EXPECT_FALSE(printer.UsesTerminal());
    EXPECT_EQ(printer.Width(), 60);
    printer.Write("a" + RED + "b" + PrettyPrinter::Mode("+u") + "c" + PLAIN + "d");
    // Truncated marks at the end are dropped without reading past the text.
    printer.Write(String("e\x7f", 2));
    printer.Write(String("f\x7f\x82", 3));
    EXPECT_EQ(out.str(), "abcdef");
}

// The cases show tabs used while the next tab stop, a multiple of 8, does not pass the target, and
// blanks after that. From 5 to 20, tabs reach 8 and 16, then four blanks reach 20. From 0 to 7,
// only blanks are used, since a tab would overshoot. When the target is not past the start,
// nothing is written.
TEST_F(PlainPrinterTest, Indentation) {
    struct Case {
        int from, to;
        const char* expected;
    } cases[] = {
        {5, 20, "\t\t    "}, {0, 7, "       "}, {0, 8, "\t"}, {9, 12, "   "}, {7, 9, "\t "},
        {12, 12, ""},         {12, 4, ""},      {0, 17, "\t\t "},
    };
    for (const Case& c : cases) {
        out.str("");
        printer.Indent(c.from, c.to);
        EXPECT_EQ(out.str(), c.expected) << c.from << " to " << c.to;
    }
}

TEST_F(PlainPrinterTest, WrapsAtWordsWithinTheWidth) {
    // 60 columns less the indentation of 4: lines hold up to 56 characters.
    String words = "word0";
    // i % 10 makes the word after word9 repeat as word0, giving twelve five-letter words.
    for (int i = 1; i < 12; ++i) words += " word" + String(i % 10);
    printer.WriteWrapped(words, 4);
    // Nine words take 9 * 5 + 8 = 53 columns and fit in 56, while a tenth would need 59, so the
    // first line breaks after word8.
    EXPECT_EQ(out.str(),
              "    word0 word1 word2 word3 word4 word5 word6 word7 word8\n"
              "    word9 word0 word1\n");
    for (const String* line : Split(out.str(), "\n")) EXPECT_LE(int(line->size()), 60 + 4);
}

TEST_F(PlainPrinterTest, WrappedParagraphsAndLines) {
    struct Case {
        const char* text;
        int indent, first_indent, margin, blank_lines;
        const char* label;
        const char* expected;
    } cases[] = {
        {"one\ntwo", 2, -1, 0, 1, "", "  one\n\n  two\n"},
        {"one\ntwo", 2, 0, 0, 0, "", "one\ntwo\n"},
        {"one\rtwo\nthree", 4, 1, 0, 0, "", " one\n    two\n three\n"},
        {"", 3, -1, 0, 1, "", "   \n"},
        {"  \n", 0, -1, 0, 1, "", "\n\n"},
        {"\n\n", 2, -1, 0, 0, "", "  \n"},
        {"a   \nb", 0, -1, 0, 0, "", "a\nb\n"},
        {"  lead", 2, -1, 0, 1, "", "  lead\n"},
        {"x", 8, -1, 0, 1, "-", "\tx\n"},                   // a one-byte label is not written
        {"x", 4, -1, 0, 1, "-label", "-label x\n"},         // wider than the indentation: one blank
        {"x", 10, -1, 0, 1, "-ab", "-ab\t  x\n"},           // indented from the label to 10
        {"a b", 0, -1, 58, 1, "", "a\nb\n"},                // a margin of 58 leaves two columns
        {"text\n", 0, -1, 0, 2, "", "text\n\n\n"},
    };
    for (const Case& c : cases) {
        out.str("");
        printer.WriteWrapped(c.text, c.indent, c.first_indent, c.margin, c.blank_lines, c.label);
        EXPECT_EQ(out.str(), c.expected) << c.text;
    }
}

// A word wider than the whole width is written on a line of its own without being split.
TEST_F(PlainPrinterTest, LongWordStaysWhole) {
    const String word(100, 'w');
    printer.WriteWrapped("short " + word + " end", 0);
    EXPECT_EQ(out.str(), "short\n" + word + "\nend\n");
}

TEST_F(PlainPrinterTest, MarksDoNotCountTowardsTheWidth) {
    String text;
    // Ten red five-letter words with blanks make 59 visible columns, which fit in 60. They wrap
    // only if the marks' bytes were counted.
    for (int i = 0; i < 10; ++i) text += (i ? " " : "") + RED + "abcde" + PLAIN;
    printer.WriteWrapped(text, 0, -1, 0, 1, "");
    EXPECT_EQ(out.str(), "abcde abcde abcde abcde abcde abcde abcde abcde abcde abcde\n");
    out.str("");
    // The length 10 keeps the trailing 0x7f. That cut mark disappears, and the blank before it is
    // still written.
    printer.WriteWrapped(String("cut mark \x7f", 10), 0);
    EXPECT_EQ(out.str(), "cut mark \n");
}

// A mark is invisible: a text with a mark right before a line end wraps as
// the same text with a visible character in its place, less that character.
TEST_F(PlainPrinterTest, MarksBeforeLineEndsKeepTheWrapping) {
    String words = "word0";
    for (int i = 1; i < 40; ++i) words += " word" + String(i % 10);
    // Each pair puts a mark right before a line end, and the same text with '@' in its place. The
    // forty words make sure the text wraps over several lines.
    const std::pair<String, String> cases[] = {
        {RED + "\n" + words + "\n" + words, "@\n" + words + "\n" + words},
        {"intro\n" + PLAIN + "\n" + words, "intro\n@\n" + words},
        {"intro\r" + CYAN + "\r" + words, "intro\r@\r" + words},
    };
    for (const auto& [marked, visible] : cases) {
        out.str("");
        printer.WriteWrapped(marked, 2);
        const std::string written = out.str();
        out.str("");
        printer.WriteWrapped(visible, 2);
        std::string expected = out.str();
        // Removing the '@' from the visible version's output gives what the marked version must
        // produce byte for byte.
        expected.erase(std::remove(expected.begin(), expected.end(), '@'), expected.end());
        EXPECT_EQ(written, expected) << visible;
        for (const String* line : Split(written, "\n")) EXPECT_LE(int(line->size()), 60) << visible;
    }
}

// The columns a line's leading tabs and blanks reach.
int IndentationWidth(const std::string& line, int column = 0) {
    for (char c : line) {
        if (c == '\t')
            column = (column / 8 + 1) * 8;
        else if (c == ' ')
            ++column;
        else
            break;
    }
    return column;
}

// Texts made of words, blanks, line ends and marks, some cut off at the end:
// every call ends, writes no mark byte and keeps every visible character.
// Every line is indented at least as asked and holds no more than the width
// allows, unless it is a single word longer than that.
TEST_F(PlainPrinterTest, AnyTextIsWrappedSafely) {
    const String pieces[] = {"word", " ", "\t", "\n", "\r", RED, PLAIN, String(40, 'x')};
    const String cut_marks[] = {"", "\x7f", "\x7f\x82"};
    // A fixed seed and a linear congruential step make the 400 texts the same on every run. The
    // unsigned arithmetic wraps modulo 2^32, and the shift by 16 takes the higher bits.
    unsigned seed = 12345;
    for (int round = 0; round < 400; ++round) {
        String text;
        // Between 0 and 11 pieces, each picked from the 8 in pieces.
        const int count = int((seed = seed * 1103515245 + 12345) >> 16) % 12;
        for (int i = 0; i < count; ++i) text += pieces[((seed = seed * 1103515245 + 12345) >> 16) % 8];
        text += cut_marks[round % 3];  // a mark can only be cut off at the end
        out.str("");
        // Each round varies the options: indent 0 to 69, margin 0 to 60, blank_lines 0 to 2, and a
        // label on even rounds. first_indent is passed as -1, meaning the indent, except on every
        // third round, where it is round % 9. For example, round 5 gives indent 5, first indent 5
        // and margin 5.
        const int indent = round % 70, first_indent = round % 3 ? indent : round % 9, margin = round % 61;
        const bool labelled = round % 2 == 0;
        printer.WriteWrapped(text, indent, round % 3 ? -1 : first_indent, margin, round % 3, labelled ? "lbl" : "");
        const std::string written = out.str();
        EXPECT_EQ(written.find('\x7f'), std::string::npos) << round;
        // Counting 'w' and 'x' checks that no word or word character is lost or duplicated.
        EXPECT_EQ(std::count(written.begin(), written.end(), 'w'), std::count(text.begin(), text.end(), 'w')) << round;
        EXPECT_EQ(std::count(written.begin(), written.end(), 'x'), std::count(text.begin(), text.end(), 'x')) << round;

        // The narrowest line allowed is 60 less the margin and the smaller of the two indents,
        // never below zero. Round 5 gives 60 - 5 - 5 = 50.
        const int available = std::max(0, 60 - margin - std::min(indent, first_indent));
        const Strings lines = Split(written, "\n", false, true);
        for (std::size_t i = 0; i < lines.Number(); ++i) {
            std::string line = *lines[i];
            // The label stands before the first line written, after any line
            // ends the text starts with; no text holds its letters.
            const bool label_line = labelled && line.rfind("lbl", 0) == 0;
            // The label's three columns are removed, and indentation is counted from column 3 so
            // that tabs after the label are measured where they stand.
            if (label_line) line.erase(0, 3);
            const std::size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos) continue;  // a blank line
            const int column = IndentationWidth(line.substr(0, start), label_line ? 3 : 0);
            // Blanks after a mark that starts a line belong to the line's text.
            if (!label_line) {
                EXPECT_GE(column, std::min(indent, first_indent)) << round << " line " << i;
            }
            std::string words = line.substr(start);
            words.erase(words.find_last_not_of(" \t") + 1);
            // Only lines with an inner blank or tab are held to the width. A single word may be
            // longer than the width.
            if (words.find_first_of(" \t") != std::string::npos) {
                EXPECT_LE(int(words.size()), available) << round << " line " << i;
            }
        }
    }
}

TEST_F(PlainPrinterTest, TablesAlignColumns) {
    // The arguments are alignments, indentation 2, column spacing 1, and no prefix. In row a, the
    // right-aligned "1" ends where "100" ends, at column 8. From column 3, a tab lands exactly
    // there. The centred "x" needs column 12 from column 9, which a tab would pass, so three
    // blanks are written.
    printer.BeginTable("l,r,c", 2, 1, "");
    printer.AddRowText("a\t1\tx");
    printer.AddRowText("bbb\t100\txxxxx");
    printer.EndTable();
    EXPECT_EQ(out.str(),
              "  a\t1   x\n"
              "  bbb 100 xxxxx\n");
}

TEST_F(PlainPrinterTest, DecimalColumnsAlignPoints) {
    // Decimal columns line up the points. Integer parts are padded to the widest (3, from "123"),
    // and "7", with no point, is aligned as an integer part.
    printer.BeginTable("d", 0, 2, "");
    for (const char* cell : {"1.5", "10.25", "7", "123.4"}) printer.AddRowText(cell);
    printer.EndTable();
    EXPECT_EQ(out.str(),
              "  1.5\n"
              " 10.25\n"
              "  7\n"
              "123.4\n");
}

TEST_F(PlainPrinterTest, ExtraCellsTakeTheLastAlignment) {
    printer.BeginTable("l,r", 0, 1, "");
    printer.AddRowText("a\t1\t2");
    printer.AddRowText("b\t10\t200");
    printer.EndTable();
    // The third cell takes the last alignment given (r).
    EXPECT_EQ(out.str(),
              "a  1   2\n"
              "b 10 200\n");
    out.str("");
    printer.BeginTable("", 0, 2, "");  // one left-aligned column, the rest alike
    printer.AddRowText("Revision\t3053");
    printer.AddRowText("CompilerVersion\t12");
    printer.EndTable();
    // The widest first cell is 15 ("CompilerVersion"), and a spacing of 2 puts the second column
    // at 17. From column 8 or 15, a tab reaches 16 and one blank reaches 17.
    EXPECT_EQ(out.str(),
              "Revision\t 3053\n"
              "CompilerVersion\t 12\n");
}

TEST_F(PlainPrinterTest, PrefixStandsOnTheFirstRowOnly) {
    // "lr" is one column; its last letter makes it right-aligned.
    printer.BeginTable("lr", 7, 2, CYAN + "Title" + PLAIN);
    printer.AddRowText(RED + "b\t0" + PLAIN);
    printer.AddRowText(RED + "aaa\t12" + PLAIN);
    printer.EndTable();
    // Row 1 writes the prefix's visible "Title" (columns 0 to 4), then a tab to 8. The
    // right-aligned column of width 3 starts at the indentation of 7, so "b" stands at column 9.
    // Later rows use blanks up to 7, and a table with no rows writes nothing, not even the prefix.
    EXPECT_EQ(out.str(),
              "Title\t b   0\n"
              "       aaa  12\n");
    out.str("");
    printer.BeginTable("lr", 7, 2, "Title");
    printer.EndTable();
    EXPECT_EQ(out.str(), "");
}

// Terminal entries compiled for the test, so that nothing depends on the
// machine's own terminal database.
const char* const TERMINAL_SOURCE =
    "nelo-colour|terminal with eight colours,\n"
    "\tcols#80, colors#8, sgr0=\\E[0m, bold=\\E[1m$<2>, smul=\\E[4m, smso=\\E[7m,\n"
    "\tsetaf=\\E[3%p1%dm, setab=\\E[4%p1%dm,\n"
    "nelo-four|terminal with four colours,\n"
    "\tcols#100, colors#4, sgr0=\\E[0m, bold=\\E[1m, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm,\n"
    "nelo-nosetab|terminal without background colours,\n"
    "\tcols#80, colors#8, sgr0=\\E[0m, setaf=\\E[3%p1%dm,\n"
    "nelo-bare|terminal without attributes,\n"
    "\tcols#1,\n";

// Runs a program with fixed arguments and waits for it.
bool RunProgram(const std::vector<std::string>& arguments) {
    // argv points into arguments' own strings, so arguments must outlive the spawn. The array ends
    // with the null entry that execvp-style calls need.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawnp searches PATH for the program, here tic.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    // True only if the child exits normally with status 0. A crash or a non-zero exit counts as
    // failure.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using testing::ScopedEnvironment;

// Puts a pseudo-terminal in raw mode on a descriptor (1 or 2) until Take.
class PseudoTerminal {
public:
    // Opens a pseudo-terminal in raw mode with the given window width. If that fails, Open() is
    // false and the descriptor is left as it was.
    PseudoTerminal(int descriptor, int columns) : descriptor_(descriptor) {
        termios settings{};
        // Raw mode keeps the terminal from changing the output, such as turning "\n" into "\r\n",
        // so the bytes read back match what was written.
        cfmakeraw(&settings);
        winsize size{};
        size.ws_col = (unsigned short)columns;
        // A width of 0 gives a window size of all zeros, so the printer has to take its width from
        // the terminfo entry instead.
        size.ws_row = columns ? 24 : 0;
        if (openpty(&master_, &slave_, nullptr, &settings, &size) != 0) return;
        // Non-blocking reads let Take stop when the output is drained, instead of waiting forever.
        fcntl(master_, F_SETFL, O_NONBLOCK);
        // Flushing before redirecting keeps text already buffered for the real stream out of the
        // pseudo-terminal.
        std::cout.flush();
        std::cerr.flush();
        // The original descriptor is kept so that Restore can put it back.
        saved_ = dup(descriptor_);
        dup2(slave_, descriptor_);
    }
    // Restores the descriptor even if Take was never called, then closes the master end.
    ~PseudoTerminal() {
        Restore();
        if (master_ >= 0) close(master_);
    }
    // True when openpty succeeded.
    bool Open() const { return master_ >= 0; }

    // Everything written to the descriptor since construction.
    std::string Take() {
        // Flushes the streams so that all buffered output reaches the pseudo-terminal before it is
        // read. Restore closes the slave end first, so only written data remains to be read.
        std::cout.flush();
        std::cerr.flush();
        Restore();
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = read(master_, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(n));
        return text;
    }

private:
    // Can run twice (from Take and from the destructor). Each descriptor is set to -1 once
    // handled.
    void Restore() {
        if (saved_ >= 0) {
            dup2(saved_, descriptor_);
            close(saved_);
            saved_ = -1;
        }
        if (slave_ >= 0) {
            close(slave_);
            slave_ = -1;
        }
    }

    // 1 or 2, the descriptor being redirected.
    int descriptor_;
    // -1 means not open (or, for saved_, already restored).
    int master_ = -1, slave_ = -1, saved_ = -1;
};

class TerminalPrinterTest : public ::testing::Test {
protected:
    // Compiles the test terminal entries once for the suite into a fresh directory made by
    // mkdtemp. If tic fails, the directory is removed and directory_ stays null, which makes every
    // test skip.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/nelo_terminfo_XXXXXX";
        if (!mkdtemp(pattern)) return;
        directory_ = new std::string(pattern);
        const std::string source = *directory_ + "/entries.src";
        std::ofstream(source) << TERMINAL_SOURCE;
        // The -o option writes the compiled entries under the given directory, which TERMINFO
        // later names.
        if (!RunProgram({"tic", "-x", "-o", *directory_, source})) {
            std::filesystem::remove_all(*directory_);
            delete directory_;
            directory_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        if (directory_) std::filesystem::remove_all(*directory_);
        delete directory_;
        directory_ = nullptr;
    }
    // Skips each test when the suite setup left no compiled entries.
    void SetUp() override {
        if (!directory_) GTEST_SKIP() << "tic could not compile the test terminal entries";
    }

    // What a printer on the descriptor's standard stream writes on a
    // pseudo-terminal of the given window width (0: unknown).
    std::string OnTerminal(const char* terminal, int descriptor, int columns,
                           const std::function<void(PrettyPrinter&)>& write, int* width = nullptr) {
        // The ScopedEnvironment objects last until the function returns. TERMINFO and TERM select
        // the test entries, and COLUMNS and LINES are unset so that neither decides the width.
        ScopedEnvironment terminfo("TERMINFO", directory_->c_str());
        ScopedEnvironment term("TERM", terminal);
        ScopedEnvironment columns_variable("COLUMNS", nullptr);
        ScopedEnvironment lines_variable("LINES", nullptr);
        PseudoTerminal pty(descriptor, columns);
        EXPECT_TRUE(pty.Open());
        {
            // The printer lives only inside this block, so it is gone before Take flushes the
            // streams and reads.
            PrettyPrinter printer(descriptor == 1 ? std::cout : std::cerr);
            if (width) *width = printer.Width();
            write(printer);
        }
        return pty.Take();
    }

    // Heap-allocated and shared by the suite. It is null when tic could not compile the entries.
    static std::string* directory_;
};
std::string* TerminalPrinterTest::directory_ = nullptr;

TEST_F(TerminalPrinterTest, CodesReplaceMarks) {
    int width = 0;
    const std::string text = OnTerminal("nelo-colour", 1, 0, [](PrettyPrinter& p) {
        EXPECT_TRUE(p.UsesTerminal());
        p.Write("a" + RED + "b" + PrettyPrinter::Mode("+u") + "c" + PrettyPrinter::Mode("-u") + "d" + PLAIN + "e");
    }, &width);
    // With no window size, the width is the entry's 80 columns less one.
    EXPECT_EQ(width, 79);
    // Each mark becomes sgr0 (\x1b[0m) followed by the codes for its whole state. The mark from +u
    // keeps red and adds underline, and -u drops underline but keeps red.
    EXPECT_EQ(text, "a\x1b[0m\x1b[31mb\x1b[0m\x1b[4m\x1b[31mc\x1b[0m\x1b[31md\x1b[0me");
}

TEST_F(TerminalPrinterTest, ModesReplaceOrChangeTheState) {
    const std::string text = OnTerminal("nelo-colour", 1, 0, [](PrettyPrinter& p) {
        p.Write(PrettyPrinter::Mode("b12") + "x" + PrettyPrinter::Mode("u") + "y" + PrettyPrinter::Mode("+s3") +
                "z" + PrettyPrinter::Mode("-b"));
    });
    // Bold's padding ($<2>) is the terminal library's business, never text.
    EXPECT_EQ(text,
              "\x1b[0m\x1b[1m\x1b[31m\x1b[42mx"   // b12: bold, red on green
              "\x1b[0m\x1b[4my"                   // u: underline only
              "\x1b[0m\x1b[4m\x1b[7m\x1b[33mz"    // +s3: adds standout and yellow
              "\x1b[0m\x1b[4m\x1b[7m\x1b[33m");   // -b: bold was off already
    // The compiled bold entry ends in $<2>, so a '$' in the output would mean its padding was
    // written as text.
    EXPECT_EQ(text.find('$'), std::string::npos);
}

TEST_F(TerminalPrinterTest, StandardErrorAndWindowWidth) {
    int width = 0;
    // Standard error on a window 100 columns wide. Only a width above 1 is checked here.
    const std::string text =
        OnTerminal("nelo-colour", 2, 100, [](PrettyPrinter& p) { p.Write(CYAN + "e" + PLAIN); }, &width);
    EXPECT_EQ(text, "\x1b[0m\x1b[36me\x1b[0m");
    EXPECT_GT(width, 1);
}

TEST_F(TerminalPrinterTest, GlobalErrorLogCountsAsStandardError) {
    const std::string text = OnTerminal("nelo-colour", 2, 0, [](PrettyPrinter&) {
        {
            PrettyPrinter printer(GlobalErrorLog());
            EXPECT_TRUE(printer.UsesTerminal());
            printer.Write(RED + "log" + PLAIN + "\n");
        }
        // Take flushes only std::cout and std::cerr, so the log is flushed here, before the
        // pseudo-terminal is read.
        GlobalErrorLog().flush();
    });
    EXPECT_EQ(text, "\x1b[0m\x1b[31mlog\x1b[0m\n");
}

TEST_F(TerminalPrinterTest, EnumerationOnATerminal) {
    const std::string text = OnTerminal("nelo-colour", 1, 0, [](PrettyPrinter&) {
        PrintEnumeration(std::cout, "T", Enumeration("a"));
    });
    // The title in colour 5, the rows in colour 6, back to plain at each end.
    EXPECT_EQ(text, "\x1b[0m\x1b[35mT\x1b[0m  \x1b[0m\x1b[36ma  0\x1b[0m\n");
}

TEST_F(TerminalPrinterTest, WindowSizeGivesTheWidth) {
    int width = 0;
    OnTerminal("nelo-colour", 1, 100, [](PrettyPrinter&) {}, &width);
    // A window of 100 columns gives 99, one less than the window.
    EXPECT_EQ(width, 99);
}

TEST_F(TerminalPrinterTest, FewColoursGiveAttributesOnly) {
    for (const char* terminal : {"nelo-four", "nelo-nosetab"}) {
        const std::string text = OnTerminal(terminal, 1, 0, [](PrettyPrinter& p) {
            p.Write(PrettyPrinter::Mode("b1") + "x" + PLAIN);
        });
        // Both entries lack colour that the printer would use. nelo-four still has bold, and
        // nelo-nosetab has no bold entry, so only sgr0 is written.
        const std::string bold = std::string(terminal) == "nelo-four" ? "\x1b[1m" : "";
        EXPECT_EQ(text, "\x1b[0m" + bold + "x\x1b[0m") << terminal;
    }
    int width = 0;
    OnTerminal("nelo-four", 1, 0, [](PrettyPrinter&) {}, &width);
    // nelo-four's cols#100 gives 99 when there is no window size.
    EXPECT_EQ(width, 99);
}

TEST_F(TerminalPrinterTest, TinyOrUnknownTerminals) {
    int width = 0;
    const std::string bare = OnTerminal("nelo-bare", 1, 0, [](PrettyPrinter& p) { p.Write(RED + "x"); }, &width);
    // A one-column entry and an unknown terminal both fall back to width 60 and write no codes.
    EXPECT_EQ(width, 60);
    EXPECT_EQ(bare, "x");
    const std::string unknown =
        OnTerminal("nelo-no-such-terminal", 1, 0, [](PrettyPrinter& p) { p.Write(RED + "x"); }, &width);
    EXPECT_EQ(width, 60);
    EXPECT_EQ(unknown, "x");
}

TEST_F(TerminalPrinterTest, UnderlineEndsBeforeTheLineEnd) {
    const std::string text = OnTerminal("nelo-colour", 1, 0, [](PrettyPrinter& p) {
        p.WriteWrapped(PrettyPrinter::Mode("u") + "one two" + PLAIN, 0, -1, 74, 0);
    });
    // Width 79 less a margin of 74: "one" and "two" on lines of their own,
    // underline switched off before each line end and on again after it.
    EXPECT_EQ(text, "\x1b[0m\x1b[4mone\x1b[0m\n\x1b[0m\x1b[4mtwo\x1b[0m\n");
}

TEST_F(TerminalPrinterTest, OtherStreamsNeverGetCodes) {
    std::ostringstream out;
    const std::string text = OnTerminal("nelo-colour", 1, 0, [&out](PrettyPrinter&) {
        PrettyPrinter other(out);
        // A printer on a string stream never uses the terminal, even while standard output is a
        // pseudo-terminal.
        EXPECT_FALSE(other.UsesTerminal());
        other.Write(RED + "x");
    });
    EXPECT_EQ(out.str(), "x");
}

TEST_F(TerminalPrinterTest, StandardOutputOnAPipeIsPlain) {
    ScopedEnvironment terminfo("TERMINFO", directory_->c_str());
    ScopedEnvironment term("TERM", "nelo-colour");
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    // Flushing before moving descriptor 1 onto the pipe keeps earlier output out of it, and
    // flushing at the end sends the printer's text there.
    std::cout.flush();
    const int saved = dup(1);
    dup2(pipe_ends[1], 1);
    int width = 0;
    bool terminal = true;
    {
        PrettyPrinter printer(std::cout);
        width = printer.Width();
        terminal = printer.UsesTerminal();
        // An indentation of 16 is written as two tabs, as the expected "\t\tx\n" shows.
        printer.WriteWrapped(RED + "x", 16);
    }
    std::cout.flush();
    dup2(saved, 1);
    close(saved);
    // The write end is closed after restoring descriptor 1. The 64-byte read then returns the
    // short output already in the pipe.
    close(pipe_ends[1]);
    char buffer[64] = {};
    const ssize_t n = read(pipe_ends[0], buffer, sizeof buffer);
    close(pipe_ends[0]);
    EXPECT_FALSE(terminal);
    EXPECT_EQ(width, 60);
    EXPECT_EQ(std::string(buffer, std::size_t(std::max<ssize_t>(n, 0))), "\t\tx\n");
}

}  // namespace pretty_printer_test
}  // namespace
}  // namespace Nelo
