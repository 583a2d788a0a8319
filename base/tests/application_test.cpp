// The application object in this process, and the test program run as a
// child with a fixed argv[0]: built-in switches against goldens, the error
// report, the run step's exit statuses, the flags variable, colour codes on a
// pseudo-terminal and the settings lookup order.

#include "base/application.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/build_info.h"
#include "base/resources_streams.h"
#include "base/tests/program_runner.h"
#include "core/tests/outside_tools.h"
#include "core/tests/scratch_directory.h"
#include "core/errors.h"

// The terminal database defines macros for every capability name: last.
#include <term.h>

namespace Nelo {
namespace {
namespace application_test {

using testing::ProgramResult;
using testing::RunProgram;

// ---------------------------------------------------------------- helpers

using Nelo::testing::ScopedEnvironment;

using Nelo::testing::ScratchDirectory;

// Reads the whole file unchanged. A file that cannot be opened gives empty text.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The argv[0] that the child sees, whatever the path of the executable. Goldens and expected texts
// name the program by it.
const char* const PROGRAM_NAME = "test_prog";

// The test program with argv[0] as given and a small environment of its own.
ProgramResult RunTestProgram(const std::vector<std::string>& words, std::vector<std::string> environment = {},
                             const std::string& argv0 = PROGRAM_NAME, bool error_on_terminal = false) {
    std::vector<std::string> arguments{argv0};
    arguments.insert(arguments.end(), words.begin(), words.end());
    // Every run gets this fixed PATH in addition to the entries the test gives.
    environment.push_back("PATH=/usr/bin:/bin");
    return RunProgram(NELO_TEST_PROGRAM, arguments, environment, error_on_terminal);
}

// Compares with data/arguments/<name>; NELO_UPDATE_GOLDENS=1 rewrites the file.
void ExpectGolden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(NELO_TEST_DATA) + "/arguments/" + name;
    // Only the presence of the variable counts, whatever its value. The file is written before the
    // comparison, so an updating run always passes.
    if (getenv("NELO_UPDATE_GOLDENS")) std::ofstream(path, std::ios::binary) << actual;
    EXPECT_EQ(actual, ReadFile(path)) << "golden " << path;
}

// ---------------------------------------------------------------- application object

class TestApplication : public Application {
public:
    using Application::Application;
};

// Global points at the one live application. Making a second one raises an assertion and leaves
// the first as Global. Destroying the first clears Global, so a new one can then be made.
TEST(Application, OneGlobalApplicationAtATime) {
    EXPECT_EQ(Application::Global(), nullptr);
    {
        TestApplication first("prog", Strings{});
        EXPECT_EQ(Application::Global(), &first);
        try {
            TestApplication second("prog", Strings{});
            ADD_FAILURE() << "a second application was made";
        } catch (const Exception& exception) {
            EXPECT_EQ(exception.Message(), "Assert failed: global_application==NULL");
        }
        EXPECT_EQ(Application::Global(), &first);
    }
    EXPECT_EQ(Application::Global(), nullptr);
    TestApplication again("prog", Strings{});
    EXPECT_EQ(Application::Global(), &again);
}

// A toolkit object that comes first trims its own options from the stored
// vector in place; the application then reads what is left.
TEST(Application, ReadsTheStoredVectorAsATookitLeftIt) {
    // Modifiable char arrays, because the stored vector is edited in place like a real argv.
    char program[] = "kw_vireo";
    char style[] = "-style";
    char fusion[] = "fusion";
    char scene[] = "scene.res";
    char* argv[] = {program, style, fusion, scene, nullptr};
    Application::SetArguments(4, argv);
    // Shifts the words two places to the left from index 1. {kw_vireo, -style, fusion, scene.res}
    // becomes {kw_vireo, scene.res} with argc 2 and a null after them.
    auto toolkit_trims = [](int& argc, char** values) {
        for (int i = 1; i + 2 <= argc; ++i) values[i] = values[i + 2];
        argc -= 2;
        values[argc] = nullptr;
    };
    // ArgumentCount is passed where an int& is taken, so the trim changes the stored count itself.
    toolkit_trims(Application::ArgumentCount(), Application::ArgumentValues());
    EXPECT_EQ(Application::ArgumentCount(), 2);
    // A default-constructed application takes the stored, already trimmed vector.
    TestApplication application;
    application.AddParameter("scene", "", Arguments::REQUIRED);
    EXPECT_EQ(application.ProgramPath(), "kw_vireo");
    EXPECT_EQ(application.ParseArguments(), "");
    EXPECT_EQ(Application::Parameter("scene"), "scene.res");
    try {
        Application::Parameter("rib");
        ADD_FAILURE();
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.Message(), "Unknown parameter: rib");
    }
    // Clears the stored vector so that later tests do not see these words.
    Application::SetArguments(0, nullptr);
}

// ---------------------------------------------------------------- settings in this process

TEST(ApplicationSettings, HomeDirectoryOnlyForALeadingTilde) {
    // Only a leading "~" that stands alone or is followed by "/" becomes HOME. A trailing slash of
    // HOME is not doubled, "~light" stays as written, and an unset HOME acts as empty, giving
    // "/.kw_vireo".
    struct Row {
        const char* home;  // null: unset
        const char* path;
        const char* expected;
    };
    const Row rows[] = {
        {"/home/light", "~/.kw_vireo", "/home/light/.kw_vireo"},
        {"/home/light", "~", "/home/light"},
        {"/home/light/", "~/x", "/home/light/x"},
        {nullptr, "~/.kw_vireo", "/.kw_vireo"},
        {"/", "~", "/"},
        {"/home/light", "~light/x", "~light/x"},
        {"/home/light", "shots/~/x~", "shots/~/x~"},
        {"/home/light", "/tmp/~", "/tmp/~"},
        {"/home/light", "", ""},
    };
    for (const Row& row : rows) {
        ScopedEnvironment home("HOME", row.home);
        EXPECT_EQ(ExpandHomeDirectory(row.path), row.expected) << row.path;
    }
}

// Each test gets a fresh directory and application. Being Global, that application is the one the
// static settings lookups read.
class ApplicationSettingsFile : public ::testing::Test {
protected:
    ScratchDirectory scratch_;
    TestApplication application_{"prog", Strings{}};
};

TEST_F(ApplicationSettingsFile, LinesOfKeyColonValue) {
    // Each line splits at its first colon and the value keeps its leading blank. A later line
    // replaces an earlier key, a line without a colon is dropped, and keys set before loading stay
    // unless the file sets them.
    const std::string path =
        scratch_.Write("settings", "a: b\nx:y:z\nno colon here\nempty:\nkeep:first\nkeep:second\n");
    application_.Settings().SetText("old", "stays");
    application_.Settings().SetText("a", "replaced");
    application_.LoadSettingsLines(path);
    struct Row {
        const char* key;
        const char* value;
    };
    const Row rows[] = {{"a", " b"}, {"x", "y:z"}, {"empty", ""}, {"keep", "second"}, {"old", "stays"}};
    for (const Row& row : rows) EXPECT_EQ(Application::RequiredSettingsValue(row.key), row.value) << row.key;
    EXPECT_EQ(Application::SettingsValue("no colon here", "absent"), "absent");
    // A missing file is no error.
    application_.LoadSettingsLines(scratch_.Path() + "/missing");
}

// A file written with CR LF line ends gives the same settings as one with LF.
TEST_F(ApplicationSettingsFile, CarriageReturnsEndTheirLines) {
    // Only one carriage return at a line's end is dropped. "key\r:value\r\r" keeps the inner one
    // and gives key "key\r" with value "value\r", and "last:x\r" at the end of the file gives "x".
    const std::string path = scratch_.Write("settings", "compiler:shader -o $1.slo\r\nkey\r:value\r\r\nlast:x\r");
    application_.LoadSettingsLines(path);
    const std::pair<const char*, const char*> rows[] = {
        {"compiler", "shader -o $1.slo"}, {"key\r", "value\r"}, {"last", "x"}};
    for (const auto& [key, value] : rows) EXPECT_EQ(Application::RequiredSettingsValue(key), value) << key;
}

// Keys nest as deep as a resource file may: 255 "->" under the top level.
TEST_F(ApplicationSettingsFile, DeepKeysFailLikeDeepResourceFiles) {
    String deepest;
    // MAX_DEPTH - 1 "a->" parts before "x" build the deepest key allowed.
    for (int i = 0; i < NestingGuard::MAX_DEPTH - 1; ++i) deepest += "a->";
    const std::string path = scratch_.Write("settings", deepest + "x:1\n");
    application_.LoadSettingsLines(path);
    EXPECT_EQ(Application::RequiredSettingsValue(deepest + "x"), "1");
    // The same tree saved as a resource file reads back.
    const std::string saved = scratch_ / "saved";
    application_.Settings().Save(saved);
    EXPECT_EQ(Resources(saved).Text(deepest + "x"), "1");

    // One level too deep, and a far deeper key, must both fail in the same way.
    for (const int parts : {NestingGuard::MAX_DEPTH, 60000}) {
        String key;
        for (int i = 0; i < parts; ++i) key += "b->";
        const std::string deeper = scratch_.Write("deeper", "before:1\n" + key + "x:1\n");
        try {
            application_.LoadSettingsLines(deeper);
            ADD_FAILURE() << parts;
        } catch (const Exception& exception) {
            // The nesting cause comes first and the message naming the settings file comes last.
            EXPECT_EQ(exception.Message(), "Resources nested too deeply: " + deeper) << parts;
            EXPECT_EQ(exception.Messages().back(), "Could not read settings file: " + deeper) << parts;
        }
        // Nothing of the failing file is merged.
        EXPECT_EQ(Application::SettingsValue("before", "absent"), "absent");
    }
}

// A key that the tree cannot take, or a file that cannot be read, fails with
// the settings file named after the cause.
TEST_F(ApplicationSettingsFile, FailuresNameTheFile) {
    // A directory passed as the settings file must fail with the loader's own cause.
    const std::string folder = scratch_ / "folder";
    std::filesystem::create_directories(folder);
    const std::pair<std::string, std::string> cases[] = {
        {scratch_.Write("broken", "a:1\na->b:2\n"), "Resource does not point to resources: a"},
        {scratch_.Write("nested", "renderer->threads->count:4\nrenderer:x\nrenderer->threads:4\n"),
         "Resource does not point to resources: renderer"},
        {folder, "Could not load file (" + folder + "): Is a directory"},
    };
    for (const auto& [path, cause] : cases) {
        SCOPED_TRACE(path);
        try {
            application_.LoadSettingsLines(path);
            ADD_FAILURE() << "no failure";
        } catch (const Exception& exception) {
            // Each failure holds exactly two messages, the cause and then the file.
            EXPECT_EQ(exception.Messages(), (std::vector<String>{cause, "Could not read settings file: " + path}));
        }
    }
}

TEST_F(ApplicationSettingsFile, FlagsAndRequiredValues) {
    application_.Settings().SetText("off", "false");
    application_.Settings().SetText("on", "yes");
    application_.Settings().SetText("blank", "");
    // "false" reads as off. Any other stored text, even empty text, reads as on, and a key that is
    // absent reads as off.
    const std::pair<const char*, bool> rows[] = {{"off", false}, {"on", true}, {"blank", true}, {"absent", false}};
    for (const auto& [key, expected] : rows) EXPECT_EQ(Application::SettingsFlag(key), expected) << key;
    try {
        Application::RequiredSettingsValue("absent");
        ADD_FAILURE();
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.Message(), "No such setting: absent");
    }
}

