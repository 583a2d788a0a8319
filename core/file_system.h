#pragma once
// Thin wrappers over the POSIX file services. Paths go to the system as they
// are; a failing call raises Nelo::SystemError with a message that names the
// operation and the path. Nothing is cached.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

// A C library file, closed when its holder goes. Writers release it and close
// it themselves, so that a failed close is seen.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHolder = std::unique_ptr<std::FILE, FileCloser>;

// Tests; none of them raises.

// An existing file or directory, links followed (a dangling link is false).
bool Exists(const String& path);
// An existing directory that can be searched.
bool DirectoryContentExists(const String& path);
// A relative path that stays below its starting point: not empty, not
// absolute, no "." or ".." component and no '~' anywhere.
bool IsSafePath(const String& path);
// The target is missing, or the source is strictly newer. Raises the
// modification-time failure when the target exists and the source does not.
bool IsOutOfDate(const String& source, const String& target);

// Queries.

// The link itself is examined, not its target.
bool IsDirectory(const String& path);
bool IsRegularFile(const String& path);
bool IsLink(const String& path);
// The link's target, at most 4095 bytes.
String ReadLink(const String& path);
// Links, "." and ".." resolved; the path must exist.
String AbsolutePath(const String& path);
// Links followed.
std::uint64_t FileLength(const String& path);
// Seconds since the epoch, links followed.
std::int64_t ModifiedTime(const String& path);

struct TimeStamp {
    std::int64_t seconds;
    std::int32_t reserved[2];  // always 0
};
TimeStamp ModifiedTimeStamp(const String& path);

// Extended attributes of the user namespace ("user." is prefixed to the name),
// read through a descriptor of the file. Values are at most 4096 bytes.
// A missing attribute raises "Attribute '<name>' not found: <path>" under
// RAISE_ERROR and gives the empty text otherwise.
String GetAttribute(const String& path, const String& name, const OnMissing& on_missing = RAISE_ERROR);
// Creates or replaces the attribute. Never changes the file's permissions:
// a file we may not change raises "SetAttribute failed: " + path.
void SetAttribute(const String& path, const String& name, const String& value);

// The entry names in alphasort order, never "." or "..", names beginning with
// '.' only when hidden is set. The list is emptied first.
void DirectoryList(const String& directory, Strings& list, bool hidden);
Strings DirectoryList(const String& directory, bool hidden = false);

// Changes.

bool Rename(const String& from, const String& to);
// Removes a file, or an empty directory. Failures are not reported: a later
// open of the file reports the problem.
void Remove(const String& path);
// Creates the directory and any missing parents (mode 0777 less the umask).
// Failures are not reported.
void MakeDirectories(const String& directory);
// MakeDirectories of the part before the last '/'; a bare name does nothing.
void MakeParentDirectories(const String& path);

// Creates a new empty file (mode 0600) under a unique name and returns the
// name: the prefix, '-' and twelve random characters, under $TMPDIR (or
// /var/tmp) unless the prefix is absolute.
String TemporaryFilename(const String& prefix);
// The same for a new directory (mode 0700).
String MakeTemporaryDirectory(const String& prefix);

// This user's cache folder named after name: <base>/<name>-<uid>, created with
// mode 0700 when missing. The base is the value of the environment variable
// (when named and set), else TempDirectory(). A folder that is a link, not
// ours or open to others raises "Cache directory is not private to this
// user: " + folder.
String CacheDirectory(const String& name, const String& variable);
// A file name for cached data about the existing file at path, in the cache
// folder of CacheDirectory: <folder>/<absolute path with '/' as '_'>.
String CacheFileName(const String& name, const String& path, const String& variable);

}  // namespace Nelo
