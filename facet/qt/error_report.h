#pragma once
// How the shell reports a failure it must not let through (out of the event
// loop, out of a paint handler) and then carries on: "Error: " and the
// messages on standard error, the first on the prefix's line and every
// further one on a line of its own, as the run step reports a fatal one.

#include <exception>

#include "core/errors.h"

namespace Nelo::Facet {

void ReportError(const Exception& exception);
// The one message is what() of the exception.
void ReportError(const std::exception& exception);

}  // namespace Nelo::Facet
