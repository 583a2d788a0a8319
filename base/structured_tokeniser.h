#pragma once
// The scanner of the structured command files: numbers, string literals,
// identifiers, one-character punctuation and braces; "#" comment lines, "//"
// comments and line markers skipped. Built from structured_tokeniser.l. The
// command readers work on its tokens (base/structured_commands.cpp).

#include <istream>
#include <memory>

#include "base/command.h"
#include "base/flex_scanner.h"

#ifndef yyFlexLexer
#define yyFlexLexer structuredFlexLexer
#include <FlexLexer.h>
#undef yyFlexLexer
#endif

namespace Nelo {

class Resources;

class StructuredTokeniser : public structuredFlexLexer, public Tokeniser {
public:
    enum Kind { END = 0, NUMBER = 1, LITTERAL = 2, KEYWORD = 3, PUNCTUATION = 4, STRUCTURE = 5 };

    // Reads the stream, which stays the caller's, named "Input Stream". A
    // null stream is read as empty input.
    explicit StructuredTokeniser(std::istream* input);
    // Reads the file at path, named by the path itself. A file that cannot be
    // opened raises "Could not open input stream: " + path; an empty path is
    // read as empty input with an empty name. Neither ever reads the
    // process's standard input. The kinds of file taken are those of
    // FileInputStream.
    explicit StructuredTokeniser(const String& path, FileKinds kinds = FileKinds::ANY);
    ~StructuredTokeniser() override;

    Token Scan() override { return ScanFlexToken(*this); }
    int yylex() override;

    // Reads one command and checks it against its declaration. A "}" in place
    // of a command, and the end of input, give the end command. Every failure
    // is a Nelo::SyntaxException at the current position.
    Command ReadCommand(const CommandSyntaxList& syntaxes);
    // Readers without declarations: they return the keyword, or the empty
    // text for "}" and the end of input. With has_block given, the ";" or "{"
    // after the command is read and has_block tells which it was.
    // Items name=value go into items (when given) as texts; a literal value
    // loses its quotes, nothing more.
    String ReadCommandResources(Resources* items, bool* has_block, bool block_required);
    // Each item becomes one text of items (emptied first), its tokens joined
    // with blanks as scanned.
    String ReadCommandWords(OwnedVector<String>* items, bool* has_block, bool block_required);
    // The tokens of the rest of the current block, joined with blanks, up to
    // and without the "}" that closes it.
    String ReadBlockText();

private:
    // Reads the item's value: its tokens up to the next "," or ")".
    String ReadValue();
    // After an item: ")" ends the list (true), "," goes on (false).
    bool ListSeparator();
    // A keyword that starts a command, an empty text for the end command.
    String ReadKeyword(bool log_unexpected);
    void ReadBlockMark(bool* has_block, bool block_required);

    // The input when the tokeniser reads a file, or an empty stream in place
    // of a missing one.
    std::unique_ptr<std::istream> own_input_;
};

}  // namespace Nelo
