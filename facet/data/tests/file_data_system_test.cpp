// The local file system as a data system: paths, listings, properties,
// metadata side files, icons and streams.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "core/file_system.h"
#include "core/stream.h"
#include "core/tests/scratch_directory.h"
#include "facet/data/file_data_system.h"
#include "facet/qt/tests/support/solid_image.h"
#include "image/image.h"

namespace Nelo {
namespace {
namespace file_data_system_test {

using testing::MessageOf;

// Throws std::bad_cast unless the location holds FileDataSystem's own implementation.
String PathOf(const Location& location) {
    return dynamic_cast<const FileDataSystem::LocationImplementation&>(*location.implementation).path;
}

// Each test gets a fresh scratch directory and a fresh FileDataSystem. root is absolute, so At
// always builds absolute locations.
class FileDataSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Failing here stops the test before its body runs against a missing directory.
        ASSERT_TRUE(scratch.Valid());
        root = AbsolutePath(scratch.Path());
    }
    Location At(const String& name) const { return system.LocationFromPath(root + "/" + name); }
    // Returns the written file's path, which the link test uses as its target.
    String Write(const String& name, const String& content) const { return scratch.Write(name, content); }
    bool SideFileExists(const String& name) const { return std::filesystem::exists(root + "/" + name); }

    testing::ScratchDirectory scratch;
    String root;
    // mutable so that the const helper At can call LocationFromPath on it.
    mutable FileDataSystem system;
};

TEST_F(FileDataSystemTest, ParentsAndChildrenAreMadeFromThePath) {
    struct Case {
        const char* path;
        const char* parent_path;
        const char* parent_name;
    };
    const Case cases[] = {
        {"/a/b", "/a", "a"},
        {"/a/b/c.rib", "/a/b", "b"},
        {"/a", "/", ""},  // the root, which can be listed
        {"/", "/", ""},
    };
    for (const Case& c : cases) {
        const Location parent = system.LocationFromPath(c.path).Parent();
        EXPECT_EQ(PathOf(parent), c.parent_path) << c.path;
        EXPECT_EQ(parent.Name(), c.parent_name) << c.path;
        EXPECT_EQ(parent.data_system, &system);
    }
    const Location child = system.Root().Child("x");
    EXPECT_EQ(PathOf(child), "//x");
    EXPECT_EQ(child.Name(), "x");
    const Location nested = system.LocationFromPath("/a").Child("b/c");
    EXPECT_EQ(PathOf(nested), "/a/b/c");
    EXPECT_EQ(nested.Name(), "c");
    EXPECT_EQ(nested.Url(), "file:///a/b/c");
    EXPECT_EQ(system.Root().Name(), "");
    EXPECT_EQ(system.Root().Url(), "file:///");
}

// Relative paths are made absolute against the current directory. For the existing paths here, "."
// and ".." parts and doubled slashes are resolved. A trailing slash is kept and gives an empty
// name, and a final ".." stays as it is. The name is whatever follows the last slash.
TEST_F(FileDataSystemTest, PathsBecomeLocations) {
    std::filesystem::create_directories(root + "/docs/sub");
    Write("docs/a.rib", "");
    testing::CurrentDirectoryChange change(root);
    ASSERT_TRUE(change.Changed());
    struct Case {
        String path;
        String location_path;
        String name;
    };
    const Case cases[] = {
        {"docs/a.rib", root + "/docs/a.rib", "a.rib"},
        {"missing.rib", root + "/missing.rib", "missing.rib"},  // need not exist
        {root + "/docs/./a.rib", root + "/docs/a.rib", "a.rib"},
        {root + "/docs/sub/../a.rib", root + "/docs/a.rib", "a.rib"},
        {root + "//docs", root + "/docs", "docs"},
        {root + "/docs/", root + "/docs/", ""},          // left as it is
        {root + "/docs/..", root + "/docs/..", ".."},
    };
    for (const Case& c : cases) {
        const Location location = system.LocationFromPath(c.path);
        EXPECT_EQ(PathOf(location), c.location_path) << c.path;
        EXPECT_EQ(location.Name(), c.name) << c.path;
    }
    // "gone" does not exist, so the ".." inside cannot be resolved, and LocationFromPath raises an
    // AbsolutePath error.
    const String missing = root + "/gone/../x";
    // rfind(prefix, 0) == 0 checks only that the message starts with the prefix; the rest of the
    // text is left open.
    EXPECT_EQ(MessageOf([&] { system.LocationFromPath(missing); }).rfind("AbsolutePath: " + missing, 0), 0u);
}

// Only an exact lowercase extension on the final component counts, so ".JPG" is unknown, bare
// "jpg" has no extension, and the dot in "/dir.jpg" is ignored. Anything unknown becomes
// application/octet-stream.
TEST_F(FileDataSystemTest, MimeTypesComeFromTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.jpg", "image/jpeg"},        {"a.png", "image/png"},          {"a.gif", "image/gif"},
        {"a.tiff", "image/tiff"},       {"a.tif", "image/tiff"},         {"a.txt", "text/plain"},
        {"a.html", "text/html"},        {"a.css", "text/css"},           {"a.pdf", "application/pdf"},
        {"a.JPG", "application/octet-stream"}, {"a.rib", "application/octet-stream"},
        {"jpg", "application/octet-stream"},   {"", "application/octet-stream"},
        {"/dir.jpg/file", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(MimeTypeFromExtension(path), type) << path;
    EXPECT_TRUE(IsImageMimeType("image/jpeg"));
    EXPECT_FALSE(IsImageMimeType("text/plain"));
    // The bare word "image", with no subtype, is not an image type.
    EXPECT_FALSE(IsImageMimeType("image"));
    EXPECT_TRUE(EndsWith("a.meta", ".meta"));
    // EndsWith is case-sensitive and needs the whole suffix, dot included.
    EXPECT_FALSE(EndsWith("meta", ".meta"));
    EXPECT_FALSE(EndsWith("a.META", ".meta"));
}

// With no stored value, title is built from the file name. The last extension is dropped,
// underscores and hyphens become spaces, and each word is capitalised, so "key-light fill.v2.txt"
// becomes "Key Light Fill.v2". mime_type follows the extension, or is "directory" for a folder.
// size is the byte length as decimal text, and an unknown key gives an empty string.
TEST_F(FileDataSystemTest, PropertiesFallBackToTheNameAndTheExtension) {
    Write("my_scene.rib", "0123456789");
    Write("photo.jpg", "");
    Write("lights", "");
    Write("key-light fill.v2.txt", "");
    std::filesystem::create_directory(root + "/folder");
    struct Case {
        const char* name;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"my_scene.rib", "title", "My Scene"},
        {"my_scene.rib", "mime_type", "application/octet-stream"},
        {"my_scene.rib", "size", "10"},
        {"my_scene.rib", "author", ""},
        {"photo.jpg", "mime_type", "image/jpeg"},
        {"photo.jpg", "size", "0"},
        {"lights", "title", "Lights"},
        {"key-light fill.v2.txt", "title", "Key Light Fill.v2"},
        {"folder", "mime_type", "directory"},
        {"folder", "title", "Folder"},
    };
    for (const Case& c : cases) EXPECT_EQ(File(At(c.name)).Property(c.key), c.value) << c.name << " " << c.key;
    // Reading never writes a side file.
    for (const char* side : {"my_scene.rib.meta", "photo.jpg.meta", "folder/.meta"})
        EXPECT_FALSE(SideFileExists(side)) << side;

    // For a file that does not exist, size raises a file-length error and title raises the
    // metadata error; neither falls back to a derived value.
    const File missing(At("missing.rib"));
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(MessageOf([&] { missing.Property("size"); }).rfind("File length failed: " + root + "/missing.rib", 0),
              0u);
    EXPECT_EQ(MessageOf([&] { missing.Property("title"); }),
              "Attempted to access meta data for non-existant file (" + root + "/missing.rib)");
}

// SetProperty keeps values in memory, and the side file ("name.meta", or ".meta" inside a
// directory) is written only when the File handle is destroyed. Stored values win over derived
// ones, and keys with "->" are kept too. Storing an empty value brings back the name-derived
// title.
TEST_F(FileDataSystemTest, StoredPropertiesWinAndReachTheSideFileWhenTheHandleGoes) {
    Write("my_scene.rib", "");
    std::filesystem::create_directory(root + "/folder");
    {
        const File file(At("my_scene.rib"));
        EXPECT_TRUE(file.Exists());
        file.SetProperty("title", "Night Shot");
        file.SetProperty("mime_type", "application/x-rib");
        file.SetProperty("notes->first", "one");
        EXPECT_EQ(file.Property("title"), "Night Shot");
        // Still only in memory while the handle lives.
        EXPECT_FALSE(SideFileExists("my_scene.rib.meta"));
        const File folder(At("folder"));
        folder.SetProperty("mime_type", "application/x-project");
    }
    EXPECT_TRUE(SideFileExists("my_scene.rib.meta"));
    EXPECT_TRUE(SideFileExists("folder/.meta"));
    const File again(At("my_scene.rib"));
    EXPECT_EQ(again.Property("title"), "Night Shot");
    EXPECT_EQ(again.Property("mime_type"), "application/x-rib");
    EXPECT_EQ(again.Property("notes->first"), "one");
    EXPECT_EQ(File(At("folder")).Property("mime_type"), "application/x-project");
    // An empty stored value falls back.
    {
        const File file(At("my_scene.rib"));
        file.SetProperty("title", "");
    }
    EXPECT_EQ(File(At("my_scene.rib")).Property("title"), "My Scene");
}

// A copy gets its own implementation and its own metadata store. The clone read its store at its
// first Property call, before the original saved, and it keeps returning the derived "A"
// afterwards. A copy made after the save reads "First".
TEST_F(FileDataSystemTest, AClonedFileHasAStoreOfItsOwn) {
    Write("a.rib", "");
    auto original = std::make_unique<File>(At("a.rib"));
    original->SetProperty("title", "First");
    File clone(*original);
    EXPECT_TRUE(clone.implementation.Owned());
    EXPECT_EQ(clone.Property("title"), "A");  // nothing saved yet
    original.reset();                          // saves
    EXPECT_EQ(File(At("a.rib")).Property("title"), "First");
    EXPECT_EQ(clone.Property("title"), "A");  // its store was read before
    const File late(clone);
    EXPECT_EQ(late.Property("title"), "First");
}

// Children appends newly allocated Locations that the caller must delete, and it never clears the
// vector. Names starting with "." and names ending in ".meta" are skipped, directories are listed,
// and the result comes out as a.txt, b.rib, sub, not in the order written.
TEST_F(FileDataSystemTest, ListingsHideSideFilesAndHiddenNames) {
    for (const char* name : {"b.rib", "b.rib.meta", "a.txt", ".hidden", ".meta", "notes.meta"}) Write(name, "");
    std::filesystem::create_directory(root + "/sub");
    Write("sub/inside.rib", "");
    std::vector<Location*> children;
    children.push_back(nullptr);  // appended to, never cleared
    system.Children(system.LocationFromPath(root), children);
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0], nullptr);
    const char* names[] = {"a.txt", "b.rib", "sub"};
    for (int i = 0; i < 3; ++i) {
        const Location& child = *children[static_cast<std::size_t>(i) + 1];
        EXPECT_EQ(child.Name(), names[i]);
        EXPECT_EQ(PathOf(child), root + "/" + names[i]);
        EXPECT_EQ(child.data_system, &system);
    }
    for (Location* child : children) delete child;

    std::vector<Location*> top;
    system.Children(system.Root(), top);
    ASSERT_FALSE(top.empty());
    for (Location* child : top) {
        // Root children are "/" plus the name, not the "//x" form that Root().Child gives.
        EXPECT_EQ(PathOf(*child), "/" + child->Name());
        delete child;
    }
    std::vector<Location*> none;
    EXPECT_EQ(MessageOf([&] { system.Children(At("missing"), none); }).rfind("Could not get directory list: ", 0),
              0u);
}

