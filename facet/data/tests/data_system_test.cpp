// The abstract data system: handles, the base-class defaults, the scheme
// registry with URL resolution, and the icon pyramid.

#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "core/file_system.h"
#include "core/tests/scratch_directory.h"
#include "facet/data/data_system.h"
#include "facet/data/file_data_system.h"
#include "facet/qt/tests/support/solid_image.h"
#include "image/image.h"

namespace Nelo {
namespace {

using testing::MessageOf;

// Location implementation that holds only a string, and Clone copies that string, so a copied
// handle still reports the same name through NameOf.
struct NamedLocation : Location::Implementation {
    explicit NamedLocation(String text) : name(std::move(text)) {}
    NamedLocation* Clone() const override { return new NamedLocation(name); }
    String name;
};
// File implementation with no state, so Clone only has to make a fresh empty one.
struct NamedFile : File::Implementation {
    NamedFile* Clone() const override { return new NamedFile; }
};

// Only what a data system must supply; everything else is the default.
class BareSystem : public DataSystem {
public:
    // The File passed in is filled in place, not returned: it gets a new NamedFile and this system
    // as its data_system, so a File built from any location here has an implementation to work
    // with.
    void GetFile(const Location&, File& file) override {
        file.implementation.Set(new NamedFile, true);
        file.data_system = this;
    }
    Location LocationFromPath(const String& path) override { return Location(new NamedLocation(path), this); }
};

// Keeps image properties in memory, so that icons come back exactly, and
// notes every key asked for.
class MemorySystem : public BareSystem {
public:
    // Every key is recorded in asked, whether it is found or not, so the order of lookups can be
    // checked. A hit returns a new heap copy that the caller owns (the tests hold it in a
    // unique_ptr); a miss returns nullptr.
    Image* ImageProperty(const File&, const String& key) override {
        asked.push_back(key);
        const auto found = images.find(key);
        return found == images.end() ? nullptr : new Image(found->second);
    }
    // The key goes into stored in call order, and the image is kept as a copy in images, so the
    // caller's image may go away afterwards.
    void SetImageProperty(const File&, const String& key, const Image* image) override {
        stored.push_back(key);
        images[key] = *image;
    }
    std::map<String, Image> images;
    std::vector<String> stored;
    std::vector<String> asked;
};

// Because the cast is on a reference, it throws std::bad_cast for a location that holds any other
// implementation.
String NameOf(const Location& location) {
    return dynamic_cast<const NamedLocation&>(*location.implementation).name;
}

// The pixel value 200 is what the icon tests expect to find again in the first byte after scaling.
Image Solid(int width, int height) { return testing::SolidImage(width, height, 200, 200, 200); }

// Copying clones the implementation into a new owned object. Assigning an empty Location only
// clears the data system and leaves the old object in place. Copying from a handle that has a
// system but no implementation throws and leaves the target as it was.
TEST(DataHandleTest, CopiesCloneAndEmptyHandlesOnlyClearTheDataSystem) {
    BareSystem system;
    const Location original(new NamedLocation("a"), &system);
    Location copy(original);
    EXPECT_NE(copy.implementation.Raw(), original.implementation.Raw());
    EXPECT_TRUE(copy.implementation.Owned());
    EXPECT_EQ(NameOf(copy), "a");
    EXPECT_EQ(copy.data_system, &system);

    // Raw pointer kept so that object identity can be compared after the next assignment.
    Location::Implementation* kept = copy.implementation.Raw();
    copy = Location();
    EXPECT_FALSE(copy.Valid());
    EXPECT_EQ(copy.implementation.Raw(), kept);  // stays until next replaced

    copy = original;
    EXPECT_EQ(NameOf(copy), "a");
    EXPECT_TRUE(copy.Valid());

    // broken has a data system but a null implementation, so both the copy constructor and the
    // assignment try to clone through a null pointer.
    Location broken;
    broken.data_system = &system;
    EXPECT_EQ(MessageOf([&] { Location again(broken); }), "Tried to dereference NULL pointer");
    EXPECT_EQ(MessageOf([&] { copy = broken; }), "Tried to dereference NULL pointer");
    // The failed assignment did not disturb copy.
    EXPECT_EQ(NameOf(copy), "a");
}

// A default Location has no data system. Each of the four calls asserts on that before reaching
// any implementation, and building a File asserts on the location's own data_system instead.
TEST(DataHandleTest, InvalidLocationsRefuseEveryOperation) {
    const Location invalid;
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { invalid.Name(); }, [&] { invalid.Url(); }, [&] { invalid.Parent(); },
             [&] { invalid.Child("x"); }}) {
        EXPECT_EQ(MessageOf(operation), "Assert failed: data_system!=NULL");
    }
    EXPECT_EQ(MessageOf([&] { File file(invalid); }), "Assert failed: location.data_system!=NULL");
}

