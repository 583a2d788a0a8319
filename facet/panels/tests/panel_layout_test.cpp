// The arithmetic of the panel layout (sizes text, split and merged sizes)
// and the workspaces file of a document window class.

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include <gtest/gtest.h>

#include "base/resources.h"
#include "core/tests/scratch_directory.h"
#include "facet/document/workspace_file.h"
#include "facet/panels/panel_layout.h"

namespace Nelo {
namespace {

using namespace Facet;

// Each blank-separated part reads as strtol would: leading blanks, tabs and line ends are skipped,
// digits are taken up to the first other character ("12ab" gives 12), a part with no digits gives
// 0, and a value beyond int is clamped to its limit. Empty or blank-only text gives no sizes at
// all.
TEST(PanelSizesTest, TextsReadAsStrtolReadsEachPart) {
    struct Case {
        const char* text;
        std::vector<int> sizes;
    };
    const Case cases[] = {
        {"923 422", {923, 422}},
        {"923\t422\n", {923, 422}},
        {"  923   422  ", {923, 422}},
        {"\r\n923\r\n422\r\n", {923, 422}},
        {"12ab 7", {12, 7}},
        {"ab 7", {0, 7}},
        {"-5 +6", {-5, 6}},
        {"", {}},
        {" \t ", {}},
        {"99999999999 -99999999999", {2147483647, -2147483647 - 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseSizes(c.text), c.sizes) << '"' << c.text << '"';
}

// SizesText joins the sizes with one blank and no blank at either end; the last check takes zero
// and a negative size through SizesText and ParseSizes and gets the same list back.
TEST(PanelSizesTest, SizesAreWrittenWithSingleBlanks) {
    EXPECT_EQ(SizesText({923, 422}), "923 422");
    EXPECT_EQ(SizesText({414}), "414");
    EXPECT_EQ(SizesText({}), "");
    EXPECT_EQ(ParseSizes(SizesText({0, -3, 17})), (std::vector<int>{0, -3, 17}));
}

// InsertedSizes splits the entry at the index into two: first its half rounded down, then the
// rest, so 301 becomes 150 and 151, and 1 becomes 0 and 1. An index outside the list, whether -1
// or the list's size, returns the sizes unchanged.
TEST(PanelSizesTest, ASplitEntryGivesItsHalfFirstAndTheRestSecond) {
    struct Case {
        std::vector<int> sizes;
        int at;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{301}, 0, {150, 151}},
        {{100, 301, 50}, 1, {100, 150, 151, 50}},
        {{100, 300}, 1, {100, 150, 150}},
        {{1}, 0, {0, 1}},
        {{100, 200}, 2, {100, 200}},   // no such entry
        {{100, 200}, -1, {100, 200}},  // no such entry
        {{}, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(InsertedSizes(c.sizes, c.at), c.expected) << c.at;
}

// MergedSizes drops the entry and adds its size to the next entry, or to the previous one when it
// is the last. For example {100, 200, 300} at 2 adds 300 to 200 and gives {100, 500}. A single
// entry is kept, and an index out of range changes nothing.
TEST(PanelSizesTest, ARemovedEntryGivesItsSizeToANeighbour) {
    struct Case {
        std::vector<int> sizes;
        int at;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{100, 200, 300}, 0, {300, 300}},   // to the next one
        {{100, 200, 300}, 1, {100, 500}},   // to the next one
        {{100, 200, 300}, 2, {100, 500}},   // the last one: to the previous one
        {{100, 200}, 1, {300}},
        {{100}, 0, {100}},                  // the last widget stays
        {{}, 0, {}},
        {{100, 200}, 5, {100, 200}},
    };
    for (const Case& c : cases) EXPECT_EQ(MergedSizes(c.sizes, c.at), c.expected) << c.at;
}

// A home directory of its own for one test.
class WorkspaceFileTest : public ::testing::Test {
protected:
    testing::ScratchDirectory home_;
    // Declared after home_, so HOME is pointed at the scratch directory only once it exists, and
    // set back before the directory is destroyed, since members are destroyed in reverse order.
    testing::ScopedEnvironment environment_{"HOME", home_.Path().c_str()};

    // Built on the heap and handed to Store as a raw pointer, as the call sites do; the marker
    // under window->x tells stored workspaces apart.
    static Resources* Workspace(const char* marker) {
        auto* workspace = new Resources;
        workspace->SetText("panels->main->type", "splitter");
        workspace->SetText("window->x", marker);
        return workspace;
    }
};

// The path is HOME, then "/.workspaces_", then the class name exactly as given, colons included.
// Two classes therefore never share a file.
TEST_F(WorkspaceFileTest, TheFileIsTheUsersOwnPerClass) {
    ASSERT_TRUE(home_.Valid());
    EXPECT_EQ(WorkspaceFile("Nelo::Facet::DocumentWindow").Path(),
              home_.Path() + "/.workspaces_Nelo::Facet::DocumentWindow");
    EXPECT_NE(WorkspaceFile("A").Path(), WorkspaceFile("B").Path());
}

// Storing workspace 1 a second time replaces its entry instead of adding one. The file keeps two
// entries, with workspace_1 first and holding the later marker "11". Panels(n) gives the panels
// subtree of workspace n, and gives null while there is no file.
TEST_F(WorkspaceFileTest, StoringKeepsOtherWorkspacesAndWritesAPrivateFile) {
    const WorkspaceFile file("Kind");
    EXPECT_TRUE(file.Read().IsEmpty());  // no file yet
    EXPECT_EQ(file.Panels(1), nullptr);
    file.Store(1, Workspace("1"));
    file.Store(2, Workspace("2"));
    file.Store(1, Workspace("11"));

    const Resources tree(file.Path());
    ASSERT_EQ(tree.Entries().Number(), 2u);
    EXPECT_EQ(tree.Entries()[0]->key, "workspace_1");
    EXPECT_EQ(tree.Text("workspace_1->window->x"), "11");
    EXPECT_EQ(tree.Text("workspace_2->window->x"), "2");
    ASSERT_NE(file.Panels(2), nullptr);
    EXPECT_EQ(file.Panels(2)->Text("main->type"), "splitter");

    // Zero-initialised so that a failed stat leaves no stray bits in st_mode.
    struct stat status {};
    ASSERT_EQ(stat(file.Path().c_str(), &status), 0);
    // Only the permission bits are compared: read and write for the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Nothing is left behind beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home_.Path())) ++entries;
    EXPECT_EQ(entries, 1);
}

// A stored workspace without a "panels" entry makes Panels throw with the full key. A workspace
// number absent from the file gives null instead.
TEST_F(WorkspaceFileTest, AWorkspaceWithoutPanelsNamesTheMissingKey) {
    const WorkspaceFile file("Kind");
    auto* workspace = new Resources;
    workspace->SetText("window->x", "3");
    file.Store(3, workspace);
    EXPECT_EQ(testing::MessageOf([&] { file.Panels(3); }), "Key not found (workspace_3->panels)");
    EXPECT_EQ(file.Panels(4), nullptr);
}

// A symbolic link planted at the file's path ends up replaced by a regular file, and the file it
// pointed to keeps its content, so Store never writes through the link.
TEST_F(WorkspaceFileTest, ALinkInThePlaceOfTheFileIsReplacedNotFollowed) {
    const WorkspaceFile file("Kind");
    const std::string victim = home_.Write("victim", "precious");
    std::filesystem::create_symlink(victim, std::string(file.Path()));
    file.Store(1, Workspace("1"));
    EXPECT_FALSE(std::filesystem::is_symlink(std::string(file.Path())));
    std::ifstream in(victim);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "precious");
}

// Only the fact that Read throws is checked, by comparing against the text MessageOf gives when
// nothing was thrown; the reader's own message is not pinned down.
TEST_F(WorkspaceFileTest, AFileThatIsNotResourcesFailsWithTheReadersError) {
    const WorkspaceFile file("Kind");
    home_.Write(".workspaces_Kind", "workspace_1={unclosed");
    EXPECT_NE(testing::MessageOf([&] { file.Read(); }), "(no exception)");
}

// A directory at the target path makes the final replace fail. Store throws, and the home
// directory still holds only that directory, so the temporary file written beside it was removed.
TEST_F(WorkspaceFileTest, AFailedReplaceRaisesAndLeavesNoTemporaryFile) {
    const WorkspaceFile file("Kind");
    std::filesystem::create_directory(std::string(file.Path()));  // in the way of the rename
    EXPECT_NE(testing::MessageOf([&] { file.Store(1, Workspace("1")); }), "(no exception)");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home_.Path())) ++entries;
    EXPECT_EQ(entries, 1);
}

// A FIFO, a device or a directory in the file's place would hang or confuse
// the reader: each is refused by name, and nothing is written over it.
TEST_F(WorkspaceFileTest, OnlyARegularFileIsRead) {
    const WorkspaceFile file("Kind");
    const std::string path = file.Path();
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"fifo", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); }},
        {"directory", [&] { std::filesystem::create_directory(path); }},
    };
    const String refused = file.Path() + " is not a regular file";
    // remove between cases clears the way for the next one to plant. For the /dev/zero case it
    // deletes the link itself, since std::filesystem::remove does not follow links.
    for (const Case& c : cases) {
        c.plant();
        EXPECT_EQ(testing::MessageOf([&] { file.Read(); }), refused) << c.what;
        EXPECT_EQ(testing::MessageOf([&] { file.Panels(1); }), refused) << c.what;
        EXPECT_EQ(testing::MessageOf([&] { file.Store(1, Workspace("1")); }), refused) << c.what;
        std::filesystem::remove(path);
    }
    // A link to a regular file reads as the file.
    const std::string other = home_.Write("other", "workspace_2={panels={main={type=splitter}}}");
    // Unlike the link in the store test, a link to a regular file is followed when reading.
    std::filesystem::create_symlink(other, path);
    ASSERT_NE(file.Panels(2), nullptr);
}

