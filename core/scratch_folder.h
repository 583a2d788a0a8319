#pragma once
// A folder of the process's own for scratch files, for the fuzzing harnesses:
// made with mkdtemp under TMPDIR (the system's temporary folder when unset),
// so that no fixed name of another user or run is written, and removed with
// what it holds when the process exits.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Nelo {

inline const std::string& ProcessScratchFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/nelo_fuzz_XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror(("Could not make a scratch folder " + pattern).c_str());
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ProcessScratchFolder(), ignored);
        });
        return pattern;
    }();
    return folder;
}

}  // namespace Nelo