// A handle whose implementation is not FileDataSystem's own kind fails the li, dli or fi
// assertion, depending on the call. A handle with a null implementation fails earlier, on the
// null-pointer check.
TEST_F(FileDataSystemTest, HandlesOfAnotherSystemAreRefused) {
    struct Foreign : Location::Implementation {
        Foreign* Clone() const override { return new Foreign; }
    };
    struct ForeignFile : File::Implementation {
        ForeignFile* Clone() const override { return new ForeignFile; }
    };
    const Location foreign(new Foreign, &system);
    EXPECT_EQ(MessageOf([&] { foreign.Name(); }), "Assert failed: li!=NULL");
    EXPECT_EQ(MessageOf([&] { foreign.Parent(); }), "Assert failed: li!=NULL");
    EXPECT_EQ(MessageOf([&] { File file(foreign); }), "Assert failed: dli!=NULL");
    std::vector<Location*> list;
    EXPECT_EQ(MessageOf([&] { system.Children(foreign, list); }), "Assert failed: dli!=NULL");
    const File file(new ForeignFile, &system);
    EXPECT_EQ(MessageOf([&] { file.Property("title"); }), "Assert failed: fi!=NULL");
    EXPECT_EQ(MessageOf([&] { file.Exists(); }), "Assert failed: fi!=NULL");
    Location empty;
    empty.data_system = &system;
    EXPECT_EQ(MessageOf([&] { empty.Name(); }), "Tried to dereference NULL pointer");
}

