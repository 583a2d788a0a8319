#include "core/file_replacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/file_stream.h"

namespace Nelo {

namespace {

constexpr int ATTEMPTS = 16;
constexpr std::size_t COPY_BLOCK_SIZE = 64 * 1024;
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

// The permissions a plain create of the file would ask for.
mode_t CreatedMode(SavedMode mode) { return mode == SavedMode::PRIVATE ? 0600 : 0666; }

// The mode of a new file in a folder without a default ACL: a private file's
// as asked, any other's less the umask.
mode_t NewFileMode(SavedMode mode) {
    if (mode == SavedMode::PRIVATE) return CreatedMode(mode);
    const mode_t mask = umask(0);
    umask(mask);
    return CreatedMode(mode) & ~mask;
}

// An ACL as its extended attribute holds it: a version, then entries of a
// tag, permissions and an identifier, little-endian.
constexpr const char* ACCESS_ACL = "system.posix_acl_access";
constexpr const char* DEFAULT_ACL = "system.posix_acl_default";
constexpr std::size_t ACL_HEADER_SIZE = 4;
constexpr std::size_t ACL_ENTRY_SIZE = 8;
constexpr std::uint32_t ACL_VERSION = 2;
constexpr unsigned ACL_OWNER = 0x01;
constexpr unsigned ACL_OWNING_GROUP = 0x04;
constexpr unsigned ACL_MASK = 0x10;
constexpr unsigned ACL_OTHERS = 0x20;

unsigned LittleEndian(const char* bytes, std::size_t count) {
    unsigned value = 0;
    for (std::size_t i = count; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The mode bits that an ACL's entries of the owner, of the mask (or,
// without one, of the owning group) and of others stand for; none when the
// bytes hold no such ACL.
std::optional<mode_t> AclModeBits(const std::vector<char>& acl) {
    if (acl.size() < ACL_HEADER_SIZE || (acl.size() - ACL_HEADER_SIZE) % ACL_ENTRY_SIZE != 0 ||
        LittleEndian(acl.data(), 4) != ACL_VERSION)
        return std::nullopt;
    std::optional<unsigned> owner, owning_group, mask, others;
    for (std::size_t at = ACL_HEADER_SIZE; at < acl.size(); at += ACL_ENTRY_SIZE) {
        const unsigned tag = LittleEndian(acl.data() + at, 2);
        const unsigned permissions = LittleEndian(acl.data() + at + 2, 2) & 07;
        if (tag == ACL_OWNER) owner = permissions;
        if (tag == ACL_OWNING_GROUP) owning_group = permissions;
        if (tag == ACL_MASK) mask = permissions;
        if (tag == ACL_OTHERS) others = permissions;
    }
    if (!owner || !owning_group || !others) return std::nullopt;
    return static_cast<mode_t>(*owner << 6 | (mask ? *mask : *owning_group) << 3 | *others);
}

// The attributes a new file takes over: the user's own and the ACLs.
bool KeptAttribute(const String& name, SavedMode mode) {
    if (name.starts_with("user.")) return true;
    // Other modes set the permissions themselves.
    return mode == SavedMode::KEPT && (name == ACCESS_ACL || name == DEFAULT_ACL);
}

// An attribute list or value of the file at path (not followed when a link),
// sized by asking first; false with errno set on failure.
template <typename Get>
bool ReadAttribute(std::vector<char>& bytes, Get get) {
    // The size may grow between the two calls: ask again then.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0) return false;
        bytes.resize(static_cast<std::size_t>(size));
        const ssize_t got = get(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

// The mode that a plain create gives a file of the mode asked for in folder.
// Where the folder has a default ACL, the kernel gives the file that ACL,
// with the permissions of the owner, of the mask (or, without one, of the
// owning group) and of others each limited to those asked for, the umask
// playing no part; and these three are the file's mode bits. The new file,
// made 0600 there, holds the same ACL but for these three, which its mode
// then sets: no identifier is written back, which a user namespace refuses
// for the users and groups it does not map. A default ACL that cannot be
// read is taken for none.
mode_t ModeCreatedIn(const String& folder, SavedMode mode) {
    std::vector<char> acl;
    // Followed where the folder's name is a link, as the create follows it.
    const auto get = [&](char* bytes, std::size_t size) {
        return ::getxattr(folder.c_str(), DEFAULT_ACL, bytes, size);
    };
    const std::optional<mode_t> inherited = ReadAttribute(acl, get) ? AclModeBits(acl) : std::nullopt;
    return inherited ? *inherited & CreatedMode(mode) : NewFileMode(mode);
}

// The start of a small file of the kernel's, at most size bytes; empty
// when it cannot be read.
std::string KernelText(const char* path, std::size_t size) {
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::string();
    std::string text(size, '\0');
    ssize_t got;
    do got = ::read(descriptor, text.data(), size);
    while (got < 0 && errno == EINTR);
    ::close(descriptor);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

// The ids a file shows for a user and a group that this process's user
// namespace does not map: the kernel's overflow ids, which a mapped user or
// group may show too; none (-1) where the namespace maps every id, as the
// first one does, or where the system does not tell.
struct UnmappedIds {
    long long user = -1;
    long long group = -1;
};

UnmappedIds ShownForUnmapped() {
    const std::string map = KernelText("/proc/self/uid_map", 128);
    unsigned long long inside = 1, outside = 1, count = 0;
    char more = 0;
    if (map.empty() || (std::sscanf(map.c_str(), "%llu %llu %llu %c", &inside, &outside, &count, &more) == 3 &&
                        inside == 0 && outside == 0 && count == 0xFFFFFFFFULL))
        return {};
    const auto overflow = [](const char* path) {
        const std::string text = KernelText(path, 32);
        return text.empty() ? 65534LL : std::atoll(text.c_str());
    };
    return {overflow("/proc/sys/kernel/overflowuid"), overflow("/proc/sys/kernel/overflowgid")};
}

bool MayWrite(const String& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

std::function<void(FileReplacement::Step, const String&, int)>& StepHook() {
    static std::function<void(FileReplacement::Step, const String&, int)> hook;
    return hook;
}

// Errors of a folder that does not take a new file.
bool FolderRefused(int error) { return error == EACCES || error == EPERM || error == EROFS || error == EDQUOT; }

// Whether failure's first message ends in the system's reason for error, as
// a SystemError gives it.
bool GivesReason(const Exception& failure, int error) {
    if (error == 0) return false;
    char buffer[MESSAGE_BUFFER_SIZE];
    const String reason = String(": ") + strerror_r(error, buffer, sizeof buffer);
    const String& first = failure.Messages().front();
    return first.size() >= reason.size() && first.compare(first.size() - reason.size(), reason.size(), reason) == 0;
}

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
        device_ = status.st_dev;
        inode_ = status.st_ino;
        if (S_ISCHR(status.st_mode)) {
            WriteInPlace("it is a character device");
            return;
        }
        if (S_ISREG(status.st_mode)) {
            replaces_regular_ = true;
            kept_mode_ = status.st_mode & 07777 & ~static_cast<unsigned>(S_ISUID | S_ISGID);
            owner_ = status.st_uid;
        }
    }

    const String folder = FolderOf(target);
    const long name_limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    int error = 0;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        path_ = ReplacementName(target, RandomSuffix(), name_limit);
        // Made exclusively, so no file or link of someone else is written;
        // private and the saver's until it is complete. Readable, to be
        // copied in place when its owner cannot be given.
        descriptor_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor_ >= 0) {
            if (!KeepsMode()) new_mode_ = ModeCreatedIn(folder, mode_);
            const String reason = replaces_regular_ ? LookAtOwnerAndAttributes(status) : String();
            // What the new file cannot keep, writing in place keeps, where
            // the process may write the file; otherwise the rename goes ahead.
            if (!reason.empty() && MayWrite(target)) {
                ::close(descriptor_);
                descriptor_ = -1;
                ::unlink(path_.c_str());
                WriteInPlace(reason);
                return;
            }
            // By rename, a new file that cannot take them all stays the saver's.
            if (!reason.empty()) give_owner_ = false;
            if (StepHook()) StepHook()(Step::LOOKED, target_, descriptor_);
            return;
        }
        error = errno;
        if (error != EEXIST) break;
    }
    path_.clear();
    // A writable file in a folder that takes no new file is written as it
    // was before replacements: in place.
    if (FolderRefused(error) && replaces_regular_ && MayWrite(target)) {
        WriteInPlace("its folder takes no new file to write it beside itself");
        return;
    }
    errno = error;
    if (error == EEXIST || FolderRefused(error) || error == ENOENT || error == ENOTDIR)
        SystemError("Could not make a new file in the folder %s to save %s", folder.c_str(), target.c_str());
    SystemError("Could not make a new file to save %s", target.c_str());
}

String FileReplacement::LookAtOwnerAndAttributes(const struct stat& target) {
    // Read from the file first, before anything below can refuse it: a file
    // replaced by rename without its ACL copied keeps the one the new file
    // took from the folder, unless the file has none. A file whose ACL
    // cannot be told is taken as having one, so nothing is removed from it.
    target_has_acl_ = ::lgetxattr(target_.c_str(), ACCESS_ACL, nullptr, 0) >= 0 ||
                      (errno != ENODATA && errno != ENOTSUP);
    struct stat made;
    if (::fstat(descriptor_, &made) != 0) return "its new file cannot be examined";
    // A user or group that this user namespace does not map shows as the
    // overflow id, which may be the saver's own too: neither compared nor
    // ever given back.
    const UnmappedIds unmapped = ShownForUnmapped();
    if (static_cast<long long>(target.st_uid) == unmapped.user)
        return "its owner cannot be given to a new file beside it";
    // Only what differs is changed: a file system without owners is left
    // alone. The owner is given once the content is written: until then the
    // new file stays the saver's, so that nobody else holds it open.
    give_owner_ = made.st_uid != target.st_uid;
    if (give_owner_ && ::geteuid() != 0) return "its owner cannot be given to a new file beside it";
    // The group is tried now, on the empty private file, whoever saves: the
    // file system may refuse a group that the saver's groups allow (a
    // network file system's server).
    if (static_cast<long long>(target.st_gid) == unmapped.group ||
        (made.st_gid != target.st_gid && ::fchown(descriptor_, static_cast<uid_t>(-1), target.st_gid) != 0))
        return "its group cannot be given to a new file beside it";

    std::vector<char> names;
    if (!ReadAttribute(names, [&](char* list, std::size_t size) { return ::llistxattr(target_.c_str(), list, size); }))
        return errno == ENOTSUP ? String() : String("its extended attributes cannot be listed");
    if (!names.empty() && names.back() != '\0') names.push_back('\0');
    for (std::size_t start = 0; start < names.size();) {
        const String name(names.data() + start);
        start += name.size() + 1;
        if (!KeptAttribute(name, mode_)) continue;
        std::vector<char> value;
        const auto get = [&](char* bytes, std::size_t size) {
            return ::lgetxattr(target_.c_str(), name.c_str(), bytes, size);
        };
        // Tried on the empty new file, so that an attribute the folder's
        // file system refuses sends the save in place before anything is written.
        if (!ReadAttribute(value, get) || ::fsetxattr(descriptor_, name.c_str(), value.data(), value.size(), 0) != 0)
            return "its extended attribute " + name + " cannot be copied to a new file beside it";
        attributes_.emplace_back(name, std::move(value));
    }
    return String();
}

void FileReplacement::WriteInPlace(const String& reason) {
    in_place_ = true;
    path_ = target_;
    in_place_reason_ = reason;
    if (StepHook()) StepHook()(Step::LOOKED, target_, -1);
}

int FileReplacement::OpenInPlace() {
    // Never a link, never a new file, and never a cut before the file is
    // known to be the one looked at; a FIFO put there does not hold us.
    const int descriptor = ::open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0 && errno != ELOOP && errno != ENOENT && errno != ENXIO)
        SystemError("Could not open output stream: %s", target_.c_str());
    struct stat status {};
    const bool same = descriptor >= 0 && ::fstat(descriptor, &status) == 0 &&
                      (replaces_regular_ ? S_ISREG(status.st_mode) : S_ISCHR(status.st_mode)) &&
                      status.st_dev == device_ && status.st_ino == inode_;
    if (!same) {
        if (descriptor >= 0) ::close(descriptor);
        Error("Could not save %s: the file changed while it was saved", target_.c_str());
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    if (replaces_regular_ && ::ftruncate(descriptor, 0) != 0) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        SystemError("Could not write all data: %s", target_.c_str());
    }
    cut_ = replaces_regular_;
    return descriptor;
}

// Known from the descriptor that cut it: the name may lead elsewhere by now.
void FileReplacement::AddLoss(Exception& failure) const {
    if (!cut_) return;
    failure.AddMessage(target_ + " was written in place and is now cut: its old content is lost");
}

FileReplacement::~FileReplacement() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!committed_ && !in_place_ && !path_.empty()) ::unlink(path_.c_str());
}

bool FileReplacement::KeepsMode() const { return replaces_regular_ && mode_ == SavedMode::KEPT; }

// A refused owner (root squashed by a network file system's server, or in a
// user namespace where the owner is unmapped) leaves the target to be written
// in place where the saver may write it.
bool FileReplacement::GiveOwner(int descriptor) const {
    if (!give_owner_ || ::fchown(descriptor, owner_, static_cast<gid_t>(-1)) == 0) return true;
    const int error = errno;
    if (MayWrite(target_)) return false;
    errno = error;
    SystemError("Could not give the new %s its owner and group", target_.c_str());
}

// After the owner, whose change clears the set-user and set-group bits that
// the mode may then give; the ACLs last, as the mode changes them.
void FileReplacement::KeepModeAndAttributes(int descriptor) const {
    // The new file took the folder's default ACL at its create. A replaced
    // file without an ACL keeps its lack of one; one with an ACL has its
    // own, where it was given to the new file (set below), else the
    // folder's, its mask set by the kept mode (replaced by rename after a
    // refusal): no identifier is written, which a user namespace would
    // refuse. Where the file system takes no ACLs there is none to remove.
    if (KeepsMode() && !target_has_acl_ && ::fremovexattr(descriptor, ACCESS_ACL) != 0 && errno != ENODATA &&
        errno != ENOTSUP)
        SystemError("Could not set the mode of the new %s", target_.c_str());
    if (::fchmod(descriptor, KeepsMode() ? kept_mode_ : new_mode_) != 0)
        SystemError("Could not set the mode of the new %s", target_.c_str());
    for (const auto& [name, value] : attributes_)
        if (::fsetxattr(descriptor, name.c_str(), value.data(), value.size(), 0) != 0)
            SystemError("Could not copy the extended attribute %s to the new %s", name.c_str(), target_.c_str());
}

void FileReplacement::CopyInPlace(int from) {
    in_place_ = true;
    in_place_reason_ = "its owner cannot be given to a new file beside it";
    FileOutputStream out(OpenInPlace(), target_);
    std::vector<char> block(COPY_BLOCK_SIZE);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from, block.data(), block.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) SystemError("Could not read the new file %s", path_.c_str());
        if (got == 0) break;
        if (!out.write(block.data(), got)) break;
        at += got;
    }
    try {
        out.Close();
    } catch (const Exception&) {
        out.RaiseWriteError();
        throw;
    }
}

