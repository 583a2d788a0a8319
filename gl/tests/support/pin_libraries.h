#pragma once

namespace Nelo::testing {

// Keeps every shared library loaded so far mapped until the process exits.
// Closing the last display unloads Mesa's driver and the LLVM it compiles
// with; LeakSanitizer, which reports at exit, then cannot name those
// libraries, and the suppressions file (.ci/lsan.supp) no longer matches
// their leaks. Call it once GL has been used.
void PinLoadedLibraries();

}  // namespace Nelo::testing
