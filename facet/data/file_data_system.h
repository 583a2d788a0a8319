#pragma once
// The local file system as a data system, under "file://". Metadata (title,
// MIME type, icons, any keyed value) lives in a side file beside each file:
// P + ".meta" for a file P, D + "/.meta" for a directory D.

#include "base/resources.h"
#include "facet/data/data_system.h"

namespace Nelo {

// The metadata of one file, read from its side file when made and written
// back when destroyed, if anything changed. A side file that cannot be read
// (damaged, not a regular file, not ours to read) gives an empty store and
// one warning naming it; a side file is written beside and renamed into place,
// so a link there is replaced, never followed.
class FileMetaData : public Resources {
public:
    // Raises "Attempted to access meta data for non-existant file (" + path + ")"
    // when nothing exists at path. A missing side file gives an empty store.
    explicit FileMetaData(const String& path);
    // Saves when changed; a failure is printed as a warning.
    ~FileMetaData() override;

    void MarkChanged() { changed_ = true; }
    bool Changed() const { return changed_; }
    // Saves now when changed; failures raise.
    void Flush();
    const String& SideFilePath() const { return path_; }
    // The side file's path + "_" + key.
    String KeyPath(const String& key) const;
    // Prints "Ignoring the metadata in <side file>: <cause>", once a store.
    void WarnDamaged(const String& cause);

private:
    bool changed_ = false;
    bool warned_ = false;
    String path_;
};

class FileDataSystem : public DataSystem {
public:
    class LocationImplementation : public Location::Implementation {
    public:
        LocationImplementation(const String& name_, const String& path_) : name(name_), path(path_) {}
        LocationImplementation* Clone() const override { return new LocationImplementation(*this); }
        String name;  // the last path component
        String path;
    };

    class FileImplementation : public File::Implementation {
    public:
        FileImplementation(const String& name_, const String& path_, bool is_directory_)
            : name(name_), path(path_), is_directory(is_directory_) {}
        // The clone reads its own store on first use: one owner per store.
        FileImplementation* Clone() const override { return new FileImplementation(name, path, is_directory); }
        String name;
        String path;
        bool is_directory = false;
        OwnedPointer<FileMetaData> metadata;  // made on first use
    };

    String Name(const Location& location) override;
    // "file://" + the path.
    String Url(const Location& location) override;
    Location Parent(const Location& location) override;
    Location Child(const Location& location, const String& name) override;
    void GetFile(const Location& location, File& file) override;
    String FileName(const File& file) override;
    bool Exists(const File& file) override;
    String Property(const File& file, const String& key) override;
    Image* ImageProperty(const File& file, const String& key) override;
    void SetProperty(const File& file, const String& key, const String& value) override;
    void SetImageProperty(const File& file, const String& key, const Image* image) override;
    OutputStream* NewOutputStream(const File& file) override;
    InputStream* NewInputStream(const File& file) override;
    // The entries in alphabetical order, without hidden names and side files.
    void Children(const Location& location, std::vector<Location*>& out) override;
    // A relative path is taken from the current directory; one holding
    // "/../", "/./" or "//" is resolved with realpath.
    Location LocationFromPath(const String& path) override;

    FileMetaData& MetaData(const File& file);
    Location Root();
};

// The MIME type of a file name's extension (case-sensitive);
// "application/octet-stream" for one not in the table.
String MimeTypeFromExtension(const String& path);
bool IsImageMimeType(const String& type);
bool EndsWith(const String& text, const String& suffix);

}  // namespace Nelo