// One damaged file must not keep every workspace from being stored: it goes
// aside under ".bad", untouched, with a warning naming both files.
TEST_F(WorkspaceFileTest, AnUnreadableFileIsMovedAsideAndANewOneStarted) {
    const WorkspaceFile file("Kind");
    const std::string damaged = "workspace_1={unclosed";
    home_.Write(".workspaces_Kind", damaged);
    ::testing::internal::CaptureStderr();
    // The damaged file makes this Store move it aside to ".bad" and print the warning, then start
    // a new file holding only workspace 2.
    file.Store(2, Workspace("2"));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    const std::string aside = std::string(file.Path()) + ".bad";
    EXPECT_NE(printed.find("Warning: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("Could not read " + std::string(file.Path()) + " ("), std::string::npos) << printed;
    EXPECT_NE(printed.find("): moved it to " + aside + " and started"), std::string::npos) << printed;
    std::ifstream in(aside);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), damaged);
    ASSERT_NE(file.Panels(2), nullptr);
    // Workspace 1 lived only in the damaged file, so it is gone from the new one.
    EXPECT_EQ(file.Panels(1), nullptr);
    // A further Store keeps workspace 2 and adds 3, so the new file behaves as a normal file from
    // then on.
    file.Store(3, Workspace("3"));
    EXPECT_NE(file.Panels(2), nullptr);
    EXPECT_NE(file.Panels(3), nullptr);
}

}  // namespace
}  // namespace Nelo
