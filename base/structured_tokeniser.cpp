#include "base/structured_tokeniser.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/errors.h"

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
    if (path.empty()) {
        own_input_ = std::make_unique<std::istringstream>();
    } else if (kinds == FileKinds::REGULAR_ONLY) {
        own_input_ = std::make_unique<FileInputStream>(path, kinds);
    } else {
        std::error_code ignored;
        auto file = std::make_unique<std::ifstream>();
        // A directory opens, but reads as nothing.
        if (!std::filesystem::is_directory(path.c_str(), ignored))
            file->open(path.c_str(), std::ios_base::in | std::ios_base::binary);
        if (!file->is_open()) Error("%s", ("Could not open input stream: " + path).c_str());
        own_input_ = std::move(file);
    }
    InstallFlexInput(*this, own_input_.get());
    SetFile(path, 1);
}

// The lexer's buffer, deleted by the lexer base, only points at the stream.
StructuredTokeniser::~StructuredTokeniser() = default;

}  // namespace Nelo
