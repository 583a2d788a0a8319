// Tests that check our output with an outside program (groff, zsh, ffmpeg,
// glslang...) or against a system file (X's rgb.txt) fail on a CI machine
// when it is missing, so that no independent check is silently dropped
// there, and skip elsewhere.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace Nelo::testing {

// Whether a missing tool fails a test rather than skip it: on CI machines.
inline bool MissingToolsFail() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

}  // namespace Nelo::testing

// What a test needs at `path` (an absolute path), from the Debian package
// `package`: a program it can run, or a file it can read.
#define NELO_REQUIRE_PROGRAM(path, package) NELO_REQUIRE_ACCESS(path, X_OK, package)
#define NELO_REQUIRE_FILE(path, package) NELO_REQUIRE_ACCESS(path, R_OK, package)

#define NELO_REQUIRE_ACCESS(path, mode, package)                                       \
    if (access(path, mode) == 0) {                                                     \
    } else if (::Nelo::testing::MissingToolsFail())                                    \
        FAIL() << path << " is missing: install " << package;                          \
    else                                                                               \
        GTEST_SKIP() << path << " is missing: install " << package