// BareSystem overrides only GetFile and LocationFromPath, so every result here comes from
// DataSystem's defaults. Name and URL are empty, and the parent is invalid with a null
// implementation. Child returns a copy of the location itself, which is why its name is still
// "here". There are no children, and the File does not exist and has no properties. Icons are
// dropped, and streams raise "Unimplemented".
TEST(DataSystemTest, TheBaseClassDefaults) {
    BareSystem system;
    const Location location = system.LocationFromPath("here");
    EXPECT_EQ(location.Name(), "");
    EXPECT_EQ(location.Url(), "");
    EXPECT_FALSE(location.Parent().Valid());
    EXPECT_EQ(location.Parent().implementation.Raw(), nullptr);
    const Location child = location.Child("other");
    EXPECT_EQ(NameOf(child), "here");
    EXPECT_EQ(child.data_system, &system);

    std::vector<Location*> children;
    system.Children(location, children);
    EXPECT_TRUE(children.empty());

    // Building the File goes through GetFile, which is what sets file.data_system.
    const File file(location);
    EXPECT_EQ(file.data_system, &system);
    EXPECT_EQ(file.Name(), "");
    EXPECT_FALSE(file.Exists());
    EXPECT_EQ(file.Property("title"), "");
    EXPECT_EQ(file.ImageProperty("x"), nullptr);
    EXPECT_EQ(file.Icon(256, "main"), nullptr);
    file.SetProperty("title", "T");
    file.SetIcon(Solid(32, 32), "main");  // stores nothing, raises nothing
    EXPECT_EQ(file.Icon(32, "main"), nullptr);
    // delete wraps each call so that a stream, if one were returned, would not leak.
    EXPECT_EQ(MessageOf([&] { delete file.NewInputStream(); }), "Unimplemented");
    EXPECT_EQ(MessageOf([&] { delete file.NewOutputStream(); }), "Unimplemented");
}

TEST(DataSystemRegistryTest, UrlsResolveThroughTheLocalFileSystem) {
    testing::ScratchDirectory scratch;
    ASSERT_TRUE(scratch.Valid());
    const String here = AbsolutePath(scratch.Path());
    // Makes the scratch directory current, so relative URLs land inside it.
    testing::CurrentDirectoryChange change(here);
    ASSERT_TRUE(change.Changed());
    struct Case {
        String url;
        String path;
    };
    const Case cases[] = {
        {"file://" + here + "/a.rib", here + "/a.rib"},  // absolute
        {here + "/a.rib", here + "/a.rib"},              // a plain path
        {"file://scene.rib", here + "/scene.rib"},        // relative after the scheme
        {"scene.rib", here + "/scene.rib"},
        {"file:scene.rib", here + "/file:scene.rib"},     // not the whole scheme: the URL goes whole
    };
    for (const Case& c : cases) {
        const Location location = LocationFromUrl(c.url);
        EXPECT_NE(dynamic_cast<FileDataSystem*>(location.data_system), nullptr) << c.url;
        EXPECT_EQ(location.Url(), "file://" + c.path) << c.url;
    }
    // It returns false because the first LocationFromUrl above already registered the file system.
    EXPECT_FALSE(RegisterStandardDataSystems());  // the resolution registered it already
    // Unlike LocationFromUrl, the strict form raises "Unknown scheme" for a URL that no registered
    // prefix matches, instead of treating it as a path. "file:x" fails because it lacks the "//".
    EXPECT_EQ(LocationFromUrlStrict("file://" + here).Url(), "file://" + here);
    EXPECT_EQ(MessageOf([] { LocationFromUrlStrict("file:x"); }), "Unknown scheme: file:x");
    EXPECT_EQ(MessageOf([] { LocationFromUrlStrict("http://x"); }), "Unknown scheme: http://x");
}

// The systems are static so that they stay alive after this test for any later lookup through the
// registry, which keeps the pointers it is given.
TEST(DataSystemRegistryTest, SchemesAreTriedInRegistrationOrderAndAnEmptyOneMatchesAll) {
    RegisterStandardDataSystems();  // registered first, as any resolution would
    static BareSystem memo;
    static BareSystem catch_all;
    RegisterDataSystem("memo://", &memo);
    RegisterDataSystem("", &catch_all);
    const Location memo_location = LocationFromUrl("memo://note");
    EXPECT_EQ(memo_location.data_system, &memo);
    EXPECT_EQ(NameOf(memo_location), "note");
    const Location other = LocationFromUrlStrict("http://host/x");
    EXPECT_EQ(other.data_system, &catch_all);
    EXPECT_EQ(NameOf(other), "http://host/x");
    // Registered before them, the local file system still takes its own scheme.
    EXPECT_NE(dynamic_cast<FileDataSystem*>(LocationFromUrl("file:///tmp").data_system), nullptr);
}

