#pragma once
// The image writers save through the core file replacement (a failed save
// leaves the old file as it was), after refusing an image without pixels.

#include <functional>

#include "core/file_replacement.h"
#include "core/string.h"
#include "core/vector.h"

namespace Nelo {

class OutputStream;

// Raises "Cannot save an image without pixels (W x H): " + path for an empty
// size, before anything is written.
void RefuseEmptyImage(const Vector2<int>& size, const String& path);

// Has write write to stream when one is given, otherwise to a file stream
// through a FileReplacement of path. A write the system refused raises
// "Could not write all data: " + path + ": " + the system's reason ("File
// too large"), whatever the library made of it; a failure while the file
// was written in place adds that the old file is cut.
void WriteImageFile(const String& path, OutputStream* stream, const std::function<void(OutputStream& out)>& write);

}  // namespace Nelo
