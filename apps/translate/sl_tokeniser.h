#pragma once
// The translator's own scanner for shading-language sources: the tokeniser
// base's token kinds rather than grammar numbers, a small keyword set, and
// "//" comments and preprocessor lines kept as tokens so that the splitter
// can drop the one and carry the other into its output. Lines are counted,
// columns are not. Built from sl_tokeniser.l.

#include "base/flex_scanner.h"

#ifndef yyFlexLexer
#define yyFlexLexer slFlexLexer
#include <FlexLexer.h>
#undef yyFlexLexer
#endif

namespace Nelo {

class SlTokeniser : public slFlexLexer, public Tokeniser {
public:
    // Token kinds, registered by these names in this order.
    enum Kind { END, NUMBER, LITTERAL, CHR_LITERAL, IDENTIFIER, SYMBOL, KEYWORD, PREPROCESSOR, COMMENT };

    // With is_file the text is a path ("File: " + path in messages),
    // otherwise the source itself ("String: " + text).
    SlTokeniser(const String& text, bool is_file);
    // The text of the file at path, read already: named and reported as the
    // file ("File: " + path).
    SlTokeniser(const String& source, const String& path);
    ~SlTokeniser() override;

    // The kind of the next token, 0 at the end of the input; the matched text
    // stays in YYText() until the next call.
    int yylex() override;
    Token Scan() override;

protected:
    // Reads the input and, when it does not end with a line feed, adds one,
    // so that a comment or preprocessor line on the last line is still one.
    // A read failure (a directory given as a file) raises
    // "Could not read input stream: " + path.
    int LexerInput(char* buffer, int size) override;

private:
    // NewLine for every line feed of the matched text.
    void CountLines();

    String path_;
    bool input_ended_ = false;
    char last_character_ = '\n';
};

}  // namespace Nelo
