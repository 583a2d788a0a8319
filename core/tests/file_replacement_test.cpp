#include "core/file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/errors.h"
#include "core/file_stream.h"
#include "core/tests/acl_folder.h"
#include "core/tests/child_without_create.h"
#include "core/tests/scratch_directory.h"
#include "core/tests/user_namespace.h"

namespace {

// What the file system's fchown refuses, as some servers do, set in a child
// before it saves: the errno, or 0 to let the change through.
struct FchownRefusals {
    // Any group, to a saver that is not the superuser: a server that takes
    // only 16 of a user's groups, or whose idmapper knows none of them.
    int group = 0;
    // Any owner, to the superuser: a root squashed by the server, or in a
    // user namespace where the owner is not mapped.
    int owner = 0;
};
FchownRefusals fchown_refusals;

}  // namespace

// Stands in for the file system's fchown, as a preloaded library would.
extern "C" int fchown(int descriptor, uid_t owner, gid_t group) noexcept {
    const bool superuser = geteuid() == 0;
    const int refused = owner != static_cast<uid_t>(-1) && superuser   ? fchown_refusals.owner
                        : group != static_cast<gid_t>(-1) && !superuser ? fchown_refusals.group
                                                                        : 0;
    if (refused != 0) {
        errno = refused;
        return -1;
    }
    return fchownat(descriptor, "", owner, group, AT_EMPTY_PATH);
}

