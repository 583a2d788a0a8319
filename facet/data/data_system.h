#pragma once
// Stored data addressed by URL. A data system serves one URL scheme and hands
// out locations (directory-like nodes) and files (leaves with properties,
// icons and byte streams). Handles are values: each owns a clone of its data
// system's implementation and points at the data system, which it never owns.

#include <utility>
#include <vector>

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class DataSystem;
class FileImplementationTag;
class Image;
class LocationImplementationTag;
class InputStream;
class OutputStream;

// The data system's own state behind a handle; the tag keeps the kinds apart.
template <typename Tag>
class HandleImplementation {
public:
    virtual ~HandleImplementation() = default;
    virtual HandleImplementation* Clone() const = 0;
};

// Copying clones the implementation when the source has a data system (one
// with a data system but no implementation raises "Tried to dereference NULL
// pointer"); a source without a data system gives an empty handle. Assigning
// an empty handle only clears the data system.
template <typename Implementation>
class DataHandle {
public:
    DataHandle() = default;
    DataHandle(Implementation* owned, DataSystem* system) : implementation(owned, true), data_system(system) {}
    DataHandle(const DataHandle& other) {
        if (other.data_system) {
            implementation.Set(other.implementation->Clone(), true);
            data_system = other.data_system;
        }
    }
    DataHandle(DataHandle&& other) noexcept
        : implementation(std::move(other.implementation)), data_system(other.data_system) {
        other.data_system = nullptr;
    }
    DataHandle& operator=(const DataHandle& other) {
        if (this == &other) return *this;
        if (other.data_system) implementation.Set(other.implementation->Clone(), true);
        data_system = other.data_system;
        return *this;
    }
    DataHandle& operator=(DataHandle&& other) noexcept {
        if (this == &other) return *this;
        if (other.data_system) implementation = std::move(other.implementation);
        data_system = other.data_system;
        other.data_system = nullptr;
        return *this;
    }
    ~DataHandle() = default;

    bool Valid() const { return data_system != nullptr; }

    OwnedPointer<Implementation> implementation;
    DataSystem* data_system = nullptr;  // not owned; null for an invalid handle
};

class Location : public DataHandle<HandleImplementation<LocationImplementationTag>> {
public:
    using Implementation = HandleImplementation<LocationImplementationTag>;
    using DataHandle::DataHandle;

    // Each raises "Assert failed: data_system!=NULL" on an invalid location.
    String Name() const;
    String Url() const;
    Location Parent() const;
    Location Child(const String& name) const;
};

class File : public DataHandle<HandleImplementation<FileImplementationTag>> {
public:
    using Implementation = HandleImplementation<FileImplementationTag>;
    using DataHandle::DataHandle;
    File() = default;

    // The file of the location, made by its data system; raises
    // "Assert failed: location.data_system!=NULL" on an invalid location.
    explicit File(const Location& location);

    // The file's data system's operations on this file.
    String Name() const;
    bool Exists() const;
    String Property(const String& key) const;
    Image* ImageProperty(const String& key) const;
    Image* Icon(int size, const String& key) const;
    void SetProperty(const String& key, const String& value) const;
    void SetImageProperty(const String& key, const Image* image) const;
    void SetIcon(const Image& image, const String& key) const;
    OutputStream* NewOutputStream() const;
    InputStream* NewInputStream() const;
};

// A data system. The base class gives every operation a default: empty text,
// false, null, nothing done, "Unimplemented" for streams. Images, streams and
// locations it returns by pointer are new and belong to the caller.
class DataSystem {
public:
    virtual ~DataSystem();

    virtual String Name(const Location& location);
    virtual String Url(const Location& location);
    // An invalid location.
    virtual Location Parent(const Location& location);
    // A copy of the location.
    virtual Location Child(const Location& location, const String& name);
    // Sets the file's implementation and data system for the location.
    virtual void GetFile(const Location& location, File& file) = 0;
    virtual String FileName(const File& file);
    virtual bool Exists(const File& file);
    virtual String Property(const File& file, const String& key);
    virtual Image* ImageProperty(const File& file, const String& key);
    // The icon pyramid: the largest stored icon of the key not above size,
    // trying size, size / 2 ... down to 16.
    virtual Image* Icon(const File& file, int size, const String& key);
    virtual void SetProperty(const File& file, const String& key, const String& value);
    virtual void SetImageProperty(const File& file, const String& key, const Image* image);
    // Stores the image scaled to the largest power of two not above its
    // larger side (at most 512), then every half of it down to 16.
    virtual void SetIcon(const File& file, const Image& image, const String& key);
    virtual OutputStream* NewOutputStream(const File& file);
    virtual InputStream* NewInputStream(const File& file);
    // Appends new locations to out.
    virtual void Children(const Location& location, std::vector<Location*>& out);
    virtual Location LocationFromPath(const String& path) = 0;
};

// The key of one icon of the pyramid: "icons->" + key + "->" + size.
String IconKey(const String& key, int size);

struct SchemeEntry {
    String scheme;  // the URL prefix, "://" included; empty matches every URL
    DataSystem* system = nullptr;
};

// Appends to the registry; the registration order is the search order.
void RegisterDataSystem(const String& scheme, DataSystem* system);
// Registers the local file system under "file://" on the first call; true then.
bool RegisterStandardDataSystems();
// The location of the first system whose scheme begins the URL, given the
// rest of the URL; a URL no scheme matches goes whole to the first system.
Location LocationFromUrl(const String& url);
// As LocationFromUrl; an unmatched URL raises "Unknown scheme: " + url.
Location LocationFromUrlStrict(const String& url);

}  // namespace Nelo
