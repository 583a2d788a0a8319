#pragma once
// The RIB scanner: numbers as written, quoted strings with their quotes,
// keywords of letters and brackets, with comments and line markers ("#" at
// the start of a line) consumed on the way. Texts only; the parser converts.

#include "base/flex_scanner.h"

#ifndef yyFlexLexer
#define yyFlexLexer ribFlexLexer
#include <FlexLexer.h>
#undef yyFlexLexer
#endif

namespace Nelo {

class RibTokeniser : public ribFlexLexer, public Tokeniser {
public:
    enum Kind { END = 0, NUMBER = 1, LITTERAL = 2, KEYWORD = 3, PUNCTUATION = 4 };

    // Opens the file; messages name it "File: " followed by the path.
    explicit RibTokeniser(const String& path);
    ~RibTokeniser() override;

    Token Scan() override;
    int yylex() override;
};

}  // namespace Nelo
