/*
 * Adapts the flex scanner to the tokeniser base, and is used by the translator. Both constructors
 * register the kind names in the enum's order and hand the input to the flex scanner. LexerInput
 * feeds that scanner from the input and guarantees a final line feed. A path given as a file is
 * checked for being a directory before the base opens it.
 */
#include "apps/translate/sl_tokeniser.h"

#include "core/errors.h"
#include "core/file_system.h"
#include "core/memory_stream.h"

namespace Nelo {

namespace {

constexpr const char* KIND_NAMES[] = {"END",        "NUMBER", "LITTERAL", "CHR_LITERAL", "IDENTIFIER",
                                      "SYMBOL",     "KEYWORD", "PREPROCESSOR", "COMMENT"};

// A folder opens as no input stream: named as an input that cannot be read.
const String& Readable(const String& text, bool is_file) {
    // Runs inside the base initialiser, so a directory fails before the base tries to open it.
    if (is_file && DirectoryContentExists(text)) Error("Could not read input stream: %s", text.c_str());
    return text;
}

}  // namespace

SlTokeniser::SlTokeniser(const String& text, bool is_file) : Tokeniser(Readable(text, is_file), is_file) {
    if (is_file) path_ = text;
    for (const char* name : KIND_NAMES) AddTypeName(name);
    InstallFlexInput(*this, Input());
}

SlTokeniser::SlTokeniser(const String& source, const String& path) : path_(path) {
    SetInput(new StringInputStream(source), true);
    SetFile("File: " + path, 1);
    for (const char* name : KIND_NAMES) AddTypeName(name);
    InstallFlexInput(*this, Input());
}

SlTokeniser::~SlTokeniser() = default;

Tokeniser::Token SlTokeniser::Scan() { return ScanFlexToken(*this); }

int SlTokeniser::LexerInput(char* buffer, int size) {
    if (input_ended_ || size <= 0) return 0;
    int count = slFlexLexer::LexerInput(buffer, size);
    // Names the path when one is known, else the base's name for the input.
    if (count < 0) Error("Could not read input stream: %s", (path_.empty() ? Name() : path_).c_str());
    if (count > 0) {
        last_character_ = buffer[count - 1];
        return count;
    }
    input_ended_ = true;
    if (last_character_ == '\n') return 0;
    // Runs once, at the end: an input that does not end in a line feed gets one added. A short
    // last read still returns its bytes first.
    buffer[0] = '\n';
    return 1;
}

void SlTokeniser::CountLines() {
    for (int i = 0; i < YYLeng(); ++i)
        if (YYText()[i] == '\n') NewLine();
}

}  // namespace Nelo
