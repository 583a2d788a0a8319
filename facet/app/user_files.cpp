#include "facet/app/user_files.h"

#include <sys/stat.h>

#include "core/errors.h"
#include "core/file_system.h"

namespace Nelo::Facet {

void RefuseIrregularFile(const String& path) {
    struct stat status;
    // Links followed: a link to a regular file reads as the file.
    if (stat(path.c_str(), &status) != 0) return;
    if (!S_ISREG(status.st_mode)) Error("%s is not a regular file", path.c_str());
}

void LoadRegularFile(Resources& tree, const String& path, bool optional) {
    RefuseIrregularFile(path);
    tree.Load(path, optional);
}

void SaveBeside(const Resources& tree, const String& path, SavedMode mode) {
    struct stat status;
    const bool kept = mode == SavedMode::KEPT && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    // An absolute prefix puts the new file (made exclusively, mode 0600) in
    // the same folder, so that the rename cannot cross file systems.
    const String temporary = TemporaryFilename(path);
    try {
        tree.Save(temporary);
        if (mode != SavedMode::PRIVATE) {
            const mode_t mask = umask(0);
            umask(mask);
            const mode_t bits = kept ? status.st_mode & 0777 : 0666 & ~mask;
            if (chmod(temporary.c_str(), bits) != 0) SystemError("Could not set the mode of %s", temporary.c_str());
        }
        Rename(temporary, path);
    } catch (...) {
        Remove(temporary);
        throw;
    }
}

}  // namespace Nelo::Facet
