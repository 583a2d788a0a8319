/*
 * Sets up the RSL scanner over a file or a text. It registers the names of its token types,
 * connects the flex lexer to the tokeniser's input, and makes Scan read each token through that
 * lexer.
 */
#include "language/rsl/rsl_tokeniser.h"

#include "core/errors.h"

namespace Nelo {

RslTokeniser::RslTokeniser(const String& text, bool is_file, FileKinds kinds) : Tokeniser(text, is_file, kinds) {
    for (const char* name :
         {"END", "NUMBER", "LITTERAL", "CHR_LITERAL", "IDENTIFIER", "SYMBOL", "KEYWORD", "PREPROCESSOR", "COMMENT"})
        AddTypeName(name);
    // A missing input is raised as an error before the flex lexer is handed it.
    if (!Input()) Error("%s", "Tried to dereference NULL pointer");
    InstallFlexInput(*this, Input());
}

RslTokeniser::~RslTokeniser() = default;

Tokeniser::Token RslTokeniser::Scan() { return ScanFlexToken(*this); }

}  // namespace Nelo
