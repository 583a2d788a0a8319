#pragma once
// The base of every scanner: a token stream with push-back and recording,
// the position that messages report, line markers and located syntax errors.
// A concrete scanner derives from its generated flex lexer and from this
// class, and supplies Scan (see base/flex_scanner.h).

#include <climits>
#include <vector>

#include "core/enumeration.h"
#include "core/file_stream.h"
#include "core/owned.h"
#include "core/stream.h"
#include "core/string.h"

namespace Nelo {

class Tokeniser {
public:
    // One scanned token, a plain value. Type 0 always means end of input.
    struct Token {
        int type = 0;
        // The matched input exactly as it stood: quotes and escapes kept.
        String text;
        // The line on which the scanner delivered the token.
        int line = 0;

        bool Is(int wanted_type, const String& wanted_text) const {
            return type == wanted_type && text == wanted_text;
        }
        bool IsType(int wanted_type) const { return type == wanted_type; }
        bool operator==(const Token&) const = default;
    };

    // No input (the scanner brings its own), empty name, line 1, column 0.
    Tokeniser();
    // With is_file the text is a path, read through an owned file stream and
    // named "File: " + path ("Could not open input stream: " + path when it
    // cannot be opened; with REGULAR_ONLY anything but a regular file raises
    // IrregularFileException); otherwise an owned stream over a copy of the
    // text, named "String: " + text.
    Tokeniser(const String& text, bool is_file, FileKinds kinds = FileKinds::ANY);
    Tokeniser(const Tokeniser&) = delete;
    Tokeniser& operator=(const Tokeniser&) = delete;
    virtual ~Tokeniser();

    // Token stream, for parsers.

    // The last pushed-back token, else the scanner's next one. End of input
    // with must_exist raises "Unexpected end of input"; without it, end of
    // input comes back as a type-0 token on every call.
    virtual Token Next(bool must_exist);
    // Next(true) of exactly that type, else "Expected a <type> not a <type>".
    virtual Token NextOfType(int type);
    // Next(true) with that type and text, else "Expected <text> not <text>".
    virtual Token NextMatching(int type, const String& text);
    // Hands a token back; pushed-back tokens return last in, first out.
    virtual void PushBack(const Token& token);
    bool HasPushedBack() const { return !pushed_back_.empty(); }
    // The scanner's next token from its input: {type, text, current line};
    // type 0 with an empty text at end of input.
    virtual Token Scan() = 0;

    // Token recording. While on, Next appends a copy of every token it
    // returns (pushed-back ones included) and PushBack drops the last copy.
    // The owner reads and empties the list itself.
    void SetRecording(bool on) { recording_ = on; }
    bool IsRecording() const { return recording_; }
    std::vector<Token>& RecordedTokens() { return recorded_; }
    const std::vector<Token>& RecordedTokens() const { return recorded_; }

    // Position, as messages report it.
    const String& Name() const { return name_; }
    int Line() const { return line_; }
    int Column() const { return column_; }

    // Position keeping, for the scanners' actions. The line stops at the
    // largest int rather than overflowing.
    void NewLine() {
        if (line_ < INT_MAX) ++line_;
        column_ = 0;
    }
    void AdvanceColumn(int n) { column_ += n; }
    // A line feed counts as NewLine, a carriage return as nothing, anything
    // else as one column.
    void Advance(const String& text);
    void SetFile(const String& name, int line);
    // A line-marker line: "#", blanks, a line number, blanks, a double-quoted
    // file name up to its closing quote, then anything (the preprocessor's
    // flags). The line that follows the marker has the marker's number.
    void LineMarker(const String& text);

    // Messages. The located text is the message followed by
    // " (<name> : <line>,<column>)".
    [[noreturn]] void SyntaxError(const String& message) const;
    // "Syntax error at or near: " and the text, its control bytes (below 32,
    // and 127) written as \xNN so that the location after it survives.
    [[noreturn]] void SyntaxErrorNear(const String& text) const;
    // Prints the located text as a warning and goes on.
    void SyntaxWarning(const String& message) const;
    String LocatedText(const String& message) const;

    // The registered name of a token type, else "TYPE_<number>".
    String TypeName(int type) const;
    // "<type name>: <text>" and a line feed; the texts through the stream's
    // string writer.
    void PrintToken(const Token& token, OutputStream& output) const;
    // Debugging dump of the rest of the input, one token a line, with a
    // "FILE: " line whenever the name changes and the line number whenever
    // the line does.
    void PrintTokens(OutputStream& output);

protected:
    // Registers the name of the next token type: the first call names type 0
    // ("END" by convention), the next type 1, and so on.
    void AddTypeName(const String& name) { type_names_.Add(name); }
    const Enumeration& TypeNames() const { return type_names_; }

    // The input the generated scanner reads; null when the scanner brings its
    // own. Replacing an owned input deletes it.
    InputStream* Input() const { return input_.Raw(); }
    void SetInput(InputStream* input, bool owned) { input_.Set(input, owned); }

private:
    String name_;
    int line_ = 1;
    int column_ = 0;
    Enumeration type_names_;
    std::vector<Token> pushed_back_;
    bool recording_ = false;
    std::vector<Token> recorded_;
    OwnedPointer<InputStream> input_;
};

}  // namespace Nelo
