// The translator program, run in a child process with a fixed argv[0], a
// fresh working directory and an environment of its own. A small script
// stands in for the renderer's shader compiler and records its arguments.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/program_runner.h"
#include "core/tests/scratch_directory.h"

namespace Nelo {
namespace {
namespace translator_test {

using testing::CurrentDirectoryChange;
using testing::ProgramResult;
using testing::ScratchDirectory;

const std::string DATA = std::string(NELO_TEST_DATA) + "/variants/";
const char* const VARIANTS[] = {"plain", "trick", "lighting_aov", "lighting_vireo"};

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The entry names of a directory, sorted.
std::set<std::string> Entries(const std::string& directory) {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ignored))
        names.insert(entry.path().filename().string());
    return names;
}

class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.Valid());
        work_ = scratch_ / "work";
        std::filesystem::create_directories(work_);
        // Records its arguments, one line per run with "|" after each, and
        // writes the compiled file; fails for the variants named in FAIL.
        recorder_ = scratch_.Write("record.sh",
                                   "#!/bin/sh\n"
                                   "for a in \"$@\"; do printf '%s|' \"$a\"; done >> \"" + Log() + "\"\n"
                                   "echo >> \"" + Log() + "\"\n"
                                   "case \"$2\" in $FAIL) exit 1;; esac\n"
                                   "if [ \"$1\" = -o ]; then : > \"$2\"; fi\n");
        chmod(recorder_.c_str(), 0755);
    }

    std::string Log() const { return scratch_ / "compile.log"; }
    // Quoted as a user's command must be.
    std::string Compiler() const { return recorder_ + " -o \"$1.slo\" \"$1.sl\""; }
    // The command as echoed for a variant path without ".sl".
    std::string Echoed(const std::string& stem) const {
        return recorder_ + " -o \"" + stem + ".slo\" \"" + stem + ".sl\"\n";
    }
    // Copies a source of the test data into the working directory.
    void Source(const std::string& name, const std::string& as) {
        std::filesystem::create_directories(std::filesystem::path(work_ + "/" + as).parent_path());
        std::filesystem::copy_file(DATA + name, work_ + "/" + as);
    }
    void WriteSource(const std::string& name, const std::string& text) {
        std::ofstream(work_ + "/" + name, std::ios::binary) << text;
    }
    ProgramResult Run(const std::vector<std::string>& words, std::vector<std::string> environment = {}) {
        std::vector<std::string> arguments = {"vireo_translate"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        environment.push_back("HOME=" + scratch_.Path());
        if (std::none_of(environment.begin(), environment.end(),
                         [](const std::string& variable) { return variable.starts_with("PATH="); }))
            environment.push_back("PATH=/usr/bin:/bin");
        CurrentDirectoryChange change(work_);
        EXPECT_TRUE(change.Changed());
        return testing::RunProgram(VIREO_TRANSLATE, arguments, environment);
    }
    std::string Variant(const char* variant, const std::string& name) const {
        return ReadFile(work_ + "/" + variant + "/" + name);
    }

    ScratchDirectory scratch_;
    std::string work_;
    std::string recorder_;
};

TEST_F(TranslatorTest, WritesFourVariantsOfEveryFileAndCompilesThree) {
    Source("example.sl", "shaders/example.sl");
    Source("no_markers.sl", "no_markers.sl");
    ProgramResult result = Run({"-shader_compiler", Compiler(), "shaders/example.sl", "no_markers.sl"});
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.out, "");
    // Every command is echoed before it runs, with the stem put in.
    std::string echoed;
    for (const char* name : {"example", "no_markers"})
        for (const char* variant : {"plain", "trick", "lighting_aov"})
            echoed += Echoed(std::string(variant) + "/" + name);
    EXPECT_EQ(result.error, echoed);
    EXPECT_EQ(ReadFile(Log()),
              "-o|plain/example.slo|plain/example.sl|\n-o|trick/example.slo|trick/example.sl|\n"
              "-o|lighting_aov/example.slo|lighting_aov/example.sl|\n"
              "-o|plain/no_markers.slo|plain/no_markers.sl|\n-o|trick/no_markers.slo|trick/no_markers.sl|\n"
              "-o|lighting_aov/no_markers.slo|lighting_aov/no_markers.sl|\n");
    for (const char* variant : VARIANTS) {
        for (const char* name : {"example.sl", "no_markers.sl"})
            EXPECT_EQ(Variant(variant, name), ReadFile(DATA + variant + "/" + name)) << variant << "/" << name;
        // Nothing but the variants and the compiled shaders; no temporary files.
        const bool compiled = std::string(variant) != "lighting_vireo";
        std::set<std::string> expected = {"example.sl", "no_markers.sl"};
        if (compiled) expected.insert({"example.slo", "no_markers.slo"});
        EXPECT_EQ(Entries(work_ + "/" + variant), expected) << variant;
    }

    // A second run overwrites every variant; a later file of the same base name wins.
    WriteSource("shaders/no_markers.sl", "surface other() { }\n");
    result = Run({"-shader_compiler", "true", "no_markers.sl", "shaders/no_markers.sl"});
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(Variant("plain", "no_markers.sl"),
              "surface other()\n\t{\n\n\t/* Surface attributes */\n\n\t/* Lighting */\n\n\t/* Mix */\n\t}\n\n\n");
}

