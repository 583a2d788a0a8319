#pragma once
// Qt's paint path is not exception-safe: an exception that leaves a paint
// handler leaves a painter active or a frame buffer bound. Every paint
// handler runs its body through PaintGuarded.

#include <exception>

#include "core/errors.h"
#include "facet/qt/error_report.h"

namespace Nelo::Facet {

// Runs body; an exception that leaves it is reported (ReportError) and the
// frame ends there. True when the body ran to its end.
template <typename Body>
bool PaintGuarded(Body&& body) {
    try {
        body();
        return true;
    } catch (const Exception& exception) {
        ReportError(exception);
    } catch (const std::exception& exception) {
        ReportError(exception);
    }
    return false;
}

}  // namespace Nelo::Facet
