// Saving through the registry: a failed save keeps the file it would have
// replaced, and an image without pixels is refused before anything is written.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_stream.h"
#include "core/tests/acl_folder.h"
#include "core/tests/child_without_create.h"
#include "imageformats/tests/format_testing.h"

namespace Nelo {
namespace {
namespace image_saving_test {

using namespace testing;

// The entries of the folder, sorted.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct FailedSave {
    const char* name;
    Vector2<int> size;
    const char* message;  // the start of the message
};

TEST(ImageSaving, AFailedSaveKeepsTheOldFileAndLeavesNothingBehind) {
    const FailedSave cases[] = {
        {"a.png", {0, 0}, "Cannot save an image without pixels (0 x 0): "},
        {"a.tif", {5, 0}, "Cannot save an image without pixels (5 x 0): "},
        {"a.jpg", {0, 3}, "Cannot save an image without pixels (0 x 3): "},
        // Beyond JPEG's 65500 pixels: the library refuses after the file is opened.
        {"a.jpg", {70000, 1}, "JPEG error: Maximum supported image dimension is 65500 pixels"},
    };
    for (const FailedSave& test : cases) {
        SCOPED_TRACE(std::string(test.name) + " " + std::to_string(test.size.x) + "x" + std::to_string(test.size.y));
        ScratchDirectory scratch;
        const std::string path = scratch / test.name;
        Numbered({4, 3}).Save(path, nullptr, nullptr);
        const std::string old = Contents(path);
        ASSERT_FALSE(old.empty());
        Image bad(test.size, BYTE_RGBA);
        if (test.size.x * test.size.y > 0) std::memset(bad.Data(), 0, static_cast<std::size_t>(test.size.x) * 4);
        const std::string message = MessageOf([&] { bad.Save(path, nullptr, nullptr); });
        EXPECT_EQ(message.rfind(test.message, 0), 0u) << message;
        EXPECT_EQ(Contents(path), old);
        EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{test.name});
    }
}

TEST(ImageSaving, SavingReplacesALinkInsteadOfWritingThroughIt) {
    ScratchDirectory scratch;
    const std::string elsewhere = scratch.Write("elsewhere.png", "keep");
    std::filesystem::create_symlink(elsewhere, scratch / "a.png");
    Numbered({4, 3}).Save(scratch / "a.png", nullptr, nullptr);
    EXPECT_EQ(Contents(elsewhere), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(scratch / "a.png"));
    EXPECT_TRUE(SamePixels(Image(scratch / "a.png", nullptr, nullptr), Numbered({4, 3})));
}

TEST(ImageSaving, SavingOverAFileKeepsWhatASaveInPlaceKept) {
    for (const char* extension : {"png", "tif", "jpg"}) {
        SCOPED_TRACE(extension);
        ScratchDirectory scratch;
        // A private picture stays private.
        const std::string path = scratch / (std::string("a.") + extension);
        Numbered({4, 3}).Save(path, nullptr, nullptr);
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        Numbered({5, 2}).Save(path, nullptr, nullptr);
        EXPECT_EQ(std::filesystem::status(path).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(Image(path, nullptr, nullptr).Size(), Vector2<int>(5, 2));
        // A name of 254 bytes, valid, saves.
        const std::string long_name = scratch / (std::string(250, 'n') + "." + extension).substr(0, 254);
        Numbered({4, 3}).Save(long_name, nullptr, nullptr);
        EXPECT_EQ(Image(long_name, nullptr, nullptr).Size(), Vector2<int>(4, 3));
        // A FIFO is refused, naming it, and stays (nothing opens it).
        const std::string fifo = scratch / (std::string("fifo.") + extension);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        EXPECT_EQ(MessageOf([&] { Numbered({4, 3}).Save(fifo, nullptr, nullptr); }), "Cannot save over a FIFO: " + fifo);
        EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
        EXPECT_EQ(Entries(scratch.Path()).size(), 3u);
    }
}

TEST(ImageSaving, EveryWriterRefusesAnImageWithoutPixelsBeforeWriting) {
    for (const char* name : {"png", "tif", "jpg"})
        for (const Vector2<int> size : {Vector2<int>(0, 0), Vector2<int>(5, 0), Vector2<int>(0, 7)}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(size.x) + "x" + std::to_string(size.y));
            const Image empty(size, BYTE_RGBA);
            Memory block;
            MemoryOutputStream stream(&block, true);
            const Resources options(std::string("format=") + name, true);
            EXPECT_EQ(MessageOf([&] { empty.Save("picture", &stream, &options); }),
                      "Cannot save an image without pixels (" + std::to_string(size.x) + " x " +
                          std::to_string(size.y) + "): picture");
            EXPECT_EQ(block.Size(), 0u);
        }
}

// An image that no format squeezes into a few kilobytes.
Image Noise(Vector2<int> size) {
    Image image(size, BYTE_RGBA);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < static_cast<std::size_t>(size.x * size.y * 4); ++i) {
        state = state * 1664525u + 1013904223u;
        image.Data()[i] = static_cast<unsigned char>(state >> 24);
    }
    return image;
}

// Saves under a file size limit, as the system refuses a write past it
// ("File too large"); gives the messages of the failure, one a line.
std::string SaveUnderSizeLimit(const Image& image, const std::string& path) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16384, 16384};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "could not limit the file size";
    std::string messages;
    try {
        image.Save(path, nullptr, nullptr);
    } catch (const Exception& failure) {
        for (const String& message : failure.Messages()) messages += message + "\n";
    }
    return messages;
}

