#pragma once
// A folder of the process's own for scratch files, for the fuzzing harnesses:
// made by MakeTemporaryDirectory under TMPDIR, so that no fixed name of
// another user or run is written, and removed with what it holds when the
// process exits.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/errors.h"
#include "core/file_system.h"

namespace Nelo {

inline const std::string& ProcessScratchFolder() {
    // Never destroyed: the exit handler that removes the folder runs after
    // the destructors of statics made later than it was registered.
    static const std::string& folder = *[] {
        std::string* made = nullptr;
        try {
            made = new std::string(MakeTemporaryDirectory("nelo_fuzz"));
        } catch (const Exception& failure) {
            std::fprintf(stderr, "%s\n", failure.what());
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ProcessScratchFolder(), ignored);
        });
        return made;
    }();
    return folder;
}

}  // namespace Nelo
