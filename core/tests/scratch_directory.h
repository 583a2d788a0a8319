#pragma once
// A fresh directory for one test, removed with everything in it afterwards.

#include <stdlib.h>
#include <unistd.h>
#include <sys/xattr.h>

#include <clocale>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

#include "core/errors.h"

namespace Nelo::testing {

// The message of the exception that action raises, or "(no exception)".
inline std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no exception)";
}

// Sets or unsets an environment variable for one scope and puts it back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        const char* old = getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    bool had_;
    std::string old_;
};

// Selects a locale of the C library for one scope and puts the old one back.
// Active() is false when the locale is not installed.
class ScopedLocale {
public:
    ScopedLocale(int category, const char* name) : category_(category), previous_(setlocale(category, nullptr)) {
        active_ = setlocale(category, name) != nullptr;
    }
    ~ScopedLocale() { setlocale(category_, previous_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool Active() const { return active_; }

private:
    int category_;
    std::string previous_;
    bool active_ = false;
};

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

// Makes a directory the current one for a scope and goes back afterwards.
class CurrentDirectoryChange {
public:
    explicit CurrentDirectoryChange(const std::string& directory) {
        if (getcwd(previous_, sizeof previous_) && chdir(directory.c_str()) == 0) changed_ = true;
    }
    ~CurrentDirectoryChange() {
        if (changed_ && chdir(previous_) != 0) abort();
    }
    CurrentDirectoryChange(const CurrentDirectoryChange&) = delete;
    CurrentDirectoryChange& operator=(const CurrentDirectoryChange&) = delete;
    bool Changed() const { return changed_; }

private:
    char previous_[4096] = {};
    bool changed_ = false;
};

// A scratch directory that takes user extended attributes: under the
// temporary directory or, failing that, the build directory; null when neither does.
inline std::unique_ptr<ScratchDirectory> AttributeScratchDirectory() {
    for (const char* parent : {"", NELO_BINARY_DIR}) {
        auto scratch = std::make_unique<ScratchDirectory>(parent);
        if (scratch->Valid() && scratch->SupportsUserAttributes()) return scratch;
    }
    return nullptr;
}

}  // namespace Nelo::testing
