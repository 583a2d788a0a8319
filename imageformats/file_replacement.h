#pragma once
// Saving without losing the file being replaced: the writers write a new file
// beside the target under a unique name and rename it over the target once it
// is complete, so that a failed save leaves the old file as it was. A link at
// the target is replaced, not followed.

#include "core/string.h"
#include "core/vector.h"

namespace Nelo {

class FileReplacement {
public:
    // Creates the new file, empty, in the target's folder, with the
    // permissions of any new file. When it cannot, the writer's own open of
    // Path() fails and reports the target as it would have.
    explicit FileReplacement(const String& target);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Removes the new file unless it was put in place.
    ~FileReplacement();

    // The name the writer opens and writes.
    const String& Path() const { return path_; }
    // Renames the written file over the target.
    void Commit();

private:
    String target_;
    String path_;
    bool committed_ = false;
};

// Raises "Cannot save an image without pixels (W x H): " + path for an empty
// size, before anything is written.
void RefuseEmptyImage(const Vector2<int>& size, const String& path);

}  // namespace Nelo
