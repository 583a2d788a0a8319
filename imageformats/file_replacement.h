#pragma once
// The image writers save through the core file replacement (a failed save
// leaves the old file as it was), after refusing an image without pixels.

#include "core/file_replacement.h"
#include "core/string.h"
#include "core/vector.h"

namespace Nelo {

// Raises "Cannot save an image without pixels (W x H): " + path for an empty
// size, before anything is written.
void RefuseEmptyImage(const Vector2<int>& size, const String& path);

}  // namespace Nelo
