/*
 * Refuses image sizes without pixels, and sends a writer's output to the given stream or else
 * through a replacement of the file at path.
 */
#include "imageformats/file_replacement.h"

#include "core/errors.h"
#include "core/file_stream.h"

namespace Nelo {

void RefuseEmptyImage(const Vector2<int>& size, const String& path) {
    if (size.x <= 0 || size.y <= 0)
        Error("Cannot save an image without pixels (%d x %d): %s", size.x, size.y, path.c_str());
}

void WriteImageFile(const String& path, OutputStream* stream, const std::function<void(OutputStream& out)>& write) {
    if (stream) {
        write(*stream);
        return;
    }
    ReplaceFile(path, [&](FileOutputStream& out) { write(out); });
}

}  // namespace Nelo
