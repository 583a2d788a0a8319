// Tests that check our output with an outside program (groff, zsh, ffmpeg,
// glslang...) fail on a CI machine when the program is missing, so that no
// independent check is silently dropped there, and skip elsewhere.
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

// The program at `path` (an absolute path), from the Debian package `package`.
#define NELO_REQUIRE_PROGRAM(path, package)                                            \
    if (access(path, X_OK) == 0) {                                                     \
    } else if (::Nelo::testing::MissingToolsFail())                                    \
        FAIL() << path << " is missing: install " << package;                          \
    else                                                                               \
        GTEST_SKIP() << path << " is missing: install " << package