TEST_F(ApplicationSettingsFile, SettingNamesMustBeDeclaredFlags) {
    application_.Settings().SetText("shader_compiler", "cc");
    // Both lookups fail as an unknown flag, even though the settings tree holds the name.
    for (bool is_setting : {false, true}) {
        try {
            if (is_setting)
                Application::IsSetting("shader_compiler");
            else
                Application::Setting("shader_compiler", "default");
            ADD_FAILURE();
        } catch (const Exception& exception) {
            EXPECT_EQ(exception.Message(), "Unknown flag: shader_compiler");
        }
    }
}

TEST_F(ApplicationSettingsFile, ResourceTextFormFromTheHomeDirectory) {
    scratch_.Write(".settings", "renderer={threads=4,name=\"kw render\"}\n");
    ScopedEnvironment home("HOME", scratch_.Path().c_str());
    // The resource text form is read with "~" expanded from HOME.
    application_.LoadSettings("~/.settings", false);
    EXPECT_EQ(Application::SettingsValue("renderer->threads", ""), "4");
    EXPECT_EQ(Application::SettingsValue("renderer->name", ""), "kw render");
    // A true second argument lets a missing file pass. A false one raises with the expanded path.
    application_.LoadSettings("~/missing", true);
    try {
        application_.LoadSettings("~/missing", false);
        ADD_FAILURE();
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.Message(), "Resource file not found: " + scratch_.Path() + "/missing");
    }
}

