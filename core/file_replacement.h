#pragma once
// Saving over a file without losing it: a writer writes a new file beside the
// target under a unique name, and the new file is renamed over the target
// once it is complete, so that a failed save leaves the old file as it was.
//
// What is at the target decides how:
// - nothing, a regular file or a symbolic link: replaced by rename (a link
//   itself is replaced, never the file it points to);
// - a character device (a terminal, /dev/null): written in place;
// - a FIFO, a socket, a directory or a block device: refused, naming it.
// A regular file's new file gets its group, its extended attributes of the
// user namespace and its ACLs and, where the process may, its owner. When
// the folder refuses a new file, or the new file cannot take the owner, the
// group or an attribute, a target that the process may write is written in
// place, as a save in place would, keeping all of them; one that it may not
// write is replaced by rename, the new file then the saver's.

#include <functional>

#include "core/string.h"

namespace Nelo {

class Exception;

// The permission bits of a file written through a replacement.
enum class SavedMode {
    PRIVATE,  // 0600
    NEW,      // 0666 less the umask
    KEPT,     // those of the regular file it replaces; a new file as NEW
};

class FileReplacement {
public:
    // Creates the new file, empty, in the target's folder, or chooses to
    // write in place. Raises, naming the target, for a target that cannot
    // be written over, and naming the folder when the folder refused.
    explicit FileReplacement(const String& target, SavedMode mode = SavedMode::KEPT);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Removes the new file unless it was put in place.
    ~FileReplacement();

    // The name the writer opens (truncating) and writes.
    const String& Path() const { return path_; }
    // Whether the writer writes the target itself, and why, as a clause:
    // "its folder takes no new file to write it beside itself".
    bool InPlace() const { return in_place_; }
    const String& InPlaceReason() const { return in_place_reason_; }
    // Gives the written file its mode and renames it over the target; does
    // nothing more for a file written in place.
    void Commit();
    // Has write write the name to write, then commits; a failure of write
    // gets the loss added (AddLoss) and passes on.
    void Write(const std::function<void(const String& path)>& write);
    // Adds to the failure of a writer that wrote a regular file in place and
    // changed it: "<target> was written in place and is now cut: its old
    // content is lost".
    void AddLoss(Exception& failure) const;

private:
    void WriteInPlace(const String& reason);

    String target_;
    String path_;
    SavedMode mode_;
    bool in_place_ = false;
    bool committed_ = false;
    // The mode of the regular file being replaced.
    bool replaces_regular_ = false;
    unsigned kept_mode_ = 0;
    String in_place_reason_;
    // The size and modification time of the regular file before, to tell
    // whether a failed writer changed it.
    long long old_size_ = 0;
    long long old_time_ = 0;
};

// Writes target through a FileReplacement: write gets the name to write.
void ReplaceFile(const String& target, const std::function<void(const String& path)>& write,
                 SavedMode mode = SavedMode::KEPT);

// The name of the new file beside target: target's name, cut back (at a
// character boundary) so that with the suffix it stays within name_limit
// bytes, followed by the suffix.
String ReplacementName(const String& target, const String& suffix, long name_limit);

}  // namespace Nelo
