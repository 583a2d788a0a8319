#pragma once
// Path texts and search paths. '/' is the only separator and nothing is
// normalised: doubled slashes, "." and ".." stay as written.

#include <vector>

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

// b when b is absolute or a is empty; a when b is empty; else a + '/' + b.
String JoinPath(const String& a, const String& b);
// The text after the last '/' (empty for a path ending in '/').
String BaseName(const String& path);
// The text before the last '/'; empty when there is none or it is the first character.
String DirName(const String& path);
// From the base name's last '.' to its end, dot included; empty without one.
String Extension(const String& path);
// The base name without its extension.
String Stem(const String& path);
// The path without its extension, the directory part kept as written, so that
// WithoutExtension(p) + Extension(p) == p.
String WithoutExtension(const String& path);
// The caller supplies the dot.
String ReplaceExtension(const String& path, const String& extension);

// Two to four parts joined left to right with JoinPath.
class JoinedPath : public String {
public:
    JoinedPath(const String& a, const String& b);
    JoinedPath(const String& a, const String& b, const String& c);
    JoinedPath(const String& a, const String& b, const String& c, const String& d);
};

// An ordered list of directories in which a file is found by name; the first
// directory that holds it wins.
class FilePath {
public:
    FilePath() = default;
    explicit FilePath(const Strings& directories);
    explicit FilePath(const std::vector<String>& directories);
    FilePath(const FilePath& other);
    FilePath& operator=(const FilePath& other);
    FilePath(FilePath&&) = default;
    FilePath& operator=(FilePath&&) = default;
    virtual ~FilePath();

    // The parts between ':' characters, empty parts dropped.
    static FilePath FromText(const String& text);

    void Add(const String& directory);
    const Strings& Directories() const { return directories_; }

    // "." and names beginning with "./" or "/" come back unchanged, unchecked.
    // Otherwise the first existing join of a directory and the name; when none
    // exists, "File not found in path: " + name under RAISE_ERROR, else the empty text.
    String Find(const String& name, const OnMissing& on_missing = RAISE_ERROR) const;
    // Names beginning with '.' or '/' are looked for relative to the current
    // directory only; others along the path.
    bool Contains(const String& name) const;

private:
    Strings directories_;
};

}  // namespace Nelo
