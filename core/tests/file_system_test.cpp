/*
 * Tests the file-system helpers: type and link queries, path safety checks, modification times
 * beyond 32-bit seconds, sorted directory listing, rename and remove, directory creation, private
 * temporary names and cache names, and extended attributes. FileSystemTest gives each test a fresh
 * ScratchDirectory, whose validity SetUp asserts; In and the "/" operator build paths inside it.
 * Error checks compare MessageOf of a failing call with SystemMessage, which is the caller's text,
 * then ": ", then strerror of the expected errno. AttributeTest needs a scratch directory on a
 * file system that accepts user attributes, and is skipped when there is none.
 */
#include "core/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "core/errors.h"
#include "core/system.h"
#include "core/tests/scratch_directory.h"

namespace Nelo {
namespace {

using testing::MessageOf;
using testing::ScopedEnvironment;

using testing::ScratchDirectory;


String SystemMessage(const String& text, int error) { return text + ": " + std::strerror(error); }


void SetModifiedTime(const String& path, std::int64_t seconds) {
    // Both entries, access time and modification time, get the same whole second; flags 0 makes
    // utimensat follow a symlink.
    timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

mode_t ModeOf(const String& path) {
    struct stat status;
    // Keeps the permission bits together with setuid, setgid and sticky; a failed stat yields 0,
    // which no mode expected in these tests equals.
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class FileSystemTest : public ::testing::Test {
protected:
    // An ASSERT failure in SetUp stops the test before its body runs when the scratch directory
    // could not be made.
    void SetUp() override { ASSERT_TRUE(scratch.Valid()); }
    String In(const char* name) const { return scratch / name; }
    ScratchDirectory scratch;
};

TEST_F(FileSystemTest, TypesAndLinks) {
    String file = scratch.Write("file", "12345");
    String directory = In("directory");
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    String dangling = In("dangling"), to_directory = In("to_directory"), to_file = In("to_file");
    ASSERT_EQ(symlink("nowhere", dangling.c_str()), 0);
    ASSERT_EQ(symlink(directory.c_str(), to_directory.c_str()), 0);
    // A relative link target is resolved from the link's own directory, so to_file points at file.
    ASSERT_EQ(symlink("file", to_file.c_str()), 0);

    // Exists and DirectoryContentExists follow links, so a dangling link does not exist. IsLink,
    // IsDirectory and IsRegularFile look at the link itself, so to_directory is not a directory
    // and to_file is not a regular file.
    EXPECT_TRUE(Exists(file));
    EXPECT_TRUE(Exists(directory));
    EXPECT_FALSE(Exists(dangling));
    EXPECT_FALSE(Exists(In("missing")));
    EXPECT_TRUE(IsLink(dangling));
    EXPECT_FALSE(IsLink(file));
    EXPECT_FALSE(IsDirectory(to_directory));
    EXPECT_TRUE(IsDirectory(directory));
    EXPECT_TRUE(IsRegularFile(file));
    EXPECT_FALSE(IsRegularFile(to_file));
    EXPECT_TRUE(DirectoryContentExists(directory));
    EXPECT_TRUE(DirectoryContentExists(to_directory));
    EXPECT_FALSE(DirectoryContentExists(file));
    // ReadLink returns the stored target text, even when that target does not exist.
    EXPECT_EQ(ReadLink(dangling), "nowhere");
    // FileLength follows the link to the five-byte file.
    EXPECT_EQ(FileLength(to_file), 5u);
    // AbsolutePath resolves ".." and links, so both spellings reach the same file and the same
    // directory.
    EXPECT_EQ(AbsolutePath(scratch / "directory/../to_file"), AbsolutePath(file));
    EXPECT_EQ(AbsolutePath(to_directory), AbsolutePath(directory));

    String missing = In("missing");
    // Each row pairs a failing call with its message prefix, the path it must name and the errno.
    // ReadLink on a regular file gives EINVAL, and FileLength on a dangling link gives ENOENT
    // because it follows the link.
    const struct {
        std::function<void()> action;
        const char* message;
        String path;
        int error;
    } failures[] = {
        {[&] { IsDirectory(missing); }, "IsDirectory failed: ", missing, ENOENT},
        {[&] { IsRegularFile(missing); }, "IsRegularFile failed: ", missing, ENOENT},
        {[&] { IsLink(missing); }, "IsLink failed: ", missing, ENOENT},
        {[&] { ReadLink(file); }, "ReadLink failed: ", file, EINVAL},
        {[&] { AbsolutePath(missing); }, "AbsolutePath: ", missing, ENOENT},
        {[&] { FileLength(dangling); }, "File length failed: ", dangling, ENOENT},
        {[&] { ModifiedTime(missing); }, "File modified time failed: ", missing, ENOENT},
        {[&] { ModifiedTimeStamp(missing); }, "File modified time failed: ", missing, ENOENT},
    };
    for (const auto& failure : failures)
        EXPECT_EQ(MessageOf(failure.action), SystemMessage(failure.message + failure.path, failure.error));
}

TEST_F(FileSystemTest, SafePaths) {
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"a/b", true},     {"a/.hidden/b", true}, {"..a/b.", true}, {"", false},       {"a/../b", false},
        {"./a", false},    {"..", false},         {"a/..", false},  {"~user/x", false}, {"a~", false},
        {"/etc/x", false}, {"/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafePath(c.path), c.safe) << c.path;
}

TEST_F(FileSystemTest, ModificationTimes) {
    String source = scratch.Write("source", "s"), target = scratch.Write("target", "t");
    // When both source and target are missing, the answer is "out of date" instead of an error; a
    // missing source with an existing target does raise.
    EXPECT_TRUE(IsOutOfDate(In("missing"), In("no_target")));
    SetModifiedTime(source, 1000000000);
    SetModifiedTime(target, 1000000000);
    // Equal times are not out of date; only a strictly newer source is.
    EXPECT_FALSE(IsOutOfDate(source, target));
    SetModifiedTime(source, 1000000001);
    EXPECT_TRUE(IsOutOfDate(source, target));
    EXPECT_FALSE(IsOutOfDate(target, source));
    EXPECT_EQ(MessageOf([&] { IsOutOfDate(In("missing"), target); }),
              SystemMessage("File modified time failed: " + In("missing"), ENOENT));

    // Past 2038 the seconds no longer fit 32 bits.
    const std::int64_t year_2100 = 4102444800;
    SetModifiedTime(source, year_2100);
    SetModifiedTime(target, 2000000000);
    // ModifiedTime returns the full 64-bit seconds, and the comparisons below still order them
    // correctly.
    EXPECT_EQ(ModifiedTime(source), year_2100);
    EXPECT_TRUE(IsOutOfDate(source, target));
    EXPECT_FALSE(IsOutOfDate(target, source));
    TimeStamp stamp = ModifiedTimeStamp(source);
    EXPECT_EQ(stamp.seconds, year_2100);
    // The reserved fields of the TimeStamp come back zero.
    EXPECT_EQ(stamp.reserved[0], 0);
    EXPECT_EQ(stamp.reserved[1], 0);
}

TEST_F(FileSystemTest, DirectoryListsInAlphasortOrder) {
    // ".x" is hidden, and in byte order "B" sorts before "a".
    for (const char* name : {"b", ".x", "a", "B"}) scratch.Write(name, "");
    Strings list;
    // The stale entry shows that the list is cleared before it is filled: 3 entries, not 4.
    list.AppendCopy(String("stale"));
    DirectoryList(scratch.Path(), list, false);
    ASSERT_EQ(list.Number(), 3u);
    EXPECT_EQ(Join(list, ","), "B,a,b");  // C locale
    // With the flag set to true, hidden names are included; "." and ".." still do not appear.
    EXPECT_EQ(Join(DirectoryList(scratch.Path(), true), ","), ".x,B,a,b");

    // A failed listing empties the list as well as raising the error.
    list.AppendCopy(String("stale"));
    EXPECT_EQ(MessageOf([&] { DirectoryList(In("missing"), list, true); }),
              SystemMessage("Could not get directory list: " + In("missing"), ENOENT));
    EXPECT_EQ(list.Number(), 0u);
}

TEST_F(FileSystemTest, RenameAndRemove) {
    String from = scratch.Write("from", "x");
    // Rename returns true on success and raises on failure, here ENOENT because from has already
    // been moved.
    EXPECT_TRUE(Rename(from, In("to")));
    EXPECT_TRUE(Exists(In("to")));
    EXPECT_EQ(MessageOf([&] { Rename(from, In("to")); }),
              SystemMessage("Rename failed: " + from + " to " + In("to"), ENOENT));

    // Names that a shell would read as options, quotes or commands are plain names here.
    const char* awkward[] = {"-rf", "it's \"quoted\"", "$(touch pwned)", "`touch pwned`", "a b;c", "-"};
    // Each awkward name is created, removed and checked as gone, one at a time.
    for (const char* name : awkward) {
        String path = scratch.Write(name, "x");
        ASSERT_TRUE(Exists(path)) << name;
        Remove(path);
        EXPECT_FALSE(Exists(path)) << name;
    }
    {
        // Inside the scratch directory a relative name starting with "-" is removed as a name, not
        // read as an option; the absence of "pwned" shows that none of the names above ran as a
        // command.
        testing::CurrentDirectoryChange here(scratch.Path());
        ASSERT_TRUE(here.Changed());
        std::ofstream("-f") << "x";
        Remove("-f");
        EXPECT_FALSE(Exists("-f"));
        EXPECT_FALSE(Exists("pwned"));
    }

    String empty = In("empty"), full = In("full");
    ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(full.c_str(), 0755), 0);
    scratch.Write("full/keep", "x");
    // Remove deletes an empty directory but leaves a non-empty one and its contents in place
    // without raising; a missing path is also silent.
    Remove(empty);
    Remove(full);
    Remove(In("missing"));  // reports nothing
    EXPECT_FALSE(Exists(empty));
    EXPECT_TRUE(Exists(full + "/keep"));
}

TEST_F(FileSystemTest, MakeDirectories) {
    // Components that a shell would take as an option, a quote or a command substitution become
    // plain directory names.
    String nested = scratch / "-p/it's/$(touch pwned)/d";
    MakeDirectories(nested);
    EXPECT_TRUE(DirectoryContentExists(nested));
    // Calling it again on an existing tree is quiet, and doubled or trailing slashes are
    // tolerated.
    MakeDirectories(nested);  // already there
    MakeDirectories(scratch / "a//b/");
    EXPECT_TRUE(DirectoryContentExists(scratch / "a/b"));
    EXPECT_FALSE(Exists(In("pwned")));

    // Only the directories above the file are made; the file itself is not created.
    MakeParentDirectories(scratch / "x/y/c.txt");
    EXPECT_TRUE(DirectoryContentExists(scratch / "x/y"));
    EXPECT_FALSE(Exists(scratch / "x/y/c.txt"));
    {
        testing::CurrentDirectoryChange here(scratch.Path());
        ASSERT_TRUE(here.Changed());
        // A bare file name has no parent directory, so nothing is made.
        MakeParentDirectories("c.txt");
        EXPECT_FALSE(Exists("c.txt"));
        MakeDirectories("-m/0");
        EXPECT_TRUE(DirectoryContentExists(In("-m/0")));
    }

    String file = scratch.Write("file", "");
    MakeDirectories(file + "/sub");  // fails quietly
    // The file that blocks the path is still a regular file.
    EXPECT_TRUE(IsRegularFile(file));
}

// True when name is head followed by exactly 12 letters or digits; for example, a head of 7
// characters needs a name of 19.
bool HasRandomTail(const String& name, const String& head) {
    if (name.size() != head.size() + 12 || name.compare(0, head.size(), head) != 0) return false;
    for (std::size_t i = head.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

TEST_F(FileSystemTest, TemporaryNamesAreCreatedPrivately) {
    {
        // Points TMPDIR at the scratch directory within this block.
        ScopedEnvironment temp("TMPDIR", scratch.Path().c_str());
        // An empty prefix puts the random part straight after the directory's slash; a nonempty
        // prefix adds "prefix-" before it. The name is created as an empty file with mode 0600.
        String plain = TemporaryFilename("");
        EXPECT_TRUE(HasRandomTail(plain, scratch.Path() + "/")) << plain;
        EXPECT_TRUE(IsRegularFile(plain));
        EXPECT_EQ(FileLength(plain), 0u);
        EXPECT_EQ(ModeOf(plain), 0600u);

        String movie = TemporaryFilename("movie");
        EXPECT_TRUE(HasRandomTail(movie, scratch.Path() + "/movie-")) << movie;
        // Two calls with the same prefix give different names.
        EXPECT_NE(movie, TemporaryFilename("movie"));

        String directory = MakeTemporaryDirectory("frames");
        EXPECT_TRUE(HasRandomTail(directory, scratch.Path() + "/frames-")) << directory;
        EXPECT_TRUE(IsDirectory(directory));
        // Temporary directories are created with mode 0700.
        EXPECT_EQ(ModeOf(directory), 0700u);
    }
    {
        ScopedEnvironment temp("TMPDIR", "/nonexistent_nelo_directory");
        String absolute = scratch / "x";
        // An absolute prefix does not use TMPDIR, so it still works; relative prefixes fail with
        // ENOENT, and the message names only the prefix.
        EXPECT_TRUE(HasRandomTail(TemporaryFilename(absolute), absolute + "-"));
        EXPECT_EQ(MessageOf([] { TemporaryFilename("movie"); }),
                  SystemMessage("Failed to create temporary filename: movie", ENOENT));
        EXPECT_EQ(MessageOf([] { MakeTemporaryDirectory("movie"); }),
                  SystemMessage("Failed to create temporary directory: movie", ENOENT));
    }
    {
        ScopedEnvironment temp("TMPDIR", nullptr);
        String name = TemporaryFilename("nelo_test");
        // With TMPDIR unset, names go under /var/tmp, outside the scratch directory, so the test
        // removes that file itself.
        EXPECT_TRUE(HasRandomTail(name, "/var/tmp/nelo_test-")) << name;
        Remove(name);
    }
}

TEST_F(FileSystemTest, CacheFileNamesLiveInAPrivateFolder) {
    String file = scratch.Write("a.png", "");
    // The cache file's name is the file's absolute path with each "/" replaced by "_", and its
    // folder is the base directory plus "/thumbs-" and the effective user id.
    String flattened = AbsolutePath(file);
    ReplaceAll(flattened, "/", "_");
    String cache = scratch / "cache";
    String folder = cache + Format("/thumbs-%d", EffectiveUserId());

    ScopedEnvironment variable("NELO_TEST_CACHE", cache.c_str());
    // The environment variable named by the third argument gives the base directory; the folder is
    // created with mode 0700 on first use and reused by later calls.
    EXPECT_EQ(CacheDirectory("thumbs", "NELO_TEST_CACHE"), folder);
    EXPECT_EQ(CacheFileName("thumbs", file, "NELO_TEST_CACHE"), folder + "/" + flattened);
    EXPECT_TRUE(IsDirectory(folder));
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(CacheFileName("thumbs", file, "NELO_TEST_CACHE"), folder + "/" + flattened);
    {
        // An empty or unset variable name falls back to TMPDIR, set here to the same base so that
        // the result matches.
        ScopedEnvironment temp("TMPDIR", cache.c_str());
        EXPECT_EQ(CacheFileName("thumbs", file, ""), folder + "/" + flattened);
        EXPECT_EQ(CacheFileName("thumbs", file, "NELO_UNSET_VARIABLE"), folder + "/" + flattened);
    }
    // The file's path goes through AbsolutePath, so a missing file raises that error.
    EXPECT_EQ(MessageOf([&] { CacheFileName("thumbs", In("missing"), "NELO_TEST_CACHE"); }),
              SystemMessage("AbsolutePath: " + In("missing"), ENOENT));

    // A folder that others can write to, or a link planted in its place, is refused.
    String shared = cache + Format("/shared-%d", EffectiveUserId());
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    // chmod follows mkdir because the process umask may strip write bits that mkdir was asked for.
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    EXPECT_EQ(MessageOf([&] { CacheFileName("shared", file, "NELO_TEST_CACHE"); }),
              "Cache directory is not private to this user: " + shared);
    String planted = cache + Format("/planted-%d", EffectiveUserId());
    // A link in the folder's place is refused even though it points at a private folder, and
    // CacheDirectory refuses it too.
    ASSERT_EQ(symlink(folder.c_str(), planted.c_str()), 0);
    EXPECT_EQ(MessageOf([&] { CacheFileName("planted", file, "NELO_TEST_CACHE"); }),
              "Cache directory is not private to this user: " + planted);
    EXPECT_EQ(MessageOf([&] { CacheDirectory("planted", "NELO_TEST_CACHE"); }),
              "Cache directory is not private to this user: " + planted);
}

// Extended attributes need a file system that takes user attributes: the
// temporary directory or, failing that, the build directory.
class AttributeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Returns null when no file system here accepts user attributes; the test is then skipped
        // before the file is written.
        scratch_ = testing::AttributeScratchDirectory();
        if (!scratch_) GTEST_SKIP() << "no file system here takes user extended attributes";
        file = scratch_->Write("file", "content");
    }
    std::unique_ptr<ScratchDirectory> scratch_;
    String file;
};

TEST_F(AttributeTest, SetAndGet) {
    // Attribute names get the "user." prefix, as the raw getxattr of "user.hash_v" shows, and the
    // stored value is 3 bytes with no terminating NUL.
    SetAttribute(file, "hash_v", "abc");
    EXPECT_EQ(GetAttribute(file, "hash_v"), "abc");
    char raw[16] = {};
    EXPECT_EQ(getxattr(file.c_str(), "user.hash_v", raw, sizeof raw), 3);
    SetAttribute(file, "hash_v", "replaced");
    EXPECT_EQ(GetAttribute(file, "hash_v", RETURN_NULL), "replaced");
    // An empty value is stored and comes back empty.
    SetAttribute(file, "empty", "");
    EXPECT_EQ(GetAttribute(file, "empty"), "");
    // All 5 bytes are stored, but reading stops at the NUL and yields "ab".
    SetAttribute(file, "zero", String("ab\0cd", 5));
    EXPECT_EQ(GetAttribute(file, "zero"), "ab");

    // RETURN_NULL and CREATE_IF_MISSING both give "" for an absent attribute, while the default
    // mode raises and names both the attribute and the file.
    EXPECT_EQ(GetAttribute(file, "missing", RETURN_NULL), "");
    EXPECT_EQ(GetAttribute(file, "missing", CREATE_IF_MISSING), "");
    EXPECT_EQ(MessageOf([&] { GetAttribute(file, "missing"); }), "Attribute 'missing' not found: " + file);

    String missing = scratch_->Path() + "/missing";
    // Failing to open the file itself raises with the system error, for reading and for writing
    // alike.
    EXPECT_EQ(MessageOf([&] { GetAttribute(missing, "x"); }),
              SystemMessage("GetAttribute open failed: " + missing, ENOENT));
    EXPECT_EQ(MessageOf([&] { SetAttribute(missing, "x", "y"); }),
              SystemMessage("SetAttribute open failed: " + missing, ENOENT));
}

TEST_F(AttributeTest, LongValuesComeBackWhole) {
    // Up to 4096 bytes are read; ext4 keeps somewhat less in one attribute.
    for (std::size_t size : {4096, 4000, 3000, 2000}) {
        String value(size, 'v');
        // The value is written with raw setxattr, so only GetAttribute's reading is under test.
        if (setxattr(file.c_str(), "user.large", value.data(), value.size(), 0) != 0) continue;
        EXPECT_EQ(GetAttribute(file, "large"), value);
        return;
    }
    GTEST_SKIP() << "this file system keeps no long attribute values";
}

TEST_F(AttributeTest, ReadOnlyFilesKeepTheirMode) {
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    if (geteuid() == 0) {
        // Root may write any file's attributes: the mode stays as it was.
        SetAttribute(file, "hash_v", "root");
        EXPECT_EQ(GetAttribute(file, "hash_v"), "root");
        EXPECT_EQ(ModeOf(file), 0444u);
    }

    // Another user may not: the failure is reported and the mode is not widened.
    ASSERT_EQ(chmod(scratch_->Path().c_str(), 0755), 0);
    String expected = SystemMessage("SetAttribute failed: " + file, EACCES);
    // The other user's attempt runs in a forked child that reports by exit code: 0 when message
    // and mode are as expected, 1 when not, 2 when it could not switch to the user nobody, 3 when
    // that user cannot read the file. _exit ends the child without running the test framework's
    // cleanup.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only a root run switches users; any other run tries as itself on the read-only file.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        if (access(file.c_str(), R_OK) != 0) _exit(3);
        String message = MessageOf([&] { SetAttribute(file, "hash_v", "other"); });
        _exit(message == expected && ModeOf(file) == 0444u ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must have ended by exiting, not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot switch to the user nobody";
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "the user nobody cannot reach " << file;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "expected " << expected;
    // The parent checks again that the mode was not widened.
    EXPECT_EQ(ModeOf(file), 0444u);
}

}  // namespace
}  // namespace Nelo
