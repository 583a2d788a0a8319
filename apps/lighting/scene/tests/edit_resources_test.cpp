/*
 * Tests the edit rules that give each declared parameter its edit description, and the annotations
 * read from shader sources. The rules tests run in the rules home fixture: they write a rules file
 * with WriteRules, declare a parameter on a fresh Object, and read back the description filed
 * under its name. The rule lines are cached for the process, so a test that rewrites the file
 * calls ForgetRuleLines before the read it checks. Failures are checked through the full message
 * list of the raised Exception, first the reader's own message and last the line and file that
 * caused it.
 */
#include "apps/lighting/scene/edit_resources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "apps/lighting/scene/object.h"
#include "apps/lighting/scene/tests/rules_home.h"
#include "base/tests/resources_testing.h"
#include "core/errors.h"

namespace Nelo::Kestrel {
namespace edit_resources_test {

using Nelo::testing::MessageOf;
using Nelo::testing::SameTree;

// The description that a declaration of the parameter gets, as resource text.
String DeclaredDescription(const String& type, const String& name) {
    // A fresh object, so the description comes only from this declaration and the rules in force;
    // the default and the other text are left empty.
    Object object;
    object.AddParameter(type, name, "", "");
    Resources* description = nullptr;
    // Looked up by the parameter's name alone; the type only chose which rules matched.
    object.EditDescriptions().GetResources(name, description);
    return description->ToString();
}

// Every message of the exception that body raises.
std::vector<String> MessagesOf(const std::function<void()>& body) {
    // Only Exception is caught, so other exceptions pass through; a body that raises nothing gives
    // an empty list.
    try {
        body();
    } catch (const Exception& e) {
        return e.Messages();
    }
    return {};
}

// The description a float gets when no file rule matches. A matching rule replaces its own keys in
// place and keeps the rest, e.g. "range=0:1" turns only the range entry into 0:1.
const char* const FLOAT_BASE = "type=float_slider,format=%.1f,range=0.001:3:0.001:200,bar_colour=red:darkRed";

using EditRulesTest = testing::RulesHomeTest;

// The built-in rules match only the key "point-from" or "point-to", so a vector of the same name,
// or "From" with a capital, gets only its type.
TEST_F(EditRulesTest, WithoutARulesFileOnlyTheBuiltInRulesApply) {
    const Strings lines = EditResources::RuleLines();
    ASSERT_EQ(lines.Number(), 2u);
    EXPECT_EQ(*lines[0], "point-from:manipulate=light-from");
    EXPECT_EQ(*lines[1], "point-to:manipulate=light-to");
    EXPECT_EQ(DeclaredDescription("point", "from"), "type=vector,manipulate=light-from");
    EXPECT_EQ(DeclaredDescription("point", "to"), "type=vector,manipulate=light-to");
    EXPECT_EQ(DeclaredDescription("vector", "from"), "type=vector");
    EXPECT_EQ(DeclaredDescription("point", "From"), "type=vector");
}

// The key is the type, "-" and the name, and a pattern must cover all of it. Going by the cases,
// the file's lines are tried from the last back and then the built-in ones, and the first match
// found applies: with "float-*:range=0:10" above "float-Kd:range=0:1", Kd gets 0:1 and Ks 0:10.
TEST_F(EditRulesTest, TheLastMatchingLineOfTheFileWinsOverEarlierLinesAndTheBuiltInOnes) {
    const struct {
        const char* rules;
        const char* type;
        const char* name;
        String expected;
    } cases[] = {
        {"float-*:range=0:10\nfloat-Kd:range=0:1\n", "float", "Kd",
         "type=float_slider,format=%.1f,range=0:1,bar_colour=red:darkRed"},
        {"float-*:range=0:10\nfloat-Kd:range=0:1\n", "float", "Ks",
         "type=float_slider,format=%.1f,range=0:10,bar_colour=red:darkRed"},
        {"point-from:manipulate=light-to\n", "point", "from", "type=vector,manipulate=light-to"},
        // A line without ":" is no rule; patterns are case-sensitive.
        {"float-Kd\n", "float", "Kd", FLOAT_BASE},
        {"Float-*:range=0:10\n", "float", "Kd", FLOAT_BASE},
        // A pattern covers the whole key; only the first matching rule counts,
        // so "point*" hides the built-in rule.
        {"point:editable=false\n", "point", "from", "type=vector,manipulate=light-from"},
        {"point*:editable=false\n", "point", "from", "type=vector,editable=false"},
        {"float-K?:range=0:2\nfloat-[KL]s:range=0:3\n", "float", "Ks",
         "type=float_slider,format=%.1f,range=0:3,bar_colour=red:darkRed"},
        {"float-K?:range=0:2\nfloat-[KL]s:range=0:3\n", "float", "Kd",
         "type=float_slider,format=%.1f,range=0:2,bar_colour=red:darkRed"},
        // The first matching rule with an empty description adds nothing,
        // and the rules below it are not consulted.
        {"float-*:range=0:10\nfloat-Kd:\n", "float", "Kd", FLOAT_BASE},
        // The description runs to the end of the line, colons included.
        {"float-Kd:range=0.5:2:0.1:4\n", "float", "Kd",
         "type=float_slider,format=%.1f,range=0.5:2:0.1:4,bar_colour=red:darkRed"},
        // "*" also crosses "/" and "-".
        {"string-*:type=file\n", "string", "maps/diffuse", "type=file"},
        {"*-from:editable=false\n\n", "vector", "from", "type=vector,editable=false"},
        // The last line may lack its line feed.
        {"float-Kd:range=0:1\nfloat-Ks:range=0:5", "float", "Ks",
         "type=float_slider,format=%.1f,range=0:5,bar_colour=red:darkRed"},
        // Lines may end in CR LF, as a file saved on Windows does.
        {"float-Kd:range=0:1\r\nfloat-Ks:range=0:5\r\n", "float", "Kd",
         "type=float_slider,format=%.1f,range=0:1,bar_colour=red:darkRed"},
        {"float-Kd:range=0:1\r\nfloat-Ks:type=float\r\n", "float", "Ks",
         "type=float,format=%.1f,range=0.001:3:0.001:200,bar_colour=red:darkRed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(String("rules [") + c.rules + "] " + c.type + "-" + c.name);
        // Without forgetting, every case would see the lines cached from the first case's file.
        EditResources::ForgetRuleLines();
        WriteRules(c.rules);
        EXPECT_EQ(DeclaredDescription(c.type, c.name), c.expected);
    }
}

// Lines are kept as written, even one without ":" and an empty one; matching skips those, but the
// list still counts them.
TEST_F(EditRulesTest, RuleLinesAreTheBuiltInLinesThenEveryLineOfTheFile) {
    WriteRules("float-Kd\n\nfloat-*:range=0:1\n");
    const Strings lines = EditResources::RuleLines();
    std::vector<String> texts;
    for (const String* line : lines) texts.push_back(*line);
    const std::vector<String> expected = {"point-from:manipulate=light-from", "point-to:manipulate=light-to",
                                          "float-Kd", "", "float-*:range=0:1"};
    EXPECT_EQ(texts, expected);
}

TEST_F(EditRulesTest, TheRulesFileIsReadOncePerProcess) {
    WriteRules("float-Kd:range=0:1\n");
    // The first declaration reads and caches the file. Rewriting it, or removing it, leaves the
    // description as it was, and the count of three is the two built-in lines plus that single
    // file line.
    const String first = DeclaredDescription("float", "Kd");
    WriteRules("float-Kd:range=0:9\n");
    EXPECT_EQ(DeclaredDescription("float", "Kd"), first);
    std::filesystem::remove(RulesPath());
    EXPECT_EQ(DeclaredDescription("float", "Kd"), first);
    EXPECT_EQ(EditResources::RuleLines().Number(), 3u);
}

// The unclosed "[" breaks the pattern of the second line. Every declaration then fails, even a
// string declaration that the pattern could never match. The second attempt fails just the same,
// so the failure does not go away once raised.
TEST_F(EditRulesTest, AnInvalidPatternFailsEveryLaterDeclarationNamingThePattern) {
    WriteRules("float-Kd:range=0:1\nfloat-[Kd:range=0:2\n");
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const char* type : {"float", "string"}) {
            const std::vector<String> messages = MessagesOf([&] { DeclaredDescription(type, "Kd"); });
            ASSERT_EQ(messages.size(), 2u) << type;
            // The text between the parentheses is Qt's own.
            const String& message = messages[0];
            // rfind at position 0 returns 0 only when the message starts with that text.
            EXPECT_EQ(message.rfind("Regular expression not valid (", 0), 0u) << message;
            // The message ends with the pattern alone, without the description after its colon.
            const String ending = "): float-[Kd";
            ASSERT_GE(message.size(), ending.size());
            EXPECT_EQ(message.substr(message.size() - ending.size()), ending) << message;
            EXPECT_EQ(messages[1], "In edit rule line 2 of " + RulesPath());
        }
    }
    // Building the rules directly raises the same first message.
    EXPECT_EQ(MessageOf([] { EditRules rules; }).rfind("Regular expression not valid (", 0), 0u);
}

TEST_F(EditRulesTest, ARuleDescriptionThatIsNoResourceTextNamesTheRuleLineAndItsFile) {
    WriteRules("\nfloat-Kd:range={0:1\n");
    // The expected reader message comes from parsing the same text directly, so the test does not
    // depend on its wording.
    const String reader = MessageOf([] { Resources("range={0:1", true); });
    ASSERT_NE(reader, "(no exception)");
    const std::vector<String> messages = MessagesOf([] { DeclaredDescription("float", "Kd"); });
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), reader);
    EXPECT_EQ(messages.back(), "In edit rule line 2 of " + RulesPath() + ": float-Kd:range={0:1");
    // Parameters that the rule does not match are declared as usual.
    EXPECT_EQ(DeclaredDescription("float", "Ks"), FLOAT_BASE);
}

