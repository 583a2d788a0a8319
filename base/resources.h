#pragma once
// The key/value tree in which the system keeps state: an ordered list of
// entries with an index by key. Keys may be paths of names joined by "->".

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "base/mime_object.h"
#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class InputStream;
class Log;
class Memory;
class OutputStream;
class FileOutputStream;

class Resources {
public:
    Resources();
    Resources(const Resources& other);
    // Loads the resource file at path; a missing file fails.
    explicit Resources(const String& path);
    // Reads the structured text; the flag only tells this from the path form.
    Resources(const String& text, bool from_text);
    virtual ~Resources();
    // Leaves the tree unchanged when other is the tree itself.
    Resources& operator=(const Resources& other);

    // The entry list, in insertion order; it may hold several entries per key.
    const OwnedVector<Resource>& Entries() const { return entries_; }

    // These store the key unchanged, "->" included. Add takes ownership.
    void Add(Resource* entry);
    void AddText(const String& key, const String& text);
    void AddResources(const String& key, Resources* tree);
    void Clear();
    void AppendCopies(const Resources& other);
    bool IsEmpty() const { return entries_.Empty(); }

    // Lookup by key or "->" path. FindOrAdd with create builds every missing
    // part of the path. A key with more "->" than a reader follows below the
    // top level of a file (NestingGuard::MAX_DEPTH - 1) is refused, before
    // anything is made, with "Resources nested too deeply: " + the key: by
    // FindOrAdd with create, the setters and the adders. AddResources and
    // SetResources refuse in the same way a tree that, under its key, would
    // nest deeper than a reader follows (its own levels counted), leaving
    // this tree unchanged.
    bool Find(const String& key, Resource*& out) const;
    bool FindOrAdd(const String& key, Resource*& out, bool create);

    // The setters take ownership of tree and block, also when they fail.
    virtual void SetText(const String& key, const String& text);
    virtual void SetResources(const String& key, Resources* tree);
    virtual void SetMemory(const String& key, Memory* block);
    virtual bool GetText(const String& key, String& out) const;
    virtual bool GetResources(const String& key, Resources*& out) const;
    virtual bool GetMemory(const String& key, Memory*& out) const;

    // Missing keys raise "Key not found (key)" under RAISE_ERROR, otherwise
    // give the empty text without creating anything.
    String Text(const String& key, const OnMissing& policy = RAISE_ERROR) const;
    // Numbers never depend on the process locale: "%.9g" digits with a
    // decimal point, read as by strtod in the "C" locale.
    bool GetFloat(const String& key, float& out) const;
    // The text read as by strtol in base 10; values beyond int clamp to its range.
    bool GetInt(const String& key, int& out) const;
    void SetFloat(const String& key, float value);

    // Texts overwrite, trees merge entry by entry, other entries remain.
    void Merge(const Resources& other);
    // Replaces "{key}" in every text by the text of key in values.
    void SubstituteVariables(const Resources& values, bool recursive);

    // Resource files and texts.
    void MergeText(const String& text);
    void SetFromText(const String& text);
    void LoadAndMerge(const String& path, bool optional);
    // Reads the XML form when the first non-blank character is "<", the
    // structured text form otherwise.
    void Load(const String& path, bool optional);
    // Writes the file at path, closing it: a failed write or close raises
    // "Could not write resource file: " + path + ": " + the system's reason.
    void Save(const String& path) const;
    // The same into an open file that the caller closes (a new file written
    // beside its target): messages name the stream's path.
    void Save(FileOutputStream& out) const;
    String ToString() const;
    void SaveXml(const String& path) const;
    void LoadXml(const String& path);
    void Print(Log& log, const String& title) const;

    // The structured text form of the entries; prefix and suffix go around
    // every entry, in nested trees too.
    void Write(OutputStream& out, const String& prefix, const String& suffix, bool pretty) const;
    // The XML form: one element per entry.
    void WriteXml(OutputStream& out, const String& indent) const;
    void ReadXml(InputStream& in);

private:
    const Resource* Lookup(const String& key) const;
    bool Locate(const String& key, Resource*& out, bool create);
    void AppendIndexed(Resource* entry);
    // Hands the trees its entries own to into.
    void ReleaseNestedTrees(std::vector<std::unique_ptr<Resources>>& into);

    std::map<String, Resource*> index_;
    OwnedVector<Resource> entries_;
};

// Numbers in texts, whatever the process locale: the leading number as strtod
// reads it in the "C" locale, rounded to float (beyond the float range to the
// largest float or to infinity, as the processor rounds), and "%.9g" digits
// with a decimal point, which read back to the same float.
float FloatFromText(const String& text);
String FloatText(float value);
// A double rounded to float as FloatFromText rounds the number it reads.
float FloatFromDouble(double value);
// Whether the whole text is one number as the "C" locale writes numbers (a
// leading plus sign allowed, no blanks around it), whatever the process
// locale; the number is put in value only when it is. A number out of the
// type's range is none.
bool WholeNumberFromText(std::string_view text, float& value);
bool WholeNumberFromText(std::string_view text, double& value);

// Reads a tree body in the structured text form; the tree is cleared first.
InputStream& ReadResources(InputStream& in, Resources& tree);

// Expands "{name}" (or "{[name]}" in the bracket form) from values. Returns
// true when a name was replaced. A recursive expansion that leads back to a
// name being expanded raises "Recursive variable: " + name. A substitution
// past the MAX_SUBSTITUTIONS-th, or one after which the text (what is done
// and what is left to scan) would be longer than MAX_EXPANDED_SIZE bytes,
// raises "Variable expansion too large: " + name.
inline constexpr int MAX_SUBSTITUTIONS = 10000;
inline constexpr std::size_t MAX_EXPANDED_SIZE = 1 << 20;
bool ExpandVariables(String& text, const Resources& values, bool recursive, bool keep_unknown,
                     bool bracket_form);

}  // namespace Nelo
