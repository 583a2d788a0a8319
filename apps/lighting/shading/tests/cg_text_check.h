#pragma once
// Generated Cg program texts checked by an independent compiler: the script
// beside this header runs glslang over them as HLSL.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>

#include "core/tests/outside_tools.h"
#include "core/tests/scratch_directory.h"

namespace Nelo::Kestrel::testing {

// The script beside this header, from the source root that CTest gives, or
// else from the fixture folder of the lighting test program.
inline std::string CgTextCheckScript() {
    std::string root;
    const char* source = std::getenv("NELO_SOURCE_DIR");
    if (source && *source) {
        root = source;
    } else {
        const std::string data = NELO_TEST_DATA;
        root = data.substr(0, data.rfind("/apps/lighting/"));
    }
    return root + "/apps/lighting/shading/tests/check_cg_text.sh";
}

inline bool HasGlslang() { return std::system("command -v glslangValidator >/dev/null 2>&1") == 0; }

// The compiler's messages for a program of that stage ("vert" or "frag"),
// or the empty text when it compiles.
inline std::string CgTextProblems(const std::string& text, const char* stage) {
    Nelo::testing::ScratchDirectory scratch;
    if (!scratch.Valid()) return "no scratch directory";
    const std::string path = scratch.Write(std::string("program.") + stage, text);
    const std::string command = "'" + CgTextCheckScript() + "' " + stage + " '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "could not run " + command;
    std::string output;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) output.append(block, n);
    const int status = pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return output.empty() ? "exit status " + std::to_string(status) : output;
}

}  // namespace Nelo::Kestrel::testing

// Without glslangValidator the check fails on CI and is skipped elsewhere.
#define NELO_REQUIRE_GLSLANG()                                                                   \
    if (!::Nelo::Kestrel::testing::HasGlslang()) {                                               \
        if (::Nelo::testing::MissingToolsFail()) FAIL() << "install glslang-tools";               \
        GTEST_SKIP() << "glslangValidator is not installed (install glslang-tools): the Cg text " \
                        "is not checked by an independent compiler";                             \
    }
