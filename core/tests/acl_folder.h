#pragma once
// Folders with a default ACL, as studios share them, and what a plain create
// gives a file there: for tests of saves into them, by this process or in a
// user namespace, into the folder or through a link to it.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/tests/outside_tools.h"
#include "core/tests/scratch_directory.h"
#include "core/tests/user_namespace.h"

namespace Nelo::testing {

// An entry of an ACL in the form of its extended attribute: tag,
// permissions and identifier, little-endian.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id = ~0u;
};

constexpr std::uint16_t ACL_OWNER = 0x01, ACL_USER = 0x02, ACL_OWNING_GROUP = 0x04, ACL_GROUP = 0x08,
                        ACL_MASK = 0x10, ACL_OTHERS = 0x20;

// The bytes of the extended attribute holding the entries (version 2).
inline std::string AclBytes(std::initializer_list<AclEntry> entries) {
    const auto little = [](std::uint32_t value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i) & 0xFF);
        return text;
    };
    std::string bytes = little(2, 4);
    for (const AclEntry& entry : entries)
        bytes += little(entry.tag, 2) + little(entry.permissions, 2) + little(entry.id, 4);
    return bytes;
}

// u::rwx,g::r-x,g:users:rwx,u:4321:rw-,m::rwx,o::--- in the order the
// kernel keeps.
inline std::string StudioDefaultAcl() {
    return AclBytes({{ACL_OWNER, 7}, {ACL_USER, 6, 4321}, {ACL_OWNING_GROUP, 5}, {ACL_GROUP, 7, 100}, {ACL_MASK, 7},
                     {ACL_OTHERS, 0}});
}

// What a file has of permissions: its mode and its access ACL, "" when it
// has none.
struct FilePermissions {
    mode_t mode;
    std::string acl;
    bool operator==(const FilePermissions&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const FilePermissions& permissions) {
    out << std::oct << permissions.mode << std::dec << " [";
    const std::string& acl = permissions.acl;
    for (std::size_t at = 4; at + 8 <= acl.size(); at += 8) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(acl[at + i])); };
        const unsigned tag = byte(0) | byte(1) << 8;
        const unsigned id = byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
        const char* name = tag == ACL_OWNER || tag == ACL_USER ? "u"
                           : tag == ACL_MASK             ? "m"
                           : tag == ACL_OTHERS           ? "o"
                                                         : "g";
        out << name << ":" << (tag == ACL_USER || tag == ACL_GROUP ? std::to_string(id) : "") << ":"
            << (byte(2) & 4 ? 'r' : '-') << (byte(2) & 2 ? 'w' : '-') << (byte(2) & 1 ? 'x' : '-') << " ";
    }
    return out << "]";
}

inline FilePermissions PermissionsOf(const std::string& path) {
    struct stat status {};
    lstat(path.c_str(), &status);
    char acl[512];
    const ssize_t size = lgetxattr(path.c_str(), "system.posix_acl_access", acl, sizeof acl);
    return {status.st_mode & 07777, size < 0 ? std::string() : std::string(acl, static_cast<std::size_t>(size))};
}

// Makes a file at path as open(O_CREAT, mode) does, under the umask of the
// moment; false when it could not.
inline bool PlainCreate(const std::string& path, mode_t mode) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor < 0) return false;
    close(descriptor);
    return true;
}

// What open(O_CREAT, mode) gives a file made in folder, under the umask of
// the moment; the file is removed again.
inline FilePermissions CreatedPermissions(const std::string& folder, mode_t mode) {
    const std::string path = folder + "/.plain_create";
    if (!PlainCreate(path, mode)) return {0, "(could not create)"};
    const FilePermissions permissions = PermissionsOf(path);
    unlink(path.c_str());
    return permissions;
}

// Has the saver save a new file at path (save gives its message) and make a
// plain create of mode at plain, beside it: gives what the save said and,
// where the two files differ as the saver sees them, how. Both files are
// kept, for the caller to compare again as this process sees them.
inline std::string SaveBesidePlainCreate(const Saver& saver, const std::string& path, const std::string& plain,
                                         mode_t mode, const std::function<std::string()>& save) {
    return saver([&] {
        std::ostringstream said;
        said << save();
        if (!PlainCreate(plain, mode)) return said.str() + "; no plain create at " + plain;
        const FilePermissions saved = PermissionsOf(path), created = PermissionsOf(plain);
        if (saved != created) said << "; saved " << saved << ", plain create " << created;
        return said.str();
    });
}

