#include "base/structured_tokeniser.h"

#include <sstream>

#include "core/file_stream.h"

namespace Nelo {

namespace {

// Registered in kind order, so that a kind's name has the kind's number.
constexpr const char* KIND_NAMES[] = {"END", "NUMBER", "LITTERAL", "KEYWORD", "PUNCTUATION", "STRUCTURE"};

}  // namespace

StructuredTokeniser::StructuredTokeniser(std::istream* input) {
    for (const char* name : KIND_NAMES) AddTypeName(name);
    // Without a stream of its own the generated scanner would read standard
    // input; a missing stream reads as an empty one.
    if (!input) {
        own_input_ = std::make_unique<std::istringstream>();
        input = own_input_.get();
    }
    InstallFlexInput(*this, input);
    SetFile("Input Stream", 1);
}

StructuredTokeniser::StructuredTokeniser(const String& path, FileKinds kinds) {
    for (const char* name : KIND_NAMES) AddTypeName(name);
    if (path.empty())
        own_input_ = std::make_unique<std::istringstream>();
    else
        own_input_ = std::make_unique<FileInputStream>(path, kinds);
    InstallFlexInput(*this, own_input_.get());
    SetFile(path, 1);
}

// The lexer's buffer, deleted by the lexer base, only points at the stream.
StructuredTokeniser::~StructuredTokeniser() = default;

}  // namespace Nelo
