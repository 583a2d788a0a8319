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
    explicit RibTokeniser(const String& path, FileKinds kinds = FileKinds::ANY);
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

    // Up to capacity tokens in a row that are plain decimal numbers the
    // scanner can take apart on its own (see the rules), each with its parts
    // and its text (without the blanks after it) as a view of the scanner's
    // buffer that holds until the next scan: how many it took, 0 when the next
    // token is no such number. The scanner is left as ScanView leaves it after
    // the last of them. For readers of number arrays; bypasses the pushed-back
    // tokens and recording of the base as ScanView does.
    int ScanPlainNumbers(RibPlainToken* tokens, int capacity);

    // The parts of the number just scanned when text is its text and the
    // scanner took it apart on the way (see ScanPlainNumbers), else null.
    const RibPlainNumber* PlainNumber(const char* text) const {
        return plain_valid_ && text == YYText() ? &plain_ : nullptr;
    }

    // Token copying, for a reader that writes the file out again as it reads
    // it: while a sink is set, the text of every token delivered (by Next,
    // and through Copy by the parser's shortcuts that bypass it) is appended
    // to it, followed by one blank, and PushBack takes the last one off
    // again, as recording would. The end of input copies nothing. Null stops.
    void CopyTo(String* sink) { sink_ = sink; }
    void Copy(std::string_view text) {
        if (sink_ == nullptr) return;
        last_copy_ = sink_->size();
        sink_->append(text);
        sink_->push_back(' ');
    }
    Token Next(bool must_exist) override;
    void PushBack(const Token& token) override;

private:
    // The next token when it is a plain decimal number, else 0 (see the rules).
    int ScanPlainNumber() {
        RibPlainToken token;
        return ScanPlainNumbers(&token, 1) ? NUMBER : END;
    }

    RibPlainNumber plain_;
    bool plain_valid_ = false;
    String* sink_ = nullptr;
    std::size_t last_copy_ = 0;  // where the last token copied starts in the sink
};

}  // namespace Nelo