namespace Nelo {
namespace {

using testing::MessageOf;
using testing::ScratchDirectory;

// Writes the text as a writer of the replacement would: opening the given
// name for writing, truncating.
void WriteText(const String& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) SystemError("Could not open %s", path.c_str());
    std::fwrite(text.data(), 1, text.size(), file);
    if (std::fclose(file) != 0) SystemError("Could not close %s", path.c_str());
}

std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Put(FileOutputStream& out, const std::string& text) { out.write(text.data(), static_cast<std::streamsize>(text.size())); }

void Save(const std::string& target, const std::string& text, SavedMode mode = SavedMode::KEPT) {
    ReplaceFile(target, [&](FileOutputStream& out) { Put(out, text); }, mode);
}

int FileCount(const std::string& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}

mode_t Permissions(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

mode_t Type(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_mode & S_IFMT;
}

struct Owner {
    uid_t user;
    gid_t group;
    bool operator==(const Owner&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Owner& owner) {
    return out << owner.user << ":" << owner.group;
}

Owner OwnerOf(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return {status.st_uid, status.st_gid};
}

// An extended attribute of the file, or "(none)".
std::string Attribute(const std::string& path, const char* name) {
    char value[256];
    const ssize_t size = lgetxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(size));
}

// Users and groups of nobody else on the machine.
constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;
constexpr gid_t SHARED_GROUP = 100;
constexpr uid_t STRANGER = 4321;

mode_t Umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

TEST(FileReplacement, ReplacesWhatCanBeReplacedKeepingTheMode) {
    struct Case {
        const char* name;
        // Puts something at the target; the mode expected afterwards.
        std::function<mode_t(const ScratchDirectory&, const std::string&)> prepare;
    };
    const mode_t fresh = 0666 & ~Umask();
    const Case cases[] = {
        {"missing", [&](const ScratchDirectory&, const std::string&) { return fresh; }},
        {"private file",
         [](const ScratchDirectory&, const std::string& target) {
             WriteText(target, "old");
             chmod(target.c_str(), 0600);
             return mode_t{0600};
         }},
        {"group file",
         [](const ScratchDirectory&, const std::string& target) {
             WriteText(target, "old");
             chmod(target.c_str(), 0640);
             return mode_t{0640};
         }},
        {"read-only file",
         [](const ScratchDirectory&, const std::string& target) {
             WriteText(target, "old");
             chmod(target.c_str(), 0444);
             return mode_t{0444};
         }},
        {"link",
         [&](const ScratchDirectory& scratch, const std::string& target) {
             const std::string other = scratch.Write("other", "other");
             chmod(other.c_str(), 0600);
             symlink(other.c_str(), target.c_str());
             return fresh;
         }},
        {"dangling link",
         [&](const ScratchDirectory& scratch, const std::string& target) {
             symlink((scratch / "nowhere").c_str(), target.c_str());
             return fresh;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string target = scratch / "a.png";
        const mode_t expected = c.prepare(scratch, target);
        const int files = std::max(FileCount(scratch.Path()), 1);
        Save(target, "new");
        EXPECT_EQ(Type(target), static_cast<mode_t>(S_IFREG));
        EXPECT_EQ(Content(target), "new");
        EXPECT_EQ(Permissions(target), expected);
        // No file left beside it; a link's target is untouched.
        EXPECT_EQ(FileCount(scratch.Path()), files);
        if (std::filesystem::exists(scratch / "other")) {
            EXPECT_EQ(Content(scratch / "other"), "other");
        }
    }
}

TEST(FileReplacement, ModesForNewAndPrivateFiles) {
    ScratchDirectory scratch;
    const std::string target = scratch.Write("a.res", "old");
    chmod(target.c_str(), 0644);
    Save(target, "private", SavedMode::PRIVATE);
    EXPECT_EQ(Permissions(target), 0600u);
    Save(target, "new", SavedMode::NEW);
    EXPECT_EQ(Permissions(target), 0666 & ~Umask());
    Save(target, "kept", SavedMode::KEPT);
    EXPECT_EQ(Permissions(target), 0666 & ~Umask());
    EXPECT_EQ(Content(target), "kept");
}

TEST(FileReplacement, AFailedWriteKeepsTheOldFile) {
    ScratchDirectory scratch;
    const std::string target = scratch.Write("a.mov", "old");
    EXPECT_EQ(MessageOf([&] {
                  ReplaceFile(target, [](FileOutputStream& out) {
                      Put(out, "half");
                      Error("Disk full");
                  });
              }),
              "Disk full");
    EXPECT_EQ(Content(target), "old");
    EXPECT_EQ(FileCount(scratch.Path()), 1);
}

TEST(FileReplacement, WritesIntoACharacterDevice) {
    ScratchDirectory scratch;
    const std::string device = scratch / "null";
    // A null device of our own: a mistaken rename replaces only this node.
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node here";
    Save(device, "new");
    EXPECT_EQ(Type(device), static_cast<mode_t>(S_IFCHR));
    EXPECT_EQ(FileCount(scratch.Path()), 1);
}

TEST(FileReplacement, RefusesFifosAndSocketsNamingThem) {
    ScratchDirectory scratch;
    const std::string fifo = scratch / "fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string socket_path = scratch / "socket.png";
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string folder = scratch / "folder";
    std::filesystem::create_directory(folder);

    struct Case {
        std::string target;
        std::string message;
        mode_t type;
    };
    const Case cases[] = {
        {fifo, "Cannot save over a FIFO: " + fifo, S_IFIFO},
        {socket_path, "Cannot save over a socket: " + socket_path, S_IFSOCK},
        {folder, "Cannot save over a directory: " + folder, S_IFDIR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf([&] { Save(c.target, "new"); }), c.message);
        EXPECT_EQ(Type(c.target), c.type);
    }
    EXPECT_EQ(FileCount(scratch.Path()), 3);
    close(socket);
}

TEST(FileReplacement, LongNamesStayWithinTheNameLimit) {
    ScratchDirectory scratch;
    for (const std::size_t length : {200u, 246u, 247u, 254u, 255u}) {
        SCOPED_TRACE(length);
        const std::string target = scratch / (std::string(length - 4, 'n') + ".png");
        WriteText(target, "old");
        Save(target, "new");
        EXPECT_EQ(Content(target), "new");
        EXPECT_EQ(FileCount(scratch.Path()), 1);
        std::filesystem::remove(target);
    }
}

TEST(FileReplacement, NamesAreCutAtCharacterBoundaries) {
    // "é" is two bytes: a cut inside it would leave half a character.
    const String name = "/f/" + std::string(10, 'a') + "\xc3\xa9\xc3\xa9";
    EXPECT_EQ(ReplacementName(name, ".XXXXXXXX", 20), "/f/" + std::string(10, 'a') + ".XXXXXXXX");
    EXPECT_EQ(ReplacementName(name, ".XXXXXXXX", 21), "/f/" + std::string(10, 'a') + "\xc3\xa9" + ".XXXXXXXX");
    EXPECT_EQ(ReplacementName(name, ".XXXXXXXX", 23), name + ".XXXXXXXX");
    EXPECT_EQ(ReplacementName("plain", ".X", 255), "plain.X");
}

TEST(FileReplacement, AFolderThatTakesNoNewFile) {
    ScratchDirectory scratch;
    chmod(scratch.Path().c_str(), 0755);
    const std::string folder = scratch / "ro";
    std::filesystem::create_directory(folder);
    const std::string target = folder + "/a.png";
    WriteText(target, "old");
    chmod(target.c_str(), 0666);
    const std::string fixed = folder + "/fixed.png";
    WriteText(fixed, "fixed");
    chmod(fixed.c_str(), 0444);
    // A link is replaced, never written through, also here.
    const std::string elsewhere = scratch.Write("elsewhere.png", "elsewhere");
    chmod(elsewhere.c_str(), 0666);
    const std::string link = folder + "/link.png";
    symlink(elsewhere.c_str(), link.c_str());
    chmod(folder.c_str(), 0555);

    const std::string result = testing::InChildWithoutCreate([&] {
        std::string messages;
        // A writable file: written in place.
        messages += MessageOf([&] { Save(target, "new"); }) + "\n";
        // A new name, and a file that cannot be written: the folder refused.
        messages += MessageOf([&] { Save(folder + "/b.png", "new"); }) + "\n";
        messages += MessageOf([&] { Save(fixed, "new"); }) + "\n";
        messages += MessageOf([&] { Save(link, "new"); }) + "\n";
        return messages;
    });
    EXPECT_EQ(result, "(no exception)\n"
                      "Could not make a new file in the folder " + folder + " to save " + folder +
                          "/b.png: Permission denied\n"
                          "Could not make a new file in the folder " + folder + " to save " + fixed +
                          ": Permission denied\n"
                          "Could not make a new file in the folder " + folder + " to save " + link +
                          ": Permission denied\n");
    EXPECT_EQ(Content(target), "new");
    EXPECT_EQ(Permissions(target), 0666u);
    EXPECT_EQ(Content(fixed), "fixed");
    EXPECT_EQ(Content(elsewhere), "elsewhere");
    EXPECT_EQ(Type(link), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(FileCount(folder), 3);
}

// A folder everybody may create and rename in, as studios set them up (0777,
// not sticky), in a folder that only this process writes.
std::string SharedFolder(const ScratchDirectory& scratch) {
    chmod(scratch.Path().c_str(), 0755);
    const std::string shared = scratch / "shared";
    std::filesystem::create_directory(shared);
    chmod(shared.c_str(), 0777);
    return shared;
}

// An old file of another user at path.
void WriteOldFile(const std::string& path, const std::string& text, Owner owner, mode_t mode) {
    WriteText(path, text);
    ASSERT_EQ(chown(path.c_str(), owner.user, owner.group), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// A save keeps the owner, group and mode of the file it replaces, as a save
// in place kept them: by giving them to the new file where the saver may,
// else by writing in place where the saver may write the file, else (a file
// the saver may not write, in a folder it may write) by rename, the new
// file the saver's.
TEST(FileReplacement, ASaveKeepsTheOwnerAndGroupWhereItCan) {
    NELO_REQUIRE_SUPERUSER();
    struct Case {
        const char* name;
        Owner before;
        mode_t mode;
        // Who saves: the superuser, or nobody in the shared group.
        bool superuser;
        Owner after;
    };
    const Case cases[] = {
        {"a member saves a group file", {NOBODY, SHARED_GROUP}, 0660, false, {NOBODY, SHARED_GROUP}},
        {"the superuser saves a user's file", {NOBODY, SHARED_GROUP}, 0640, true, {NOBODY, SHARED_GROUP}},
        {"a stranger's file that nobody may write: in place", {STRANGER, STRANGER}, 0666, false, {STRANGER, STRANGER}},
        {"a stranger's file that nobody may not write: by rename", {STRANGER, STRANGER}, 0644, false, {NOBODY, NOGROUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string shared = SharedFolder(scratch);
        const std::string target = shared + "/g.png";
        WriteOldFile(target, "old", c.before, c.mode);
        const auto save = [&] { return MessageOf([&] { Save(target, "new"); }); };
        const std::string result =
            c.superuser ? save() : testing::InChildAs({NOBODY, NOGROUP, {SHARED_GROUP}}, save);
        EXPECT_EQ(result, "(no exception)");
        EXPECT_EQ(Content(target), "new");
        EXPECT_EQ(OwnerOf(target), c.after);
        EXPECT_EQ(Permissions(target), c.mode);
        EXPECT_EQ(FileCount(shared), 1);
    }
}

// The user's extended attributes and the ACLs stay with the file.
TEST(FileReplacement, ASaveKeepsTheExtendedAttributes) {
    const auto scratch = testing::AttributeScratchDirectory();
    // The build tree, on the CI machine's disk, takes them there.
    if (!scratch && testing::MissingToolsFail()) FAIL() << "neither the temporary folder nor the build tree takes user attributes";
    if (!scratch) GTEST_SKIP() << "neither the temporary folder nor the build tree takes user attributes";
    const std::string target = scratch->Write("a.png", "old");
    chmod(target.c_str(), 0640);
    ASSERT_EQ(setxattr(target.c_str(), "user.comment", "key light", 9, 0), 0);
    ASSERT_EQ(setxattr(target.c_str(), "user.empty", "", 0, 0), 0);
    // An access ACL (version 2) that lets nobody read: owner rw, nobody r,
    // group r, mask r, others nothing.
    const auto entry = [](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        std::string bytes(8, '\0');
        std::memcpy(&bytes[0], &tag, 2);
        std::memcpy(&bytes[2], &permissions, 2);
        std::memcpy(&bytes[4], &id, 4);
        return bytes;
    };
    const std::uint32_t version = 2;
    const std::string acl = std::string(reinterpret_cast<const char*>(&version), 4) + entry(0x01, 6, ~0u) +
                            entry(0x02, 4, NOBODY) + entry(0x04, 4, ~0u) + entry(0x10, 4, ~0u) + entry(0x20, 0, ~0u);
    const bool acls = setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    const std::string acl_before = Attribute(target, "system.posix_acl_access");

    Save(target, "new");
    EXPECT_EQ(Content(target), "new");
    EXPECT_EQ(Attribute(target, "user.comment"), "key light");
    EXPECT_EQ(Attribute(target, "user.empty"), "");
    EXPECT_EQ(Permissions(target), 0640u);
    if (acls) {
        EXPECT_EQ(Attribute(target, "system.posix_acl_access"), acl_before);
    } else {
        std::cout << "(this file system takes no ACLs: they were not checked)\n";
    }
    EXPECT_EQ(FileCount(scratch->Path()), 1);
}

// A failure while writing in place says that the old file is lost, also
// before the writer wrote a byte: the file was emptied for it.
TEST(FileReplacement, AFailureInPlaceSaysTheOldFileIsCut) {
    ScratchDirectory scratch;
    chmod(scratch.Path().c_str(), 0755);
    const std::string folder = scratch / "closed";
    std::filesystem::create_directory(folder);
    const std::string target = folder + "/a.png";
    WriteText(target, "old content");
    chmod(target.c_str(), 0666);
    chmod(folder.c_str(), 0555);
    const std::string result = testing::InChildWithoutCreate([&] {
        std::string messages;
        const auto fail = [&](bool write_first) {
            try {
                ReplaceFile(target, [&](FileOutputStream& out) {
                    if (write_first) Put(out, "half");
                    Error("Disk full");
                });
            } catch (const Exception& failure) {
                for (const String& message : failure.Messages()) messages += message + "\n";
            }
        };
        fail(false);
        fail(true);
        return messages;
    });
    const std::string cut = target + " was written in place and is now cut: its old content is lost\n";
    EXPECT_EQ(result, "Disk full\n" + cut + "Disk full\n" + cut);
    EXPECT_EQ(Content(target), "half");
}

// Acts at a step of every save in this process until destroyed.
class StepHook {
public:
    explicit StepHook(std::function<void(FileReplacement::Step, const String&, int)> hook) {
        FileReplacement::SetStepHookForTesting(std::move(hook));
    }
    StepHook(const StepHook&) = delete;
    StepHook& operator=(const StepHook&) = delete;
    ~StepHook() { FileReplacement::SetStepHookForTesting(nullptr); }
};

uid_t OwnerOfDescriptor(int descriptor) {
    struct stat status {};
    fstat(descriptor, &status);
    return status.st_uid;
}

// A file that another user may write is written in place; when its owner
// swaps it, between the look and the write, for a link to the saver's own
// private file or for a fresh copy, the save is refused and neither the
// private file nor the copy is written or cut.
TEST(FileReplacement, AFileSwappedAfterTheLookIsNotWrittenInPlace) {
    NELO_REQUIRE_SUPERUSER();
    struct Case {
        const char* name;
        // Puts the swapped file at swap, in the child.
        std::function<void(const std::string& swap, const std::string& mine)> prepare;
        // What stays at the target's name.
        mode_t type;
    };
    const Case cases[] = {
        {"a link to the saver's private file",
         [](const std::string& swap, const std::string& mine) { symlink(mine.c_str(), swap.c_str()); }, S_IFLNK},
        {"a fresh copy", [](const std::string& swap, const std::string&) { WriteText(swap, "fresh copy"); },
         S_IFREG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string shared = SharedFolder(scratch);
        const std::string target = shared + "/a.png";
        WriteOldFile(target, "old picture", {STRANGER, STRANGER}, 0666);
        const std::string mine = shared + "/mine";
        const std::string swap = shared + "/swap";

        const std::string result = testing::InChildAs({NOBODY, NOGROUP, {}}, [&] {
            WriteText(mine, "private");
            chmod(mine.c_str(), 0600);
            bool in_place = false;
            const StepHook hook([&](FileReplacement::Step step, const String&, int descriptor) {
                if (step != FileReplacement::Step::LOOKED) return;
                in_place = descriptor < 0;
                c.prepare(swap, mine);
                std::rename(swap.c_str(), target.c_str());
            });
            std::string messages;
            try {
                Save(target, "new picture");
            } catch (const Exception& failure) {
                for (const String& message : failure.Messages()) messages += message + "\n";
            }
            return std::string(in_place ? "in place" : "by rename") + "\n" + messages + Content(mine);
        });
        // Nothing was cut, and no message says so.
        EXPECT_EQ(result, "in place\nCould not save " + target + ": the file changed while it was saved\nprivate");
        EXPECT_EQ(Content(mine), "private");
        EXPECT_EQ(Permissions(mine), 0600u);
        EXPECT_EQ(Type(target), c.type);
        if (c.type == S_IFREG) {
            EXPECT_EQ(Content(target), "fresh copy");
        }
    }
}

// The superuser's save over a user's file in a sticky folder keeps its owner
// and group. The new file is the superuser's until its content is written
// and is never opened again by name: swapped then for a link to a private
// file of the superuser, the private file keeps its content and mode.
TEST(FileReplacement, TheSuperuserGivesTheOwnerOnlyOnceTheContentIsWritten) {
    NELO_REQUIRE_SUPERUSER();
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "new file swapped for a link" : "plain save");
        ScratchDirectory scratch;
        chmod(scratch.Path().c_str(), 0755);
        const std::string sticky = scratch / "s";
        std::filesystem::create_directory(sticky);
        chmod(sticky.c_str(), 01777);
        const std::string target = sticky + "/a.png";
        WriteOldFile(target, "old", {NOBODY, NOGROUP}, 0644);
        const std::string secret = scratch.Write("secret", "secret");
        chmod(secret.c_str(), 0600);

        std::vector<uid_t> owners;
        const StepHook hook([&](FileReplacement::Step step, const String&, int descriptor) {
            owners.push_back(OwnerOfDescriptor(descriptor));
            if (step != FileReplacement::Step::WRITTEN || !swapped) return;
            const std::string name = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor));
            const std::string link = sticky + "/link";
            symlink(secret.c_str(), link.c_str());
            std::rename(link.c_str(), name.c_str());
        });
        EXPECT_EQ(MessageOf([&] { Save(target, "new picture"); }), "(no exception)");
        EXPECT_EQ(owners, (std::vector<uid_t>{0, 0}));
        EXPECT_EQ(Content(secret), "secret");
        EXPECT_EQ(Permissions(secret), 0600u);
        EXPECT_EQ(OwnerOf(secret), (Owner{0, 0}));
        if (!swapped) {
            EXPECT_EQ(Content(target), "new picture");
            EXPECT_EQ(OwnerOf(target), (Owner{NOBODY, NOGROUP}));
            EXPECT_EQ(Permissions(target), 0644u);
        }
        EXPECT_EQ(FileCount(sticky), 1);
    }
}

// Network file systems report a full quota at close: a save whose close
// fails names the target and the reason; by rename the old file stays
// whole, in place it is said to be cut.
TEST(FileReplacement, AFailedCloseFailsTheSave) {
    ScratchDirectory scratch;
    chmod(scratch.Path().c_str(), 0755);
    const std::string folder = scratch / "closed";
    std::filesystem::create_directory(folder);
    const std::string renamed = scratch.Write("renamed.res", "old");
    const std::string in_place = folder + "/in_place.res";
    WriteText(in_place, "old");
    chmod(in_place.c_str(), 0666);
    chmod(folder.c_str(), 0555);
    const auto save = [](const std::string& target) {
        FailWrittenFileClosesForTesting(EDQUOT);
        std::string messages;
        try {
            Save(target, "new");
        } catch (const Exception& failure) {
            for (const String& message : failure.Messages()) messages += message + "\n";
        }
        FailWrittenFileClosesForTesting(0);
        return messages;
    };
    EXPECT_EQ(save(renamed), "Could not write all data: " + renamed + ": Disk quota exceeded\n");
    EXPECT_EQ(Content(renamed), "old");
    EXPECT_EQ(FileCount(scratch.Path()), 2);
    EXPECT_EQ(testing::InChildWithoutCreate([&] { return save(in_place); }),
              "Could not write all data: " + in_place + ": Disk quota exceeded\n" + in_place +
                  " was written in place and is now cut: its old content is lost\n");
}

ino_t Inode(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    return status.st_ino;
}

// Who saves, in a child: nobody as a member of the shared group, such a
// member whose server refuses groups, root refused owners with an errno, or
// root of a user namespace.
using testing::Saver;

Saver MemberOfTheSharedGroup() {
    return [](const std::function<std::string()>& save) {
        return testing::InChildAs({NOBODY, NOGROUP, {SHARED_GROUP}}, save);
    };
}

Saver MemberRefusedGroups() {
    return [](const std::function<std::string()>& save) {
        return MemberOfTheSharedGroup()([&] {
            fchown_refusals.group = EPERM;
            return save();
        });
    };
}

Saver RootRefusedOwners(int error) {
    return [error](const std::function<std::string()>& save) {
        return testing::InChild([&] {
            fchown_refusals.owner = error;
            return save();
        });
    };
}

Saver RootOfAUserNamespace() { return testing::InUserNamespaceAs(testing::NamespaceUser::ROOT); }

// A file system may refuse the new file the group or the owner of the file
// it replaces. A group that the saver's groups allow may be refused by a
// server, or in a user namespace that does not map it: it is tried on the
// empty new file, and refused, the save goes in place before anything is
// written. The owner, which root gives once the content is written, is
// refused to root squashed by a server, or in a user namespace where a
// colleague is not mapped: the written new file is then copied in place and
// removed. Either way the file keeps its owner, group, mode and inode.
TEST(FileReplacement, AGroupOrOwnerThatTheFileSystemRefusesSavesInPlace) {
    NELO_REQUIRE_SUPERUSER();
    struct Case {
        const char* name;
        Owner before;
        mode_t mode;
        Saver saver;
    };
    const Case cases[] = {
        {"group: the user's own file of a supplementary group, the server refusing groups", {NOBODY, SHARED_GROUP},
         0664, MemberRefusedGroups()},
        {"group: root of a user namespace, its own file of an unmapped group", {0, STRANGER}, 0664,
         RootOfAUserNamespace()},
        {"owner: root of a user namespace, a colleague's picture", {STRANGER, 0}, 0666, RootOfAUserNamespace()},
        // Where the namespace maps the id that unmapped ones show (65534),
        // they look like the saver's own.
        {"group: nobody mapped to its own id, its own file of an unmapped group", {NOBODY, SHARED_GROUP}, 0664,
         testing::InUserNamespaceAs(testing::NamespaceUser::OWN_ID)},
        {"owner: nobody mapped to its own id, a colleague's picture of its group", {STRANGER, NOGROUP}, 0666,
         testing::InUserNamespaceAs(testing::NamespaceUser::OWN_ID)},
        {"owner: root refused it as a user namespace refuses it", {NOBODY, NOGROUP}, 0666, RootRefusedOwners(EINVAL)},
        {"owner: root squashed by the server", {NOBODY, NOGROUP}, 0666, RootRefusedOwners(EPERM)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string shared = SharedFolder(scratch);
        const std::string target = shared + "/a.png";
        WriteOldFile(target, "old", c.before, c.mode);
        const ino_t inode = Inode(target);
        const std::string result = c.saver([&] { return MessageOf([&] { Save(target, "new picture"); }); });
        if (!testing::RanInUserNamespace(result)) continue;
        EXPECT_EQ(result, "(no exception)");
        EXPECT_EQ(Content(target), "new picture");
        EXPECT_EQ(OwnerOf(target), c.before);
        EXPECT_EQ(Permissions(target), c.mode);
        EXPECT_EQ(Inode(target), inode);
        EXPECT_EQ(FileCount(shared), 1);
    }
}

// The copy in place after a refused owner goes through the checked open in
// place. When it fails, the message says the old file is cut where it was,
// and names the new file, which is kept with the whole new content; a link
// put at the target is not followed.
TEST(FileReplacement, AFailedCopyInPlaceKeepsTheNewFile) {
    NELO_REQUIRE_SUPERUSER();
    struct Case {
        const char* name;
        // Acts once the content is written, before the owner is tried.
        std::function<void(const std::string& target, const std::string& secret)> written;
        // The first message, which the copy's failure gives.
        std::function<std::string(const std::string& target)> failure;
        bool cut;
    };
    const Case cases[] = {
        {"the close of the file written in place fails",
         [](const std::string&, const std::string&) { FailWrittenFileClosesForTesting(EDQUOT); },
         [](const std::string& target) { return "Could not write all data: " + target + ": Disk quota exceeded"; },
         true},
        {"the target swapped for a link to root's private file",
         [](const std::string& target, const std::string& secret) {
             const std::string link = target + ".link";
             symlink(secret.c_str(), link.c_str());
             std::rename(link.c_str(), target.c_str());
         },
         [](const std::string& target) { return "Could not save " + target + ": the file changed while it was saved"; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string shared = SharedFolder(scratch);
        const std::string target = shared + "/a.png";
        WriteOldFile(target, "old", {NOBODY, NOGROUP}, 0666);
        const std::string secret = scratch.Write("secret", "secret");
        chmod(secret.c_str(), 0600);
        const std::string result = RootRefusedOwners(EINVAL)([&] {
            const StepHook hook([&](FileReplacement::Step step, const String&, int) {
                if (step == FileReplacement::Step::WRITTEN) c.written(target, secret);
            });
            std::string messages;
            try {
                Save(target, "new picture");
            } catch (const Exception& failure) {
                for (const String& message : failure.Messages()) messages += message + "\n";
            }
            return messages;
        });
        std::string kept;
        for (const auto& entry : std::filesystem::directory_iterator(shared))
            if (entry.path() != target) kept = entry.path();
        ASSERT_FALSE(kept.empty());
        std::string expected = c.failure(target) + "\n";
        if (c.cut) expected += target + " was written in place and is now cut: its old content is lost\n";
        expected += "The new content of " + target + " is kept in " + kept + "\n";
        // A target swapped before the copy was never cut, though its name
        // now leads to a file of another size and time.
        EXPECT_EQ(result, expected);
        EXPECT_EQ(Content(kept), "new picture");
        EXPECT_EQ(Permissions(kept), 0600u);
        EXPECT_EQ(Content(secret), "secret");
        EXPECT_EQ(Permissions(secret), 0600u);
        EXPECT_EQ(FileCount(shared), 2);
    }
}

// A new file in a folder with a default ACL gets what a plain create of its
// mode gives there: the umask plays no part, and others get no more than
// the folder allows. A file replaced there keeps its own ACL.
TEST(FileReplacement, ANewFileGetsWhatAPlainCreateGivesInItsFolder) {
    using testing::AclBytes;
    struct Case {
        const char* name;
        std::string default_acl;
        SavedMode mode;
        // The mode of the plain create it matches.
        mode_t created;
    };
    const std::string minimal =
        AclBytes({{testing::ACL_OWNER, 7}, {testing::ACL_OWNING_GROUP, 5}, {testing::ACL_OTHERS, 0}});
    const Case cases[] = {
        {"a new file", testing::StudioDefaultAcl(), SavedMode::KEPT, 0666},
        {"a new file, new mode asked", testing::StudioDefaultAcl(), SavedMode::NEW, 0666},
        {"a private file", testing::StudioDefaultAcl(), SavedMode::PRIVATE, 0600},
        {"a default ACL without a mask", minimal, SavedMode::KEPT, 0666},
        {"a private file, no mask", minimal, SavedMode::PRIVATE, 0600},
        {"a private file where new files are not their owner's to write",
         AclBytes({{testing::ACL_OWNER, 5}, {testing::ACL_OWNING_GROUP, 5}, {testing::ACL_OTHERS, 0}}),
         SavedMode::PRIVATE, 0600},
    };
    const testing::ScopedUmask umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = testing::DefaultAclFolder::Make(c.default_acl);
        NELO_REQUIRE_ACL_FOLDER(folder);
        const std::string target = *folder / "a.res";
        Save(target, "new", c.mode);
        EXPECT_EQ(Content(target), "new");
        EXPECT_EQ(testing::PermissionsOf(target), testing::CreatedPermissions(folder->Path(), c.created));
        EXPECT_EQ(FileCount(folder->Path()), 1);
    }

    const auto folder = testing::DefaultAclFolder::Make(testing::StudioDefaultAcl());
    NELO_REQUIRE_ACL_FOLDER(folder);
    const std::string target = *folder / "b.res";
    WriteText(target, "old");
    const std::string own = AclBytes({{testing::ACL_OWNER, 6},
                                      {testing::ACL_USER, 4, NOBODY},
                                      {testing::ACL_OWNING_GROUP, 4},
                                      {testing::ACL_MASK, 4},
                                      {testing::ACL_OTHERS, 0}});
    ASSERT_EQ(setxattr(target.c_str(), "system.posix_acl_access", own.data(), own.size(), 0), 0);
    const testing::FilePermissions before = testing::PermissionsOf(target);
    Save(target, "new");
    EXPECT_EQ(testing::PermissionsOf(target), before);
    EXPECT_EQ(testing::PermissionsOf(target).acl, own);
}

// A new file in a folder whose default ACL names users and groups that a
// user namespace does not map gets what a plain create gives there, saved
// by the root of such a namespace or by a user mapped to its own id, and
// also where the folder is named through a link: the ACL is the one the
// kernel gave at the create, and only the mode is set. The two files are
// alike again from outside the namespace, where the ids are the real ones.
TEST(FileReplacement, ANewFileIsMadeAsAPlainCreateInAUserNamespaceAndThroughALink) {
    struct Case {
        const char* name;
        SavedMode mode;
        mode_t created;
    };
    for (const Case& c : {Case{"a new file", SavedMode::KEPT, 0666}, Case{"a new mode asked", SavedMode::NEW, 0666},
                          Case{"a private file", SavedMode::PRIVATE, 0600}}) {
        SCOPED_TRACE(c.name);
        testing::ExpectNewFilesMadeAsPlainCreates(
            "a.res", c.created, [&](const std::string& path) { Save(path, "new", c.mode); },
            [](const std::string& path) { EXPECT_EQ(Content(path), "new"); });
    }
}

// A file without an ACL in a folder with a default ACL (moved into the
// share, or its ACL taken away) keeps its lack of one through a save, and
// exactly its mode: the ACL the new file took from the folder is removed.
TEST(FileReplacement, AFileWithoutAnAclSavedOverStaysWithoutOne) {
    for (const mode_t mode : {0640, 0660, 0600, 0644}) {
        SCOPED_TRACE(mode);
        const auto folder = testing::DefaultAclFolder::Make(testing::StudioDefaultAcl());
        NELO_REQUIRE_ACL_FOLDER(folder);
        const std::string target = *folder / "a.res";
        WriteText(target, "old");
        // As setfacl -b does.
        ASSERT_EQ(removexattr(target.c_str(), "system.posix_acl_access"), 0);
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        Save(target, "new");
        EXPECT_EQ(Content(target), "new");
        EXPECT_EQ(testing::PermissionsOf(target), (testing::FilePermissions{mode, ""}));
        EXPECT_EQ(FileCount(folder->Path()), 1);
    }
}

// A colleague's file in a folder with a default ACL, which a saver may not
// write, is replaced by rename, the new file then the saver's: a member of
// the file's named group whose entry the mask limits to reading, or root of
// a user namespace that maps neither the file's owner nor its group. The
// new file took the folder's ACL at its create, as the file did, and has
// the file's mode: where the file had an ACL the two are alike again, as
// seen from outside the namespace, and the colleague, named in the ACL,
// still reads the new file; where the file had none, the new file has none.
TEST(FileReplacement, ByRenameAFileKeepsItsModeAndItsAclOrItsLackOfOne) {
    NELO_REQUIRE_SUPERUSER();
    const Saver member = MemberOfTheSharedGroup();
    const testing::ChildUser colleague{STRANGER, STRANGER, {}};
    struct Case {
        const char* name;
        Saver saver;
        Owner saved_by;
        mode_t mode;
        // Whether the colleague's file keeps the ACL it took from the folder.
        bool acl;
    };
    const Case cases[] = {
        {"a member of users over a colleague's file with an ACL", member, {NOBODY, NOGROUP}, 0640, true},
        {"a member of users over a colleague's file without an ACL", member, {NOBODY, NOGROUP}, 0640, false},
        {"root of a user namespace over a colleague's file with an ACL", RootOfAUserNamespace(),
         {geteuid(), getegid()}, 0644, true},
        {"root of a user namespace over a colleague's file without an ACL", RootOfAUserNamespace(),
         {geteuid(), getegid()}, 0644, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = testing::DefaultAclFolder::Make(testing::StudioDefaultAcl());
        NELO_REQUIRE_ACL_FOLDER(folder);
        const std::string target = *folder / "a.png";
        // Made by the colleague as any writer makes a file, then its mode
        // changed (as chmod and setfacl -b do).
        ASSERT_EQ(testing::InChildAs(colleague, [&] { return MessageOf([&] { WriteText(target, "old"); }); }),
                  "(no exception)");
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        if (!c.acl) {
            ASSERT_EQ(removexattr(target.c_str(), "system.posix_acl_access"), 0);
        }
        const testing::FilePermissions before = testing::PermissionsOf(target);
        ASSERT_EQ(before.acl.empty(), !c.acl);
        const ino_t inode = Inode(target);

        const std::string said = c.saver([&] { return MessageOf([&] { Save(target, "new picture"); }); });
        if (!testing::RanInUserNamespace(said)) continue;
        EXPECT_EQ(said, "(no exception)");
        EXPECT_EQ(Content(target), "new picture");
        EXPECT_NE(Inode(target), inode);
        EXPECT_EQ(OwnerOf(target), c.saved_by);
        EXPECT_EQ(testing::PermissionsOf(target), before);
        EXPECT_EQ(FileCount(folder->Path()), 1);
        if (c.acl) {
            EXPECT_EQ(testing::InChildAs(colleague, [&] { return Content(target); }), "new picture");
        }
    }
}

}  // namespace
}  // namespace Nelo
