/*
 * Implements the token stream that every scanner shares. Next serves pushed-back tokens before it
 * calls Scan, and while recording is on it appends each token it returns, which PushBack then
 * takes off again. The position (name, line, column) is kept by Advance, NewLine, SetFile and
 * LineMarker. LocatedText tags every error and warning with that position. PrintTokens drains the
 * rest of the stream for debugging.
 */
#include "base/tokeniser.h"

#include <climits>

#include "core/errors.h"
#include "core/file_stream.h"
#include "core/memory_stream.h"

namespace Nelo {

Tokeniser::Tokeniser() = default;

// Both branches give the stream to input_ as owned. The name keeps the whole text, so a long
// string input makes an equally long name in every message.
Tokeniser::Tokeniser(const String& text, bool is_file, FileKinds kinds) {
    if (is_file) {
        input_.Set(new FileInputStream(text, kinds), true);
        name_ = "File: " + text;
    } else {
        input_.Set(new StringInputStream(text), true);
        name_ = "String: " + text;
    }
}

Tokeniser::~Tokeniser() = default;

Tokeniser::Token Tokeniser::Next(bool must_exist) {
    Token token;
    // Pushed-back tokens are served newest first and are never scanned again.
    if (!pushed_back_.empty()) {
        token = std::move(pushed_back_.back());
        pushed_back_.pop_back();
    } else {
        token = Scan();
    }
    // Type 0 is end of input, and the check covers pushed-back tokens too. Because SyntaxError
    // throws, such a token is never recorded.
    if (must_exist && token.type == 0) SyntaxError("Unexpected end of input");
    if (recording_) recorded_.push_back(token);
    return token;
}

Tokeniser::Token Tokeniser::NextOfType(int type) {
    Token token = Next(true);
    // Type names come from TypeName, so an unregistered type reads as TYPE_<number>.
    if (token.type != type) SyntaxError("Expected a " + TypeName(type) + " not a " + TypeName(token.type));
    return token;
}

Tokeniser::Token Tokeniser::NextMatching(int type, const String& text) {
    Token token = Next(true);
    if (!token.Is(type, text)) SyntaxError("Expected " + text + " not " + token.text);
    return token;
}

void Tokeniser::PushBack(const Token& token) {
    // A PushBack followed by Next records the same token again, so the recorded list ends up
    // unchanged.
    pushed_back_.push_back(token);
    // The owner may have emptied the list since the token was delivered.
    if (recording_ && !recorded_.empty()) recorded_.pop_back();
}

// For example, "a\r\nb" gives column 1 for 'a', nothing for '\r', a new line at column 0, then
// column 1 for 'b'.
void Tokeniser::Advance(const String& text) {
    for (char character : text) {
        if (character == '\n')
            NewLine();
        else if (character != '\r')
            ++column_;
    }
}

// The line is taken as given, even zero or negative, and the column restarts at 0.
void Tokeniser::SetFile(const String& name, int line) {
    name_ = name;
    line_ = line;
    column_ = 0;
}

namespace {

bool IsBlank(char character) { return character == ' ' || character == '\t'; }

// Reads an optional sign and decimal digits as strtol does, clamped to int.
int ReadLineNumber(const String& text, std::size_t& at) {
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Once the value passes INT_MAX it stops growing, so the long long cannot overflow, but
        // the remaining digits are still consumed. For example, "99999999999" reads as INT_MAX.
        if (value <= INT_MAX) value = value * 10 + (text[at] - '0');
        ++at;
    }
    if (value > INT_MAX) value = INT_MAX;
    // A sign with no digits after it reads as 0.
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

void Tokeniser::LineMarker(const String& text) {
    // Read by position, not split into words, so that a name with blanks in
    // it and a number written straight after "#" both come out right.
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    // The "#" is optional, so a bare number is also accepted.
    if (at < text.size() && text[at] == '#') ++at;
    while (at < text.size() && IsBlank(text[at])) ++at;
    int line = ReadLineNumber(text, at);
    while (at < text.size() && IsBlank(text[at])) ++at;
    String name;
    if (at < text.size() && text[at] == '"') {
        std::size_t start = at + 1;
        // The name ends at the next quote or line break, or at the end of the text when neither
        // comes.
        std::size_t end = text.find_first_of("\"\r\n", start);
        if (end == String::npos) end = text.size();
        name = text.substr(start, end - start);
    }
    SetFile(name, line);
}

// For example, "Bad token (File: x.txt : 3,7)".
String Tokeniser::LocatedText(const String& message) const {
    return message + " (" + name_ + " : " + String(line_) + "," + String(column_) + ")";
}

void Tokeniser::SyntaxError(const String& message) const {
    // The exception also carries the line, column and name as separate values.
    throw SyntaxException(LocatedText(message), line_, column_, name_);
}

namespace {

// The text with every control byte as \xNN (two lower-case hex digits).
String EscapedControls(const String& text) {
    static const char DIGITS[] = "0123456789abcdef";
    String escaped;
    escaped.reserve(text.size());
    for (char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        // For example, a tab (9) becomes "\x09" and byte 127 becomes "\x7f".
        if (byte < 32 || byte == 127) {
            escaped += "\\x";
            escaped += DIGITS[byte >> 4];
            escaped += DIGITS[byte & 15];
        } else {
            escaped += character;
        }
    }
    return escaped;
}

}  // namespace

void Tokeniser::SyntaxErrorNear(const String& text) const {
    SyntaxError("Syntax error at or near: " + EscapedControls(text));
}

void Tokeniser::SyntaxWarning(const String& message) const { Warning("%s", LocatedText(message).c_str()); }

String Tokeniser::TypeName(int type) const {
    String name = type_names_.Name(type, RETURN_NULL);
    // An empty result, whether registered that way or not found, falls back to TYPE_<number>.
    return name.empty() ? "TYPE_" + String(type) : name;
}

void Tokeniser::PrintToken(const Token& token, OutputStream& output) const {
    output << TypeName(token.type) << ": " << token.text << '\n';
}

void Tokeniser::PrintTokens(OutputStream& output) {
    // Starts from the current name and line, so the first line number is printed only if the first
    // token's line differs. A "FILE:" line appears only when name_ changes during scanning, as a
    // line marker does.
    String name = name_;
    int line = line_;
    // Next(false) never throws at end of input, and the loop stops at the first type-0 token.
    for (Token token = Next(false); token.type != 0; token = Next(false)) {
        if (name_ != name) {
            name = name_;
            output << "FILE: " << name << '\n';
        }
        if (token.line != line) {
            line = token.line;
            output << line << ':';
        }
        output << '\t';
        PrintToken(token, output);
    }
}

}  // namespace Nelo
