/*
 * Checks saving and loading Resources trees as files in text and XML. It covers the exact text
 * written, round trips of random and maximally deep trees, how a load picks the form, and the
 * messages and untouched state for missing, broken, too deep, full or failing files.
 * ResourcesFileTest gives each test a fresh scratch directory and helpers that write and read
 * files byte for byte. Deep trees are built one level at a time through GetResources and are freed
 * on a thread with a small fixed stack. Close failures are injected with
 * FailWrittenFileClosesForTesting, which must be set back to 0 afterwards.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "base/resources.h"
#include "base/resources_streams.h"
#include "base/tests/resources_testing.h"
#include "core/errors.h"
#include "core/file_replacement.h"
#include "core/file_stream.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/tests/scratch_directory.h"

namespace Nelo {
namespace {

using testing::Failure;

class ResourcesFileTest : public ::testing::Test {
protected:
    // Binary mode keeps the bytes exactly, so expected texts with "\n" compare as written.
    void WriteFile(const String& path, const String& text) { std::ofstream(path, std::ios::binary) << text; }
    String ReadFile(const String& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    testing::ScratchDirectory scratch;
    String File(const String& name) const { return scratch / name; }
};

TEST_F(ResourcesFileTest, SaveWritesThePrettyFormAndLoadReadsItBack) {
    Resources tree("a=1,b={c=\"two words\"},m=[- [2 hex 4142]]", true);
    const String path = File("scene.res");
    tree.Save(path);
    // A nested tree goes on separate lines: a tab before the opening brace, and each inner entry
    // and the closing brace indented by a tab. The memory block stays on one line.
    EXPECT_EQ(ReadFile(path), "a=1\nb=\t{\n\tc=\"two words\"\n\t}\nm=[- [2 hex 4142]]\n");
    EXPECT_TRUE(testing::SameTree(Resources(path), tree));
}

TEST_F(ResourcesFileTest, RandomTreesSurviveSaveAndLoad) {
    const String path = File("random.res");
    const String xml_path = File("random.xml");
    // Each of the 40 seeds gives one three-level tree in the text form and one in the XML form.
    // The false argument makes a missing file raise.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        testing::RandomTrees random(seed, testing::RandomTrees::Form::TEXT);
        std::unique_ptr<Resources> tree(random.Tree(3));
        tree->Save(path);
        Resources loaded;
        loaded.Load(path, false);
        ASSERT_TRUE(testing::SameTree(loaded, *tree)) << "seed " << seed;

        testing::RandomTrees xml_random(seed, testing::RandomTrees::Form::XML);
        std::unique_ptr<Resources> xml_tree(xml_random.Tree(3));
        xml_tree->SaveXml(xml_path);
        // Loading replaces the tree, so stale=1 must not survive into the comparison.
        Resources xml_loaded("stale=1", true);
        xml_loaded.Load(xml_path, false);
        ASSERT_TRUE(testing::SameTree(xml_loaded, *xml_tree)) << "seed " << seed;
    }
}

TEST_F(ResourcesFileTest, LoadChoosesTheFormByTheFirstCharacter) {
    const String xml = File("x.res");
    // Whitespace before the first character is skipped, and "<" selects XML.
    WriteFile(xml, " \n\t<a>1</a>\n<b><c>2</c></b>\n");
    Resources tree("old=1", true);
    // Load replaces the tree, so old=1 is gone afterwards.
    tree.Load(xml, false);
    EXPECT_EQ(tree.ToString(), "a=1,b={c=2}");
    tree.LoadXml(xml);
    EXPECT_EQ(tree.ToString(), "a=1,b={c=2}");

    const String text = File("t.res");
    WriteFile(text, "x=1\n");
    tree.Load(text, false);
    EXPECT_EQ(tree.ToString(), "x=1");

    // LoadAndMerge reads structured text only.
    Resources merged("keep=1", true);
    merged.LoadAndMerge(xml, false);
    // LoadAndMerge parses the XML file as text, so "<a>1</a>" becomes a key beside keep, giving
    // three entries.
    ASSERT_EQ(merged.Entries().Number(), 3u);
    EXPECT_EQ(merged.Entries()[1]->key, "<a>1</a>");
}

TEST_F(ResourcesFileTest, MissingFiles) {
    const String missing = File("missing.res");
    Resources tree("keep=1", true);
    // With true, a missing file leaves the tree unchanged instead of raising.
    tree.Load(missing, true);
    tree.LoadAndMerge(missing, true);
    EXPECT_EQ(tree.ToString(), "keep=1");
    EXPECT_EQ(Failure([&] { tree.Load(missing, false); }), "Resource file not found: " + missing);
    EXPECT_EQ(Failure([&] { tree.LoadAndMerge(missing, false); }), "Resource file not found: " + missing);
    EXPECT_EQ(Failure([&] { Resources constructed(missing); }), "Resource file not found: " + missing);
    // LoadXml has no such flag and reports the stream it could not open.
    EXPECT_EQ(Failure([&] { tree.LoadXml(missing); }), "Could not open input stream: " + missing);
    EXPECT_EQ(tree.ToString(), "keep=1");
    // A directory is no resource file, although it opens.
    const String directory = scratch.Path();
    // A directory opens but cannot be read, and the tree still holds only keep=1.
    EXPECT_EQ(Failure([&] { tree.LoadAndMerge(directory, false); }), "Could not read resource file: " + directory);
    EXPECT_EQ(tree.ToString(), "keep=1");
    EXPECT_EQ(Failure([&] { tree.Load(directory, false); }), "Could not read resource file: " + directory);
    EXPECT_EQ(Failure([&] { tree.LoadXml(directory); }), "Could not read resource file: " + directory);
}

TEST_F(ResourcesFileTest, MergingFromTextOrFileIsAllOrNothing) {
    Resources tree("a=1,b={c=2}", true);
    // Merging goes into b and adds d beside c. A failed merge leaves the tree as it was, so
    // parsing ends before anything changes.
    tree.MergeText("b={d=3},e=4");
    EXPECT_EQ(tree.ToString(), "a=1,b={c=2,d=3},e=4");
    EXPECT_THROW(tree.MergeText("a=9,b={x=1"), Exception);
    EXPECT_EQ(tree.ToString(), "a=1,b={c=2,d=3},e=4");
    const String path = File("broken.res");
    WriteFile(path, "a=9\nz=\"open");
    EXPECT_THROW(tree.LoadAndMerge(path, false), Exception);
    EXPECT_EQ(tree.ToString(), "a=1,b={c=2,d=3},e=4");
    // SetFromText replaces the tree instead of merging.
    tree.SetFromText("only=1");
    EXPECT_EQ(tree.ToString(), "only=1");
}

// Some reader messages name no stream; every failure of a file names the file.
// A key of a hostile file, however deep, fails in both forms.
TEST_F(ResourcesFileTest, AFileThatFailsToReadIsNamed) {
    const String path = File("broken.res");
    // 60000 levels, far past NestingGuard::MAX_DEPTH, used both as a key path and inside an XML
    // tag.
    const String arrows = Repeat("a->", 60000);
    const struct {
        String text;
        String message;  // empty: any
    } cases[] = {
        {"<a/ >", "Assert failed: stream.get()=='>'"},
        {"<a x>1</a>", "Assert failed: stream.get()=='='"},
        {"<a>open", ""},
        {"a=1\nb=[- [2 hex 41]]", "Expecting ] bracket at end of memory block"},
        {"a=1\na->c=2", "Returning a NULL pointer"},
        {"a={b=1", ""},
        {arrows + "x=1", "Resources nested too deeply: " + path},
        {"<x " + arrows + "y=\"1\">1</x>", "Resources nested too deeply: " + path},
    };
    for (const auto& c : cases) {
        WriteFile(path, c.text);
        // Only the first 20 characters are shown in failure output, since the deep cases are very
        // long.
        const String shown = c.text.substr(0, 20);
        // Load detects either form; LoadXml and LoadAndMerge read one form only.
        const std::function<void()> reads[] = {
            [&] { Resources().Load(path, false); },
            [&] {
                // The second reader follows the file's form: XML goes to LoadXml and text goes to
                // LoadAndMerge.
                if (c.text[0] == '<')
                    Resources().LoadXml(path);
                else
                    Resources().LoadAndMerge(path, false);
            },
        };
        for (const auto& read : reads) {
            try {
                read();
                ADD_FAILURE() << "no exception: " << shown;
            } catch (const Exception& e) {
                if (!c.message.empty()) {
                    EXPECT_EQ(e.Message(), c.message) << shown;
                }
                // Whatever the inner message, the last message names the file.
                EXPECT_EQ(e.Messages().back(), "Could not read resource file: " + path) << shown;
            }
        }
    }
}

// A tree as deep as a file may be saves and loads back in both forms.
TEST_F(ResourcesFileTest, TheDeepestTreesSaveAndLoadBack) {
    Resources tree;
    // 255 nested levels above x, saved and read back in both forms.
    tree.SetText(Repeat("a->", 255) + "x", "1");
    tree.Save(File("t.res"));
    EXPECT_TRUE(testing::SameTree(Resources(File("t.res")), tree));
    tree.SaveXml(File("t.xml"));
    Resources xml;
    xml.LoadXml(File("t.xml"));
    EXPECT_TRUE(testing::SameTree(xml, tree));
}

// Runs action in a thread with a small fixed stack: a recursion as deep as
// a tree crashes it in every build and under any stack limit.
void OnSmallStack(const std::function<void()>& action) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    const auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    // The lambda captures nothing, so it converts to the function pointer that pthread_create
    // takes. action is passed as the argument and must stay alive until the join.
    const int created = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&action));
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(created, 0);
    // The join waits for action to finish, so whatever it captured is still valid while it runs.
    pthread_join(thread, nullptr);
}

// A tree deepened level by level through GetResources can pass what the
// readers follow: every writer refuses it, naming the top-level key it hangs
// under, before writing anything, and it is freed without recursion.
TEST_F(ResourcesFileTest, TreesDeeperThanTheReadersFollowAreNotWritten) {
    // levels trees below "deep", each reached through GetResources; the
    // innermost holds x=1 at level 1 + levels of the file.
    const auto deepened = [](int levels) {
        // kept=1 sits beside deep, so a writer that refuses must do so before writing anything,
        // and the message names the top-level key "deep".
        auto tree = std::make_unique<Resources>("kept=1", true);
        tree->AddResources("deep", new Resources);
        Resources* inner = nullptr;
        tree->GetResources("deep", inner);
        for (int i = 1; i < levels; ++i) {
            inner->AddResources("a", new Resources);
            // GetResources moves inner down one level, so after the loop inner is the innermost
            // tree.
            inner->GetResources("a", inner);
        }
        inner->SetText("x", "1");
        return tree;
    };
    std::ostringstream printed;
    // Print writes into printed, which must stay empty when a tree is refused.
    Log log(&printed, "", true);
    using Writer = std::function<void(const Resources&)>;
    const std::pair<const char*, Writer> writers[] = {
        {"text", [](const Resources& tree) { tree.ToString(); }},
        {"file", [&](const Resources& tree) { tree.Save(File("t.res")); }},
        {"XML file", [&](const Resources& tree) { tree.SaveXml(File("t.xml")); }},
        {"print", [&](const Resources& tree) { tree.Print(log, "tree"); }},
    };
    // One below MAX_DEPTH is the deepest tree the writers accept; deepest + 1, 300 and 100000
    // levels must all be refused.
    const int deepest = NestingGuard::MAX_DEPTH - 1;
    for (const int levels : {deepest + 1, 300, 100000}) {
        SCOPED_TRACE(levels);
        auto tree = deepened(levels);
        for (const auto& row : writers) {
            SCOPED_TRACE(row.first);
            EXPECT_EQ(Failure([&] { row.second(*tree); }), "Resources nested too deeply: deep");
        }
        // A refused save leaves no file behind, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(File("t.res")));
        EXPECT_FALSE(std::filesystem::exists(File("t.xml")));
        // Flushing first makes any partial line from Print visible before the check.
        log.FlushLine();
        EXPECT_EQ(printed.str(), "");
        // Freeing runs on the small stack, so a recursive deletion of 100000 levels would crash
        // it.
        OnSmallStack([&] { tree.reset(); });
        EXPECT_EQ(tree, nullptr);
    }
    // As deep as the readers follow: written, and read back.
    const auto tree = deepened(deepest);
    // At the deepest accepted depth every writer succeeds and leaves the files for the read-back
    // checks.
    for (const auto& row : writers) row.second(*tree);
    EXPECT_TRUE(testing::SameTree(Resources(tree->ToString(), true), *tree));
    EXPECT_TRUE(testing::SameTree(Resources(File("t.res")), *tree));
    Resources xml;
    xml.LoadXml(File("t.xml"));
    EXPECT_TRUE(testing::SameTree(xml, *tree));
}

TEST_F(ResourcesFileTest, SaveXmlWritesTheDeclaration) {
    Resources tree("a=1", true);
    const String path = File("t.xml");
    tree.SaveXml(path);
    // An empty line follows the declaration before the entries.
    EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n\n<a>1</a>\n");
}

TEST_F(ResourcesFileTest, AFailedSaveLeavesTheOldFile) {
    const String path = File("kept.xml");
    WriteFile(path, "<old>1</old>\n");
    Resources tree("a=1,m=[- [1 hex 41]]", true);
    // Writing this tree as XML fails partway, and the old file keeps its old content.
    EXPECT_EQ(Failure([&] { tree.SaveXml(path); }), "Returning a NULL pointer");
    EXPECT_EQ(ReadFile(path), "<old>1</old>\n");
    EXPECT_EQ(Failure([&] { tree.Save(File("no/such/dir.res")); }),
              "Could not open output stream: " + File("no/such/dir.res"));
}

TEST_F(ResourcesFileTest, AFullDiskIsReported) {
    // /dev/full opens, but every write to it fails with ENOSPC.
    if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Resources tree;
    // A large value, so the data goes past stream buffering and reaches the device.
    tree.SetText("big", String(100000, 'x'));
    EXPECT_EQ(Failure([&] { tree.Save("/dev/full"); }),
              "Could not write resource file: /dev/full: No space left on device");
}

// Network file systems report a full quota only at close: a resource file
// saved beside its target or written at its path fails with the reason, and
// the old file saved beside stays whole.
TEST_F(ResourcesFileTest, AFailedCloseIsReported) {
    const String beside = File("beside.res");
    WriteFile(beside, "old=1\n");
    const String direct = File("direct.res");
    Resources tree("a=1", true);
    // Each written file's close fails with EDQUOT until this is set back to 0. Both failures are
    // captured first, so the reset happens before any expectation can stop the test.
    FailWrittenFileClosesForTesting(EDQUOT);
    // ReplaceFile writes beside the target and reports with its own message. The old content stays
    // whole.
    const std::string replaced = Failure([&] { ReplaceFile(beside, [&](FileOutputStream& out) { tree.Save(out); }); });
    const std::string written = Failure([&] { tree.Save(direct); });
    FailWrittenFileClosesForTesting(0);
    EXPECT_EQ(replaced, "Could not write all data: " + beside + ": Disk quota exceeded");
    EXPECT_EQ(ReadFile(beside), "old=1\n");
    EXPECT_EQ(written, "Could not write resource file: " + direct + ": Disk quota exceeded");
}

TEST_F(ResourcesFileTest, ToStringShowsDuplicatesInOrder) {
    Resources tree;
    tree.AddText("k", "1");
    tree.AddText("k", "2");
    // Duplicate keys are both kept, in the order they were added.
    EXPECT_EQ(tree.ToString(), "k=1,k=2");
}

}  // namespace
}  // namespace Nelo
