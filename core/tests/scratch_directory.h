#pragma once
// A fresh directory for one test, removed with everything in it afterwards.

#include <stdlib.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace Nelo::testing {

class ScratchDirectory {
public:
    // Under TMPDIR (or /tmp), or under the given parent.
    explicit ScratchDirectory(std::string parent = "") {
        if (parent.empty()) {
            const char* temp = getenv("TMPDIR");
            parent = temp && *temp ? temp : "/tmp";
        }
        std::string pattern = parent + "/nelo_test_XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDirectory() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool Valid() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes a file of the given content and returns its path.
    std::string Write(const std::string& name, const std::string& content) const {
        std::string file = *this / name;
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    // Whether files here take extended attributes of the user namespace.
    bool SupportsUserAttributes() const {
        std::string probe = Write(".attribute_probe", "");
        bool supported = setxattr(probe.c_str(), "user.nelo_probe", "1", 1, 0) == 0;
        std::filesystem::remove(probe);
        return supported;
    }

private:
    std::string path_;
};

}  // namespace Nelo::testing
