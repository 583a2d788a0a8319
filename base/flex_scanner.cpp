/*
 * Raises a flex fatal error as a Nelo error, with a generic message when given null.
 */
#include "base/flex_scanner.h"

#include "core/errors.h"

namespace Nelo {

void FlexFatalError(const char* message) { Error("%s", message ? message : "fatal flex scanner error"); }

}  // namespace Nelo
