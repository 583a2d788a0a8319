/*
 * Wraps POSIX calls for file tests and queries, extended attributes, directory listing, creating
 * directories and temporary names, and per-user cache folders, and raises SystemError or Error
 * naming the operation and the path when a call fails. Attribute access opens a Descriptor through
 * OpenForAttributes, so the descriptor is closed on every way out while errno survives for the
 * error check. TemporaryTemplate and FillRandomCharacters build the name that mkstemp or mkdtemp
 * then completes. CacheDirectory uses MakeDirectories for its base and verifies its folder with
 * lstat before returning it. CacheFileName places a flattened absolute path inside that folder.
 */
#include "core/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/errors.h"
#include "core/system.h"

namespace Nelo {

namespace {

// Size of the stack buffer GetAttribute reads into; a longer value makes fgetxattr fail with
// ERANGE, which raises.
const std::size_t ATTRIBUTE_SIZE = 4096;

// Only the user namespace is used, so the name "cache" becomes "user.cache".
String AttributeName(const String& name) { return "user." + name; }

// An open descriptor that is closed on every way out, errno kept.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int Get() const { return descriptor_; }
    bool Valid() const { return descriptor_ >= 0; }
    void Close() {
        if (descriptor_ < 0) return;
        // close may change errno; restoring it lets callers such as GetAttribute test the errno of
        // the call made before the close.
        int saved = errno;
        ::close(descriptor_);
        // Marks the descriptor closed, so the destructor's Close after an explicit Close does
        // nothing.
        descriptor_ = -1;
        errno = saved;
    }

private:
    int descriptor_;
};

// Never blocks on a FIFO or a device; no descriptor leaks into child processes.
int OpenForAttributes(const String& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

void StatLink(const String& path, struct stat& status, const char* message) {
    // lstat does not follow a final link, so the Is* queries below see the link itself.
    if (lstat(path.c_str(), &status) != 0) SystemError("%s%s", message, path.c_str());
}

// The prefix, '-' and twelve X's, under the temporary directory unless absolute.
String TemporaryTemplate(const String& prefix) {
    String name = prefix.empty() ? String("XXXXXXXXXXXX") : prefix + "-XXXXXXXXXXXX";
    // Only a prefix starting with '/' is kept as it is. For example, "build" gives
    // "<TMPDIR>/build-XXXXXXXXXXXX", and the empty prefix gives "<TMPDIR>/XXXXXXXXXXXX", with
    // /var/tmp used when TMPDIR is unset.
    if (prefix.empty() || prefix[0] != '/') name = GetEnvironment("TMPDIR", "/var/tmp") + "/" + name;
    return name;
}

// The C library fills only the last six X's; the first six are filled here so
// that all twelve characters are unpredictable.
void FillRandomCharacters(String& name) {
    static const char characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return;  // keep the X's
    // The template always ends in twelve X's, so this is the index of the first one; only six are
    // replaced, leaving the last six for the C library.
    std::size_t start = name.size() - 12;
    // Each byte modulo 62 picks one of the 26 upper-case letters, 26 lower-case letters and 10
    // digits.
    for (std::size_t i = 0; i < sizeof random; ++i) name[start + i] = characters[random[i] % 62];
}

}  // namespace

bool Exists(const String& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// A stat of "<path>/." succeeds only for a directory that can be searched; a regular file gives
// ENOTDIR and so false.
bool DirectoryContentExists(const String& path) { return Exists(path + "/."); }

bool IsSafePath(const String& path) {
    if (path.empty() || path[0] == '/') return false;
    // Slashes on both sides make the first and last components match as well: "a/.." becomes
    // "/a/../" and "." becomes "/./", and both are refused, while "a/b" becomes "/a/b/" and
    // passes.
    String padded = "/" + path + "/";
    return padded.find("/../") == String::npos && padded.find("/./") == String::npos && !path.Contains('~');
}

bool IsOutOfDate(const String& source, const String& target) {
    if (!Exists(target)) return true;
    // Only whole seconds are compared, so a source changed in the same second as the target counts
    // as up to date.
    return ModifiedTime(source) > ModifiedTime(target);
}

bool IsDirectory(const String& path) {
    struct stat status;
    StatLink(path, status, "IsDirectory failed: ");
    return S_ISDIR(status.st_mode);
}

bool IsRegularFile(const String& path) {
    struct stat status;
    StatLink(path, status, "IsRegularFile failed: ");
    return S_ISREG(status.st_mode);
}

bool IsLink(const String& path) {
    struct stat status;
    StatLink(path, status, "IsLink failed: ");
    return S_ISLNK(status.st_mode);
}

String ReadLink(const String& path) {
    char buffer[4096];
    // readlink writes no terminating NUL. One byte is held back, so a full buffer still means a
    // target of at most 4095 bytes, and the returned length gives the String its size.
    ssize_t length = readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (length < 0) SystemError("ReadLink failed: %s", path.c_str());
    return String(buffer, static_cast<std::size_t>(length));
}

String AbsolutePath(const String& path) {
    // With a null buffer, realpath allocates the result with malloc; it is freed below once
    // copied.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) SystemError("AbsolutePath: %s", path.c_str());
    String result(resolved);
    std::free(resolved);
    return result;
}

std::uint64_t FileLength(const String& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) SystemError("File length failed: %s", path.c_str());
    return static_cast<std::uint64_t>(status.st_size);
}

std::int64_t ModifiedTime(const String& path) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0) SystemError("File modified time failed: %s", path.c_str());
    return static_cast<std::int64_t>(status.st_mtim.tv_sec);
}