// A save that the system refuses says which file and why, never naming the
// new file beside it; the old file stays, and nothing is left beside it.
TEST(ImageSaving, AFailedWriteNamesTheFileAndTheSystemsReason) {
    const Image noise = Noise({160, 160});
    for (const char* name : {"a.png", "a.jpg", "a.tif"}) {
        SCOPED_TRACE(name);
        ScratchDirectory scratch;
        const std::string path = scratch / name;
        Numbered({4, 3}).Save(path, nullptr, nullptr);
        const std::string old = Contents(path);
        const std::string result = testing::InChild([&] { return SaveUnderSizeLimit(noise, path); });
        EXPECT_EQ(result, "Could not write all data: " + path + ": File too large\n");
        EXPECT_EQ(Contents(path), old);
        EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{name});
    }
}

// Saved in place, in a folder that takes no new file, a failed write has cut
// the old file: the message says so.
TEST(ImageSaving, AFailedWriteInPlaceSaysTheOldFileIsCut) {
    const Image noise = Noise({160, 160});
    for (const char* name : {"a.png", "a.jpg", "a.tif"}) {
        SCOPED_TRACE(name);
        ScratchDirectory scratch;
        chmod(scratch.Path().c_str(), 0755);
        const std::string folder = scratch / "closed";
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/" + name;
        Numbered({4, 3}).Save(path, nullptr, nullptr);
        chmod(path.c_str(), 0666);
        chmod(folder.c_str(), 0555);
        const std::string result = testing::InChildWithoutCreate([&] { return SaveUnderSizeLimit(noise, path); });
        EXPECT_EQ(result, "Could not write all data: " + path + ": File too large\n" + path +
                              " was written in place and is now cut: its old content is lost\n");
        EXPECT_EQ(Entries(folder), std::vector<std::string>{name});
    }
}

// Network file systems report a full quota only at close: a save whose
// close fails names the file and the reason, and the old file stays whole.
TEST(ImageSaving, AFailedCloseFailsTheSave) {
    ScratchDirectory scratch;
    const std::string path = scratch / "a.png";
    Numbered({4, 3}).Save(path, nullptr, nullptr);
    const std::string old = Contents(path);
    FailWrittenFileClosesForTesting(EDQUOT);
    const std::string message = MessageOf([&] { Numbered({8, 8}).Save(path, nullptr, nullptr); });
    FailWrittenFileClosesForTesting(0);
    EXPECT_EQ(message, "Could not write all data: " + path + ": Disk quota exceeded");
    EXPECT_EQ(Contents(path), old);
    EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{"a.png"});
}

// A new picture in a shared folder with a default ACL gets what a plain
// create gives there (as ImageMagick's and touch's files do): the group
// entries as the folder grants them, and others shut out as it shuts them
// out, whatever the umask.
TEST(ImageSaving, ANewPictureGetsWhatAPlainCreateGivesInItsFolder) {
    const ScopedUmask umask(022);
    for (const char* name : {"new.png", "new.tif", "new.jpg"}) {
        SCOPED_TRACE(name);
        const auto folder = DefaultAclFolder::Make(StudioDefaultAcl());
        NELO_REQUIRE_ACL_FOLDER(folder);
        const std::string path = *folder / name;
        Numbered({4, 3}).Save(path, nullptr, nullptr);
        EXPECT_EQ(PermissionsOf(path), CreatedPermissions(folder->Path(), 0666));
        EXPECT_EQ(Image(path, nullptr, nullptr).Size(), Vector2<int>(4, 3));
        EXPECT_EQ(Entries(folder->Path()), std::vector<std::string>{name});
    }
}

// A new picture in a folder whose default ACL names users and groups that a
// user namespace does not map is made as a plain create there, saved in a
// rootless container (its root, or a user mapped to its own id) or through
// a link to the folder; and it is alike again seen from outside.
TEST(ImageSaving, ANewPictureIsMadeAsAPlainCreateInAUserNamespaceAndThroughALink) {
    ExpectNewFilesMadeAsPlainCreates(
        "new.png", 0666, [](const std::string& path) { Numbered({4, 3}).Save(path, nullptr, nullptr); },
        [](const std::string& path) { EXPECT_EQ(Image(path, nullptr, nullptr).Size(), Vector2<int>(4, 3)); });
}

// A picture saved over in a folder with a default ACL keeps its mode and its
// own ACL, or its lack of one: the folder's named users and groups gain no
// access to it.
TEST(ImageSaving, APictureSavedOverKeepsItsAclOrItsLackOfOne) {
    struct Case {
        const char* name;
        std::string acl;  // empty: none
    };
    const Case cases[] = {
        {"no ACL", ""},
        {"its own ACL", AclBytes({{ACL_OWNER, 6}, {ACL_USER, 4, 4321}, {ACL_OWNING_GROUP, 4}, {ACL_MASK, 4},
                                  {ACL_OTHERS, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = DefaultAclFolder::Make(StudioDefaultAcl());
        NELO_REQUIRE_ACL_FOLDER(folder);
        const std::string path = *folder / "old.png";
        Numbered({2, 2}).Save(path, nullptr, nullptr);
        if (c.acl.empty()) {
            ASSERT_EQ(removexattr(path.c_str(), "system.posix_acl_access"), 0);
        } else {
            ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", c.acl.data(), c.acl.size(), 0), 0);
        }
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        const FilePermissions before = PermissionsOf(path);
        ASSERT_EQ(before, (FilePermissions{0640, c.acl}));
        Numbered({4, 3}).Save(path, nullptr, nullptr);
        EXPECT_EQ(PermissionsOf(path), before);
        EXPECT_EQ(Image(path, nullptr, nullptr).Size(), Vector2<int>(4, 3));
        EXPECT_EQ(Entries(folder->Path()), std::vector<std::string>{"old.png"});
    }
}

}  // namespace image_saving_test
}  // namespace
}  // namespace Nelo
