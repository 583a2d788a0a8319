/*
 * Serves the local file system to the data-system handles: each location and file carries a name
 * and an absolute path, and every operation first checks by dynamic_cast that the handle's
 * implementation belongs to this system, then works on that path. Keyed metadata goes through a
 * FileMetaData that MetaData makes lazily and caches in the file handle's implementation. The
 * store is read from the side file when made and saved by its destructor or Flush after
 * MarkChanged. Stored images must pass size, header and dimension checks before any JPEG decode.
 * The MIME table gives Property its type fallback, and EndsWith lets Children skip side files.
 */
#include "facet/data/file_data_system.h"

#include <memory>

#include "core/errors.h"
#include "core/file_stream.h"
#include "core/file_system.h"
#include "core/memory.h"
#include "core/memory_stream.h"
#include "core/system.h"
#include "facet/app/user_files.h"
#include "image/image.h"

namespace Nelo {

namespace {

// Four byte components a pixel; ImageProperty converts every decoded icon to this format before
// handing it out.
constexpr PixelFormat RGBA_BYTES(4, BYTE_COMPONENT);
// The name under which icons go through the image formats: it picks JPEG
// whatever type the stored value carries.
const char* const ICON_FILE_NAME = "file.jpg";
// The icon pyramid's largest side, and the most bytes a JPEG of such an
// icon can take (three bytes a pixel uncompressed, twice, for the headers).
constexpr int LARGEST_ICON = 512;
// 2 * 3 * 512 * 512 = 1,572,864 bytes; ImageProperty refuses a stored value above this before it
// even reads the header.
constexpr std::size_t LARGEST_ICON_BYTES = 2 * 3 * LARGEST_ICON * LARGEST_ICON;

// The width and height in a JPEG's frame header, without decoding the picture;
// false when none is found before the data ends.
bool JpegSize(const unsigned char* data, std::size_t length, int& width, int& height) {
    // A JPEG opens with the start-of-image marker FF D8; fewer than four bytes cannot hold that
    // marker and the next marker's prefix.
    if (length < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    std::size_t at = 2;
    // Each pass stands on a marker: FF, its code, then a two-byte big-endian segment length, so
    // the loop needs four bytes in hand.
    while (at + 4 <= length) {
        if (data[at] != 0xFF) return false;
        const unsigned char marker = data[at + 1];
        // A run of FF bytes before a marker code is padding; stepping one byte keeps the next pass
        // on an FF.
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const std::size_t segment = (std::size_t(data[at + 2]) << 8) | data[at + 3];
        // The start-of-frame markers; C4, C8 and CC are not frames.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // After the length comes a precision byte at at + 4, then height and width as
            // big-endian 16-bit values; a frame at offset 2 gives height from bytes 7-8 and width
            // from bytes 9-10.
            if (at + 9 > length) return false;
            height = (data[at + 5] << 8) | data[at + 6];
            width = (data[at + 7] << 8) | data[at + 8];
            return true;
        }
        // A length below 2 cannot count its own two bytes and would put the next pass inside this
        // segment's header.
        if (segment < 2) return false;
        // Skips the marker's two bytes and the segment, whose length already includes its own two
        // length bytes.
        at += 2 + segment;
    }
    return false;
}

struct MimeSuffix {
    const char* suffix;
    const char* type;
};
// The first matching suffix wins.
constexpr MimeSuffix MIME_SUFFIXES[] = {
    {".jpg", "image/jpeg"}, {".png", "image/png"},   {".gif", "image/gif"},        {".tiff", "image/tiff"},
    {".tif", "image/tiff"}, {".txt", "text/plain"},  {".html", "text/html"},       {".css", "text/css"},
    {".pdf", "application/pdf"},
};

// '/a/b.jpg' gives 'b.jpg', '/a/' gives an empty name, and a path without a slash is returned
// whole.
String AfterLastSlash(const String& path) {
    const std::size_t slash = path.rfind('/');
    return slash == String::npos ? path : String(path.substr(slash + 1));
}

// The dynamic_cast rejects a location made by another data system; the message lets each caller
// report under its own variable name.
const FileDataSystem::LocationImplementation& LocalLocation(const Location& location, const char* message) {
    const auto* li = dynamic_cast<const FileDataSystem::LocationImplementation*>(&*location.implementation);
    Assert(li != nullptr, message);
    return *li;
}

// Returns a mutable implementation from a const handle, so MetaData can cache the store inside it.
FileDataSystem::FileImplementation& LocalFile(const File& file) {
    auto* fi = dynamic_cast<FileDataSystem::FileImplementation*>(&*file.implementation);
    Assert(fi != nullptr, "Assert failed: fi!=NULL");
    return *fi;
}

// Names the new location by its last path component.
Location NewLocation(const String& path, DataSystem* system) {
    return Location(new FileDataSystem::LocationImplementation(AfterLastSlash(path), path), system);
}

}  // namespace

FileMetaData::FileMetaData(const String& path) {
    // A directory keeps its metadata inside itself, so it is tested first; for a file, '/a/p.jpg'
    // reads '/a/p.jpg.meta'.
    if (DirectoryContentExists(path)) {
        path_ = path + "/.meta";
    } else {
        if (!Nelo::Exists(path)) Error("Attempted to access meta data for non-existant file (%s)", path.c_str());
        path_ = path + ".meta";
    }
    // A damaged or unreadable side file costs its entry its metadata, never
    // the folder its listing.
    try {
        Facet::LoadRegularFile(*this, path_, true);
    } catch (const Exception& e) {
        // Drops whatever the partial load had stored, so a damaged side file leaves an empty
        // store.
        Clear();
        WarnDamaged(e.Message());
    }
    // Loading and clearing count as no edit: only a later MarkChanged makes the destructor write.
    changed_ = false;
}

void FileMetaData::WarnDamaged(const String& cause) {
    // One warning per store, however many of its entries prove damaged.
    if (warned_) return;
    warned_ = true;
    Warning("Ignoring the metadata in %s: %s", path_.c_str(), cause.c_str());
}

FileMetaData::~FileMetaData() {
    if (!changed_) return;
    // Cleared first, so a failed save is reported once and not attempted again.
    changed_ = false;
    // A read-only folder must not end the program from a destructor.
    try {
        Facet::SaveBeside(*this, path_, Facet::SavedMode::NEW);
    } catch (const Exception& e) {
        Warning("%s", e.Message().c_str());
    }
}

void FileMetaData::Flush() {
    if (!changed_) return;
    // Cleared before the save, so when the save raises the destructor does not retry it.
    changed_ = false;
    Facet::SaveBeside(*this, path_, Facet::SavedMode::NEW);
}

// '/a/p.jpg.meta' with key 'thumb' gives '/a/p.jpg.meta_thumb'.
String FileMetaData::KeyPath(const String& key) const { return path_ + "_" + key; }

String FileDataSystem::Name(const Location& location) {
    return LocalLocation(location, "Assert failed: li!=NULL").name;
}

String FileDataSystem::Url(const Location& location) {
    return "file://" + LocalLocation(location, "Assert failed: li!=NULL").path;
}

Location FileDataSystem::Parent(const Location& location) {
    const String& path = LocalLocation(location, "Assert failed: li!=NULL").path;
    const std::size_t slash = path.rfind('/');
    // Takes the text before the last slash: '/a/b' gives '/a', a path without a slash gives an
    // empty parent, and '/top' or '/' reach '/' through the next step.
    String parent = slash == String::npos ? String() : String(path.substr(0, slash));
    // The parent of a top-level path is the root, which a listing can read.
    if (parent.empty() && slash == 0) parent = "/";
    return NewLocation(parent, this);
}

Location FileDataSystem::Child(const Location& location, const String& name) {
    // Joins the name after a slash without checking that anything exists there.
    return NewLocation(LocalLocation(location, "Assert failed: li!=NULL").path + "/" + name, this);
}

void FileDataSystem::GetFile(const Location& location, File& file) {
    const auto& dli = LocalLocation(location, "Assert failed: dli!=NULL");
    // Whether the path is a directory is read once, when the file handle is made; the metadata
    // store is left for MetaData to create.
    file.implementation.Set(new FileImplementation(dli.name, dli.path, DirectoryContentExists(dli.path)), true);
    // Copying the location's data system pointer is what makes the file handle valid.
    file.data_system = location.data_system;
}

String FileDataSystem::FileName(const File& file) { return LocalFile(file).name; }

bool FileDataSystem::Exists(const File& file) { return Nelo::Exists(LocalFile(file).path); }

FileMetaData& FileDataSystem::MetaData(const File& file) {
    FileImplementation& fi = LocalFile(file);
    // The store is made on this handle's first metadata call and reused afterwards; its
    // constructor raises when nothing exists at the path.
    if (fi.metadata.IsNull()) fi.metadata.Set(new FileMetaData(fi.path), true);
    return *fi.metadata;
}

String FileDataSystem::Property(const File& file, const String& key) {
    FileImplementation& fi = LocalFile(file);
    // The size always comes from the file itself, never from the store: readme.txt holding 'hello,
    // world' gives '12'.
    if (key == "size") return Format("%lld", static_cast<long long>(FileLength(fi.path)));
    const String stored = MetaData(file).Text(key, RETURN_NULL);
    // An empty stored value, whether set or missing, falls back: a directory reports 'directory',
    // a file its extension's type.
    if (key == "mime_type" && stored.empty()) {
        return fi.is_directory ? String("directory") : MimeTypeFromExtension(fi.path);
    }
    if (key == "title" && stored.empty()) {
        // Drops the last extension before title-casing, so 'beach_day.jpg' is titled from
        // 'beach_day'; a name without a dot is used whole.
        const std::size_t dot = fi.name.rfind('.');
        return TitleCase(dot == String::npos ? fi.name : String(fi.name.substr(0, dot)));
    }
    return stored;
}

Image* FileDataSystem::ImageProperty(const File& file, const String& key) {
    FileMetaData& metadata = MetaData(file);
    Resource* entry = nullptr;
    // Only a value stored as memory can be an image; a text value or a missing key gives null
    // without a warning.
    if (!metadata.Find(key, entry) || entry->Kind() != MIME_MEMORY) return nullptr;
    Memory* memory = entry->GetMemory();
    if (memory == nullptr) return nullptr;
    // Sized from the header before anything is decoded: a planted icon must
    // not take gigabytes.
    int width = 0;
    int height = 0;
    // The checks run cheapest first: the stored byte count, then the JPEG frame header, then its
    // width and height against 512.
    if (memory->Size() > LARGEST_ICON_BYTES) {
        metadata.WarnDamaged(Format("the icon %s takes %u bytes", key.c_str(), static_cast<unsigned>(memory->Size())));
        return nullptr;
    }
    if (!JpegSize(memory->Data(), memory->Size(), width, height)) {
        metadata.WarnDamaged(Format("the icon %s is not a JPEG picture", key.c_str()));
        return nullptr;
    }
    if (width > LARGEST_ICON || height > LARGEST_ICON) {
        metadata.WarnDamaged(Format("the icon %s is %d x %d pixels", key.c_str(), width, height));
        return nullptr;
    }
    try {
        // The stream reads the stored bytes, and the file name picks the JPEG decoder; the
        // unique_ptr frees the image if decoding or conversion raises.
        MemoryInputStream in(memory);
        auto image = std::make_unique<Image>(ICON_FILE_NAME, &in, nullptr);
        image->ConvertTo(RGBA_BYTES);
        return image.release();
    } catch (const Exception& e) {
        // A decode failure is reported as damage, and the caller gets null, as with the checks
        // above.
        metadata.WarnDamaged(e.Message());
        return nullptr;
    }
}

void FileDataSystem::SetProperty(const File& file, const String& key, const String& value) {
    FileMetaData& metadata = MetaData(file);
    // Writes only the in-memory store; the side file follows when the store is flushed or
    // destroyed.
    metadata.SetText(key, value);
    metadata.MarkChanged();
}

void FileDataSystem::SetImageProperty(const File& file, const String& key, const Image* image) {
    Assert(image != nullptr, "Assert failed: image!=NULL");
    FileMetaData& metadata = MetaData(file);
    Resource* entry = nullptr;
    metadata.FindOrAdd(key, entry, true);
    // Saves the image as JPEG into the entry's stream, which the unique_ptr frees on return even
    // when Save raises; a raise leaves the store unmarked.
    std::unique_ptr<OutputStream> out(entry->NewOutputStream("image/jpeg"));
    image->Save(ICON_FILE_NAME, out.get(), nullptr);
    metadata.MarkChanged();
}

// The caller owns both streams; the input stream is opened with the REGULAR_ONLY kind.
OutputStream* FileDataSystem::NewOutputStream(const File& file) { return new FileOutputStream(LocalFile(file).path); }

InputStream* FileDataSystem::NewInputStream(const File& file) {
    return new FileInputStream(LocalFile(file).path, FileKinds::REGULAR_ONLY);
}

void FileDataSystem::Children(const Location& location, std::vector<Location*>& out) {
    const String& path = LocalLocation(location, "Assert failed: dli!=NULL").path;
    const Strings names = DirectoryList(path, false);
    for (const String* name : names) {
        // Side files are never listed as entries, so a folder's '.meta' and each 'x.meta' stay
        // out.
        if (EndsWith(*name, ".meta")) continue;
        // The root's children are '/name', not '//name'.
        const String child = path == "/" ? "/" + *name : path + "/" + *name;
        // The unique_ptr holds the location until release, so a push_back that throws frees it;
        // once stored, out owns it.
        auto entry = std::make_unique<Location>(new LocationImplementation(*name, child), this);
        out.push_back(entry.get());
        entry.release();
    }
}

Location FileDataSystem::LocationFromPath(const String& path) {
    String full = path;
    // An empty or relative path is prefixed with the current directory: 'a/b' from '/home' gives
    // '/home/a/b'.
    if (full.empty() || full[0] != '/') full = CurrentDirectory() + "/" + path;
    // Only a path holding one of these forms goes through AbsolutePath; any other is used as it
    // stands.
    if (full.find("/../") != String::npos || full.find("/./") != String::npos || full.find("//") != String::npos)
        full = AbsolutePath(full);
    return NewLocation(full, this);
}

// The root location: path '/' with an empty name.
Location FileDataSystem::Root() { return Location(new LocationImplementation(String(), "/"), this); }

String MimeTypeFromExtension(const String& path) {
    // Suffixes compare case-sensitively, so 'PHOTO.JPG' gives 'application/octet-stream'.
    for (const MimeSuffix& entry : MIME_SUFFIXES) {
        if (EndsWith(path, entry.suffix)) return entry.type;
    }
    return "application/octet-stream";
}

// Compares the first six characters, so 'image' alone is not an image type but 'image/' is.
bool IsImageMimeType(const String& type) { return type.compare(0, 6, "image/") == 0; }

bool EndsWith(const String& text, const String& suffix) {
    // A suffix longer than the text never matches; an empty suffix matches every text.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace Nelo