// Sub-second parts are not carried, and both reserved words are zero.
TimeStamp ModifiedTimeStamp(const String& path) { return {ModifiedTime(path), {0, 0}}; }

String GetAttribute(const String& path, const String& name, const OnMissing& on_missing) {
    Descriptor file(OpenForAttributes(path));
    if (!file.Valid()) SystemError("GetAttribute open failed: %s", path.c_str());
    char buffer[ATTRIBUTE_SIZE];
    ssize_t length = fgetxattr(file.Get(), AttributeName(name).c_str(), buffer, sizeof buffer);
    // Closed before the errno test; Close restores errno, so ENODATA from fgetxattr is still seen.
    file.Close();
    if (length < 0) {
        if (errno == ENODATA) {
            if (on_missing == RAISE_ERROR) Error("Attribute '%s' not found: %s", name.c_str(), path.c_str());
            return String();
        }
        SystemError("GetAttribute failed: %s", path.c_str());
    }
    String value(buffer, static_cast<std::size_t>(length));
    // A value holding a NUL is cut there; with no NUL, find gives npos and the whole value is
    // kept.
    return value.substr(0, value.find('\0'));
}

void SetAttribute(const String& path, const String& name, const String& value) {
    Descriptor file(OpenForAttributes(path));
    if (!file.Valid()) SystemError("SetAttribute open failed: %s", path.c_str());
    // Flag 0 lets fsetxattr create the attribute or replace an existing one.
    if (fsetxattr(file.Get(), AttributeName(name).c_str(), value.data(), value.size(), 0) != 0)
        SystemError("SetAttribute failed: %s", path.c_str());
}

void DirectoryList(const String& directory, Strings& list, bool hidden) {
    // Emptied before scandir, so a failing call leaves no stale names in the list.
    list.Clear();
    dirent** entries = nullptr;
    int count = scandir(directory.c_str(), &entries, nullptr, alphasort);
    if (count < 0) SystemError("Could not get directory list: %s", directory.c_str());
    for (int i = 0; i < count; ++i) {
        const char* name = entries[i]->d_name;
        // Only the exact names "." and ".." are dropped; names such as "..x" or ".a" are kept as
        // hidden names.
        bool dots = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
        if (!dots && (hidden || name[0] != '.')) list.AppendCopy(String(name));
    }
    // scandir allocates each entry and the array with malloc; all are freed after the names are
    // copied.
    for (int i = 0; i < count; ++i) std::free(entries[i]);
    std::free(entries);
}