void FileReplacement::Write(const std::function<void(FileOutputStream& out)>& write) {
    Assert(!committed_, "Assert failed: !committed_");
    const int descriptor = in_place_ ? OpenInPlace() : std::exchange(descriptor_, -1);
    // The stream closes the descriptor; its messages name the target.
    FileOutputStream out(descriptor, target_);
    bool copying = false;
    try {
        try {
            write(out);
            if (!out.flush()) Error("Could not write all data: %s", target_.c_str());
            if (StepHook()) StepHook()(Step::WRITTEN, target_, descriptor);
            if (!in_place_ && !GiveOwner(descriptor)) {
                copying = true;
                CopyInPlace(descriptor);
            } else {
                if (!in_place_) KeepModeAndAttributes(descriptor);
                out.Close();
            }
        } catch (const Exception& failure) {
            // A failed write or close is the cause of whatever the writer made
            // of it, unless the writer already gave the system's reason.
            if (!GivesReason(failure, out.WriteError())) out.RaiseWriteError();
            throw;
        }
    } catch (Exception& failure) {
        AddLoss(failure);
        // The new file, kept, is then the only whole copy of the content.
        if (copying) failure.AddMessage("The new content of " + target_ + " is kept in " + path_);
        throw;
    }
    if (copying) {
        ::unlink(path_.c_str());
    } else if (!in_place_ && std::rename(path_.c_str(), target_.c_str()) != 0) {
        SystemError("Could not write file: %s", target_.c_str());
    }
    committed_ = true;
}

void FileReplacement::SetStepHookForTesting(std::function<void(Step, const String&, int)> hook) {
    StepHook() = std::move(hook);
}

void ReplaceFile(const String& target, const std::function<void(FileOutputStream& out)>& write, SavedMode mode) {
    FileReplacement(target, mode).Write(write);
}

}  // namespace Nelo
