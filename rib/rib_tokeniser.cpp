#include "rib/rib_tokeniser.h"

#include "core/errors.h"

namespace Nelo {

RibTokeniser::RibTokeniser(const String& path, FileKinds kinds) : Tokeniser(path, true, kinds) {
    for (const char* name : {"END", "NUMBER", "LITTERAL", "KEYWORD", "PUNCTUATION"}) AddTypeName(name);
    // A path that opens but cannot be read (a directory) fails here with the
    // path, rather than later as the scanner's bare "input in flex scanner failed".
    InputStream& input = *Input();
    input.peek();
    if (input.bad()) Error("Could not open input stream: %s", path.c_str());
    input.clear(input.rdstate() & ~std::ios_base::eofbit);
    InstallFlexInput(*this, &input);
}

RibTokeniser::~RibTokeniser() = default;

Tokeniser::Token RibTokeniser::Next(bool must_exist) {
    Token token = Tokeniser::Next(must_exist);
    if (token.type != END) Copy(token.text);
    return token;
}

void RibTokeniser::PushBack(const Token& token) {
    Tokeniser::PushBack(token);
    if (sink_ != nullptr && token.type != END && last_copy_ <= sink_->size()) sink_->resize(last_copy_);
}

Tokeniser::Token RibTokeniser::Scan() {
    std::string_view text;
    const int kind = ScanView(text);
    return {kind, String(text), Line()};
}

}  // namespace Nelo
