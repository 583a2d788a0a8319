/*
 * Gives each request listed in rib_requests.def an empty body, so a consumer overrides only what
 * it needs. Errors and warnings are routed through the attached tokeniser, so messages name the
 * file and line.
 */
#include "rib/rib_simple_processor.h"

#include "base/tokeniser.h"
#include "core/errors.h"

namespace Nelo {

RibSimpleProcessor::~RibSimpleProcessor() = default;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define NELO_RIB_REQUEST(name, arguments, ...) \
    void RibSimpleProcessor::name arguments {}
#include "rib/rib_requests.def"
#undef NELO_RIB_REQUEST
#pragma GCC diagnostic pop

void RibSimpleProcessor::EndOfInput() {}

void RibSimpleProcessor::Error(const String& message) const {
    // Should SyntaxError return, the plain Error still raises.
    if (tokeniser_) tokeniser_->SyntaxError(message);
    Nelo::Error("%s", message.c_str());
}

void RibSimpleProcessor::Warning(const String& message) const {
    if (tokeniser_)
        tokeniser_->SyntaxWarning(message);
    else
        Nelo::Warning("%s", message.c_str());
}

}  // namespace Nelo
