#pragma once
// The RSL scanner: RenderMan shading-language source cut into the token
// numbers of the RSL grammar, with lines and columns kept for messages.
// Built from rsl_tokeniser.l.

#include <vector>

#include "base/flex_scanner.h"
#include "language/rsl/rsl_token.h"

#ifndef yyFlexLexer
#define yyFlexLexer rslFlexLexer
#include <FlexLexer.h>
#undef yyFlexLexer
#endif

namespace Nelo {

class RslTokeniser : public rslFlexLexer, public Tokeniser {
public:
    // With is_file the text is a path ("File: " + path in messages),
    // otherwise the source itself ("String: " + text).
    RslTokeniser(const String& text, bool is_file, FileKinds kinds = FileKinds::ANY);
    ~RslTokeniser() override;

    // The next token number (RslToken), 0 at the end of the input; the
    // matched text stays in YYText() until the next call.
    int yylex() override;
    Token Scan() override;

private:
    int Deliver(int token) {
        previous_ = token;
        return token;
    }
    // The parentheses of an "if" or flow statement header do not make an
    // operand: if (x) -1; keeps its number -1.
    int Open() {
        header_parentheses_.push_back(previous_ == RSL_IF || previous_ == RSL_FLOW);
        return Deliver(RSL_OPEN);
    }
    int Close() {
        closes_header_ = !header_parentheses_.empty() && header_parentheses_.back();
        if (!header_parentheses_.empty()) header_parentheses_.pop_back();
        return Deliver(RSL_CLOSE);
    }
    // Whether the token before can end an operand, so that a "-" directly
    // before a number is the subtraction and not the number's sign.
    bool PreviousEndsOperand() const {
        return previous_ == RSL_IDENTIFIER || previous_ == RSL_NUMBER || (previous_ == RSL_CLOSE && !closes_header_);
    }

    int previous_ = RSL_END_OF_INPUT;
    // For each open parenthesis, whether it opened a statement header.
    std::vector<bool> header_parentheses_;
    bool closes_header_ = false;
};

}  // namespace Nelo
