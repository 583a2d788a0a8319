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
    FileReplacement(path).Write([&](const String& written) {
        // Messages name the target, not the new file beside it.
        FileOutputStream out(written, false, path);
        try {
            write(out);
            out.Close();
        } catch (const Exception&) {
            out.RaiseWriteError();
            throw;
        }
    });
}

}  // namespace Nelo
