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
// A regular file's new file gets its owner (where the process may give it),
// its group, its mode, its ACLs and its extended attributes of the user
// namespace. When the folder refuses a new file, or the new file cannot take
// the owner, the group or an attribute, a target that the process may write
// is written in place, as a save in place would, keeping all of them; one
// that it may not write is replaced by rename, the new file then the saver's.
// The group and the attributes are tried on the empty new file; the owner,
// which only the superuser gives, once the content is written: refused then,
// the written new file is copied in place and removed. An owner or group
// that the process's user namespace does not map is none the new file can
// take: the id it shows is never written back.
//
// A file that replaces no regular file gets what a plain create gives in
// its folder: where the folder has a default ACL, that ACL limited by the
// mode, and no umask. The new file takes the ACL from the folder at its
// create, as a plain create does, and only its mode is set, so that this
// holds in a user namespace too. A replaced file keeps its own ACL, or its
// lack of one; one that the process may not write, replaced by rename (the
// new file then the saver's), has, where it had an ACL, the one the folder
// gives a new file, with the file's mode, and none where it had none.
//
// Every step after the look at the target goes through a descriptor the
// replacement opened: the new file is made exclusively and never opened again
// by name, and a file written in place is opened without following a link or
// creating anything, and written only when it is still the file looked at.

#include <functional>
#include <vector>

#include "core/string.h"

namespace Nelo {

class Exception;
class FileOutputStream;
}  // namespace Nelo

struct stat;

namespace Nelo {

// The permission bits of a file written through a replacement. Where the
// folder has a default ACL, PRIVATE and NEW get what open(O_CREAT) with
// 0600 or 0666 gives there.
enum class SavedMode {
    PRIVATE,  // 0600
    NEW,      // 0666 less the umask
    KEPT,     // those of the regular file it replaces; a new file as NEW
};

class FileReplacement {
public:
    // Looks at the target and creates the new file, empty and the saver's
    // with mode 0600, in the target's folder, or chooses to write in place.
    // Raises, naming the target, for a target that cannot be written over,
    // and naming the folder when the folder refused.
    explicit FileReplacement(const String& target, SavedMode mode = SavedMode::KEPT);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Removes the new file unless it was put in place.
    ~FileReplacement();

    const String& Target() const { return target_; }
    // Whether the writer writes the target itself, and why, as a clause:
    // "its folder takes no new file to write it beside itself".
    bool InPlace() const { return in_place_; }
    const String& InPlaceReason() const { return in_place_reason_; }

    // Has write write the file through a stream whose messages name the
    // target; then gives a new file the owner, mode and attributes, closes
    // it and renames it over the target. A failed write, flush or close
    // raises "Could not write all data: " + target + ": " + the system's
    // reason, the old file as it was, or, written in place, with the loss
    // added (AddLoss). A file to write in place that is no longer the
    // regular file (or device) looked at is refused, nothing written. When
    // a new file copied in place for its refused owner could not be copied,
    // the failure adds "The new content of <target> is kept in <new file>".
    void Write(const std::function<void(FileOutputStream& out)>& write);
    // Adds to the failure of a writer that wrote a regular file in place,
    // once the file was cut: "<target> was written in place and is now cut:
    // its old content is lost".
    void AddLoss(Exception& failure) const;

    // Where a save stands, for tests that act between the steps.
    enum class Step {
        LOOKED,   // the target examined; descriptor: the new file, or -1 in place
        WRITTEN,  // the content written, nothing else given yet
    };
    // Called with the step, the target and the descriptor; empty to end.
    static void SetStepHookForTesting(std::function<void(Step, const String& target, int descriptor)> hook);

private:
    void WriteInPlace(const String& reason);
    // What the new file cannot keep of target, as a clause, or empty.
    String LookAtOwnerAndAttributes(const struct stat& target);
    // Opens the file looked at for writing in place and cuts it.
    int OpenInPlace();
    // Whether the mode is the replaced file's.
    bool KeepsMode() const;
    // False when the owner was refused and the target may be written in place.
    bool GiveOwner(int descriptor) const;
    void KeepModeAndAttributes(int descriptor) const;
    // Writes the target in place with the written new file's content, read
    // through its descriptor from.
    void CopyInPlace(int from);

    String target_;
    String path_;
    SavedMode mode_;
    int descriptor_ = -1;
    bool in_place_ = false;
    bool committed_ = false;
    // What the replaced regular file, or the device written in place, was.
    bool replaces_regular_ = false;
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
    unsigned kept_mode_ = 0;
    unsigned owner_ = 0;
    bool give_owner_ = false;
    std::vector<std::pair<String, std::vector<char>>> attributes_;
    // Whether the replaced regular file has an access ACL, or may have one.
    bool target_has_acl_ = true;
    // The mode a plain create gives a file of this mode in the folder, for
    // a new file that keeps no mode.
    unsigned new_mode_ = 0;
    String in_place_reason_;
    // Whether the regular file written in place has been cut.
    bool cut_ = false;
};

// Writes target through a FileReplacement.
void ReplaceFile(const String& target, const std::function<void(FileOutputStream& out)>& write,
                 SavedMode mode = SavedMode::KEPT);

// The name of the new file beside target: target's name, cut back (at a
// character boundary) so that with the suffix it stays within name_limit
// bytes, followed by the suffix.
String ReplacementName(const String& target, const String& suffix, long name_limit);

}  // namespace Nelo
