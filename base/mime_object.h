#pragma once
// One value of a resources tree, and the keyed entry that holds it.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class InputStream;
class Memory;
class OutputStream;
class Resources;

// The three kinds of content a value can hold.
enum MimeKind : std::int32_t { MIME_TEXT = 0, MIME_RESOURCES = 1, MIME_MEMORY = 2 };

// A typed value: text, a nested tree or a memory block, an optional type in
// the manner of a MIME type, and an optional tree of attributes. The value
// owns whatever it holds.
class MimeObject {
public:
    MimeObject(const String& text = String());
    MimeObject(const char* text);
    MimeObject(const String& text, const String& type);
    // Takes ownership of tree.
    explicit MimeObject(Resources* tree);
    // Takes ownership of block.
    MimeObject(Memory* block, const String& type);
    MimeObject(const MimeObject& other);
    MimeObject& operator=(const MimeObject& other);
    virtual ~MimeObject();

    std::int32_t Kind() const { return kind_; }
    // The type text, or the kind's default ("text/plain", "nelo/resources",
    // "application/octet-stream") when it is empty.
    String Type() const;
    // The stored type text, empty for an untyped value.
    const String& RawType() const { return type_; }
    // The text field; a value that became a tree or a block keeps its old text.
    String Text() const { return text_; }
    // Raise "Returning a NULL pointer" when the value holds no such content.
    Resources* GetResources() const;
    Memory* GetMemory() const;

    // Each setter leaves exactly the holder of its kind set and owns what it is given.
    void SetText(const String& text, const String& type = String());
    void SetResources(Resources* tree, const String& type = String());
    void SetMemory(Memory* block, const String& type = String());

    Resources* Attributes(const OnMissing& policy);
    Resources* Attributes(const OnMissing& policy) const;
    void SetAttribute(const String& name, const String& text);
    bool HasAttribute(const String& name) const;
    String Attribute(const String& name, const OnMissing& policy = RAISE_ERROR) const;

    // A stream over the memory block; the caller owns it.
    InputStream* NewInputStream() const;
    // Makes this a memory value and returns a truncating stream over its
    // block; the caller owns the stream and destroys it before reading the block.
    OutputStream* NewOutputStream(const String& type);

    // The structured text form of the value.
    void Write(OutputStream& out, const String& prefix, const String& suffix, bool pretty) const;

    // Hands the trees it owns (its tree value and its attributes) to into,
    // for a tree's destructor that frees deep trees without recursion.
    void ReleaseTrees(std::vector<std::unique_ptr<Resources>>& into);

private:
    std::int32_t kind_ = MIME_TEXT;
    String type_;
    String text_;
    OwnedPointer<Resources> nested_;
    OwnedPointer<Memory> memory_;
    OwnedPointer<Resources> attributes_;
};

// An entry of a resources tree: a value filed under a key. A copy has the
// same key and value and an empty location.
class Resource : public MimeObject {
public:
    Resource(const String& key = String(), const String& text = String());
    Resource(const Resource& other);
    Resource& operator=(const Resource& other);
    ~Resource() override;

    // The structured text form of the entry: its key and, unless the value is
    // an empty text without attributes, "=" and the value.
    void Write(OutputStream& out, const String& prefix, const String& suffix, bool pretty) const;

    // Where the entry was read from, when an XML location comment said so.
    String location;
    String key;
};

// Read one value, or one key with its optional value, in the structured text form.
InputStream& ReadMimeObject(InputStream& in, MimeObject& value);
InputStream& ReadResource(InputStream& in, Resource& entry);

}  // namespace Nelo
