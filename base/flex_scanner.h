#pragma once
// Support shared by the flex scanners of the system. Each scanner is a C++
// flex scanner (%option c++) with a name prefix of its own, and a class that
// derives from the generated <prefix>FlexLexer and from Nelo::Tokeniser.
//
// The scanner's header declares its lexer class once per prefix, as flex
// documents it; the guard skips the include inside the generated scanner
// source, which has declared its own lexer class already:
//
//   #include "base/flex_scanner.h"
//   #ifndef yyFlexLexer
//   #define yyFlexLexer ribFlexLexer
//   #include <FlexLexer.h>
//   #undef yyFlexLexer
//   #endif
//
// The flex file sets %option c++ prefix="rib" yyclass="Nelo::RibTokeniser"
// and includes that header in its definitions section, so that the fatal
// error routine below replaces flex's, which would end the process.

#include <climits>
#include <istream>

#include "base/tokeniser.h"

namespace Nelo {

// The input buffer of every scanner.
inline constexpr int FLEX_BUFFER_SIZE = 16384;

// A fatal scanner error ("input in flex scanner failed" when the input cannot
// be read, for one) raised as a Nelo::Exception with flex's message.
[[noreturn]] void FlexFatalError(const char* message);

// Lets the scanner read input through a new FLEX_BUFFER_SIZE buffer. Call it
// once, in the scanner's constructor; the lexer frees the buffer.
template <typename Scanner>
void InstallFlexInput(Scanner& scanner, std::istream* input) {
    scanner.yy_switch_to_buffer(scanner.yy_create_buffer(input, FLEX_BUFFER_SIZE));
}

// Runs the generated scanning routine once: {its result, the matched text,
// the tokeniser's current line}, with an empty text at end of input (0).
// A Scan override is usually just `return ScanFlexToken(*this);`.
template <typename Scanner>
Tokeniser::Token ScanFlexToken(Scanner& scanner) {
    Tokeniser::Token token;
    token.type = scanner.yylex();
    if (token.type != 0) token.text.assign(scanner.YYText(), static_cast<std::size_t>(scanner.YYLeng()));
    token.line = scanner.Line();
    return token;
}

}  // namespace Nelo

#undef YY_FATAL_ERROR
#define YY_FATAL_ERROR(message) ::Nelo::FlexFatalError(message)

// Each refill reads as much as the buffer has room for. Flex's own cap of
// 8192 bytes a read would make a token longer than the buffer cost a rescan
// from its start for every 8192 bytes (time quadratic in its length); with
// the buffer doubling and every read filling it, the rescans add up to a few
// times the token's length.
#undef YY_READ_BUF_SIZE
#define YY_READ_BUF_SIZE INT_MAX