TEST_F(TranslatorTest, TakesTheCompilerFromFlagEnvironmentSettingsOrDefault) {
    Source("example.sl", "example.sl");
    const std::string environment = "KW_VIREO_SHADER_COMPILER=echo environment $1";
    std::ofstream(scratch_ / ".kw_vireo") << "other:value\nshader_compiler:echo settings $1\n";

    ProgramResult result = Run({"-shader_compiler", "echo flag $1", "example.sl"}, {environment});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "flag plain/example\nflag trick/example\nflag lighting_aov/example\n");

    result = Run({"example.sl"}, {environment});
    EXPECT_EQ(result.out, "environment plain/example\nenvironment trick/example\nenvironment lighting_aov/example\n");

    result = Run({"example.sl"});
    EXPECT_EQ(result.out, "settings plain/example\nsettings trick/example\nsettings lighting_aov/example\n");

    // The renderer's compiler is not installed here: the default command fails three times.
    std::filesystem::remove(scratch_ / ".kw_vireo");
    result = Run({"example.sl"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.error.find("shader -o \"plain/example.slo\" \"plain/example.sl\"\n"), std::string::npos)
        << result.error;
    EXPECT_NE(result.error.find("shader -o \"lighting_aov/example.slo\" \"lighting_aov/example.sl\"\n"),
              std::string::npos);
    EXPECT_EQ(result.error.substr(result.error.rfind('\n', result.error.size() - 2) + 1),
              "3 of 3 shader compiles failed\n");
}