// ---------------------------------------------------------------- the test program

TEST(ApplicationProgram, BuiltInSwitchesMatchTheGoldens) {
    struct Row {
        std::vector<std::string> words;
        const char* golden;
    };
    // Each switch makes the child exit with status 1, printing to the error stream only. The words
    // after it, "-unknown" included, are not reported. "-bogus" gives the error report instead.
    const Row rows[] = {
        {{"-syntax"}, "syntax.txt"},
        {{"-help", "-unknown", "words"}, "help.txt"},
        {{"-man_page"}, "man_page.txt"},
        {{"-zsh_completion"}, "zsh_completion.txt"},
        {{"-version", "-unknown"}, "version.txt"},
        {{"-bogus", "print"}, "error_report.txt"},
        {{"print", "a", "b", "c", "-help"}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words[0]);
        ProgramResult result = RunTestProgram(row.words);
        // An empty golden marks the row whose words run the body.
        if (!*row.golden) {  // "-help" after a positional word is a word of the rest parameter
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.out, "body ran\nverbose=0 size=none file=a rest=b c -help\n");
            continue;
        }
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        ExpectGolden(row.golden, result.error);
    }
}

TEST(ApplicationProgram, BuildInformation) {
    ProgramResult result = RunTestProgram({"-build_info"});
    // -build_info lists its fields separated by tabs on the error stream.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, "Revision\t 3053\nHost\t\t " + BuildHost() + "\nOs\t\t " + BuildOs() + "\nDate\t\t " +
                                BuildDate() + "\nPlatform\t linux_kestrel\nCompilerVersion\t " + CompilerVersion() +
                                "\n");
    // These two switches end the child with status 1 and print nothing.
    for (const char* silent : {"-help_html", "-browse_help"}) {
        result = RunTestProgram({silent});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.error + result.out, "");
    }
}

