/*
 * Tests the declared command reader. CommandSyntax turns a comma-separated declaration (names,
 * [optional], -flag, -flag=value, name... and { or [{] for a block) into a usage string.
 * CommandSyntaxList finds a syntax by keyword, and StructuredTokeniser::ReadCommand reads text
 * from a file or stream into Command objects checked against those syntaxes. Errors arrive as
 * Exception messages carrying the source name and line, captured through MessageOf. A second group
 * reads commands with no declaration into Resources or Strings, and reads raw block text up to a
 * closing brace.
 */
#include "base/command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "base/resources.h"
#include "core/tests/scratch_directory.h"
#include "base/structured_tokeniser.h"
#include "core/errors.h"

namespace Nelo {

namespace {

using Nelo::testing::MessageOf;

// The two declarations of the lighting application's variables files.
class LightSyntaxes : public ::testing::Test {
protected:
    LightSyntaxes() {
        // variable has an optional fifth item and no block. object has an optional type and
        // requires a block.
        syntaxes_.Add(new CommandSyntax("variable", "name,type,offset,default,[edit_description]"));
        syntaxes_.Add(new CommandSyntax("object", "name,[type],{"));
    }
    void TearDown() override {
        std::error_code ignored;
        // Removes the directory only if Write created one. The error_code overload keeps a failed
        // removal from throwing during teardown.
        if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
    }
    // Writes the file into a fresh directory; returns its path.
    std::string Write(const std::string& name, const std::string& text) {
        // One mkdtemp directory per test, made on first use. mkdtemp fills in the XXXXXX in place,
        // and later calls with the same name overwrite the file, as LocatesEveryReadingError does
        // for each row.
        if (directory_.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "nelo_commands_XXXXXX").string();
            if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
            directory_ = pattern;
        }
        std::string path = (directory_ / name).string();
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // tokeniser opens the file.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    CommandSyntaxList syntaxes_;
    std::filesystem::path directory_;
};

// The "#" line is skipped. The quoted "1 1 1" loses its quotes, while the unquoted "-1 2.5 0" and
// "colour slider" are joined from their words with single spaces.
const char* const LIGHTS_VAR =
    "# key light\n"
    "object(key, light) {\n"
    "variable(intensity, float, 0, 1.0);\n"
    "variable(lightcolor, color, 1, \"1 1 1\", colour slider);\n"
    "variable(from, point, 4, -1 2.5 0);\n"
    "}\n";

TEST_F(LightSyntaxes, ReadsTheVariablesFileCommandByCommand) {
    // Relative to a working directory of our own, so that the name is short.
    Write("lights.var", LIGHTS_VAR);
    // The file is opened by the constructor, so the working directory is restored right after it.
    // Messages then show only "lights.var".
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
    StructuredTokeniser tokeniser{String("lights.var")};
    std::filesystem::current_path(previous);

    // The object's "{" opens a block. The commands inside come from later ReadCommand calls, and
    // the closing "}" yields no command of its own.
    Command object = tokeniser.ReadCommand(syntaxes_);
    EXPECT_EQ(object.Name(), "object");
    EXPECT_EQ(object.Parameter("name", "?"), "key");
    EXPECT_EQ(object.Parameter("type", "?"), "light");

    Command intensity = tokeniser.ReadCommand(syntaxes_);
    EXPECT_EQ(intensity.Name(), "variable");
    const char* const intensity_values[][2] = {
        {"name", "intensity"}, {"type", "float"}, {"offset", "0"}, {"default", "1.0"}, {"edit_description", ""}};
    // The fifth item is absent, so Parameter returns whichever fallback is passed, as the "none"
    // check shows.
    for (const auto& [name, value] : intensity_values) EXPECT_EQ(intensity.Parameter(name, ""), value) << name;
    EXPECT_EQ(intensity.Parameter("edit_description", "none"), "none");

    Command colour = tokeniser.ReadCommand(syntaxes_);
    EXPECT_EQ(colour.Parameter("name", ""), "lightcolor");
    EXPECT_EQ(colour.Parameter("default", ""), "1 1 1");
    EXPECT_EQ(colour.Parameter("edit_description", ""), "colour slider");

    Command from = tokeniser.ReadCommand(syntaxes_);
    EXPECT_EQ(from.Parameter("name", ""), "from");
    EXPECT_EQ(from.Parameter("default", ""), "-1 2.5 0");

    // Reading past the end keeps returning end commands with an empty name and leaves earlier
    // commands untouched.
    for (int call = 0; call < 4; ++call) {
        Command end = tokeniser.ReadCommand(syntaxes_);
        EXPECT_TRUE(end.IsEnd()) << call;
        EXPECT_EQ(end.Name(), "");
    }
    EXPECT_FALSE(from.IsEnd());
}

struct ErrorCase {
    const char* text;
    const char* message;
};

TEST_F(LightSyntaxes, LocatesEveryReadingError) {
    const ErrorCase cases[] = {
        {"\nobject(key);\n", "Command (object) requires a block (lights.var : 2,0)"},
        {"object(key) {\n\n  variable(a, float);\n",
         "Not enough parameters: variable(<name>,<type>,<offset>,<default>,[<edit_description>]); "
         "(lights.var : 3,0)"},
        {"\n\n\n\nlamp(a);", "Unknown command: lamp (lights.var : 5,0)"},
        {"(a);", "Expected a keyword (lights.var : 1,0)"},
        {"variable(a, b, c, d, e, f);",
         "Too many parameters: variable(<name>,<type>,<offset>,<default>,[<edit_description>]); "
         "(lights.var : 1,0)"},
        {"variable(a, b, c, d) {", "Command (variable) does not allow a block (lights.var : 1,0)"},
        {"object(a) ;", "Command (object) requires a block (lights.var : 1,0)"},
        {"object(a, b", "Unexpected end of input (lights.var : 1,0) (lights.var : 1,0)"},
        {"variable(a, b, c, d)", "Unexpected end of input (lights.var : 1,0)"},
        {"object", "Unexpected end of input (lights.var : 1,0)"},
    };
    std::filesystem::path previous = std::filesystem::current_path();
    for (const ErrorCase& row : cases) {
        Write("lights.var", row.text);
        std::filesystem::current_path(directory_);
        StructuredTokeniser tokeniser{String("lights.var")};
        std::filesystem::current_path(previous);
        std::string message = MessageOf([&] {
            // Reads up to 10 commands, so an error later in the text is still reached. A text that
            // never failed would give MessageOf's "(no exception)" instead.
            for (int guard = 0; guard < 10 && !tokeniser.ReadCommand(syntaxes_).IsEnd(); ++guard) {
            }
        });
        EXPECT_EQ(message, row.message) << row.text;
    }
}

TEST_F(LightSyntaxes, AMissingFileSaysSo) {
    // The constructor throws, and its message holds the full path it was given.
    std::string path = Write("lights.var", "") + ".missing";
    EXPECT_EQ(MessageOf([&] { StructuredTokeniser tokeniser{String(path)}; }), "Could not open input stream: " + path);
}

TEST_F(LightSyntaxes, AnEmptyFileEndsAtOnce) {
    // A file holding only a comment ends at the first read and keeps ending.
    StructuredTokeniser tokeniser{String(Write("empty.var", "# nothing\n"))};
    for (int call = 0; call < 3; ++call) EXPECT_TRUE(tokeniser.ReadCommand(syntaxes_).IsEnd());
}

// One command read from text with a single declaration.
Command ReadOne(const char* keyword, const char* syntax, const std::string& text) {
    // Kept until the next call, so that the command's syntax outlives it.
    static std::unique_ptr<CommandSyntaxList> syntaxes;
    // Assigning destroys the previous list, so each Command returned is used only until the next
    // ReadOne. The tests check each one before reading the next.
    syntaxes = std::make_unique<CommandSyntaxList>();
    syntaxes->Add(new CommandSyntax(keyword, syntax));
    std::istringstream input(text);
    // Over a stream, the location in messages reads "Input Stream".
    StructuredTokeniser tokeniser(&input);
    return tokeniser.ReadCommand(*syntaxes);
}

std::string ReadMessageOf(const char* keyword, const char* syntax, const std::string& text) {
    return MessageOf([&] { ReadOne(keyword, syntax, text); });
}

// Worked rows: in "c(a,,b)" the empty middle item gives b = "" and c = "b". A trailing comma gives
// b an empty value rather than its fallback. "name=x" in a plain parameter is kept as tokens
// joined by spaces. The quoted literal keeps its comma and escaped quotes, and " z" is appended.
// "files..." joins every item and word with spaces. "c()" leaves a at its fallback. "[{]" accepts
// both "c {" and "c;".
TEST(CommandReader, SplitsAndJoinsItemValues) {
    Command three = ReadOne("c", "a,b,c", "c(a,,b);");
    EXPECT_EQ(three.Parameter("a", "?"), "a");
    EXPECT_EQ(three.Parameter("b", "?"), "");
    EXPECT_EQ(three.Parameter("c", "?"), "b");

    Command trailing = ReadOne("c", "a,[b]", "c(a,);");
    EXPECT_EQ(trailing.Parameter("a", "?"), "a");
    EXPECT_EQ(trailing.Parameter("b", "?"), "");

    Command equals = ReadOne("c", "a", "c(name=x);");
    EXPECT_EQ(equals.Parameter("a", "?"), "name = x");

    Command literal = ReadOne("c", "a", "c(\"x, \\\"y\\\")\" z);");
    EXPECT_EQ(literal.Parameter("a", "?"), "x, \"y\") z");

    Command rest = ReadOne("c", "files...", "c(a, b c, d);");
    EXPECT_EQ(rest.Parameter("files", "?"), "a b c d");

    Command empty = ReadOne("c", "[a]", "c();");
    EXPECT_EQ(empty.Parameter("a", "?"), "?");
    Command bare = ReadOne("c", "[a],[{]", "c {");
    EXPECT_EQ(bare.Parameter("a", "?"), "?");
    EXPECT_EQ(ReadOne("c", "[{]", "c;").Name(), "c");
}

TEST(CommandReader, ReadsFlags) {
    // Flags are matched by name in any order after the positional items. A flag's value is its
    // words joined by spaces, giving "2 4".
    Command command = ReadOne("light", "name,-shadow,-size=n", "light(key, size = 2 4, shadow);");
    EXPECT_EQ(command.Parameter("name", ""), "key");
    EXPECT_TRUE(command.FlagSet("shadow"));
    EXPECT_EQ(command.FlagValue("size", "1"), "2 4");

    // Absent flags are unset, and FlagValue returns its fallback.
    Command none = ReadOne("light", "name,-shadow,-size=n", "light(key);");
    EXPECT_FALSE(none.FlagSet("shadow"));
    EXPECT_FALSE(none.FlagSet("size"));
    EXPECT_EQ(none.FlagValue("size", "1"), "1");
}

TEST(CommandReader, ReportsFaultyItems) {
    const struct {
        const char* syntax;
        const char* text;
        const char* message;
    } cases[] = {
        {"a", "c();", "Not enough parameters: c(<a>); (Input Stream : 1,0)"},
        {"-shadow", "c(\nshadow=1);", "Flag doesn't take a value: shadow: c([shadow]); (Input Stream : 2,0)"},
        {"-size=n", "c(size);", "Flag requires value: size: c([size=<n>]); (Input Stream : 1,0)"},
        {"-shadow", "c(\n\nshadow 1);", "Expected a PUNCTUATION not a NUMBER (Input Stream : 3,0) (Input Stream : 3,0)"},
        {"-shadow", "c(shadow; x);", "Syntax error at or near: ; (Input Stream : 1,0) (Input Stream : 1,0)"},
        {"a", "c(a) {", "Command (c) does not allow a block (Input Stream : 1,0)"},
        {"a,[{]", "c(a) }", "Command (c) should be followed by ; or { (Input Stream : 1,0)"},
        {"a", "}", "(no exception)"},
        {"a", "c(a); }", "(no exception)"},
    };
    for (const auto& row : cases) EXPECT_EQ(ReadMessageOf("c", row.syntax, row.text), row.message) << row.text;
}

TEST(CommandSyntax, WritesItsUsage) {
    const struct {
        const char* name;
        const char* syntax;
        const char* usage;
    } cases[] = {
        {"variable", "name,type,offset,default,[edit_description]",
         "variable(<name>,<type>,<offset>,<default>,[<edit_description>]);"},
        {"object", "name,[type],{", "object(<name>,[<type>]) { }"},
        {"cmd", " name , -shadow,\t-size=n,, files...,\n[{] ", "cmd(<name>,[<files>],...,[shadow],[size=<n>]) [{ }]"},
        {"end", "", "end();"},
        {"twice", "[{],{", "twice() { }"},
        {"twice", "{,[{]", "twice() [{ }]"},
    };
    for (const auto& row : cases) EXPECT_EQ(CommandSyntax(row.name, row.syntax).Usage(), row.usage) << row.syntax;

    CommandSyntax syntax("cmd", "name,-shadow,-size=n,files...,[{]");
    EXPECT_TRUE(syntax.HasBlock());
    EXPECT_TRUE(syntax.BlockOptional());
    EXPECT_FALSE(CommandSyntax("c", "a").HasBlock());
    // SyntaxError throws the given text followed by ": " and the usage.
    EXPECT_EQ(MessageOf([&] { syntax.SyntaxError("Bad"); }), "Bad: cmd(<name>,[<files>],...,[shadow],[size=<n>]) [{ }]");
}

TEST(CommandSyntaxList, FindsTheFirstOfAName) {
    CommandSyntaxList list;
    auto* first = new CommandSyntax("a", "x");
    list.Add(first);
    list.Add(new CommandSyntax("a", "y"));
    // Find returns the first syntax declared under a name. For an unknown name, RETURN_NULL and
    // CREATE_IF_MISSING both give nullptr here, and only RAISE_ERROR throws.
    EXPECT_EQ(list.Find("a", RAISE_ERROR), first);
    EXPECT_EQ(list.Find("b", RETURN_NULL), nullptr);
    EXPECT_EQ(list.Find("b", CREATE_IF_MISSING), nullptr);
    EXPECT_EQ(MessageOf([&] { list.Find("b", RAISE_ERROR); }), "No such command: b");
}

TEST(Command, RaisesOnUndeclaredNames) {
    CommandSyntax syntax("c", "a,-f,-v=x");
    Command command(&syntax);
    const struct {
        std::function<void()> body;
        const char* message;
    } cases[] = {
        {[&] { command.Parameter("b", ""); }, "No such parameter: b: c(<a>,[f],[v=<x>]);"},
        {[&] { command.FlagSet("g"); }, "No such flag: g: c(<a>,[f],[v=<x>]);"},
        {[&] { command.FlagValue("f", ""); }, "Flag doesn't take a value: f: c(<a>,[f],[v=<x>]);"},
        {[&] { command.SetFlag("g"); }, "No such flag: g: c(<a>,[f],[v=<x>]);"},
        {[&] { command.SetFlagValue("f", "1"); }, "Flag doesn't take a value: f: c(<a>,[f],[v=<x>]);"},
        {[&] { command.SetParameter(1, "z"); }, "Too many parameters: c(<a>,[f],[v=<x>]);"},
        {[&] { command.CheckParameters(0); }, "Not enough parameters: c(<a>,[f],[v=<x>]);"},
    };
    for (const auto& row : cases) EXPECT_EQ(MessageOf(row.body), row.message);

    // A second SetFlagValue replaces the first value. The copy below keeps its own values but
    // points at the same syntax.
    command.SetFlagValue("v", "1");
    command.SetFlagValue("v", "2");
    EXPECT_EQ(command.FlagValue("v", ""), "2");
    Command copy = command;
    copy.SetFlagValue("v", "3");
    EXPECT_EQ(command.FlagValue("v", ""), "2");
    EXPECT_EQ(copy.Syntax(), &syntax);
    EXPECT_TRUE(command.IsFlag("f"));
    EXPECT_FALSE(command.IsFlag("a"));
    command.CheckParameters(1);
}

std::unique_ptr<StructuredTokeniser> Over(std::istringstream& input) {
    // The tokeniser keeps a pointer to the stream, so the caller's stream must outlive the
    // returned tokeniser.
    return std::make_unique<StructuredTokeniser>(&input);
}

TEST(UndeclaredReaders, ReadItemsIntoResources) {
    std::istringstream input("light(name = \"k\\\"ey\", size=2, shadow) { spot; }");
    auto tokeniser = Over(input);
    Resources items;
    bool has_block = false;
    // The name is returned and each item is stored in Resources by key. A flag without a value is
    // stored as "", and a quoted value keeps its backslash escapes as written. Passing true
    // requires a block, and has_block reports that one was opened.
    EXPECT_EQ(tokeniser->ReadCommandResources(&items, &has_block, true), "light");
    EXPECT_TRUE(has_block);
    EXPECT_EQ(items.Text("name"), "k\\\"ey");
    EXPECT_EQ(items.Text("size"), "2");
    EXPECT_EQ(items.Text("shadow"), "");
    // A null Resources pointer is accepted. After the inner command, the closing brace and the end
    // of input both return an empty name.
    EXPECT_EQ(tokeniser->ReadCommandResources(nullptr, &has_block, false), "spot");
    EXPECT_FALSE(has_block);
    EXPECT_EQ(tokeniser->ReadCommandResources(nullptr, &has_block, false), "");
    EXPECT_EQ(tokeniser->ReadCommandResources(nullptr, &has_block, false), "");

    // Undeclared items must be a keyword or keyword=value. A number in key position, or two
    // keywords with no punctuation between them, are errors.
    const ErrorCase cases[] = {
        {"a;", "Command requires block (Input Stream : 1,0)"},
        {"a()\n}", "Command should be followed by ; or { (Input Stream : 2,0)"},
        {"a(1);", "Expected a KEYWORD not a NUMBER (Input Stream : 1,0)"},
        {"a(b c);", "Expected a PUNCTUATION not a KEYWORD (Input Stream : 1,0)"},
        {"a(b=1 ; c);", "Syntax error at or near: ; (Input Stream : 1,0)"},
        {"\"a\";", "Expected a keyword (Input Stream : 1,0)"},
    };
    for (const ErrorCase& row : cases) {
        std::istringstream text(row.text);
        EXPECT_EQ(MessageOf([&] { Over(text)->ReadCommandResources(nullptr, &has_block, true); }), row.message)
            << row.text;
    }
}

TEST(UndeclaredReaders, ReadItemsAsWords) {
    std::istringstream input("files(a, \"b c\" d,, -1) ; list() ; bare\n{\nx; ");
    auto tokeniser = Over(input);
    Strings items;
    items.AppendCopy(String("stale"));
    bool has_block = true;
    // The list is cleared first, so "stale" is gone. A quoted string and the word after it form
    // one item, with the quotes kept. An empty item between commas is kept as "", and "-1" stays
    // one item.
    EXPECT_EQ(tokeniser->ReadCommandWords(&items, &has_block, false), "files");
    EXPECT_FALSE(has_block);
    ASSERT_EQ(items.Number(), 4u);
    EXPECT_EQ(*items[0], "a");
    EXPECT_EQ(*items[1], "\"b c\" d");
    EXPECT_EQ(*items[2], "");
    EXPECT_EQ(*items[3], "-1");

    // "list()" gives one empty item, not an empty list.
    EXPECT_EQ(tokeniser->ReadCommandWords(&items, &has_block, false), "list");
    ASSERT_EQ(items.Number(), 1u);
    EXPECT_EQ(*items[0], "");

    // With no parentheses there are no items, and a "{" on the following line still sets
    // has_block.
    EXPECT_EQ(tokeniser->ReadCommandWords(&items, &has_block, true), "bare");
    EXPECT_TRUE(items.Empty());
    EXPECT_TRUE(has_block);

    // Without a has-block output the ";" stays in the input.
    EXPECT_EQ(tokeniser->ReadCommandWords(&items, nullptr, false), "x");
    EXPECT_EQ(MessageOf([&] { tokeniser->ReadCommandWords(&items, nullptr, false); }),
              "Expected a keyword (Input Stream : 3,0)");
}

TEST(UndeclaredReaders, ReadBlockTextUpToTheClosingBrace) {
    std::istringstream input("a { b } \"c\" } d");
    auto tokeniser = Over(input);
    // Returns the text up to the matching closing brace: inner braces are counted, quotes are kept
    // and the ends are trimmed. The closing brace is consumed, so the next token is "d".
    EXPECT_EQ(tokeniser->ReadBlockText(), "a { b } \"c\"");
    EXPECT_EQ(tokeniser->Next(true).text, "d");

    std::istringstream open("a { b }");
    // With no closing brace, the end of input raises an error.
    EXPECT_EQ(MessageOf([&] { Over(open)->ReadBlockText(); }), "Unexpected end of input (Input Stream : 1,0)");
}

}  // namespace
}  // namespace Nelo