// When the side file cannot be saved, the handle's destructor prints a warning to stderr instead
// of raising. Flush called directly does raise, and afterwards Changed is false, so the destructor
// will not try to save again.
TEST_F(FileDataSystemTest, AMetadataStoreThatCannotBeSavedWarnsFromItsDestructor) {
    Write("a.rib", "");
    // A directory holds the side file's name: it reads as no metadata, and
    // nothing can be renamed over it.
    std::filesystem::create_directory(root + "/a.rib.meta");
    ::testing::internal::CaptureStderr();
    {
        const File file(At("a.rib"));
        file.SetProperty("title", "Lost");
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Warning: "), std::string::npos) << printed;

    FileMetaData metadata(root + "/a.rib");
    EXPECT_EQ(metadata.SideFilePath(), root + "/a.rib.meta");
    // Other keys sit beside the side file, named by appending "_" and the key to its path.
    EXPECT_EQ(metadata.KeyPath("icon"), root + "/a.rib.meta_icon");
    metadata.SetText("title", "Lost");
    metadata.MarkChanged();
    // Checks only that Flush raised something, whatever the message.
    EXPECT_NE(MessageOf([&] { metadata.Flush(); }), "(no exception)");
    EXPECT_FALSE(metadata.Changed());  // the destructor tries no more
}

// A store with nothing marked changed writes no side file at all.
TEST_F(FileDataSystemTest, FlushSavesOnlyWhatChanged) {
    Write("a.rib", "");
    FileMetaData metadata(root + "/a.rib");
    metadata.Flush();
    EXPECT_FALSE(SideFileExists("a.rib.meta"));
    metadata.SetText("title", "Now");
    // Flagged before flushing, and the saved file then reads back as Resources with the text under
    // the same key.
    metadata.MarkChanged();
    metadata.Flush();
    EXPECT_TRUE(SideFileExists("a.rib.meta"));
    EXPECT_EQ(Resources(root + "/a.rib.meta").Text("title"), "Now");
}

// Icons go into the side file as JPEG memory entries under "icons->main->N". The 300x200 picture
// tops out at 256x170, so a request for 512 halves to 256, and a request for 16 finds the 16x10
// level. JPEG is lossy, so each colour is allowed a tolerance of 6, while alpha comes back at 255.
TEST_F(FileDataSystemTest, IconsAreStoredAsJpegInTheSideFile) {
    Write("photo.jpg", "");
    const Image picture = testing::SolidImage(300, 200, 40, 160, 220);
    {
        const File file(At("photo.jpg"));
        file.SetIcon(picture, "main");
    }
    const Resources side(root + "/photo.jpg.meta");
    Resource* entry = nullptr;
    ASSERT_TRUE(side.Find("icons->main->256", entry));
    EXPECT_EQ(entry->Kind(), MIME_MEMORY);
    EXPECT_EQ(entry->Type(), "image/jpeg");

    const File file(At("photo.jpg"));
    struct Case {
        int requested;
        int width;
        int height;
    };
    for (const Case c : {Case{512, 256, 170}, Case{256, 256, 170}, Case{128, 128, 85}, Case{16, 16, 10}}) {
        std::unique_ptr<Image> icon(file.Icon(c.requested, "main"));
        ASSERT_NE(icon, nullptr) << c.requested;
        EXPECT_EQ(icon->Size(), Vector2<int>(c.width, c.height)) << c.requested;
        ASSERT_EQ(icon->GetPixelFormat(), PixelFormat(4, BYTE_COMPONENT));
        const unsigned char* centre = icon->PixelAddress(Vector2<int>(c.width / 2, c.height / 2));
        EXPECT_NEAR(centre[0], 40, 6);
        EXPECT_NEAR(centre[1], 160, 6);
        EXPECT_NEAR(centre[2], 220, 6);
        EXPECT_EQ(centre[3], 255);
    }
    // 15 is already below 16, so nothing is asked for.
    EXPECT_EQ(file.Icon(15, "main"), nullptr);
    EXPECT_EQ(file.Icon(100, "main"), nullptr);  // 100, 50 and 25 are not stored
    EXPECT_EQ(file.Icon(256, "other"), nullptr);
    // ImageProperty gives nullptr both for a missing key and, below, for an entry that holds text.
    EXPECT_EQ(file.ImageProperty("title"), nullptr);  // no such entry
    file.SetProperty("text", "not an image");
    EXPECT_EQ(file.ImageProperty("text"), nullptr);
    EXPECT_EQ(MessageOf([&] { file.SetImageProperty("x", nullptr); }), "Assert failed: image!=NULL");
}

// A JPEG's start and frame header claiming width x height, then the given
// bytes in place of the picture.
std::string JpegHeader(int width, int height, const std::string& rest) {
    const unsigned char header[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08,
                                    static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
                                    static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width),
                                    0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
    return std::string(reinterpret_cast<const char*>(header), sizeof(header)) + rest;
}

// Writes a side file holding the bytes as the stored JPEG icon under key.
void PlantIcon(const String& side_file, const String& key, const std::string& bytes) {
    // A fresh tree with only this one entry, so the planted side file has no title of its own.
    Resources tree;
    Resource* entry = nullptr;
    tree.FindOrAdd(key, entry, true);
    std::unique_ptr<OutputStream> out(entry->NewOutputStream("image/jpeg"));
    out->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is destroyed before Save, so whatever it writes on closing is in the entry by
    // then.
    out.reset();
    tree.Save(side_file);
}

// Each damaged side file costs its entry its metadata (the name stands for
// the title, no icon) and prints one warning naming it; nothing is decoded
// from an icon larger than the pyramid stores.
TEST_F(FileDataSystemTest, ADamagedSideFileGivesNoMetadataAndOneWarning) {
    Write("good.jpg", "");
    {
        const File good(At("good.jpg"));
        good.SetIcon(testing::SolidImage(64, 64, 10, 20, 30), "main");
        good.SetProperty("title", "Kept");
    }
    // good's side file, holding a real icon and title, is read whole so that the truncated case
    // can cut it in half.
    std::ifstream good_side(root + "/good.jpg.meta", std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(good_side)), std::istreambuf_iterator<char>());
    ASSERT_GT(stored.size(), 100u);
    struct Case {
        const char* name;
        std::function<void(const String& side_file)> plant;
    };
    // Each case damages the side file in a different way: cut short, unparseable, replaced by a
    // directory or a FIFO, or an icon whose JPEG is corrupt, not a JPEG, larger than the 512 top
    // level, or carries 1.6 million trailing bytes.
    const Case cases[] = {
        {"truncated", [&](const String& side) { std::ofstream(side) << stored.substr(0, stored.size() / 2); }},
        {"bad syntax", [](const String& side) { std::ofstream(side) << "title={{{{"; }},
        {"a directory", [](const String& side) { std::filesystem::create_directory(std::string(side)); }},
        {"a fifo", [](const String& side) { ASSERT_EQ(mkfifo(side.c_str(), 0600), 0); }},
        {"corrupt icon", [](const String& side) { PlantIcon(side, "icons->main->64", JpegHeader(16, 16, "garbage")); }},
        {"not a jpeg", [](const String& side) { PlantIcon(side, "icons->main->64", "GIF89a"); }},
        {"huge icon", [](const String& side) { PlantIcon(side, "icons->main->64", JpegHeader(30000, 30000, "")); }},
        {"wide icon", [](const String& side) { PlantIcon(side, "icons->main->64", JpegHeader(513, 16, "")); }},
        {"too many bytes",
         [](const String& side) { PlantIcon(side, "icons->main->64", JpegHeader(16, 16, std::string(1600000, 'x'))); }},
    };
    // For every case the title falls back to the name without its extension, and no icon is found.
    // The second Icon call checks that reading again does not print the warning again: the whole
    // handle prints "Ignoring the metadata in <side>: " exactly once.
    for (const Case& c : cases) {
        const String name = String("entry ") + c.name + ".jpg";
        Write(name, "");
        const String side = root + "/" + name + ".meta";
        c.plant(side);
        ::testing::internal::CaptureStderr();
        {
            const File file(At(name));
            EXPECT_EQ(file.Property("title"), TitleCase(String("entry ") + c.name)) << c.name;
            EXPECT_EQ(file.Icon(64, "main"), nullptr) << c.name;
            EXPECT_EQ(file.Icon(64, "main"), nullptr) << c.name;
        }
        const std::string printed = ::testing::internal::GetCapturedStderr();
        const std::string warning = "Ignoring the metadata in " + side + ": ";
        EXPECT_NE(printed.find(warning), std::string::npos) << c.name << ": " << printed;
        EXPECT_EQ(printed.find(warning), printed.rfind(warning)) << c.name << ": one warning, " << printed;
    }
    // The largest icon the pyramid stores still reads.
    Write("largest.jpg", "");
    const File largest(At("largest.jpg"));
    largest.SetIcon(testing::SolidImage(512, 512, 10, 20, 30), "main");
    std::unique_ptr<Image> icon(largest.Icon(512, "main"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Size(), Vector2<int>(512, 512));
    // None of the damaged cases touched good.jpg's own side file.
    EXPECT_EQ(File(At("good.jpg")).Property("title"), "Kept");
}

// A link in the side file's place is replaced by the new side file; the file
// it pointed at is left as it was.
TEST_F(FileDataSystemTest, SideFilesReplaceALinkInTheirPlace) {
    Write("pic.png", "");
    const String target = Write("precious.txt", "keep me");
    std::filesystem::create_symlink(std::string(target), std::string(root + "/pic.png.meta"));
    {
        const File file(At("pic.png"));
        file.SetProperty("title", "Renamed");
        file.SetIcon(testing::SolidImage(32, 32, 1, 2, 3), "main");
    }
    std::ifstream in(target);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(root + "/pic.png.meta"));
    EXPECT_EQ(Resources(root + "/pic.png.meta").Text("title"), "Renamed");
    // No temporary file stays behind.
    EXPECT_EQ(DirectoryList(root, true).Number(), 3u);
}

// The output stream creates the file if needed, and size then reports the 5 bytes written. An
// input stream for a path inside a missing directory raises with that path.
TEST_F(FileDataSystemTest, StreamsReadAndWriteTheFile) {
    const File file(At("data.bin"));
    {
        // The stream is ended by leaving this block before the file is read back.
        std::unique_ptr<OutputStream> out(file.NewOutputStream());
        *out << "bytes";
    }
    std::unique_ptr<InputStream> in(file.NewInputStream());
    std::string text;
    *in >> text;
    EXPECT_EQ(text, "bytes");
    EXPECT_EQ(File(At("data.bin")).Property("size"), "5");
    EXPECT_EQ(MessageOf([&] { delete File(At("none/x")).NewInputStream(); }),
              "Could not open input stream: " + root + "/none/x");
    // A FIFO is refused at once rather than waited on.
    const String fifo = root + "/fifo";
    // The FIFO exists with no writer, and the input stream is expected to raise at once with "is
    // not a regular file" instead of waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(MessageOf([&] { delete File(At("fifo")).NewInputStream(); }), fifo + " is not a regular file");
}

}  // namespace file_data_system_test
}  // namespace
}  // namespace Nelo
