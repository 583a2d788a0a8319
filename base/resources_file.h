#pragma once
// Reading a resources tree from a file with a choice of the kinds of file
// taken; Resources::Load is this with every kind.

#include "base/resources.h"
#include "core/file_stream.h"
#include "core/string.h"

namespace Nelo {

// Resources::Load: the tree at path, replacing what the tree held; a missing
// file gives the tree unchanged when optional, else "Resource file not
// found: " + path. With REGULAR_ONLY anything but a regular file (a
// directory too) raises IrregularFileException before a byte is read.
void LoadResources(Resources& tree, const String& path, bool optional, FileKinds kinds);

}  // namespace Nelo
