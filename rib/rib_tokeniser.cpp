#include "rib/rib_tokeniser.h"

namespace Nelo {

RibTokeniser::RibTokeniser(const String& path) : Tokeniser(path, true) {
    for (const char* name : {"END", "NUMBER", "LITTERAL", "KEYWORD", "PUNCTUATION"}) AddTypeName(name);
    InstallFlexInput(*this, Input());
}

RibTokeniser::~RibTokeniser() = default;

Tokeniser::Token RibTokeniser::Scan() { return ScanFlexToken(*this); }

}  // namespace Nelo
