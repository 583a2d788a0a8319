#pragma once
// Geometry cache fixtures, written by the Python script beside this header
// from the file layout alone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/tests/scratch_directory.h"

namespace Nelo::Kestrel::testing {

inline bool HasPython() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

// The fixture of that variant in the scratch folder; the empty text when
// the script failed.
inline std::string MakeCache(const Nelo::testing::ScratchDirectory& scratch, const std::string& variant) {
    const std::string script = std::string(NELO_SCENE_TESTS) + "/make_cache.py";
    const std::string path = scratch / (variant + ".cache");
    const std::string command = "python3 '" + script + "' '" + path + "' " + variant;
    return std::system(command.c_str()) == 0 ? path : std::string();
}

}  // namespace Nelo::Kestrel::testing

// Without python3 the cache tests fail on CI and are skipped elsewhere.
#define NELO_REQUIRE_PYTHON()                                                       \
    if (!::Nelo::Kestrel::testing::HasPython()) {                                   \
        const char* ci = std::getenv("CI");                                         \
        if (ci && std::strcmp(ci, "true") == 0) FAIL() << "install python3";        \
        GTEST_SKIP() << "python3 is not installed: no cache fixtures can be written"; \
    }
