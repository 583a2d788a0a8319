// The life of a document around a concrete document's read and write.

#include <memory>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/file_system.h"
#include "core/stream.h"
#include "core/tests/scratch_directory.h"
#include <fstream>
#include <sstream>
#include "facet/data/file_data_system.h"
#include "facet/document/document.h"

namespace Nelo {
namespace {

using testing::MessageOf;

// Content is one text, kept in the file at the location. A failing read
// leaves the content as it was.
class TextDocument : public Facet::Document {
public:
    // Clear empties only the text; the location and flags belong to the base class.
    void Clear() override { content.clear(); }
    // Every location passed in is recorded, an invalid one as "(none)", before the early return,
    // so tests can check the order and count of reads and writes.
    void LoadFrom(const Location& location) override {
        seen.push_back(location.Valid() ? location.Url() : String("(none)"));
        if (!location.Valid()) return;
        File file(location);
        std::unique_ptr<InputStream> in(file.NewInputStream());
        std::string text;
        // Only the first line is read. The text "broken" raises before content changes, keeping
        // the rule that a failed read leaves the content as it was.
        std::getline(*in, text);
        if (text == "broken") Error("Cannot read %s", location.Url().c_str());
        content = text;
    }
    // The URL is recorded before the stream opens, so a write that fails still appears in seen.
    void SaveTo(const Location& location) override {
        seen.push_back(location.Url());
        File file(location);
        std::unique_ptr<OutputStream> out(file.NewOutputStream());
        *out << content;
    }
    String content;
    std::vector<String> seen;
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.Valid());
        root = AbsolutePath(scratch.Path());
    }
    Location At(const String& name) { return system.LocationFromPath(root + "/" + name); }
    String Url(const String& name) { return "file://" + root + "/" + name; }
    // Reads the file straight from disk, apart from Document, to see what a save really wrote.
    String Read(const String& name) {
        std::ifstream in(root + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testing::ScratchDirectory scratch;
    String root;
    FileDataSystem system;
    TextDocument document;
};

// Expected values of Changed and Untitled after a step.
struct State {
    bool changed;
    bool untitled;
};

void ExpectState(const Facet::Document& document, State state, const char* step) {
    EXPECT_EQ(document.Changed(), state.changed) << step;
    EXPECT_EQ(document.Untitled(), state.untitled) << step;
}

// Each step runs in turn and is followed by the flags expected after it. Reads and writes land in
// seen: Load reads a.txt, Save writes a.txt, SaveCopyTo writes copy.txt, Revert reads a.txt and
// SaveAs writes b.txt, giving five entries.
TEST_F(DocumentTest, TheFlagsFollowTheStateTable) {
    ExpectState(document, {false, true}, "constructed");
    EXPECT_FALSE(document.GetLocation().Valid());
    EXPECT_TRUE(document.GetResources().IsEmpty());

    scratch.Write("a.txt", "alpha");
    struct Step {
        const char* name;
        std::function<void()> action;
        State after;
    };
    // On a fresh document MarkChanged only sets changed, so untitled stays true until the first
    // Load.
    const Step steps[] = {
        {"MarkChanged", [&] { document.MarkChanged(); }, {true, true}},
        {"Load", [&] { document.Load(At("a.txt")); }, {false, false}},
        {"MarkChanged", [&] { document.MarkChanged(); }, {true, false}},
        {"Save", [&] { document.Save(); }, {false, false}},
        {"MarkChanged", [&] { document.MarkChanged(); }, {true, false}},
        {"SaveCopyTo", [&] { document.SaveCopyTo(At("copy.txt")); }, {true, false}},
        {"Revert", [&] { document.Revert(); }, {false, false}},
        {"New", [&] { document.New(); }, {false, true}},
        {"SaveAs", [&] { document.SaveAs(At("b.txt")); }, {false, false}},
    };
    for (const Step& step : steps) {
        step.action();
        ExpectState(document, step.after, step.name);
    }
    EXPECT_EQ(document.GetLocation().Url(), Url("b.txt"));
    EXPECT_EQ(document.seen, (std::vector<String>{Url("a.txt"), Url("a.txt"), Url("copy.txt"), Url("a.txt"),
                                                  Url("b.txt")}));
    EXPECT_EQ(Read("copy.txt"), "alpha");
    // New cleared the content, so SaveAs wrote an empty b.txt.
    EXPECT_EQ(Read("b.txt"), "");  // New emptied the content
}

TEST_F(DocumentTest, NewClearsTheContentAndTheLocation) {
    scratch.Write("a.txt", "alpha");
    document.Load(At("a.txt"));
    EXPECT_EQ(document.content, "alpha");
    document.New();
    EXPECT_EQ(document.content, "");
    EXPECT_FALSE(document.GetLocation().Valid());
}

TEST_F(DocumentTest, SaveCopyToLeavesLocationAndFlagsAlone) {
    scratch.Write("a.txt", "alpha");
    document.Load(At("a.txt"));
    document.MarkChanged();
    document.SaveCopyTo(At("copy.txt"));
    EXPECT_EQ(Read("copy.txt"), "alpha");
    EXPECT_EQ(document.GetLocation().Url(), Url("a.txt"));
    ExpectState(document, {true, false}, "after the copy");
}

// An invalid location still goes through TakeLocation: LoadFrom returns early, and MarkClean
// clears both flags although there is no location.
TEST_F(DocumentTest, LoadingAnEmptyLocationPassesItOn) {
    document.MarkChanged();
    document.Load(Location());
    EXPECT_FALSE(document.GetLocation().Valid());
    EXPECT_EQ(document.seen, std::vector<String>{"(none)"});
    ExpectState(document, {false, false}, "loaded");
}

// The read sees broken.txt and raises, and TakeLocation puts a.txt back. The following Save
// therefore writes "alpha" to a.txt and leaves broken.txt as it was.
TEST_F(DocumentTest, AFailedLoadKeepsTheEarlierLocationSoSaveCannotOverwriteTheBrokenFile) {
    scratch.Write("a.txt", "alpha");
    scratch.Write("broken.txt", "broken");
    document.Load(At("a.txt"));
    document.MarkChanged();
    EXPECT_EQ(MessageOf([&] { document.Load(At("broken.txt")); }), "Cannot read " + Url("broken.txt"));
    EXPECT_EQ(document.seen.back(), Url("broken.txt"));  // the read saw the new location
    EXPECT_EQ(document.GetLocation().Url(), Url("a.txt"));
    ExpectState(document, {true, false}, "after the failed load");
    EXPECT_EQ(document.content, "alpha");
    document.Save();
    EXPECT_EQ(Read("broken.txt"), "broken");
    EXPECT_EQ(Read("a.txt"), "alpha");
}

TEST_F(DocumentTest, AFailedSaveAsKeepsTheEarlierLocation) {
    scratch.Write("a.txt", "alpha");
    document.Load(At("a.txt"));
    document.MarkChanged();
    // The missing directory makes the write raise; the message only has to differ from "(no
    // exception)".
    EXPECT_NE(MessageOf([&] { document.SaveAs(At("missing/b.txt")); }), "(no exception)");
    EXPECT_EQ(document.GetLocation().Url(), Url("a.txt"));
    ExpectState(document, {true, false}, "after the failed save");
    // An untitled document that fails stays untitled and without a location.
    TextDocument fresh;
    EXPECT_NE(MessageOf([&] { fresh.SaveAs(At("missing/b.txt")); }), "(no exception)");
    EXPECT_FALSE(fresh.GetLocation().Valid());
    ExpectState(fresh, {false, true}, "fresh after the failed save");
}

// GetLocation returns a reference to the very location that TakeLocation moves away. The copy made
// first keeps the argument intact, so the same file is read again.
TEST_F(DocumentTest, LoadingItsOwnLocationRereadsIt) {
    scratch.Write("a.txt", "alpha");
    document.Load(At("a.txt"));
    scratch.Write("a.txt", "beta");
    document.Load(document.GetLocation());
    EXPECT_EQ(document.content, "beta");
    EXPECT_EQ(document.GetLocation().Url(), Url("a.txt"));
}

// A location with a data system but nothing behind it raises before LoadFrom runs: seen stays
// empty, and the flags stay as constructed.
TEST_F(DocumentTest, ALocationWithoutImplementationIsRefused) {
    Location broken;
    broken.data_system = &system;
    EXPECT_EQ(MessageOf([&] { document.Load(broken); }), "Tried to dereference NULL pointer");
    EXPECT_TRUE(document.seen.empty());
    ExpectState(document, {false, true}, "refused");
}

// Called by name through the meta-object system. TextDocument declares no Q_OBJECT, so the class
// name reported is the base's.
TEST_F(DocumentTest, SaveAndMarkChangedAreSlots) {
    scratch.Write("a.txt", "alpha");
    document.Load(At("a.txt"));
    ASSERT_TRUE(QMetaObject::invokeMethod(&document, "MarkChanged"));
    EXPECT_TRUE(document.Changed());
    ASSERT_TRUE(QMetaObject::invokeMethod(&document, "Save"));
    ExpectState(document, {false, false}, "saved through the slot");
    EXPECT_STREQ(document.metaObject()->className(), "Nelo::Facet::Document");
}

}  // namespace
}  // namespace Nelo
