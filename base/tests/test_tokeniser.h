#pragma once
// A small scanner over the tokeniser base, for its tests: words, numbers,
// quoted strings, punctuation and braces; "#" comment lines and line markers;
// columns kept. Built from test_scanner.l.

#include "base/flex_scanner.h"

#ifndef yyFlexLexer
#define yyFlexLexer basetestFlexLexer
#include <FlexLexer.h>
#undef yyFlexLexer
#endif

namespace Nelo {

class TestTokeniser : public basetestFlexLexer, public Tokeniser {
public:
    enum Kind { END, NUMBER, LITTERAL, KEYWORD, PUNCTUATION, STRUCTURE };

    TestTokeniser(const String& text, bool is_file) : Tokeniser(text, is_file) {
        for (const char* name : {"END", "NUMBER", "LITTERAL", "KEYWORD", "PUNCTUATION", "STRUCTURE"})
            AddTypeName(name);
        InstallFlexInput(*this, Input());
    }
    Token Scan() override { return ScanFlexToken(*this); }
    int yylex() override;
};

}  // namespace Nelo
