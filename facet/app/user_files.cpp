#include "facet/app/user_files.h"

#include <sys/stat.h>

#include "core/errors.h"
#include "core/file_replacement.h"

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
    ReplaceFile(path, [&](const String& written) { tree.Save(written); }, mode);
}

}  // namespace Nelo::Facet
