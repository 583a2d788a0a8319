// The main window in the program's application object: its caption, the
// panel kinds and the built-in layout, the idle timer, the main help page and
// the About box.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>

#include "apps/lighting/program/about_picture.h"
#include "apps/lighting/program/document_window.h"
#include "apps/lighting/program/tests/support/scene_files.h"
#include "apps/lighting/scene/object.h"
#include "apps/lighting/ui/inspector.h"
#include "apps/lighting/ui/object_window.h"
#include "apps/lighting/ui/view_window.h"
#include "facet/app/about_window.h"
#include "facet/data/data_system.h"
#include "facet/help/mime_source_factory.h"
#include "facet/panels/panel.h"
#include "facet/panels/panel_system.h"
#include "facet/qt/qt_string.h"
#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo::Kestrel {
namespace document_window_test {

using Nelo::testing::MessageOf;
using Nelo::testing::WaitUntil;

// Reports work from its idle pass while asked to, and counts the passes.
class IdleProbe : public Object {
public:
    bool Idle() override {
        ++passes;
        return busy;
    }
    bool busy = false;
    int passes = 0;
};

class DocumentWindowTest : public ::testing::Test {
protected:
    // Every window opens with full screen off and a null application pointer, which the
    // constructor does not use; the scene comes from a file that the fixture's folder_ holds.
    std::unique_ptr<DocumentWindow> Open(const std::string& url) {
        return std::make_unique<DocumentWindow>(false, nullptr, LocationFromUrl(url));
    }
    // SceneRib holds two objects, a camera and a light, as the caption test counts them.
    std::unique_ptr<DocumentWindow> OpenScene() { return Open(folder_.WriteScene(testing::SceneRib())); }

