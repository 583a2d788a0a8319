/*
 * Drives the command-line parser through tables of words. Each case builds an Arguments from a
 * word list, declares parameters and flags, then calls ParseArguments or ProcessArguments. It then
 * reads back the returned message, the flag states and the parameter values. Declarations always
 * come before parsing, because parsing checks each word against them. Later tests set a program
 * path, descriptions, examples and see-also entries, and compare the exact text that the help,
 * syntax, version, man page, zsh completion and build-information writers put on a plain
 * std::ostringstream.
 */
#include "base/arguments.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <sstream>
#include <vector>

#include "base/build_info.h"
#include "core/errors.h"

namespace Nelo {
namespace {
namespace arguments_test {

// Copies each C string into a Strings list in order, so a table row becomes the word list an
// Arguments is built from. An empty vector gives an empty list, as in the missing-parameter rows.
Strings Words(const std::vector<const char*>& words) {
    Strings list;
    for (const char* word : words) list.AppendCopy(String(word));
    return list;
}

// ---------------------------------------------------------------- parser

// A required parameter rib, a flag full without a value, a flag size with one.
struct ParseCase {
    std::vector<const char*> words;
    // The exact text ParseArguments must return. Rows that expect an error still check the values
    // read back, so they show what was stored before the parser stopped.
    const char* message;
    bool full;
    // Expected ParameterValue("rib"). It stays empty when no word was taken as the parameter, for
    // example after an unknown flag ends parsing.
    const char* size;  // FlagValue with the fallback "none"
    const char* rib;
};

// Worked rows: "-size -full a" shows that a value flag swallows the next word even when it starts
// with "-", so size is "-full" and full stays unset. A repeated -size keeps the last value, "2".
// "--" ends flag reading, so "-scene.rib" becomes the parameter. "-full=1" is not split at "=".
// After a positional word, a later "-full" or "-help" counts as a second parameter, not as a flag.
const ParseCase PARSE_CASES[] = {
    {{"-full", "scene.rib"}, "", true, "none", "scene.rib"},
    {{"scene.rib", "-full"}, " Too many parameters (expected 1, got 2)", false, "none", "scene.rib"},
    {{"-full=1"}, "Unknown flag: -full=1", false, "none", ""},
    {{"-"}, "Unknown flag: -", false, "none", ""},
    {{"-size"}, "Flag -size requires a value", false, "", ""},  // given, though without its value
    {{}, "Parameter missing: rib", false, "none", ""},
    {{"--", "-scene.rib"}, "", false, "none", "-scene.rib"},
    {{"-size", "-full", "a"}, "", false, "-full", "a"},
    {{"-size", "1", "-size", "2", "a"}, "", false, "2", "a"},
    {{"-full", "-help"}, "Unknown flag: -help", true, "none", ""},
    {{"a", "-help"}, " Too many parameters (expected 1, got 2)", false, "none", "a"},
    {{""}, "", false, "none", ""},
    {{"-full", "--"}, "Parameter missing: rib", true, "none", ""},
    {{"a", "b", "c"}, " Too many parameters (expected 1, got 3)", false, "none", "a"},
};

TEST(ArgumentsParse, MessagesAndValues) {
    for (const ParseCase& row : PARSE_CASES) {
        // A fresh Arguments for each row, since declarations and parse results belong to one
        // instance.
        Arguments arguments(Words(row.words));
        arguments.AddParameter("rib", "The scene.", Arguments::REQUIRED);
        arguments.AddFlag("full", "Everything.");
        arguments.AddFlag("size", "A size.", "n");
        String joined;
        // Brackets each word so a failure trace shows word boundaries. For example, {"-size", "1"}
        // traces as [-size][1].
        for (const char* word : row.words) joined += String("[") + word + "]";
        SCOPED_TRACE(joined);
        EXPECT_EQ(arguments.ParseArguments(), row.message);
        EXPECT_EQ(arguments.FlagSet("full"), row.full);
        // The fallback "none" is returned only when -size was never given. The row with a bare
        // "-size" expects "" instead.
        EXPECT_EQ(arguments.FlagValue("size", "none"), row.size);
        EXPECT_EQ(arguments.ParameterValue("rib"), row.rib);
    }
}

// Parameters are declared as p0, p1, … in the kinds listed. Worked rows: two required parameters
// with no words report both names under the plural title. For REQUIRED, REQUIRED, OPTIONAL,
// REQUIRED with one word, "x" fills p0 and only p1 is reported. A REST parameter joins the
// remaining words with spaces ("x y"), and after "--" it takes "-x" as well.
TEST(ArgumentsParse, MissingRequiredRunsAndRestParameters) {
    struct Row {
        std::vector<int> kinds;  // parameters p0, p1, ... of these kinds
        std::vector<const char*> words;
        const char* message;
        const char* last_value;
    };
    const Row rows[] = {
        {{Arguments::REQUIRED, Arguments::REQUIRED}, {}, "Parameters missing: p0 p1", ""},
        {{Arguments::REQUIRED, Arguments::REQUIRED, Arguments::OPTIONAL, Arguments::REQUIRED}, {"x"},
         "Parameter missing: p1", ""},
        {{Arguments::OPTIONAL, Arguments::REQUIRED}, {}, "", ""},
        {{Arguments::OPTIONAL, Arguments::REQUIRED}, {"x"}, "Parameter missing: p1", ""},
        {{Arguments::REQUIRED, Arguments::REST}, {"a", "x", "y"}, "", "x y"},
        {{Arguments::REQUIRED, Arguments::REST}, {"a"}, "", ""},
        {{Arguments::REST}, {"--", "-x", "y"}, "", "-x y"},
    };
    for (const Row& row : rows) {
        Arguments arguments(Words(row.words));
        for (std::size_t i = 0; i < row.kinds.size(); ++i)
            arguments.AddParameter("p" + String(static_cast<long>(i)), "", row.kinds[i]);
        EXPECT_EQ(arguments.ParseArguments(), row.message);
        // Checks the last declared parameter, which is the REST one in the last three rows.
        EXPECT_EQ(arguments.ParameterValue("p" + String(static_cast<long>(row.kinds.size() - 1))), row.last_value);
    }
}

// A flag heading named Output does not make "-Output" a flag. A parameter heading takes no
// positional word, so "a" still reaches file.
TEST(ArgumentsParse, HeadingsAreNeitherPositionalNorFlags) {
    Arguments arguments(Words({"-Output", "a"}));
    arguments.AddParameterHeading("Input");
    arguments.AddParameter("file", "", Arguments::REQUIRED);
    arguments.AddFlagHeading("Output");
    EXPECT_EQ(arguments.ParseArguments(), "Unknown flag: -Output");
    Arguments positional(Words({"a"}));
    positional.AddParameterHeading("Input");
    positional.AddParameter("file", "", Arguments::REQUIRED);
    EXPECT_EQ(positional.ParseArguments(), "");
    EXPECT_EQ(positional.ParameterValue("file"), "a");
}

// Querying a name that was never declared throws an Exception that names it. "fu" is not matched
// as a prefix of "full", and FlagValue on an undeclared flag throws instead of returning its
// fallback.
TEST(ArgumentsValues, UndeclaredNamesAreErrors) {
    Arguments arguments(Words({}));
    arguments.AddFlag("full", "");
    arguments.AddParameter("rib", "", Arguments::OPTIONAL);
    struct Row {
        std::function<void()> call;
        const char* message;
    };
    const Row rows[] = {
        {[&] { arguments.FlagSet("fu"); }, "Unknown flag: fu"},
        {[&] { arguments.FlagValue("size", "x"); }, "Unknown flag: size"},
        {[&] { arguments.ParameterValue("scene"); }, "Unknown parameter: scene"},
    };
    for (const Row& row : rows) {
        try {
            row.call();
            // Reached only when the call returned without throwing.
            ADD_FAILURE() << "no failure for " << row.message;
        } catch (const Exception& exception) {
            EXPECT_EQ(exception.Message(), row.message);
        }
    }
}

// argv[0] becomes ProgramPath and is not among Words, so argc 3 gives 2 words. "b c" stays one
// word with its space.
TEST(ArgumentsValues, ConstructionFromArgumentVector) {
    char program[] = "/usr/bin/prog";
    char first[] = "-a";
    char second[] = "b c";
    char* argv[] = {program, first, second, nullptr};
    Arguments arguments(3, argv);
    EXPECT_EQ(arguments.ProgramPath(), "/usr/bin/prog");
    ASSERT_EQ(arguments.Words().Number(), 2u);
    EXPECT_EQ(*arguments.Words()[1], "b c");
    // A later declaration of the same flag is the one found by name.
    arguments.AddFlag("a", "First.", "v");
    // The later declaration, which takes no value, is the one used. So "-a" does not consume "b
    // c", which goes to p. FlagValue on a flag that is set without a value returns "" rather than
    // the fallback.
    arguments.AddFlag("a", "Second.");
    arguments.AddParameter("p", "", Arguments::REQUIRED);
    EXPECT_EQ(arguments.ParseArguments(), "");
    EXPECT_TRUE(arguments.FlagSet("a"));
    EXPECT_EQ(arguments.FlagValue("a", "fallback"), "");
    EXPECT_EQ(arguments.ParameterValue("p"), "b c");
}

// The words of "NELO_" + NAME + "_FLAGS" go in front of the command line; an
// empty name reads no variable.
TEST(ArgumentsProcess, FlagsVariable) {
    // Columns: the name passed to SetName, the variable that name maps to, its value, the
    // command-line words, and the expected ProcessArguments result, full, size and rib. Worked
    // rows: "Mixed_Case" is upper-cased into the variable name. Padding spaces around "-full" are
    // dropped. The command line's "-size 2" overrides the variable's "-size 1", since later words
    // win. In the third row, the variable's "b" is a positional word, so the following "-full"
    // lands in the REST parameter and full stays false.
    struct Row {
        const char* name;
        const char* variable;
        const char* value;
        std::vector<const char*> words;
        bool run;
        bool full;
        const char* size;
        const char* rib;
    };
    const Row rows[] = {
        {"inproc", "NELO_INPROC_FLAGS", "   -full   ", {"a"}, true, true, "none", "a"},
        {"Mixed_Case", "NELO_MIXED_CASE_FLAGS", "-size 1", {"-size", "2", "a"}, true, false, "2", "a"},
        {"inproc", "NELO_INPROC_FLAGS", "b", {"-full"}, true, false, "none", "b"},
        {"", "NELO__FLAGS", "-full", {"a"}, true, false, "none", "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.variable);
        // The variable name is only known after SetName, so the variable stays set until
        // ProcessArguments has run. It is removed before the checks so it cannot reach later rows.
        setenv(row.variable, row.value, 1);
        Arguments arguments(Words(row.words));
        arguments.SetName(row.name);
        arguments.AddParameter("rib", "", Arguments::REQUIRED);
        arguments.AddParameter("more", "", Arguments::REST);
        arguments.AddFlag("full", "");
        arguments.AddFlag("size", "", "n");
        EXPECT_EQ(arguments.ProcessArguments(), row.run);
        unsetenv(row.variable);
        EXPECT_EQ(arguments.FlagSet("full"), row.full);
        EXPECT_EQ(arguments.FlagValue("size", "none"), row.size);
        EXPECT_EQ(arguments.ParameterValue("rib"), row.rib);
    }
}

// ---------------------------------------------------------------- documents on a plain stream

template <typename Write>
std::string Written(Write write) {
    // Runs a writer against a string stream and returns what it wrote, so document output is
    // compared as plain text with no terminal involved.
    std::ostringstream stream;
    write(stream);
    return stream.str();
}

// With no declarations, help has only a COMMAND section and usage is empty. Version prints the
// program path and then BuildRevision. After SetName and SetVersion, the version line uses those
// instead.
TEST(ArgumentsDocuments, BareProgram) {
    Arguments arguments(Words({}));
    arguments.SetProgramPath("prog");
    EXPECT_EQ(Written([&](std::ostream& s) { arguments.WriteHelp(s); }), "\nCOMMAND\n\tprog\n\n\n");
    EXPECT_EQ(Written([&](std::ostream& s) { arguments.WriteVersion(s); }), "prog " + BuildRevision() + "\n");
    EXPECT_EQ(Written([&](std::ostream& s) { arguments.WriteSyntax(s, true); }), "Syntax: prog\n");
    EXPECT_EQ(Written([&](std::ostream& s) { arguments.WriteUsage(s, true); }), "");
    EXPECT_EQ(Written([&](std::ostream& s) { arguments.WriteManPage(s); }),
              ".de EX\n.in +4n\n.nf\n.ft CW\n..\n.de EE\n.ft R\n.fi\n.in -4n\n..\n"
              ".TH prog 1nelo \"NELO\" \"Nelo developers\"\n.SH COMMAND\nprog\n.PD\n.PP\n");
    arguments.SetName("named");
    arguments.SetVersion("0.6.0.3053");
    EXPECT_EQ(Written([&](std::ostream& s) { arguments.WriteVersion(s); }), "named 0.6.0.3053\n");
}

// The heading and the parameter make two entries, so the title is plural (PARAMETERS), while the
// single flag gives FLAG. The syntax line lists flags before parameters.
TEST(ArgumentsDocuments, HeadingsCountForThePluralTitle) {
    Arguments arguments(Words({}));
    arguments.SetProgramPath("prog");
    arguments.AddParameterHeading("Input");
    arguments.AddParameter("rib", "The scene.", Arguments::REQUIRED);
    arguments.AddFlag("size", "The size.", "n");
    std::string help = Written([&](std::ostream& s) { arguments.WriteHelp(s); });
    EXPECT_NE(help.find("PARAMETERS\n\tInput\n\t<rib> The scene.\n\nFLAG\n\t[-size <n>] The size.\n"),
              std::string::npos)
        << help;
    EXPECT_EQ(Written([&](std::ostream& s) { arguments.WriteSyntax(s, false); }), "Syntax: prog [-size <n>] <rib>\n");
}

// In the man page, lines that begin with "." or "'" get a "\&" prefix. This includes the program
// path in the COMMAND section, but not the .TH line. A newline inside a description splits it into
// separately protected lines, backslashes are doubled, and a see-also URL is written as "url
// (label)".
TEST(ArgumentsDocuments, ManPageProtectsLineStartsAndBackslashes) {
    Arguments arguments(Words({}));
    arguments.SetProgramPath("./prog");
    arguments.AddDescription(".so /etc/passwd");
    arguments.AddDescription("'quoted\n.line");
    arguments.AddLimitation("C:\\temp and \\fB");
    arguments.AddSeeAlsoUrl("web", ".example");
    std::string page = Written([&](std::ostream& s) { arguments.WriteManPage(s); });
    EXPECT_NE(page.find(".TH ./prog 1nelo"), std::string::npos);
    EXPECT_NE(page.find(".SH COMMAND\n\\&./prog\n"), std::string::npos) << page;
    EXPECT_NE(page.find("\n\\&.so /etc/passwd\n.PP\n\\&'quoted\n\\&.line\n.PP\n"), std::string::npos) << page;
    EXPECT_NE(page.find("\nC:\\\\temp and \\\\fB\n"), std::string::npos) << page;
    EXPECT_NE(page.find(".SH SEE ALSO\n\\&.example (web)\n"), std::string::npos) << page;
}

// #compdef takes the last component of the program path. A flag's hint is its description up to
// the first full stop ("The size"); a description with no full stop is kept whole. A value flag
// gets "+" and ":n:", a parameter completes with _files, and headings add no entries. Without a
// program path, the declared name is used.
TEST(ArgumentsDocuments, CompletionNamesTheProgramAndHintsTheFirstSentence) {
    Arguments arguments(Words({}));
    arguments.SetProgramPath("/opt/bin/kw_render");
    arguments.AddFlagHeading("Output");
    arguments.AddFlag("size", "The size. Default 10.", "n");
    arguments.AddFlag("full", "No full stop");
    arguments.AddParameterHeading("Input");
    arguments.AddParameter("rib", "", Arguments::REQUIRED);
    EXPECT_EQ(Written([&](std::ostream& s) { arguments.WriteZshCompletion(s); }),
              "#compdef kw_render\ntypeset -A opt_args\nlocal context state line\n\n_arguments -s -S \\\n"
              "  \"-size+[The size]:n:\" \\\n  \"-full[No full stop]\" \\\n  \":rib:_files\" \\\n"
              "  && return 0\n\nreturn 1\n");
    Arguments unnamed(Words({}));
    unnamed.SetName("declared");
    EXPECT_EQ(Written([&](std::ostream& s) { unnamed.WriteZshCompletion(s); }).substr(0, 18), "#compdef declared\n");
}

TEST(ArgumentsDocuments, PlainStreamHoldsNoMarksOrCodes) {
    Arguments arguments(Words({}));
    arguments.SetProgramPath("prog");
    arguments.SetShortDescription("does things");
    arguments.AddFlag("size", "The size.", "n");
    arguments.AddDescriptionHeading("Sub");
    arguments.AddDescription("Text.");
    arguments.AddExample("prog x", "Does x.");
    arguments.AddSeeAlso("other");
    arguments.AddSeeAlsoUrl("Site", "https://example.com");
    std::string help = Written([&](std::ostream& s) { arguments.WriteHelp(s); });
    // Neither a DEL nor an ESC byte may appear, so no marks or terminal codes reach a plain
    // stream.
    EXPECT_EQ(help.find_first_of("\x7f\x1b"), std::string::npos);
    EXPECT_NE(help.find("\tprog - does things\n"), std::string::npos) << help;
    // See-also entries are comma-joined, and a URL is followed by "(web)" rather than its given
    // label, which the next check confirms is absent.
    EXPECT_NE(help.find("SEE ALSO\n\tother, https://example.com (web)\n"), std::string::npos) << help;
    EXPECT_EQ(help.find("Site"), std::string::npos);
}

TEST(ArgumentsDocuments, BuildInformationTable) {
    Arguments arguments(Words({}));
    std::string table = Written([&](std::ostream& s) { arguments.WriteBuildInfo(s); });
    // Rows come in a fixed order, each a label, tabs to line up the column, a space and the value.
    const String expected = "Revision\t " + BuildRevision() + "\nHost\t\t " + BuildHost() + "\nOs\t\t " + BuildOs() +
                            "\nDate\t\t " + BuildDate() + "\nPlatform\t " + BuildPlatform() +
                            "\nCompilerVersion\t " + CompilerVersion() + "\n";
    EXPECT_EQ(table, expected);
    EXPECT_EQ(BuildRevision(), "3053");
    // "30-Apr-2008 11:34"
    const String date = BuildDate();
    ASSERT_EQ(date.size(), 17u) << date;
    // Checks the shape of BuildDate: 17 characters, dashes at 2 and 6, a space at 11, a colon at
    // 14, and a month abbreviation at 3 to 5.
    EXPECT_TRUE(date[2] == '-' && date[6] == '-' && date[11] == ' ' && date[14] == ':') << date;
    EXPECT_NE(String("JanFebMarAprMayJunJulAugSepOctNovDec").find(date.substr(3, 3)), String::npos) << date;
    // Compared against the compiler's own __GNUC__ macros as major.minor.patch.
    EXPECT_EQ(CompilerVersion(), String(__GNUC__) + "." + String(__GNUC_MINOR__) + "." + String(__GNUC_PATCHLEVEL__));
}

}  // namespace arguments_test
}  // namespace
}  // namespace Nelo