TEST_F(TranslatorTest, FileNamesNeverBecomeShellCode) {
    // The file list is split at blanks, so these separate their commands with
    // tabs, which the quoted "$1" keeps.
    const std::vector<std::string> names = {"x;touch\tPWNED;.sl", "$(touch\tPWNED).sl", "`touch\tPWNED`.sl",
                                            "x&&touch${IFS}PWNED;.sl", "a$1b.sl", "q'\"x.sl"};
    std::vector<std::string> words = {"-shader_compiler", Compiler()};
    std::string recorded;
    for (const std::string& name : names) {
        const std::string stem = name.substr(0, name.size() - 3);
        Source("example.sl", name);
        words.push_back(name);
        for (const char* variant : {"plain", "trick", "lighting_aov"})
            recorded += std::string("-o|") + variant + "/" + stem + ".slo|" + variant + "/" + stem + ".sl|\n";
    }
    ProgramResult result = Run(words);
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_FALSE(std::filesystem::exists(work_ + "/PWNED"));
    EXPECT_FALSE(std::filesystem::exists(work_ + "/plain/PWNED"));
    EXPECT_EQ(ReadFile(Log()), recorded);
    // The echo shows the command with the stem put in once, "$1" in the stem included.
    EXPECT_NE(result.error.find(Echoed("plain/a$1b")), std::string::npos) << result.error;
    for (const std::string& name : names) EXPECT_EQ(Variant("plain", name), ReadFile(DATA + "plain/example.sl"));

    // A name with a blank is two names; neither runs anything.
    result = Run({"-shader_compiler", Compiler(), "x;touch PWNED;.sl"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, "Fatal exception: Could not open input stream: x;touch\n");
    EXPECT_FALSE(std::filesystem::exists(work_ + "/PWNED"));
}

TEST_F(TranslatorTest, FailedCompilesAreCountedAfterEveryFileIsDone) {
    Source("example.sl", "a.sl");
    Source("no_markers.sl", "b.sl");
    ProgramResult result = Run({"-shader_compiler", Compiler(), "a.sl", "b.sl"}, {"FAIL=trick/*"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, Echoed("plain/a") + Echoed("trick/a") + "Warning: Shader compile failed with status 1: " +
                                Echoed("trick/a") + Echoed("lighting_aov/a") + Echoed("plain/b") + Echoed("trick/b") +
                                "Warning: Shader compile failed with status 1: " + Echoed("trick/b") +
                                Echoed("lighting_aov/b") + "2 of 6 shader compiles failed\n");
    for (const char* variant : VARIANTS) {
        EXPECT_EQ(Variant(variant, "a.sl"), ReadFile(DATA + variant + "/example.sl")) << variant;
        EXPECT_EQ(Variant(variant, "b.sl"), ReadFile(DATA + variant + "/no_markers.sl")) << variant;
    }
}

TEST_F(TranslatorTest, StopsAtAFileItCannotTranslate) {
    Source("example.sl", "good.sl");
    WriteSource("bad.sl", "surface bad()\n{\n  x = $;\n}\n");
    WriteSource("none.sl", "float x;\n");
    std::filesystem::create_directories(work_ + "/folder.sl");
    const std::pair<const char*, std::string> cases[] = {
        {"missing.sl", "Fatal exception: Could not open input stream: missing.sl\n"},
        {"bad.sl", "Fatal exception: Syntax error at or near: $ (File: bad.sl : 3,0)\n"},
        {"none.sl", "Fatal exception: No shader definition in none.sl\n"},
        {"folder.sl", "Fatal exception: Could not open input stream: folder.sl\n"},
    };
    for (const auto& [name, message] : cases) {
        ProgramResult result = Run({"-shader_compiler", "true", "good.sl", name, "good.sl"});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.error, "true\ntrue\ntrue\n" + message) << name;
        // Files written before the failure stay; nothing of the failing file is left.
        for (const char* variant : VARIANTS)
            EXPECT_EQ(Entries(work_ + "/" + variant), std::set<std::string>{"good.sl"}) << name << " " << variant;
    }

    // A variant directory that cannot be made.
    std::filesystem::remove_all(work_ + "/trick");
    WriteSource("trick", "");
    ProgramResult result = Run({"-shader_compiler", "true", "good.sl"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, "true\nFatal exception: Could not open output stream: trick/good.sl\n");
}

// The first variant would replace the source, and the others would be made
// from that variant.
TEST_F(TranslatorTest, RefusesASourceThatIsItsOwnVariant) {
    Source("example.sl", "good.sl");
    Source("example.sl", "plain/glass.sl");
    Source("example.sl", "trick/x.sl");
    Source("example.sl", "lighting_vireo/y.sl");
    Source("example.sl", "plain/target.sl");
    std::filesystem::create_symlink("plain/target.sl", work_ + "/target.sl");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"plain/glass.sl"}, "Source plain/glass.sl is its own variant file plain/glass.sl"},
        {{"trick/x.sl"}, "Source trick/x.sl is its own variant file trick/x.sl"},
        {{"./lighting_vireo/y.sl"}, "Source ./lighting_vireo/y.sl is its own variant file lighting_vireo/y.sl"},
        {{"target.sl"}, "Source target.sl is its own variant file plain/target.sl"},
        // Refused before an earlier file is written.
        {{"good.sl", "plain/glass.sl"}, "Source plain/glass.sl is its own variant file plain/glass.sl"},
    };
    const std::string original = ReadFile(DATA + "example.sl");
    for (const auto& [files, message] : cases) {
        std::vector<std::string> words = {"-shader_compiler", Compiler()};
        words.insert(words.end(), files.begin(), files.end());
        ProgramResult result = Run(words);
        EXPECT_EQ(result.status, 1) << message;
        EXPECT_EQ(result.error, "Fatal exception: " + message + "\n");
        for (const char* source : {"plain/glass.sl", "trick/x.sl", "lighting_vireo/y.sl", "plain/target.sl"})
            EXPECT_EQ(ReadFile(work_ + "/" + source), original) << source;
        EXPECT_EQ(Entries(work_ + "/plain"), (std::set<std::string>{"glass.sl", "target.sl"})) << message;
        EXPECT_EQ(Entries(work_ + "/trick"), std::set<std::string>{"x.sl"}) << message;
        // No variant directory is made for a run that is refused.
        EXPECT_FALSE(std::filesystem::exists(work_ + "/lighting_aov")) << message;
        EXPECT_FALSE(std::filesystem::exists(Log()));
    }
}