Strings DirectoryList(const String& directory, bool hidden) {
    Strings list;
    DirectoryList(directory, list, hidden);
    return list;
}

bool Rename(const String& from, const String& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) SystemError("Rename failed: %s to %s", from.c_str(), to.c_str());
    // Reached only on success, so the result is always true.
    return true;
}

void Remove(const String& path) {
    // unlink refuses a directory with EISDIR or EPERM, and only then is rmdir tried, which
    // succeeds only for an empty directory.
    if (unlink(path.c_str()) != 0 && (errno == EISDIR || errno == EPERM)) rmdir(path.c_str());
}

void MakeDirectories(const String& directory) {
    // An existing searchable directory returns at once, without any mkdir.
    if (directory.empty() || DirectoryContentExists(directory)) return;
    // Each ancestor in turn, as "mkdir -p" does; existing ones are passed over.
    for (std::size_t slash = directory.find('/', 1); slash != String::npos; slash = directory.find('/', slash + 1))
        mkdir(directory.substr(0, slash).c_str(), 0777);
    // For "/a/b/c", the loop makes "/a" and "/a/b", skipping the root because the search starts at
    // index 1, and this line makes "/a/b/c"; mkdir errors such as EEXIST are ignored.
    mkdir(directory.c_str(), 0777);
}

void MakeParentDirectories(const String& path) {
    // For "dir/file.txt" this makes "dir"; for "/file" the part before the slash is empty, so
    // MakeDirectories returns at once.
    std::size_t slash = path.rfind('/');
    if (slash != String::npos) MakeDirectories(path.substr(0, slash));
}

String TemporaryFilename(const String& prefix) {
    String name = TemporaryTemplate(prefix);
    FillRandomCharacters(name);
    // mkstemp replaces the last six X's and creates the file exclusively with mode 0600, so an
    // existing name is never reused.
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) SystemError("Failed to create temporary filename: %s", prefix.c_str());
    ::close(descriptor);
    return name;
}

String MakeTemporaryDirectory(const String& prefix) {
    String name = TemporaryTemplate(prefix);
    FillRandomCharacters(name);
    // mkdtemp fills the same last six X's and creates the directory with mode 0700.
    if (!mkdtemp(name.data())) SystemError("Failed to create temporary directory: %s", prefix.c_str());
    return name;
}

String CacheDirectory(const String& name, const String& variable) {
    // An empty variable name skips the environment and uses TempDirectory() directly.
    String base = variable.empty() ? TempDirectory() : GetEnvironment(variable, TempDirectory());
    MakeDirectories(base);

    // A folder of our own that nobody else can plant files or links in.
    String folder = base + "/" + name + Format("-%d", EffectiveUserId());
    // EEXIST is accepted because the folder may remain from an earlier run; the checks below
    // decide whether it can be used.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        SystemError("Could not create cache directory: %s", folder.c_str());
    struct stat status;
    // lstat is used rather than stat, so a link placed at the folder name is seen as a link and
    // fails the directory test.
    if (lstat(folder.c_str(), &status) != 0) SystemError("Could not create cache directory: %s", folder.c_str());
    // The folder is refused unless it is a real directory owned by the effective user with no
    // group or other permission bits; a umask only removes bits, so a folder just made with 0700
    // passes.
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & 077) != 0)
        Error("Cache directory is not private to this user: %s", folder.c_str());
    return folder;
}

String CacheFileName(const String& name, const String& path, const String& variable) {
    String file = AbsolutePath(path);
    // For the path "/src/a.c" the file name becomes "_src_a.c".
    ReplaceAll(file, "/", "_");
    return CacheDirectory(name, variable) + "/" + file;
}

}  // namespace Nelo
