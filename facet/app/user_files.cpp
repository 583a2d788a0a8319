#include "facet/app/user_files.h"

#include <sys/stat.h>

#include "base/resources_file.h"
#include "core/errors.h"
#include "core/file_system.h"

namespace Nelo::Facet {

void LoadRegularFile(Resources& tree, const String& path, bool optional) {
    LoadResources(tree, path, optional, FileKinds::REGULAR_ONLY);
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
