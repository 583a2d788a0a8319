// The readers of the structured command files, on the tokens of
// StructuredTokeniser.

#include "base/resources.h"
#include "base/structured_tokeniser.h"
#include "core/errors.h"
#include "core/log.h"

namespace Nelo {

namespace {

// Joins words with one blank, and the first word gets none. So "1.5" then "mm" gives "1.5 mm". An
// empty word added to non-empty text still adds the blank.
void AppendWord(String& text, const String& word) {
    if (!text.empty()) text += ' ';
    text += word;
}

}  // namespace

// Both the end of input and a "}" give the empty text, which callers take as the end command. A
// token of any other non-keyword kind raises a syntax error. When log_unexpected is set, that
// token is printed to the debug log first.
String StructuredTokeniser::ReadKeyword(bool log_unexpected) {
    Token token = Next(false);
    if (token.type == END || token.Is(STRUCTURE, "}")) return String();
    if (token.type != KEYWORD) {
        if (log_unexpected) PrintToken(token, GlobalDebugLog());
        SyntaxError("Expected a keyword");
    }
    return token.text;
}

// Reads the value's tokens up to the "," or ")" after them and pushes that separator back for
// ListSeparator. Literal tokens lose their quotes through Unquote; the others are kept as scanned.
// For example, `"a b" c ,` gives "a b c".
String StructuredTokeniser::ReadValue() {
    String value;
    for (;;) {
        Token token = Next(true);
        if (token.type == PUNCTUATION && (token.text == "," || token.text == ")")) {
            PushBack(token);
            return value;
        }
        AppendWord(value, token.type == LITTERAL ? Unquote(token.text) : token.text);
    }
}

// Any punctuation other than "," or ")" raises a syntax error that names it.
bool StructuredTokeniser::ListSeparator() {
    Token separator = NextOfType(PUNCTUATION);
    if (separator.text == ")") return true;
    if (separator.text != ",") SyntaxErrorNear(separator.text);
    return false;
}

Command StructuredTokeniser::ReadCommand(const CommandSyntaxList& syntaxes) {
    String keyword = ReadKeyword(true);
    if (keyword.empty()) return Command(nullptr);
    // RETURN_NULL lets an unknown keyword be reported here with its own name.
    const CommandSyntax* syntax = syntaxes.Find(keyword, RETURN_NULL);
    if (!syntax) SyntaxError("Unknown command: " + keyword);
    Command command(syntax);
    // Counts the positional values only, so flags never shift the index of a parameter.
    int count = 0;

    // The parameter list is optional. Without "(" the token goes back and CheckParameters still
    // runs with a count of zero.
    Token token = Next(true);
    try {
        if (token.Is(PUNCTUATION, "(")) {
            // Looks one token ahead so that "()" closes at once, with no item read.
            Token first = Next(true);
            bool closed = first.Is(PUNCTUATION, ")");
            if (!closed) PushBack(first);
            while (!closed) {
                Token item = Next(true);
                // Only a keyword that the command declares as a flag is a flag. Any other keyword
                // is read as a positional value. A flag followed by "=" takes the value after it;
                // otherwise the token after it is pushed back and the flag is set bare.
                if (item.type == KEYWORD && command.IsFlag(item.text)) {
                    Token after = NextOfType(PUNCTUATION);
                    if (after.text == "=") {
                        command.SetFlagValue(item.text, ReadValue());
                    } else {
                        PushBack(after);
                        command.SetFlag(item.text);
                    }
                } else {
                    PushBack(item);
                    // For "(size=4, f, g)" with size declared as a flag, f gets index 0 and g gets
                    // index 1, so the count ends at 2.
                    command.SetParameter(count, ReadValue());
                    ++count;
                }
                closed = ListSeparator();
            }
        } else {
            PushBack(token);
        }
        command.CheckParameters(count);
    } catch (const Exception& failure) {
        // The command's own errors have no position yet; the tokeniser's
        // get a second one, from where the command was being read.
        SyntaxError(failure.Message());
    }

    // The token after the command must fit the declared block kind. A "{" is consumed here, so the
    // block's contents are left to later reads.
    Token end = Next(true);
    switch (syntax->Block()) {
        case CommandSyntax::NO_BLOCK:
            if (!end.Is(PUNCTUATION, ";")) SyntaxError("Command (" + keyword + ") does not allow a block");
            break;
        case CommandSyntax::BLOCK_OPTIONAL:
            if (!end.Is(STRUCTURE, "{") && !end.Is(PUNCTUATION, ";"))
                SyntaxError("Command (" + keyword + ") should be followed by ; or {");
            break;
        case CommandSyntax::BLOCK_REQUIRED:
            if (!end.Is(STRUCTURE, "{")) SyntaxError("Command (" + keyword + ") requires a block");
            break;
    }
    return command;
}

void StructuredTokeniser::ReadBlockMark(bool* has_block, bool block_required) {
    // With no has_block the ";" or "{" stays unread.
    if (!has_block) return;
    Token token = Next(true);
    if (token.Is(STRUCTURE, "{")) {
        *has_block = true;
        return;
    }
    if (!token.Is(PUNCTUATION, ";")) SyntaxError("Command should be followed by ; or {");
    // A ";" where a block is required is reported only after the ";" itself has been checked.
    if (block_required) SyntaxError("Command requires block");
    *has_block = false;
}

String StructuredTokeniser::ReadCommandResources(Resources* items, bool* has_block, bool block_required) {
    String keyword = ReadKeyword(true);
    if (keyword.empty()) return keyword;

    Token token = Next(true);
    if (token.Is(PUNCTUATION, "(")) {
        Token first = Next(true);
        bool closed = first.Is(PUNCTUATION, ")");
        if (!closed) PushBack(first);
        while (!closed) {
            // Each name must be a keyword, and its value is the single token after "=". A literal
            // loses only its first and last characters. A name with no "=" is stored with empty
            // text. With items null, the list is still read and checked.
            String name = NextOfType(KEYWORD).text;
            String value;
            Token after = NextOfType(PUNCTUATION);
            if (after.text == "=") {
                Token given = Next(true);
                // Only the quotes go; escapes stay as written.
                value = given.type == LITTERAL ? given.text.substr(1, given.text.size() - 2) : given.text;
            } else {
                PushBack(after);
            }
            if (items) items->SetText(name, value);
            closed = ListSeparator();
        }
    } else {
        PushBack(token);
    }
    ReadBlockMark(has_block, block_required);
    return keyword;
}

String StructuredTokeniser::ReadCommandWords(OwnedVector<String>* items, bool* has_block, bool block_required) {
    // Items are emptied before the keyword is read, so the end command also leaves them empty.
    if (items) items->Clear();
    String keyword = ReadKeyword(false);
    if (keyword.empty()) return keyword;

    Token token = Next(true);
    if (token.Is(PUNCTUATION, "(")) {
        String item;
        // Every "," token ends an item, whatever its kind. Literals keep their quotes. "(a b, c)"
        // gives "a b" and "c", and "()" gives one empty item.
        for (Token word = Next(true); word.text != ")"; word = Next(true)) {
            if (word.text == ",") {
                if (items) items->AppendCopy(item);
                item.clear();
            } else {
                AppendWord(item, word.text);
            }
        }
        if (items) items->AppendCopy(item);
    } else {
        PushBack(token);
    }
    ReadBlockMark(has_block, block_required);
    return keyword;
}

// Starts inside a block whose "{" has already been read. An inner "{" raises the depth, and the
// "}" that takes the depth below zero is consumed but not added. So "a { b } c }" gives "a { b }
// c".
String StructuredTokeniser::ReadBlockText() {
    String text;
    int depth = 0;
    for (;;) {
        Token token = Next(true);
        if (token.Is(STRUCTURE, "{")) {
            ++depth;
        } else if (token.Is(STRUCTURE, "}") && --depth < 0) {
            return text;
        }
        AppendWord(text, token.text);
    }
}

}  // namespace Nelo
