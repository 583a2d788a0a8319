#include "rib/rib_tokeniser.h"

#include "core/errors.h"

namespace Nelo {

namespace {
constexpr int BUFFER_SIZE = 16384;
}

RibTokeniser::RibTokeniser(const String& path) : ribFlexLexer(), Tokeniser(path, true) {
    SetTypeNames({"END", "NUMBER", "LITTERAL", "KEYWORD", "PUNCTUATION"});
    yy_switch_to_buffer(yy_create_buffer(&Stream(), BUFFER_SIZE));
}

RibTokeniser::~RibTokeniser() = default;

Tokeniser::Token RibTokeniser::Scan() {
    int kind = yylex();
    return Token{kind, kind ? String(YYText(), static_cast<std::size_t>(YYLeng())) : String(), 0};
}

void RibTokeniser::LexerError(const char* message) { Error("%s", message); }

}  // namespace Nelo