// A directory cannot be read, and a FIFO with no writer would block the reader. Both must fail at
// once with the message of a file that cannot be opened, and the failure must not be cached.
TEST_F(EditRulesTest, ARulesFileThatIsNoRegularFileIsRefusedWithoutBlocking) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditResources::ForgetRuleLines();
        // remove_all, because the previous case may have left a directory there.
        std::filesystem::remove_all(RulesPath());
        c.make(RulesPath());
        const String expected = "Could not open input stream: " + RulesPath();
        EXPECT_EQ(MessageOf([] { EditResources::RuleLines(); }), expected);
        EXPECT_EQ(MessageOf([] { DeclaredDescription("float", "Kd"); }), expected);
    }
    // Once the file is readable the rules are read.
    std::filesystem::remove_all(RulesPath());
    WriteRules("float-Kd:range=0:1\n");
    // Two built-in lines plus the one line of the file.
    EXPECT_EQ(EditResources::RuleLines().Number(), 3u);
}

// An annotation counts only when its line starts with "// VIREO " exactly: the mark in capitals at
// the first column, then a blank, then the name and an optional description. For a repeated name
// the last line wins, as with Kd at range 0:3, and the last line may lack its line feed.
TEST_F(EditRulesTest, AnnotationsStartTheirLineWithTheMarkAndABlank) {
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"// VIREO Kd type=float_slider,range=0:2\n", "Kd={type=float_slider,range=0:2}"},
        {"//VIREO Kd type=float_slider\n", ""},
        {"  // VIREO Kd type=float_slider\n", ""},
        {"// VIREO Kd\n", "Kd={}"},
        {"// VIREO Kd \n", "Kd={}"},
        {"// vireo Kd type=float_slider\n", ""},
        {"light l() {}\n// VIREO Kd range=0:1\n// VIREO Ks range=0:2\n// VIREO Kd range=0:3", "Kd={range=0:3},Ks={range=0:2}"},
        // Lines may end in CR LF.
        {"// VIREO Kd\r\n", "Kd={}"},
        {"// VIREO Kd type=colour\r\n// VIREO Ks\r\n", "Kd={type=colour},Ks={}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string path = scratch_.Write("light.sl", c.source);
        // The result is compared as a tree against the expected text parsed as resources, so key
        // order does not matter.
        const std::unique_ptr<Resources> annotations = EditResources::ShaderAnnotations(path);
        EXPECT_TRUE(SameTree(*annotations, Resources(c.expected, true)));
    }
}