    testing::SceneFolder folder_;
};

TEST_F(DocumentWindowTest, TheCaptionNamesTheSceneFileByPathOrUrl) {
    const std::string path = folder_.WriteScene(testing::SceneRib());
    for (const std::string& url : {path, "file://" + path}) {
        SCOPED_TRACE(url);
        const auto window = Open(url);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Vireo: scene.rib"));
        EXPECT_EQ(window->GetSceneDocument().GetScene().objects.Number(), 2u);  // camera and light
    }
    EXPECT_EQ(WindowCaption(LocationFromUrl("/shots/a/scene.rib")), "Vireo: scene.rib");
    // A default Location has no data system, so the caption hits the assertion; MessageOf turns it
    // into the assertion's message.
    EXPECT_EQ(MessageOf([] { WindowCaption(Location()); }), "Assert failed: data_system!=NULL");
}

// Without a saved layout in a ".res" file, the window falls back to the built-in layout.
TEST_F(DocumentWindowTest, TheBuiltInLayoutShowsTheThreePanelsInA1024By768Window) {
    const auto window = OpenScene();
    EXPECT_EQ(window->size(), QSize(1024, 768));
    std::vector<std::string> kinds;
    for (const Facet::Panel* panel : window->findChildren<Facet::Panel*>()) kinds.push_back(panel->TypeName());
    // The panels are sorted by kind, so the check does not depend on the order of the children.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"attributes", "objects", "view"}));
    EXPECT_EQ(window->findChildren<ViewWindow*>().size(), 1u);
    EXPECT_EQ(window->findChildren<ObjectWindow*>().size(), 1u);
    EXPECT_EQ(window->findChildren<Inspector*>().size(), 1u);
}

TEST_F(DocumentWindowTest, PanelsComeInThreeKindsWithTheirHues) {
    const auto window = OpenScene();
    const std::unique_ptr<Strings> names = window->PanelNames();
    ASSERT_EQ(names->Number(), 3u);
    EXPECT_EQ(*(*names)[0], "view");
    EXPECT_EQ(*(*names)[1], "objects");
    EXPECT_EQ(*(*names)[2], "attributes");

    // A bare parent lets the test count children: an unknown name, including near misses such as
    // "View" or "views", must return null and leave no object behind.
    QWidget parent;
    const std::size_t before = parent.findChildren<QObject*>().size();
    for (const char* name : {"", "View", "inspector", "views", "untitled"}) {
        EXPECT_EQ(window->CreatePanel(Facet::WidgetArguments{&parent, "x"}, name), nullptr) << name;
        EXPECT_EQ(parent.findChildren<QObject*>().size(), before) << name;
    }

    struct Case {
        const char* name;
        float hue;
        const char* content;
    };
    // Each kind is paired with the hue its panel is made with and the class of the widget it puts
    // in the centre.
    const Case cases[] = {{"view", 0.525f, "Nelo::Kestrel::ViewWindow"},
                          {"objects", 53.0f / 90.0f, "Nelo::Kestrel::ObjectWindow"},
                          {"attributes", 0.75f, "Nelo::Kestrel::Inspector"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unique_ptr deletes the panel at the end of each case; the name in the arguments is
        // ignored, and the object name is the kind instead.
        std::unique_ptr<Facet::Panel> panel(window->CreatePanel(Facet::WidgetArguments{&parent, "ignored"}, c.name));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->parent(), &parent);
        EXPECT_EQ(panel->objectName(), QString::fromLatin1(c.name));
        ASSERT_NE(panel->centralWidget(), nullptr);
        EXPECT_STREQ(panel->centralWidget()->metaObject()->className(), c.content);
        EXPECT_EQ(panel->centralWidget()->parent(), panel.get());
        // The menu bar has the colour of a panel made with the kind's hue.
        Facet::Panel reference(Facet::WidgetArguments{&parent, "reference"}, &window->Panels(), c.hue);
        EXPECT_EQ(panel->MenuBar()->palette().color(QPalette::Window),
                  reference.MenuBar()->palette().color(QPalette::Window));
    }
}

TEST_F(DocumentWindowTest, TheIdleTimerRepaintsOnlyWhenAnObjectReportsWork) {
    const auto window = OpenScene();
    Document& document = window->GetSceneDocument();
    // The document system's timer repeats every 10 ms, and each tick runs one idle pass over the
    // scene's objects.
    EXPECT_EQ(window->GetDocumentSystem().Timer()->interval(), 10);
    EXPECT_FALSE(window->GetDocumentSystem().Timer()->isSingleShot());
    auto* probe = new IdleProbe;
    document.GetScene().objects.Append(probe);
    int changes = 0;
    QObject::connect(&document, &Document::ContentsChanged, [&changes] { ++changes; });

    // Five quiet passes must leave ContentsChanged silent: an idle pass that reports no work
    // changes nothing.
    ASSERT_TRUE(WaitUntil([probe] { return probe->passes >= 5; }));
    EXPECT_EQ(changes, 0);

    // While the probe reports work, every pass counts as a change; three busy passes give at least
    // three signals.
    probe->busy = true;
    const int passes = probe->passes;
    ASSERT_TRUE(WaitUntil([probe, passes] { return probe->passes >= passes + 3; }));
    // A pass may already be running when busy is cleared, so one change more is allowed in the
    // quiet stretch.
    probe->busy = false;
    EXPECT_GE(changes, 3);
    const int reported = changes;
    const int quiet = probe->passes;
    ASSERT_TRUE(WaitUntil([probe, quiet] { return probe->passes >= quiet + 5; }));
    EXPECT_LE(changes, reported + 1);  // at most the pass that was running
}

TEST_F(DocumentWindowTest, TheIdlePassRepaintsTheViews) {
    const auto window = OpenScene();
    ViewWindow* view = window->findChild<ViewWindow*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Nelo::testing::ShowAt(*window, 0, 0));
    int paints = 0;
    struct Counter : QObject {
        int* paints;
        bool eventFilter(QObject*, QEvent* event) override {
            // Both UpdateRequest and Paint count, so a repaint that is queued but not yet drawn is
            // seen as well.
            if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint) ++*paints;
            return false;
        }
    } counter;
    counter.paints = &paints;
    view->installEventFilter(&counter);
    auto* probe = new IdleProbe;
    window->GetSceneDocument().GetScene().objects.Append(probe);
    ASSERT_TRUE(WaitUntil([probe] { return probe->passes >= 10; }));
    // Paints left over from showing the window are flushed first, so the baseline holds only those
    // that come later.
    QApplication::processEvents();
    const int quiet = paints;
    ASSERT_TRUE(WaitUntil([probe] { return probe->passes >= 20; }));
    // Ten more quiet passes must not repaint the view; only a busy pass may.
    EXPECT_EQ(paints, quiet);
    probe->busy = true;
    EXPECT_TRUE(WaitUntil([&paints, quiet] { return paints > quiet; }));
    probe->busy = false;
    view->removeEventFilter(&counter);
}

