/*
 * Holds a typed value of a resources tree and the keyed entry built on it. The kind field says
 * which holder is current: each setter fills its own holder and empties the other content holder,
 * while the text and the attribute tree stay as they were. Assignment deep-copies the nested tree,
 * the memory block and the attributes, and the new value owns each copy. Attributes are made on
 * first use by the non-const accessors; the const ones only read them.
 */
#include "base/mime_object.h"

#include <memory>

#include "base/resources.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/memory_stream.h"

namespace Nelo {

MimeObject::MimeObject(const String& text) : text_(text) {}

MimeObject::MimeObject(const char* text) : text_(text) {}

MimeObject::MimeObject(const String& text, const String& type) : type_(type), text_(text) {}

// The kind is set explicitly here; the text stays empty.
MimeObject::MimeObject(Resources* tree) : kind_(MIME_RESOURCES), nested_(tree, true) {}

MimeObject::MimeObject(Memory* block, const String& type) : kind_(MIME_MEMORY), type_(type), memory_(block, true) {}

// Members start at their defaults (text kind, null holders) before the assignment fills them.
MimeObject::MimeObject(const MimeObject& other) { *this = other; }

MimeObject::~MimeObject() = default;

void MimeObject::ReleaseTrees(std::vector<std::unique_ptr<Resources>>& into) {
    // Only held, owned trees are handed over; the memory block stays with the value.
    for (OwnedPointer<Resources>* holder : {&nested_, &attributes_})
        if (holder->Owned() && !holder->IsNull()) into.emplace_back(holder->Release());
}

MimeObject& MimeObject::operator=(const MimeObject& other) {
    if (this == &other) return *this;
    // Everything is copied before anything here is deleted: other may live
    // inside the tree this value holds.
    std::unique_ptr<Resources> nested(other.nested_.IsNull() ? nullptr : new Resources(*other.nested_));
    std::unique_ptr<Memory> memory(other.memory_.IsNull() ? nullptr : new Memory(*other.memory_));
    std::unique_ptr<Resources> attributes(other.attributes_.IsNull() ? nullptr
                                                                      : new Resources(*other.attributes_));
    String type = other.type_;
    String text = other.text_;
    const std::int32_t kind = other.kind_;
    kind_ = kind;
    type_ = std::move(type);
    text_ = std::move(text);
    // The holders change only after every copy above is made, so a copy that throws leaves this
    // value as it was.
    nested_.Set(nested.release(), true);
    memory_.Set(memory.release(), true);
    attributes_.Set(attributes.release(), true);
    return *this;
}

// For example, a memory value with an empty type gives "application/octet-stream"; any kind other
// than the two named falls to "text/plain".
String MimeObject::Type() const {
    if (!type_.empty()) return type_;
    switch (kind_) {
        case MIME_RESOURCES: return "nelo/resources";
        case MIME_MEMORY: return "application/octet-stream";
        default: return "text/plain";
    }
}

Resources* MimeObject::GetResources() const { return nested_.Pointer(); }

Memory* MimeObject::GetMemory() const { return memory_.Pointer(); }

void MimeObject::SetText(const String& text, const String& type) {
    text_ = text;
    type_ = type;
    kind_ = MIME_TEXT;
    nested_.Set(nullptr, false);
    memory_.Set(nullptr, false);
}

void MimeObject::SetResources(Resources* tree, const String& type) {
    nested_.Set(tree, true);
    type_ = type;
    kind_ = MIME_RESOURCES;
    memory_.Set(nullptr, false);
}

void MimeObject::SetMemory(Memory* block, const String& type) {
    memory_.Set(block, true);
    type_ = type;
    kind_ = MIME_MEMORY;
    nested_.Set(nullptr, false);
}

Resources* MimeObject::Attributes(const OnMissing& policy) {
    if (attributes_.IsNull() && policy == CREATE_IF_MISSING) attributes_.Set(new Resources, true);
    // CREATE_IF_MISSING becomes RETURN_NULL here, because the tree now exists and the const
    // overload would otherwise refuse to create; RAISE_ERROR still raises on a missing tree.
    return static_cast<const MimeObject&>(*this).Attributes(policy == CREATE_IF_MISSING ? RETURN_NULL : policy);
}

Resources* MimeObject::Attributes(const OnMissing& policy) const {
    if (!attributes_.IsNull()) return attributes_.Raw();
    if (policy == RAISE_ERROR) Error("%s", "Resource has no attributes");
    if (policy == CREATE_IF_MISSING) Error("%s", "Can't create attributes in const Resource");
    return nullptr;
}

void MimeObject::SetAttribute(const String& name, const String& text) {
    // The name goes through the tree's SetText, so a name with "->" sets a nested entry.
    Attributes(CREATE_IF_MISSING)->SetText(name, text);
}

bool MimeObject::HasAttribute(const String& name) const {
    Resource* entry = nullptr;
    // With no attribute tree this is false rather than an error.
    return !attributes_.IsNull() && attributes_->Find(name, entry);
}

String MimeObject::Attribute(const String& name, const OnMissing& policy) const {
    if (attributes_.IsNull()) {
        // An empty result is also what an attribute with empty text returns.
        Attributes(policy);  // raises unless the policy returns null
        return String();
    }
    String text;
    if (attributes_->GetText(name, text)) return text;
    if (policy == RAISE_ERROR) Error("Attribute not found: %s", name.c_str());
    // A const value cannot create what is missing, as without an attribute tree.
    if (policy == CREATE_IF_MISSING) Error("%s", "Can't create attributes in const Resource");
    return String();
}

InputStream* MimeObject::NewInputStream() const {
    if (kind_ != MIME_MEMORY) Error("%s", "Attempting to create InputStream from non-memory MimeObject");
    return new MemoryInputStream(memory_.Pointer());
}

// An existing block is reused and truncated by the stream; the type is replaced either way and the
// text is kept.
OutputStream* MimeObject::NewOutputStream(const String& type) {
    if (memory_.IsNull()) {
        memory_.Set(new Memory(0, 1), true);
        nested_.Set(nullptr, false);
        kind_ = MIME_MEMORY;
    }
    type_ = type;
    return new MemoryOutputStream(memory_.Raw(), true);
}

Resource::Resource(const String& key, const String& text) : MimeObject(text), key(key) {}

Resource::Resource(const Resource& other) : MimeObject(other), key(other.key) {}

Resource& Resource::operator=(const Resource& other) {
    if (this == &other) return *this;
    // The key is taken before the base assignment, which may free the tree that holds other.
    String copied_key = other.key;
    MimeObject::operator=(other);
    key = std::move(copied_key);
    // As in the copy constructor, a copy never carries a location.
    location.clear();
    return *this;
}

Resource::~Resource() = default;

}  // namespace Nelo
