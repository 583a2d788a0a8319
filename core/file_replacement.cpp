#include "core/file_replacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/errors.h"

namespace Nelo {

namespace {

constexpr int ATTEMPTS = 16;
// The name limit of most file systems, for a folder that does not tell.
constexpr long DEFAULT_NAME_LIMIT = 255;

String RandomSuffix() {
    static const char characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[8] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        SystemError("Could not make a temporary name");
    String suffix = ".";
    for (unsigned char r : random) suffix += characters[r % 62];
    return suffix;
}

String FolderOf(const String& target) {
    const std::size_t slash = target.rfind('/');
    if (slash == String::npos) return ".";
    return slash == 0 ? String("/") : target.substr(0, slash);
}

// What cannot be replaced by a file: the kind, for the message.
const char* RefusedKind(mode_t mode) {
    struct Kind {
        mode_t type;
        const char* name;
    };
    static constexpr Kind KINDS[] = {
        {S_IFIFO, "a FIFO"}, {S_IFSOCK, "a socket"}, {S_IFDIR, "a directory"}, {S_IFBLK, "a block device"}};
    for (const Kind& kind : KINDS)
        if ((mode & S_IFMT) == kind.type) return kind.name;
    return nullptr;
}

mode_t NewFileMode(SavedMode mode) {
    if (mode == SavedMode::PRIVATE) return 0600;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Errors of a folder that does not take a new file.
bool FolderRefused(int error) { return error == EACCES || error == EPERM || error == EROFS || error == EDQUOT; }

}  // namespace

String ReplacementName(const String& target, const String& suffix, long name_limit) {
    const std::size_t slash = target.rfind('/');
    const std::size_t start = slash == String::npos ? 0 : slash + 1;
    const String folder = target.substr(0, start);
    String name = target.substr(start);
    const auto limit = static_cast<std::size_t>(name_limit > 0 ? name_limit : DEFAULT_NAME_LIMIT);
    if (name.size() + suffix.size() > limit) {
        std::size_t keep = limit > suffix.size() ? limit - suffix.size() : 0;
        // Not inside a UTF-8 sequence.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
        name.resize(keep);
    }
    return folder + name + suffix;
}

FileReplacement::FileReplacement(const String& target, SavedMode mode) : target_(target), mode_(mode) {
    struct stat status;
    const bool exists = ::lstat(target.c_str(), &status) == 0;
    if (exists) {
        if (const char* kind = RefusedKind(status.st_mode)) Error("Cannot save over %s: %s", kind, target.c_str());
        if (S_ISCHR(status.st_mode)) {
            in_place_ = true;
            path_ = target;
            return;
        }
        if (S_ISREG(status.st_mode)) {
            replaces_regular_ = true;
            kept_mode_ = status.st_mode & 07777 & ~static_cast<unsigned>(S_ISUID | S_ISGID);
        }
    }

    const String folder = FolderOf(target);
    const long name_limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    int error = 0;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        path_ = ReplacementName(target, RandomSuffix(), name_limit);
        // Made exclusively, so no file or link of someone else is written;
        // private until it is complete.
        const int descriptor = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            ::close(descriptor);
            return;
        }
        error = errno;
        if (error != EEXIST) break;
    }
    path_.clear();
    // A writable file in a folder that takes no new file is written as it
    // was before replacements: in place.
    if (FolderRefused(error) && replaces_regular_ && ::access(target.c_str(), W_OK) == 0) {
        in_place_ = true;
        path_ = target;
        return;
    }
    errno = error;
    if (error == EEXIST || FolderRefused(error) || error == ENOENT || error == ENOTDIR)
        SystemError("Could not make a new file in the folder %s to save %s", folder.c_str(), target.c_str());
    SystemError("Could not make a new file to save %s", target.c_str());
}

FileReplacement::~FileReplacement() {
    if (!committed_ && !in_place_ && !path_.empty()) ::unlink(path_.c_str());
}

void FileReplacement::Commit() {
    if (committed_) return;
    if (!in_place_) {
        const bool kept = replaces_regular_ && mode_ == SavedMode::KEPT;
        const mode_t bits = kept ? static_cast<mode_t>(kept_mode_) : NewFileMode(mode_);
        if (::chmod(path_.c_str(), bits) != 0) SystemError("Could not set the mode of %s", path_.c_str());
        if (std::rename(path_.c_str(), target_.c_str()) != 0) SystemError("Could not write file: %s", target_.c_str());
    }
    committed_ = true;
}

void ReplaceFile(const String& target, const std::function<void(const String& path)>& write, SavedMode mode) {
    FileReplacement replacement(target, mode);
    write(replacement.Path());
    replacement.Commit();
}

}  // namespace Nelo