TEST_F(EditRulesTest, AnnotationFailuresNameTheFile) {
    const std::string missing = scratch_ / "missing.sl";
    EXPECT_EQ(MessageOf([&] { EditResources::ShaderAnnotations(missing); }).rfind("Could not load file (" + missing + ")", 0),
              0u);
    // The scratch folder itself stands in a directory where a file is expected.
    EXPECT_EQ(MessageOf([&] { EditResources::ShaderAnnotations(scratch_.Path()); })
                  .rfind("Could not load file (" + scratch_.Path() + ")", 0),
              0u);
    const std::string fifo = scratch_ / "fifo.sl";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(MessageOf([&] { EditResources::ShaderAnnotations(fifo); }).rfind("Could not load file (" + fifo + ")", 0),
              0u);

    // The unbalanced "{" makes the description unreadable. The reader's message comes first and
    // the last message names the parameter, the line and the file.
    const std::string bad = scratch_.Write("bad.sl", "surface s() {}\n// VIREO Kd range={0:1\n");
    const String reader = MessageOf([] { Resources("range={0:1", true); });
    const std::vector<String> messages = MessagesOf([&] { EditResources::ShaderAnnotations(bad); });
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), reader);
    EXPECT_EQ(messages.back(), "In the annotation of Kd, line 2 of " + bad);
}

}  // namespace edit_resources_test
}  // namespace Nelo::Kestrel
