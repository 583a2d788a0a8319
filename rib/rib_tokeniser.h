#pragma once
// The RIB scanner: numbers as written, quoted strings with their quotes,
// keywords of letters and brackets, with comments and line markers ("#" at
// the start of a line) consumed on the way. Texts only; the parser converts.

#include <string_view>

#include "base/flex_scanner.h"
#include "rib/rib_number.h"

#ifndef yyFlexLexer
#define yyFlexLexer ribFlexLexer
#include <FlexLexer.h>
#undef yyFlexLexer
#endif

namespace Nelo {

class RibTokeniser final : public ribFlexLexer, public Tokeniser {
public:
    enum Kind { END = 0, NUMBER = 1, LITTERAL = 2, KEYWORD = 3, PUNCTUATION = 4 };

    // Opens the file; messages name it "File: " followed by the path.
    explicit RibTokeniser(const String& path);
    ~RibTokeniser() override;

    Token Scan() override;
    // What Scan delivers without the copy: the kind, and the text as a view
    // of the scanner's buffer that holds until the next scan. Bypasses the
    // pushed-back tokens and recording of the base.
    int ScanView(std::string_view& text) {
        const int kind = yylex();
        if (kind == END) {
            text = std::string_view();
            return kind;
        }
        std::size_t length = static_cast<std::size_t>(YYLeng());
        // A number's match takes the blanks after it along.
        if (kind == NUMBER)
            while (YYText()[length - 1] == ' ' || YYText()[length - 1] == '\t') --length;
        text = std::string_view(YYText(), length);
        return kind;
    }
    int yylex() override;

    // The next token when it is a plain decimal number the scanner can take
    // apart on its own (see ScanPlainNumber): consumes it, sets text as
    // ScanView does and returns true; else false, consuming nothing. For
    // readers of number arrays; bypasses the base as ScanView does.
    bool ScanPlainView(std::string_view& text) {
        if (!ScanPlainNumber()) return false;
        text = std::string_view(YYText(), plain_length_);
        return true;
    }

    // The parts of the number just scanned when text is its text and the
    // scanner took it apart on the way (see ScanPlainNumber), else null.
    const RibPlainNumber* PlainNumber(const char* text) const {
        return plain_valid_ && text == YYText() ? &plain_ : nullptr;
    }

private:
    // The next token when it is a plain decimal number, else 0 (see the rules).
    int ScanPlainNumber();

    RibPlainNumber plain_;
    std::size_t plain_length_ = 0;  // of its text, without the blanks after it
    bool plain_valid_ = false;
};

}  // namespace Nelo
