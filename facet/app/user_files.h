#pragma once
// The files the shell keeps for its user (workspaces, camera views, the side
// files of the data dialogue): only regular files are read, and a file is
// written beside its target and renamed into place, so that a reader never
// sees half a file and a link in its place is replaced, never followed.

#include "base/resources.h"
#include "core/file_replacement.h"
#include "core/string.h"

namespace Nelo::Facet {

// Reads the tree at path; a missing file gives an empty tree when optional.
// Something other than a regular file (a FIFO, a device, a directory, a
// link to one of these) raises IrregularFileException, "<path> is not a
// regular file", without waiting for a FIFO's writer.
void LoadRegularFile(Resources& tree, const String& path, bool optional);

// The permission bits of a file SaveBeside writes.
using Nelo::SavedMode;

// Writes the tree in the native text form through a FileReplacement: to a
// new file in the same folder renamed over path, with the mode given (a
// device is written in place; a FIFO or socket at path is refused).
void SaveBeside(const Resources& tree, const String& path, SavedMode mode);

}  // namespace Nelo::Facet