TEST(ApplicationProgram, ManPageRendersWithoutWarnings) {
    NELO_REQUIRE_PROGRAM("/usr/bin/groff", "groff-base");
    ScratchDirectory scratch;
    // "./test_prog" starts lines of the page with a full stop.
    for (const char* argv0 : {PROGRAM_NAME, "./test_prog"}) {
        ProgramResult page = RunTestProgram({"-man_page"}, {}, argv0);
        const std::string path = scratch.Write("page.1", page.error);
        ProgramResult rendered =
            RunProgram("/usr/bin/groff", {"groff", "-man", "-ww", "-Tutf8", path}, {"PATH=/usr/bin:/bin"});
        EXPECT_EQ(rendered.status, 0) << argv0;
        EXPECT_EQ(rendered.error, "") << argv0;
        // Bold and underline come as overstrikes: keep the last character of each.
        std::string text;
        // Overstrikes come as character, backspace, character. Dropping the character before each
        // backspace keeps the last one, so "_\bx" gives "x".
        for (char c : rendered.out) {
            if (c == '\b') {
                if (!text.empty()) text.pop_back();
            } else {
                text += c;
            }
        }
        rendered.out = text;
        // A leading full stop, a backslash and quotes in the page must all survive rendering as
        // plain text.
        EXPECT_NE(rendered.out.find(std::string(argv0) + " - exercises the application base"), std::string::npos)
            << rendered.out;
        EXPECT_NE(rendered.out.find(".hidden files and paths such as C:\\temp"), std::string::npos) << rendered.out;
        EXPECT_NE(rendered.out.find("'Quoted' words"), std::string::npos) << rendered.out;
    }
}

