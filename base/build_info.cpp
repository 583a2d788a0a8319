/*
 * Answers each build question from macros written when the build is configured, except the
 * platform, which is a fixed text, and, under GCC-compatible compilers, the compiler version,
 * which comes from the compiler's own macros.
 */
#include "base/build_info.h"

// Written by CMake when the build is configured.
#include "base/build_values.h"

namespace Nelo {

String BuildRevision() { return NELO_BUILD_REVISION; }
String BuildHost() { return NELO_BUILD_HOST; }
String BuildOs() { return NELO_BUILD_OS; }
String BuildDate() { return NELO_BUILD_DATE; }
String BuildPlatform() { return "linux_kestrel"; }

String CompilerVersion() {
#if defined(__GNUC__)
    return String(__GNUC__) + "." + String(__GNUC_MINOR__) + "." + String(__GNUC_PATCHLEVEL__);
#else
    return NELO_BUILD_COMPILER_VERSION;
#endif
}

}  // namespace Nelo
