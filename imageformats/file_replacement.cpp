#include "imageformats/file_replacement.h"

#include "core/errors.h"

namespace Nelo {

void RefuseEmptyImage(const Vector2<int>& size, const String& path) {
    if (size.x <= 0 || size.y <= 0)
        Error("Cannot save an image without pixels (%d x %d): %s", size.x, size.y, path.c_str());
}

}  // namespace Nelo