// A source that can be read only once, such as a pipe, gives all four variants.
TEST_F(TranslatorTest, ReadsEachSourceOnce) {
    Source("example.sl", "example.sl");
    CurrentDirectoryChange change(work_);
    ASSERT_TRUE(change.Changed());
    ProgramResult result = testing::RunProgram(
        "/bin/bash", {"bash", "-c", "exec \"$0\" -shader_compiler true <(cat example.sl)", VIREO_TRANSLATE},
        {"HOME=" + scratch_.Path(), "PATH=/usr/bin:/bin"});
    EXPECT_EQ(result.status, 0) << result.error;
    const std::set<std::string> written = Entries(work_ + "/plain");
    ASSERT_EQ(written.size(), 1u);
    for (const char* variant : VARIANTS)
        EXPECT_EQ(Variant(variant, *written.begin()), ReadFile(DATA + variant + "/example.sl")) << variant;
}

// Without quotes the shell would expand "a*" to the files that match it.
TEST_F(TranslatorTest, TheDefaultCommandQuotesTheFileName) {
    const std::string bin = scratch_ / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink(recorder_, bin + "/shader");
    Source("example.sl", "abc.sl");
    Source("example.sl", "a*.sl");
    ProgramResult result = Run({"abc.sl", "a*.sl"}, {"PATH=" + bin + ":/usr/bin:/bin"});
    EXPECT_EQ(result.status, 0) << result.error;
    std::string recorded;
    for (const char* name : {"abc", "a*"})
        for (const char* variant : {"plain", "trick", "lighting_aov"})
            recorded += std::string("-o|") + variant + "/" + name + ".slo|" + variant + "/" + name + ".sl|\n";
    EXPECT_EQ(ReadFile(Log()), recorded);
    EXPECT_NE(result.error.find("shader -o \"plain/a*.slo\" \"plain/a*.sl\"\n"), std::string::npos) << result.error;
}

// A settings file written with CR LF line ends gives the same command.
TEST_F(TranslatorTest, SettingsLinesMayEndInCrLf) {
    Source("example.sl", "example.sl");
    std::ofstream(scratch_ / ".kw_vireo", std::ios::binary)
        << "other:value\r\nshader_compiler:echo settings \"$1\"\r\n";
    ProgramResult result = Run({"example.sl"});
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.out, "settings plain/example\nsettings trick/example\nsettings lighting_aov/example\n");
}

// Settings that cannot be read stop the run before anything is made, with
// the cause and the settings file named.
TEST_F(TranslatorTest, StopsAtSettingsItCannotRead) {
    Source("example.sl", "example.sl");
    std::filesystem::create_directories(scratch_ / ".kw_vireo");
    ProgramResult result = Run({"-shader_compiler", "true", "example.sl"});
    EXPECT_EQ(result.status, 1);
    const std::string settings = scratch_ / ".kw_vireo";
    EXPECT_EQ(result.error, "Fatal exception: Could not load file (" + settings +
                                "): Is a directory\nCould not read settings file: " + settings + "\n");
    EXPECT_EQ(Entries(work_), std::set<std::string>{"example.sl"});
}

TEST_F(TranslatorTest, WithoutFilesMakesTheDirectoriesOnly) {
    ProgramResult result = Run({});
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(Entries(work_), (std::set<std::string>{"lighting_aov", "lighting_vireo", "plain", "trick"}));
    for (const char* variant : VARIANTS) EXPECT_TRUE(Entries(work_ + "/" + variant).empty());
}

TEST_F(TranslatorTest, BuiltInSwitches) {
    const std::pair<const char*, const char*> cases[] = {
        {"-help", "filename of shaders to translate"},
        {"-syntax", "shader_compiler"},
        {"-man_page", "shader_compiler"},
        {"-zsh_completion", "shader_compiler"},
        {"-version", "vireo_translate"},
        {"-build_info", "Revision"},
    };
    for (const auto& [word, expected] : cases) {
        ProgramResult result = Run({word});
        EXPECT_EQ(result.status, 1) << word;
        EXPECT_NE((result.out + result.error).find(expected), std::string::npos) << word << ": " << result.error;
        // Nothing is translated and no directory is made.
        EXPECT_TRUE(Entries(work_).empty()) << word;
    }
    ProgramResult result = Run({"-no_such_flag"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(Entries(work_).empty());
}

}  // namespace translator_test
}  // namespace
}  // namespace Nelo