TEST(ApplicationProgram, CompletionScriptIsValidZsh) {
    NELO_REQUIRE_PROGRAM("/usr/bin/zsh", "zsh");
    ScratchDirectory scratch;
    // The completion names the program by the last part of argv[0]. "#compdef test_prog\n" is 19
    // characters.
    ProgramResult script = RunTestProgram({"-zsh_completion"}, {}, "/opt/nelo/bin/test_prog");
    EXPECT_EQ(script.error.substr(0, 19), "#compdef test_prog\n");
    const std::string path = scratch.Write("_test_prog", script.error);
    // zsh -n only parses the script, without running it.
    ProgramResult checked = RunProgram("/usr/bin/zsh", {"zsh", "-n", path}, {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.error, "");
}

TEST(ApplicationProgram, RunStepStatusesAndReports) {
    struct Row {
        std::vector<std::string> words;
        int status;
        const char* out;
        const char* error;
    };
    // The body's return value 3 becomes the exit status. An exception gives status 1 and "Fatal
    // exception: " with one line per message. The "%s" comes through as written. A failing set-up
    // runs no body. The help text is not checked here.
    const Row rows[] = {
        {{"print"}, 0, "body ran\nverbose=0 size=none file= rest=\n", ""},
        {{"-verbose", "-size", "4", "print", "f", "x", "y"}, 0, "body ran\nverbose=1 size=4 file=f rest=x y\n", ""},
        {{"return"}, 3, "body ran\n", ""},
        {{"throw"}, 1, "body ran\n", "Fatal exception: first message\nsecond message\nthird message\n"},
        {{"std_throw"}, 1, "body ran\n", "Fatal exception: 100%s done\n"},
        {{"fail_setup"}, 1, "", "Fatal exception: Set-up failed\n"},
        {{"-help"}, 1, "", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words[0]);
        ProgramResult result = RunTestProgram(row.words);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.out, row.out);
        if (row.error) {
            EXPECT_EQ(result.error, row.error);
        }
    }
}

TEST(ApplicationProgram, FlagsVariableGoesFirst) {
    struct Row {
        const char* variable;
        std::vector<std::string> words;
        int status;
        const char* out;
    };
    // The variable's words, split on spaces, come before those of the command line. A later -size
    // 5 wins over -size 2. With "print" in the variable, the command line's "-verbose" becomes the
    // file parameter. A tab splits nothing, and -help in the variable is not taken as a switch.
    const Row rows[] = {
        {"NELO_TEST_PROG_FLAGS=   -verbose   ", {"print"}, 0, "body ran\nverbose=1 size=none file= rest=\n"},
        {"NELO_TEST_PROG_FLAGS=-size 2 -verbose", {"-size", "5", "print"}, 0,
         "body ran\nverbose=1 size=5 file= rest=\n"},
        {"NELO_TEST_PROG_FLAGS=print", {"-verbose"}, 0, "body ran\nverbose=0 size=none file=-verbose rest=\n"},
        {"NELO_TEST_PROG_FLAGS=-size\t3", {"print"}, 1, ""},  // a tab separates nothing
        {"NELO_TEST_PROG_FLAGS=-help", {"print"}, 1, ""},    // switches only on the command line
        {"NELO_TEST_PROG_FLAGS=", {"print"}, 0, "body ran\nverbose=0 size=none file= rest=\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.variable);
        ProgramResult result = RunTestProgram(row.words, {row.variable});
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.out, row.out);
    }
    ProgramResult tabbed = RunTestProgram({"print"}, {"NELO_TEST_PROG_FLAGS=-size\t3"});
    // The tab stays inside the one unknown flag that is reported.
    EXPECT_NE(tabbed.error.find("Syntax error: test_prog: Unknown flag: -size\t3"), std::string::npos) << tabbed.error;
}