// Sets the umask for a scope and puts the old one back.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
    ~ScopedUmask() { umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

// How a save names the folder: itself, or a symbolic link beside it, as a
// "current" link to a version's folder or a home's link to a share.
enum class FolderPath { ITSELF, RELATIVE_LINK, ABSOLUTE_LINK };

// A folder "shared" in a scratch directory, with the default ACL given, that
// everybody may write into, as studios share them (mode 0777): under the
// temporary directory or, failing that, the build directory; null where
// neither file system takes ACLs.
class DefaultAclFolder {
public:
    static std::unique_ptr<DefaultAclFolder> Make(const std::string& acl) {
        for (const char* parent : {"", NELO_BINARY_DIR}) {
            auto folder = std::unique_ptr<DefaultAclFolder>(new DefaultAclFolder(parent));
            if (folder->scratch_.Valid() && chmod(folder->scratch_.Path().c_str(), 0755) == 0 &&
                std::filesystem::create_directory(folder->path_) && chmod(folder->path_.c_str(), 0777) == 0 &&
                setxattr(folder->path_.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) == 0)
                return folder;
        }
        return nullptr;
    }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // The folder's path as a save names it; a link is made beside the
    // folder the first time it is asked for.
    std::string Through(FolderPath path) const {
        if (path == FolderPath::ITSELF) return path_;
        const bool relative = path == FolderPath::RELATIVE_LINK;
        const std::string link = scratch_ / (relative ? "current" : "share");
        if (!std::filesystem::is_symlink(link))
            std::filesystem::create_directory_symlink(relative ? "shared" : path_, link);
        return link;
    }

private:
    explicit DefaultAclFolder(const std::string& parent) : scratch_(parent), path_(scratch_ / "shared") {}
    ScratchDirectory scratch_;
    std::string path_;
};

}  // namespace Nelo::testing

// A test of saves into a folder with a default ACL skips where the file
// system takes none, and fails so on a CI machine.
#define NELO_REQUIRE_ACL_FOLDER(folder)                                                   \
    if (folder) {                                                                         \
    } else if (::Nelo::testing::MissingToolsFail())                                       \
        FAIL() << "neither the temporary folder nor the build tree takes default ACLs";   \
    else                                                                                  \
        GTEST_SKIP() << "neither the temporary folder nor the build tree takes default ACLs"

namespace Nelo::testing {

// A way of saving a new file that must give what a plain create gives: who
// saves, and how the save names the folder.
struct NewFileWay {
    const char* name;
    Saver saver;
    FolderPath path;
};

// In a rootless container, whose user namespace maps none of the users and
// groups the studio's default ACL names, and through links to the folder.
inline std::vector<NewFileWay> NewFileWays() {
    const Saver root = InUserNamespaceAs(NamespaceUser::ROOT);
    return {
        {"root of a user namespace", root, FolderPath::ITSELF},
        {"a user mapped to its own id", InUserNamespaceAs(NamespaceUser::OWN_ID), FolderPath::ITSELF},
        {"through a relative link", ThisProcess(), FolderPath::RELATIVE_LINK},
        {"through an absolute link", ThisProcess(), FolderPath::ABSOLUTE_LINK},
        {"root of a user namespace through a relative link", root, FolderPath::RELATIVE_LINK},
    };
}

// Has save save a new file of the name, given its path, into a fresh folder
// with the studio's default ACL, once each way, beside a plain create of
// mode, under umask 022 (with which the mode of a new file in a folder
// without a default ACL differs from the plain create's). The save must
// succeed, and the file must have the plain create's permissions as the
// saver sees them and again as this process does, where the ids unmapped
// in a namespace are the real ones; then check looks at what was saved.
inline void ExpectNewFilesMadeAsPlainCreates(const std::string& name, mode_t mode,
                                             const std::function<void(const std::string& path)>& save,
                                             const std::function<void(const std::string& path)>& check) {
    const ScopedUmask umask(022);
    for (const NewFileWay& way : NewFileWays()) {
        SCOPED_TRACE(way.name);
        const auto folder = DefaultAclFolder::Make(StudioDefaultAcl());
        NELO_REQUIRE_ACL_FOLDER(folder);
        const std::string through = folder->Through(way.path);
        const std::string path = through + "/" + name, plain = through + "/plain";
        const std::string said =
            SaveBesidePlainCreate(way.saver, path, plain, mode, [&] { return MessageOf([&] { save(path); }); });
        if (!RanInUserNamespace(said)) continue;
        EXPECT_EQ(PermissionsOf(path), PermissionsOf(plain));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder->Path()), {}), 2);
        EXPECT_EQ(said, "(no exception)");
        if (said == "(no exception)") check(path);
    }
}

}  // namespace Nelo::testing