// One source image size, and the icons the pyramid must write for it.
struct PyramidCase {
    int width;
    int height;
    std::vector<std::tuple<int, int, int>> icons;  // size key, width, height, in storing order
};

// The top level is the largest power of two not above the longer side, capped at 512, and each
// level after it halves down to 16. At each level the longer side equals the level size, and the
// shorter side is scaled and truncated, with a minimum of 1. For 300x200: 256 levels to 256x170
// (200*256/300=170.7) and 128 levels to 128x85. For 10x8 only an 8 level is stored, at 8x6. A zero
// side stores nothing.
TEST(IconPyramidTest, IconsAreStoredAtEveryPowerOfTwoDownTo16) {
    const PyramidCase cases[] = {
        {300, 200, {{256, 256, 170}, {128, 128, 85}, {64, 64, 42}, {32, 32, 21}, {16, 16, 10}}},
        {2000, 1000, {{512, 512, 256}, {256, 256, 128}, {128, 128, 64}, {64, 64, 32}, {32, 32, 16}, {16, 16, 8}}},
        {10, 8, {{8, 8, 6}}},
        {16, 16, {{16, 16, 16}}},
        {256, 100, {{256, 256, 100}, {128, 128, 50}, {64, 64, 25}, {32, 32, 12}, {16, 16, 6}}},
        {100, 511, {{256, 50, 256}, {128, 25, 128}, {64, 12, 64}, {32, 6, 32}, {16, 3, 16}}},
        {512, 512, {{512, 512, 512}, {256, 256, 256}, {128, 128, 128}, {64, 64, 64}, {32, 32, 32}, {16, 16, 16}}},
        {513, 20, {{512, 512, 19}, {256, 256, 9}, {128, 128, 4}, {64, 64, 2}, {32, 32, 1}, {16, 16, 1}}},
        {3000, 2, {{512, 512, 1}, {256, 256, 1}, {128, 128, 1}, {64, 64, 1}, {32, 32, 1}, {16, 16, 1}}},
        {0, 40, {}},
        {40, 0, {}},
    };
    for (const PyramidCase& c : cases) {
        MemorySystem system;
        const File file(system.LocationFromPath("f"));
        file.SetIcon(Solid(c.width, c.height), "main");
        // ASSERT rather than EXPECT, so that stored[i] below stays in range.
        ASSERT_EQ(system.stored.size(), c.icons.size()) << c.width << "x" << c.height;
        for (std::size_t i = 0; i < c.icons.size(); ++i) {
            const auto [size, width, height] = c.icons[i];
            EXPECT_EQ(system.stored[i], "icons->main->" + String(size));
            const Image& icon = system.images[system.stored[i]];
            EXPECT_EQ(icon.Size(), Vector2<int>(width, height)) << c.width << "x" << c.height << " at " << size;
            EXPECT_EQ(icon.GetPixelFormat(), PixelFormat(4, BYTE_COMPONENT));
            EXPECT_NEAR(icon.Data()[0], 200, 2);
        }
    }
}

// Lookup asks for the requested size first, then halves it while it stays at least 16, and returns
// the first hit. For 512 with {64, 16} stored it asks 512, 256, 128, 64 and finds 64. It never
// looks at sizes above the request, so 256 misses a stored 512.
TEST(IconPyramidTest, LookupHalvesTheRequestedSizeDownTo16) {
    struct Case {
        std::vector<int> stored;
        int requested;
        int found;  // 0 for none
        std::vector<int> asked;
    };
    const Case cases[] = {
        {{64, 16}, 512, 64, {512, 256, 128, 64}},
        {{64, 16}, 64, 64, {64}},
        {{64, 16}, 32, 16, {32, 16}},
        {{16}, 20, 0, {20}},      // 10 is below 16: never asked
        {{16}, 15, 0, {}},
        {{512}, 256, 0, {256, 128, 64, 32, 16}},
        {{}, 512, 0, {512, 256, 128, 64, 32, 16}},
    };
    for (const Case& c : cases) {
        MemorySystem system;
        // IconKey gives the same "icons->main->N" form that the pyramid stores under.
        for (int size : c.stored) system.images[IconKey("main", size)] = Solid(size, size);
        const File file(system.LocationFromPath("f"));
        std::unique_ptr<Image> icon(file.Icon(c.requested, "main"));
        if (c.found) {
            ASSERT_NE(icon, nullptr) << c.requested;
            EXPECT_EQ(icon->Size().x, c.found);
        } else {
            EXPECT_EQ(icon, nullptr) << c.requested;
        }
        std::vector<String> asked;
        for (int size : c.asked) asked.push_back(IconKey("main", size));
        EXPECT_EQ(system.asked, asked) << c.requested;
    }
}

}  // namespace
}  // namespace Nelo
