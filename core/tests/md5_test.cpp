/*
 * Checks the Md5 accumulator and the file helpers Md5OfFile, CopyFileWithMd5 and CachedMd5. An Md5
 * takes bytes through its constructors, Add and AddLines; Sum finalises it and leaves it unusable
 * until Reset. File tests run in a scratch directory. The CachedMd5 tests need user extended
 * attributes and observe the recorded modification second in user.hash_t and the hex digest in
 * user.hash_v.
 */
#include "core/md5.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "core/file_system.h"
#include "core/tests/scratch_directory.h"

namespace Nelo {
namespace {

using testing::MessageOf;

// The digest expected for zero bytes of input, whether from an empty string, an empty line list or
// an empty file.
const char* const EMPTY_DIGEST = "d41d8cd98f00b204e9800998ecf8427e";


String ReadWhole(const String& path) {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream content;
    content << input.rdbuf();
    return content.str();
}

TEST(Md5Test, Rfc1321Vectors) {
    const struct {
        const char* text;
        const char* digest;
    } vectors[] = {
        {"", EMPTY_DIGEST},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // Each vector is hashed in one call and again one byte at a time, so internal block buffering
    // must not change the digest.
    for (const auto& v : vectors) {
        EXPECT_EQ(Md5(String(v.text)).Sum(), v.digest) << v.text;
        Md5 piecewise;
        for (const char* c = v.text; *c; ++c) piecewise.Add(c, 1);
        EXPECT_EQ(piecewise.Sum(), v.digest) << v.text;
    }
    EXPECT_EQ(Md5("abc", 3).Sum(), "900150983cd24fb0d6963f7d28e17f72");
    // A String holding an embedded NUL keeps all three bytes, which matches the pointer-and-length
    // form.
    EXPECT_EQ(Md5(String("a\0b", 3)).Sum(), Md5("a\0b", 3).Sum());

    // The binary form writes 16 raw bytes, whose first and last match the first and last hex pairs
    // of the text form.
    unsigned char raw[16];
    Md5(String("abc")).Sum(raw);
    EXPECT_EQ(raw[0], 0x90);
    EXPECT_EQ(raw[15], 0x72);
}

// A newline follows each entry, and a null entry adds nothing, not even a newline: "a", null, "b"
// hashes like "a\nb\n".
TEST(Md5Test, Lines) {
    Strings lines;
    EXPECT_EQ(Md5(lines).Sum(), EMPTY_DIGEST);
    lines.AppendCopy(String("a"));
    lines.Append(nullptr);
    lines.AppendCopy(String("b"));
    EXPECT_EQ(Md5(lines).Sum(), Md5(String("a\nb\n")).Sum());
}

// After Sum, both Sum forms and every Add form throw. Reset brings back a fresh accumulator.
TEST(Md5Test, SpentSums) {
    Md5 sum(String("abc"));
    EXPECT_EQ(sum.Sum(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MessageOf([&] { sum.Sum(); }), "Can't get sum - Md5 no longer valid");
    EXPECT_EQ(MessageOf([&] { sum.Add(String("x")); }), "Can't add to sum - Md5 no longer valid");
    Strings lines;
    lines.AppendCopy(String("x"));
    EXPECT_EQ(MessageOf([&] { sum.AddLines(lines); }), "Can't add to sum - Md5 no longer valid");
    unsigned char raw[16];
    EXPECT_EQ(MessageOf([&] { sum.Sum(raw); }), "Can't get sum - Md5 no longer valid");
    sum.Reset();
    sum.Add(String("a"));
    EXPECT_EQ(sum.Sum(), "0cc175b9c0f1b6a831c399e269772661");
}

class Md5FileTest : public ::testing::Test {
protected:
    // An invalid scratch directory stops the test before any file is written.
    void SetUp() override { ASSERT_TRUE(scratch.Valid()); }
    testing::ScratchDirectory scratch;
};

TEST_F(Md5FileTest, FilesAndCopies) {
    EXPECT_EQ(Md5OfFile(scratch.Write("empty", "")), EMPTY_DIGEST);

    // One byte past the transfer block: read in two chunks.
    String content(1048577, '\0');
    // The byte pattern varies along the file, so chunks read out of order would change the digest.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
    String big = scratch.Write("big", content);
    String whole = Md5(content).Sum();
    EXPECT_EQ(Md5OfFile(big), whole);

    // The target starts longer than the empty source, so the later copy must truncate it.
    String copy = scratch.Write("copy", "old content that is longer than nothing");
    EXPECT_EQ(CopyFileWithMd5(big, copy), whole);
    EXPECT_EQ(ReadWhole(copy), content);
    EXPECT_EQ(CopyFileWithMd5(scratch / "empty", copy), EMPTY_DIGEST);
    EXPECT_EQ(ReadWhole(copy), "");

    String missing = scratch / "missing";
    // A missing source fails at the length query, and the message ends with the system error text.
    // No destination is created.
    String failure = "File length failed: " + missing + ": " + std::strerror(ENOENT);
    EXPECT_EQ(MessageOf([&] { Md5OfFile(missing); }), failure);
    EXPECT_EQ(MessageOf([&] { CopyFileWithMd5(missing, scratch / "never"); }), failure);
    EXPECT_FALSE(Exists(scratch / "never"));
    EXPECT_EQ(MessageOf([&] { CopyFileWithMd5(big, scratch / "no/such"); }),
              "Could not open output stream: " + scratch / "no/such");
    // Every write to /dev/full fails, so this produces the short-write message. The check is
    // skipped where the device is absent.
    if (Exists("/dev/full")) {
        EXPECT_EQ(MessageOf([&] { CopyFileWithMd5(big, "/dev/full"); }), "Could not write all data: /dev/full");
    }
    // Copying onto itself is refused, and the next line confirms the file is unchanged.
    EXPECT_EQ(MessageOf([&] { CopyFileWithMd5(big, big); }), "Cannot copy a file onto itself: " + big + " to " + big);
    EXPECT_EQ(Md5OfFile(big), whole);
    // A directory passes the length query but cannot be opened as an input stream.
    EXPECT_EQ(MessageOf([&] { Md5OfFile(scratch.Path()); }), "Could not open input stream: " + scratch.Path());
}

class CachedMd5Test : public ::testing::Test {
protected:
    void SetUp() override {
        // A null result means no file system here takes user attributes, and the test is skipped.
        // Otherwise the file holds "abc" at a fixed modification second.
        scratch_ = testing::AttributeScratchDirectory();
        if (!scratch_) GTEST_SKIP() << "no file system here takes user extended attributes";
        file = scratch_->Write("file", "abc");
        SetTime(1000000000);
    }
    void SetTime(std::int64_t seconds) {
        // Sets both the access and the modification time to the given whole second.
        timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    void SetRaw(const char* name, const String& value) {
        ASSERT_EQ(setxattr(file.c_str(), name, value.data(), value.size(), 0), 0);
    }
    String Raw(const char* name) {
        char buffer[256];
        ssize_t length = getxattr(file.c_str(), name, buffer, sizeof buffer);
        return length < 0 ? String("<none>") : String(buffer, static_cast<std::size_t>(length));
    }
    std::unique_ptr<testing::ScratchDirectory> scratch_;
    String file;
    const String abc = "900150983cd24fb0d6963f7d28e17f72";
};

TEST_F(CachedMd5Test, StoresAndTrustsTheModificationTime) {
    // With store false the digest is computed and nothing is written. With store true both
    // attributes are recorded.
    EXPECT_EQ(CachedMd5(file, false), abc);
    EXPECT_EQ(Raw("user.hash_t"), "<none>");
    EXPECT_EQ(CachedMd5(file, true), abc);
    EXPECT_EQ(Raw("user.hash_t"), "1000000000");
    EXPECT_EQ(Raw("user.hash_v"), abc);

    // Trusted: the file is not read again.
    SetRaw("user.hash_v", "written by hand");
    // A recorded time that matches the file's time makes the stored value come back unread.
    EXPECT_EQ(CachedMd5(file, true), "written by hand");

    // Rewritten at a later second: recomputed; without store the attributes stay.
    scratch_->Write("file", "a");
    SetTime(1000000007);
    // The modification time no longer matches, so the digest is recomputed. Store false leaves the
    // old attributes in place.
    EXPECT_EQ(CachedMd5(file, false), "0cc175b9c0f1b6a831c399e269772661");
    EXPECT_EQ(Raw("user.hash_t"), "1000000000");
    EXPECT_EQ(Raw("user.hash_v"), "written by hand");
    EXPECT_EQ(CachedMd5(file, true), "0cc175b9c0f1b6a831c399e269772661");
    EXPECT_EQ(Raw("user.hash_t"), "1000000007");

    // Times past 2038 are kept whole.
    SetTime(4102444800);
    EXPECT_EQ(CachedMd5(file, true), "0cc175b9c0f1b6a831c399e269772661");
    EXPECT_EQ(Raw("user.hash_t"), "4102444800");
    SetRaw("user.hash_v", "cached");
    EXPECT_EQ(CachedMd5(file, false), "cached");
}

TEST_F(CachedMd5Test, RecordedTimeCountsByItsLeadingNumber) {
    SetRaw("user.hash_v", "cached");
    // Only the leading number counts, so "1000000000 and more" matches. "not a number" counts as
    // 0: it misses at second 1000000000 but matches once the time is set to 0.
    SetRaw("user.hash_t", "1000000000 and more");
    EXPECT_EQ(CachedMd5(file, false), "cached");
    SetRaw("user.hash_t", "not a number");
    EXPECT_EQ(CachedMd5(file, false), abc);
    SetTime(0);
    EXPECT_EQ(CachedMd5(file, false), "cached");
    SetRaw("user.hash_t", "");
    EXPECT_EQ(CachedMd5(file, false), abc);
}

TEST_F(CachedMd5Test, Failures) {
    SetRaw("user.hash_t", "1000000000");
    // A matching time with no stored value throws, naming the attribute and the file.
    EXPECT_EQ(MessageOf([&] { CachedMd5(file, false); }), "Attribute 'hash_v' not found: " + file);
    String missing = scratch_->Path() + "/missing";
    EXPECT_EQ(MessageOf([&] { CachedMd5(missing, true); }),
              "File modified time failed: " + missing + ": " + std::strerror(ENOENT));
}

TEST_F(CachedMd5Test, FilesWeMayNotChangeStayUncached) {
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    // The directory is opened up so that the other user can reach the read-only file.
    ASSERT_EQ(chmod(scratch_->Path().c_str(), 0755), 0);
    // A child process drops to uid and gid 65534 when it runs as root and computes with store
    // true. Exit codes 2 and 3 mark setup problems, which become skips, while 1 means a wrong
    // digest or an exception.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The gid is set before the uid, because an unprivileged process can no longer change its
        // gid.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        if (access(file.c_str(), R_OK) != 0) _exit(3);
        try {
            // _exit leaves the child without running the test framework's exit handlers.
            _exit(CachedMd5(file, true) == abc ? 0 : 1);
        } catch (...) {
            _exit(1);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot switch to the user nobody";
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "the user nobody cannot reach " << file;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // No attribute was written, and the mode is still 0444, so CachedMd5 neither recorded anything
    // nor changed permissions to do so.
    EXPECT_EQ(Raw("user.hash_t"), "<none>");
    struct stat status_after;
    ASSERT_EQ(stat(file.c_str(), &status_after), 0);
    EXPECT_EQ(status_after.st_mode & 07777, 0444u);
}

}  // namespace
}  // namespace Nelo
