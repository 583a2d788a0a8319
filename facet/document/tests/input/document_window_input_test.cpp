// The document window's keys pressed for real: Alt+F3 restores workspace 3.
// Holds the X input lock: it sends keys to the window that has the focus.

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "core/tests/scratch_directory.h"
#include "facet/data/file_data_system.h"
#include "facet/document/document.h"
#include "facet/document/document_window.h"
#include "facet/panels/panel.h"
#include "facet/panels/tests/support/panel_fixtures.h"
#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo {
namespace {

using namespace Facet;

// A document whose clear, load and save do nothing, so the window can open a path where no file
// exists.
class EmptyDocument : public Document {
public:
    void Clear() override {}
    void LoadFrom(const Location&) override {}
    void SaveTo(const Location&) override {}
};

// The type name of the panel in the central window's first child; "-" when that child is not a
// panel frame or holds no panel.
String CentralType(const DocumentWindow& window) {
    const auto* frame = qobject_cast<PanelFrame*>(window.CentralWindow()->Children().at(0));
    return frame && frame->GetPanel() ? frame->GetPanel()->TypeName() : "-";
}

TEST(DocumentWindowKeysTest, AltF3RestoresWorkspace3) {
    testing::ScratchDirectory home;
    ASSERT_TRUE(home.Valid());
    // HOME points at the scratch directory, so the workspace file, built from the home directory,
    // is written there for the test's lifetime.
    testing::ScopedEnvironment environment("HOME", home.Path().c_str());
    FileDataSystem system;
    EmptyDocument document;
    testing::TestDocumentWindow window;
    window.SetDocument(&document);
    window.Open(system.LocationFromPath(home.Path() + "/scene.res"), false);
    window.CentralWindow()->ShowPanel("attributes");
    // Workspace 3 is saved with "attributes" in the centre and then "objects" is shown, so
    // "attributes" can only come back by restoring workspace 3.
    window.SaveWorkspace3();
    window.CentralWindow()->ShowPanel("objects");

    window.resize(600, 400);
    ASSERT_TRUE(testing::ShowAt(window, 80, 700));
    window.raise();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(testing::Xdotool({"key", "--clearmodifiers", "alt+F3"}));
    // The key reaches the window through the X server, so the result is polled for rather than
    // read at once.
    EXPECT_TRUE(testing::WaitUntil([&] { return CentralType(window) == "attributes"; }));
    testing::FlushDeletes();
}

}  // namespace
}  // namespace Nelo