TEST(ApplicationProgram, SettingsLookupOrder) {
    ScratchDirectory home;
    ScratchDirectory empty_home;
    home.Write(".kw_vireo", "other: x\nshader_compiler:file_cc\n");
    const std::string with_file = "HOME=" + home.Path();
    struct Row {
        std::vector<std::string> environment;
        std::vector<std::string> words;
        const char* out;
    };
    // A flag on the command line wins over KW_VIREO_SHADER_COMPILER, which wins over ~/.kw_vireo,
    // even when it is set but empty. The flags variable also wins over the file. Only with neither
    // file nor variables does the default apply, with is_setting 0.
    const Row rows[] = {
        {{with_file}, {"settings"}, "setting=file_cc is_setting=1"},
        {{with_file, "KW_VIREO_SHADER_COMPILER=env_cc"}, {"settings"}, "setting=env_cc is_setting=1"},
        {{with_file, "KW_VIREO_SHADER_COMPILER="}, {"settings"}, "setting= is_setting=1"},
        {{with_file, "KW_VIREO_SHADER_COMPILER=env_cc"},
         {"-shader_compiler", "flag_cc", "settings"},
         "setting=flag_cc is_setting=1"},
        {{with_file, "NELO_TEST_PROG_FLAGS=-shader_compiler variable_cc"}, {"settings"},
         "setting=variable_cc is_setting=1"},
        {{"HOME=" + empty_home.Path()}, {"settings"}, "setting=default is_setting=0"},
        {{"HOME=" + empty_home.Path(), "KW_VIREO_SHADER_COMPILER=env_cc"}, {"settings"}, "setting=env_cc is_setting=1"},
    };
    for (const Row& row : rows) {
        // The last entry of each row tells the rows apart in a failure.
        SCOPED_TRACE(row.environment.back());
        ProgramResult result = RunTestProgram(row.words, row.environment);
        EXPECT_EQ(result.status, 0) << result.error;
        EXPECT_EQ(result.out, std::string("body ran\n") + row.out + "\n");
    }
}

// On a terminal the marks become the codes that the terminal database gives.
TEST(ApplicationProgram, ColourCodesOnATerminal) {
    const char* terminal = "xterm-256color";
    int found = 0;
    // Skipped when the terminal database has no entry for this terminal.
    if (setupterm(terminal, 1, &found) != 0 || found != 1) GTEST_SKIP() << "no terminfo entry for " << terminal;
    auto capability = [](const char* name) {
        const char* value = tigetstr(name);
        // tigetstr gives null for an absent capability and (char*)-1 for one that is not a string;
        // both are taken as empty.
        return std::string(value && value != reinterpret_cast<const char*>(-1) ? value : "");
    };
    const std::string reset = capability("sgr0");
    const std::string foreground = capability("setaf");
    ASSERT_FALSE(reset.empty());
    ASSERT_FALSE(foreground.empty());
    std::string colours[8];
    // The expected foreground codes for colours 0 to 7, built from setaf. The terminal entry is
    // freed once they are made.
    for (int i = 0; i < 8; ++i) colours[i] = tiparm(foreground.c_str(), i);
    del_curterm(cur_term);
    auto colour = [&](int number) { return colours[number]; };

    // error_on_terminal puts the child's error stream on a pseudo-terminal, so the child colours
    // its output.
    ProgramResult result = RunTestProgram({"-help"}, {"TERM=xterm-256color"}, PROGRAM_NAME, true);
    EXPECT_EQ(result.status, 1);
    const std::string& help = result.error;  // the terminal turns line ends into "\r\n"
    const std::string expected[] = {
        reset + colour(2) + "COMMAND" + reset,
        reset + colour(3) + "test_prog" + reset + colour(6) + " - exercises the application base" + reset,
        reset + colour(3) + "[-size <n>] " + reset + colour(6) + "The size [in pixels]",
    };
    for (const std::string& piece : expected) EXPECT_NE(help.find(piece), std::string::npos) << help;
    // No DEL character may reach the help text.
    EXPECT_EQ(help.find('\x7f'), std::string::npos);

    ProgramResult report = RunTestProgram({"-bogus"}, {"TERM=xterm-256color"}, PROGRAM_NAME, true);
    // A syntax error line comes in colour 1. The program name in the syntax lines that follow it
    // is in colour 3.
    EXPECT_NE(report.error.find(reset + colour(1) + "Syntax error: test_prog: Unknown flag: -bogus" + reset),
              std::string::npos)
        << report.error;
    EXPECT_NE(report.error.find(reset + colour(1) + "Syntax: " + reset + colour(3) + "test_prog" + reset + colour(2)),
              std::string::npos)
        << report.error;
}

}  // namespace application_test
}  // namespace
}  // namespace Nelo