// The main page is a fixed introduction, then a headed paragraph for each panel in PanelNames
// order, then the help base's menus page.
TEST_F(DocumentWindowTest, TheMainHelpPageListsThePanelsAndTheMenus) {
    const auto window = OpenScene();
    const String main = window->HelpText("main");
    const String expected =
        String("<h1>Vireo</h1><p>####.</p><p>The application consists of a number of panels which can be arranged "
               "as required.  Each panel has further help in the panel menu on the right of its menu bar, and "
               "pressing <code>F1</code> in any panel will display the keys usable in the panel.</p><p>There are "
               "also a number of menu items at the window level that affect the system as a whole.  These are "
               "described below.</p><h1>Panels</h1><h2>View</h2>") +
        ViewWindow::HelpParagraph(true) + "<h2>Objects</h2>" + ObjectWindow::HelpParagraph(true) +
        "<h2>Attributes</h2>" + Inspector::HelpParagraph(true) + "<h1>Menus</h1>" +
        window->Facet::HelpBase::HelpText("menus");
    EXPECT_EQ(main, expected);
    EXPECT_EQ(ViewWindow::HelpParagraph(true), "<p></p>");
    EXPECT_EQ(ObjectWindow::HelpParagraph(true), "<p></p>");
    EXPECT_EQ(Inspector::HelpParagraph(true), "<p></p>");
    // The menus are there, and any other topic is the help base's.
    EXPECT_NE(window->HelpText("menus").find("Workspace"), String::npos);
    EXPECT_EQ(window->HelpText("menus"), window->Facet::HelpBase::HelpText("menus"));
    EXPECT_EQ(window->HelpText("keys"), window->Facet::HelpBase::HelpText("keys"));
}

// The About box has to show the stored picture and draw its text lines over the lower left of that
// picture.
TEST_F(DocumentWindowTest, TheAboutBoxShowsTheProgramsPictureAndItsMemory) {
    const auto window = OpenScene();
    StoreAboutPicture();
    const QImage picture = DrawAboutPicture();
    ASSERT_EQ(picture.size(), QSize(400, 300));
    QImage shown;
    bool modal = false;
    // About() blocks in the modal loop, so this check is queued first: it waits for the modal box,
    // grabs it and accepts it, which lets About() return.
    QTimer::singleShot(0, [&] {
        WaitUntil([] { return QApplication::activeModalWidget() != nullptr; });
        auto* about = qobject_cast<Facet::AboutWindow*>(QApplication::activeModalWidget());
        if (about == nullptr) return;
        modal = about->isModal();
        shown = about->grab().toImage().convertToFormat(QImage::Format_RGB32);
        about->accept();
    });
    window->About();
    EXPECT_TRUE(modal);
    ASSERT_EQ(shown.size(), QSize(400, 300));
    // The picture inside the frame, above the text lines at its lower left.
    for (const QPoint at : {QPoint(200, 20), QPoint(330, 30), QPoint(390, 150), QPoint(300, 280)})
        EXPECT_EQ(shown.pixel(at), picture.pixel(at)) << at.x() << "," << at.y();
    // The lines of text (build, memory in use) over its lower left corner.
    int covered = 0;
    // The band from x 20 to 200 and y 240 to 290 is where the text lies; more than 50 pixels there
    // must differ from the picture.
    for (int y = 240; y < 290; ++y)
        for (int x = 20; x < 200; ++x) covered += shown.pixel(x, y) != picture.pixel(x, y);
    EXPECT_GT(covered, 50);

    // Without its picture the box does not open.
    Facet::MimeSourceFactory::Default().StoreImage("applications_kestrel/about.png", QImage());
    EXPECT_EQ(MessageOf([&] { window->About(); }), "Assert failed: !image.isNull()");
    StoreAboutPicture();
}

}  // namespace document_window_test
}  // namespace Nelo::Kestrel
