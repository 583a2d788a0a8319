/*
 * Turns whichever exception is being handled into the recorded failure text.
 */
#include "imageformats/library_failure.h"

#include <exception>

namespace Nelo {

void LibraryFailure::RecordCurrentException() noexcept {
    try {
        // Rethrows the exception being handled so that its type picks the catch below.
        throw;
    } catch (const Exception& e) {
        Record(e.Message().c_str());
    } catch (const std::exception& e) {
        Record(e.what());
    } catch (...) {
        Record("Unknown failure");
    }
}

}  // namespace Nelo
