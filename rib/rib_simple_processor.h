#pragma once
// The receiving end of the RIB reader: one virtual operation per request, each
// empty here. A consumer overrides the requests it cares about. Every value
// passed in belongs to the caller for the duration of the call only.

#include <vector>

#include "core/matrix.h"
#include "core/string.h"
#include "rib/rib_parameter_list.h"

namespace Nelo {

class Tokeniser;

using RibInts = std::vector<int>;
using RibFloats = std::vector<float>;
using RibTexts = std::vector<String>;

class RibSimpleProcessor {
public:
    RibSimpleProcessor() = default;
    RibSimpleProcessor(const RibSimpleProcessor&) = delete;
    RibSimpleProcessor& operator=(const RibSimpleProcessor&) = delete;
    virtual ~RibSimpleProcessor();

#define NELO_RIB_REQUEST(name, arguments, ...) virtual void name arguments;
#include "rib/rib_requests.def"
#undef NELO_RIB_REQUEST

    // Called by the parser once the file has ended, after its last request,
    // while its tokeniser is still attached; empty here.
    virtual void EndOfInput();

    // The parser that feeds this processor attaches its tokeniser, so that
    // failures are located in the file; null detaches.
    void SetTokeniser(Tokeniser* tokeniser) { tokeniser_ = tokeniser; }
    Tokeniser* GetTokeniser() const { return tokeniser_; }

    // Raises the message as a located syntax error while a parser is attached,
    // else as a plain Exception.
    [[noreturn]] void Error(const String& message) const;
    // Prints the message as a located warning while a parser is attached,
    // else as a plain warning, and returns.
    void Warning(const String& message) const;

private:
    Tokeniser* tokeniser_ = nullptr;
};

}  // namespace Nelo
