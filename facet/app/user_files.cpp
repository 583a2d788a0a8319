/*
 * Wrappers that fix the file policy: loading asks for regular files only, and saving hands the
 * tree's Save to ReplaceFile with the given mode.
 */
#include "facet/app/user_files.h"

#include <sys/stat.h>

#include "base/resources_file.h"
#include "core/errors.h"
#include "core/file_replacement.h"
#include "core/file_stream.h"

namespace Nelo::Facet {

void LoadRegularFile(Resources& tree, const String& path, bool optional) {
    LoadResources(tree, path, optional, FileKinds::REGULAR_ONLY);
}

void SaveBeside(const Resources& tree, const String& path, SavedMode mode) {
    ReplaceFile(path, [&](FileOutputStream& out) { tree.Save(out); }, mode);
}

}  // namespace Nelo::Facet
