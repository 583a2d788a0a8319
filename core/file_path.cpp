/*
 * Every path function finds the last '/' and cuts around it. Extension measures from the base
 * name's start, so a dot in a directory name never counts. WithoutExtension and ReplaceExtension
 * are built on Extension. FilePath holds copies of the directory names, and Find and Contains try
 * each join against the file system in list order.
 */
#include "core/file_path.h"

#include "core/errors.h"
#include "core/file_system.h"

namespace Nelo {

namespace {

// The position just after the last '/', or 0.
std::size_t BaseStart(const String& path) {
    std::size_t slash = path.rfind('/');
    return slash == String::npos ? 0 : slash + 1;
}

}  // namespace

String JoinPath(const String& a, const String& b) {
    // JoinPath("lib", "/etc/x") gives "/etc/x". JoinPath("", "x") gives "x". JoinPath("a/", "b")
    // gives "a//b", since no slash is merged.
    if (a.empty() || (!b.empty() && b[0] == '/')) return b;
    if (b.empty()) return a;
    return a + "/" + b;
}

String BaseName(const String& path) { return path.substr(BaseStart(path)); }

String DirName(const String& path) {
    std::size_t slash = path.rfind('/');
    // "/etc" gives the empty text rather than "/", and "a/" gives "a".
    if (slash == String::npos || slash == 0) return String();
    return path.substr(0, slash);
}

String Extension(const String& path) {
    std::size_t start = BaseStart(path);
    std::size_t dot = path.rfind('.');
    // For "dir.v2/file" the only dot comes before the base name, so the result is empty. For
    // ".bashrc" the dot is at the start, not before it, so the whole base name ".bashrc" is the
    // extension.
    if (dot == String::npos || dot < start) return String();
    return path.substr(dot);
}

String Stem(const String& path) {
    String base = BaseName(path);
    // Without a dot, npos keeps the whole base name. ".bashrc" gives an empty stem, which matches
    // Extension.
    return base.substr(0, base.rfind('.'));
}

// For "a/b.tar.gz" the extension ".gz" has 3 characters, so the result is "a/b.tar".
String WithoutExtension(const String& path) { return path.substr(0, path.size() - Extension(path).size()); }

String ReplaceExtension(const String& path, const String& extension) { return WithoutExtension(path) + extension; }

JoinedPath::JoinedPath(const String& a, const String& b) : String(JoinPath(a, b)) {}

JoinedPath::JoinedPath(const String& a, const String& b, const String& c) : String(JoinPath(JoinPath(a, b), c)) {}

JoinedPath::JoinedPath(const String& a, const String& b, const String& c, const String& d)
    : String(JoinPath(JoinPath(JoinPath(a, b), c), d)) {}

FilePath::FilePath(const Strings& directories) {
    // Strings yields pointers, and null entries are skipped.
    for (const String* directory : directories)
        if (directory) Add(*directory);
}

FilePath::FilePath(const std::vector<String>& directories) {
    for (const String& directory : directories) Add(directory);
}

FilePath::FilePath(const FilePath& other) : FilePath(other.directories_) {}

FilePath& FilePath::operator=(const FilePath& other) {
    if (this != &other) {
        // The other list is fully copied before anything is replaced, so a throw while copying
        // leaves this list as it was.
        FilePath copy(other);
        directories_ = std::move(copy.directories_);
    }
    return *this;
}

FilePath::~FilePath() = default;

FilePath FilePath::FromText(const String& text) {
    FilePath path;
    SplitInto(text, path.directories_, ":", false, false);
    return path;
}

void FilePath::Add(const String& directory) { directories_.AppendCopy(directory); }

String FilePath::Find(const String& name, const OnMissing& on_missing) const {
    // "../x" and ".hidden" are searched along the path here, but Contains checks them only
    // relative to the current directory.
    if (name == "." || name.starts_with("./") || name.starts_with("/")) return name;
    for (const String* directory : directories_) {
        String candidate = JoinPath(*directory, name);
        if (Exists(candidate)) return candidate;
    }
    // Error does not return, so the empty text is returned only when the policy does not raise.
    if (on_missing == RAISE_ERROR) Error("File not found in path: %s", name.c_str());
    return String();
}

bool FilePath::Contains(const String& name) const {
    if (name.starts_with(".") || name.starts_with("/")) return Exists(name);
    for (const String* directory : directories_)
        if (Exists(JoinPath(*directory, name))) return true;
    return false;
}

}  // namespace Nelo
