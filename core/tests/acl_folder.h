#pragma once
// Folders with a default ACL, as studios share them, and what a plain create
// gives a file there: for tests of saves into them.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>

#include "core/tests/outside_tools.h"
#include "core/tests/scratch_directory.h"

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

// What open(O_CREAT, mode) gives a file made in folder, under the umask of
// the moment; the file is removed again.
inline FilePermissions CreatedPermissions(const std::string& folder, mode_t mode) {
    const std::string path = folder + "/.plain_create";
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor < 0) return {0, "(could not create)"};
    close(descriptor);
    const FilePermissions permissions = PermissionsOf(path);
    unlink(path.c_str());
    return permissions;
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

// A folder "shared" in a scratch directory, with the default ACL given: under
// the temporary directory or, failing that, the build directory; null where
// neither file system takes ACLs.
class DefaultAclFolder {
public:
    static std::unique_ptr<DefaultAclFolder> Make(const std::string& acl) {
        for (const char* parent : {"", NELO_BINARY_DIR}) {
            auto folder = std::unique_ptr<DefaultAclFolder>(new DefaultAclFolder(parent));
            if (folder->scratch_.Valid() && std::filesystem::create_directory(folder->path_) &&
                setxattr(folder->path_.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) == 0)
                return folder;
        }
        return nullptr;
    }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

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
