// The document window: its menus and keys, opening and saving a document
// with its geometry and panel layout, the Save and Load dialogues, and the
// workspaces of its class in the user's own file.

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtTest/QTest>

#include "base/resources.h"
#include "core/file_system.h"
#include "core/tests/scratch_directory.h"
#include "facet/data/data_dialogue.h"
#include "facet/data/file_data_system.h"
#include "facet/document/document.h"
#include "facet/document/document_window.h"
#include "facet/document/workspace_file.h"
#include "facet/panels/panel.h"
#include "facet/panels/tests/support/panel_fixtures.h"
#include "facet/qt/qt_string.h"
#include "facet/qt/tests/support/qt_testing.h"
#include "facet/window/action.h"
#include "facet/window/action_list.h"

namespace Nelo {
namespace {
namespace document_window_test {

using namespace Facet;
using testing::FlushDeletes;
using testing::MessageOf;

String PathOf(const Location& location) { return location.Url().substr(String("file://").size()); }

// A document whose content is its own resources, kept in the file.
class ResourceDocument : public Document {
public:
    // The content is the resources themselves, so the geometry and layout that the window stores
    // become the file.
    void Clear() override { GetResources().Clear(); }
    void LoadFrom(const Location& location) override {
        ++loads;
        // Cleared first so that keys from an earlier load do not survive into this one.
        GetResources().Clear();
        GetResources().Load(PathOf(location), false);
    }
    void SaveTo(const Location& location) override {
        ++saves;
        GetResources().Save(PathOf(location));
    }
    // Count calls to LoadFrom and SaveTo, so tests can tell whether Open read the file and whether
    // a cancelled dialogue wrote anything.
    int loads = 0;
    int saves = 0;
};

// A class of its own, so that its workspaces file is its own.
class PanelWindow : public testing::TestDocumentWindow {
    Q_OBJECT
};

// Another class: another workspaces file.
class OtherWindow : public PanelWindow {
    Q_OBJECT
};

// Lists each action's text in order, with a separator written as "-".
std::vector<std::string> MenuTexts(const QMenu& menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu.actions())
        texts.push_back(action->isSeparator() ? "-" : FromQString(action->text()));
    return texts;
}

// Type name of the panel in child i of the splitter. Gives "-" when that child is not a frame or
// its frame holds no panel.
String TypeOf(const PanelSplitter& splitter, std::size_t i) {
    const auto* frame = qobject_cast<PanelFrame*>(splitter.Children().at(i));
    return frame && frame->GetPanel() ? frame->GetPanel()->TypeName() : "-";
}

// Runs the action on the dialogue that a slot opens, once it is up.
void WhenModal(const std::function<void(Data::Dialogue&)>& action) {
    // The zero-delay timer runs inside the dialogue's own event loop after the slot has opened it.
    // WaitUntil then waits for the modal widget, and a modal widget that is not a Data::Dialogue
    // is left alone.
    QTimer::singleShot(0, [action] {
        testing::WaitUntil([] { return QApplication::activeModalWidget() != nullptr; });
        if (auto* dialogue = qobject_cast<Data::Dialogue*>(QApplication::activeModalWidget())) action(*dialogue);
    });
}

class DocumentWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.Valid());
        root_ = AbsolutePath(home_.Path());
        // The window only refers to the document; document_ is declared before window_, so it
        // outlives the window.
        window_.SetDocument(&document_);
    }
    void TearDown() override { FlushDeletes(); }

    Location At(const String& name) { return system_.LocationFromPath(root_ + "/" + name); }

    testing::ScratchDirectory home_;
    // HOME points at the scratch directory, so the workspaces files land there. home_ is declared
    // first because this initializer reads its path.
    testing::ScopedEnvironment environment_{"HOME", home_.Path().c_str()};
    String root_;
    FileDataSystem system_;
    ResourceDocument document_;
    PanelWindow window_;
};

// Four entries on the bar: the two menus from the menu text, a separator, then the hand-built Help
// menu.
TEST_F(DocumentWindowTest, TheMenuBarHoldsFileWorkspaceASeparatorAndHelp) {
    const QList<QAction*> bar = window_.menuBar()->actions();
    ASSERT_EQ(bar.size(), 4);
    EXPECT_EQ(bar[0]->text(), "File");
    EXPECT_EQ(bar[1]->text(), "Workspace");
    EXPECT_TRUE(bar[2]->isSeparator());
    EXPECT_EQ(bar[3]->text(), "Help");
    EXPECT_EQ(MenuTexts(*bar[0]->menu()), (std::vector<std::string>{"Save", "-", "Quit"}));
    EXPECT_EQ(MenuTexts(*bar[1]->menu()),
              (std::vector<std::string>{"Workspace 1", "Workspace 2", "Workspace 3", "Workspace 4", "-",
                                        "Save Workspace 1", "Save Workspace 2", "Save Workspace 3",
                                        "Save Workspace 4"}));
    EXPECT_EQ(MenuTexts(*bar[3]->menu()), (std::vector<std::string>{"About", "-", "Help"}));
    EXPECT_EQ(window_.centralWidget(), window_.CentralWindow());
    EXPECT_EQ(window_.CentralWindow()->objectName(), "main");
    EXPECT_TRUE(window_.Panels().IsRegistered("main", window_.CentralWindow()));
}

// Each action is checked for its shortcut; a save-workspace action, added without an accelerator,
// has an empty sequence.
TEST_F(DocumentWindowTest, KeysSaveQuitAndRestoreWorkspaces) {
    const std::pair<const char*, QKeySequence> keys[] = {
        {"save", QKeySequence(Qt::ALT | Qt::Key_S)},         {"quit", QKeySequence(Qt::ALT | Qt::Key_Q)},
        {"workspace_1", QKeySequence(Qt::ALT | Qt::Key_F1)}, {"workspace_2", QKeySequence(Qt::ALT | Qt::Key_F2)},
        {"workspace_3", QKeySequence(Qt::ALT | Qt::Key_F3)}, {"workspace_4", QKeySequence(Qt::ALT | Qt::Key_F4)},
        {"save_workspace_3", QKeySequence()},
    };
    for (const auto& [name, key] : keys) {
        auto* action = dynamic_cast<Action*>(window_.Actions().Find(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->QtAction()->shortcut(), key) << name;
    }
}

// The "menus" help text gives each menu an h2 heading and each action a paragraph, and an h5
// holding a non-breaking space stands for each separator.
TEST_F(DocumentWindowTest, MenuHelpListsFileAndWorkspace) {
    String expected = "<h2>File</h2>\n<p><code>Save</code>&nbsp;&nbsp;&nbsp;</p>\n<h5>&nbsp;</h5>"
                      "<p><code>Quit</code>&nbsp;&nbsp;&nbsp;</p>\n<h2>Workspace</h2>\n";
    for (int n = 1; n <= 4; ++n) expected += Format("<p><code>Workspace %d</code>&nbsp;&nbsp;&nbsp;</p>\n", n);
    expected += "<h5>&nbsp;</h5>";
    for (int n = 1; n <= 4; ++n) expected += Format("<p><code>Save Workspace %d</code>&nbsp;&nbsp;&nbsp;</p>\n", n);
    EXPECT_EQ(window_.HelpText("menus"), expected);
}

// No file, so nothing is loaded and the first panel type is shown. The following Save writes the
// 640 width and a layout whose only panel is "view".
TEST_F(DocumentWindowTest, OpeningAMissingFileTakesTheLocationAndShowsTheFirstType) {
    EXPECT_FALSE(window_.Open(At("new.res"), false));
    EXPECT_EQ(document_.loads, 0);
    EXPECT_EQ(document_.GetLocation().Url(), "file://" + root_ + "/new.res");
    EXPECT_EQ(TypeOf(*window_.CentralWindow(), 0), "view");
    window_.resize(640, 480);
    window_.Save();
    EXPECT_EQ(document_.saves, 1);
    const Resources saved(root_ + "/new.res");
    EXPECT_EQ(saved.Text("window->width"), "640");
    EXPECT_EQ(saved.Text("panels->main->children->0->name"), "view");
}

// Without a "panels" entry, the geometry is restored (700×500 at 30,40) but the layout falls back
// to the first type, and Open returns false. The full-screen flag passed here changes nothing.
TEST_F(DocumentWindowTest, OpeningADocumentWithoutPanelsRestoresItsGeometry) {
    home_.Write("scene.res", "window={x=30,y=40,width=700,height=500},other=1");
    EXPECT_FALSE(window_.Open(At("scene.res"), true));
    EXPECT_EQ(document_.loads, 1);
    EXPECT_EQ(window_.geometry().size(), QSize(700, 500));
    EXPECT_EQ(window_.pos(), QPoint(30, 40));
    EXPECT_EQ(TypeOf(*window_.CentralWindow(), 0), "view");
}

// The main splitter gets two panels, and the entry "4" becomes one floating window of that name;
// Open returns true.
TEST_F(DocumentWindowTest, OpeningADocumentWithPanelsRestoresTheLayout) {
    home_.Write("scene.res",
                "panels={main={type=splitter,style=vertical,sizes=\"1 1\",children={"
                "0={type=panel,name=attributes},1={type=panel,name=objects}}},"
                "4={type=splitter,style=horizontal,sizes=\"\",children={0={type=panel,name=view}},"
                "window={x=1,y=2,width=300,height=200}}}");
    EXPECT_TRUE(window_.Open(At("scene.res"), false));
    EXPECT_EQ(TypeOf(*window_.CentralWindow(), 0), "attributes");
    EXPECT_EQ(TypeOf(*window_.CentralWindow(), 1), "objects");
    ASSERT_EQ(window_.Panels().FloatingWindows().size(), 1u);
    EXPECT_EQ(window_.Panels().FloatingWindows()[0]->objectName(), "4");
}

// Each slot reaches RequiredDocument on a window with no document and raises.
TEST_F(DocumentWindowTest, WithoutADocumentEverySlotFails) {
    PanelWindow bare;
    for (const auto& slot : std::vector<std::function<void()>>{[&] { bare.Save(); }, [&] { bare.SaveAs(); },
                                                               [&] { bare.Load(); },
                                                               [&] { bare.Open(At("x.res"), false); }})
        EXPECT_EQ(MessageOf(slot), "Tried to dereference NULL pointer");
}

// An empty location has no data system: SaveAs and Load fail on Parent, and Open raises its own
// assertion.
TEST_F(DocumentWindowTest, ADocumentWithoutALocationCannotChooseOne) {
    EXPECT_EQ(MessageOf([&] { window_.SaveAs(); }), "Assert failed: data_system!=NULL");
    EXPECT_EQ(MessageOf([&] { window_.Load(); }), "Assert failed: data_system!=NULL");
    EXPECT_EQ(MessageOf([&] { window_.Open(Location(), false); }), "Assert failed: location.data_system!=NULL");
}

// WhenModal is queued before each slot, because the slot blocks inside the dialogue. The load
// count stays at the one from Open.
TEST_F(DocumentWindowTest, CancellingTheDialoguesChangesNothing) {
    home_.Write("scene.res", "value=1");
    window_.Open(At("scene.res"), false);
    const String before = document_.GetResources().ToString();
    WhenModal([](Data::Dialogue& dialogue) { dialogue.CancelButton()->click(); });
    window_.SaveAs();
    WhenModal([](Data::Dialogue& dialogue) { dialogue.CancelButton()->click(); });
    window_.Load();
    EXPECT_EQ(document_.GetResources().ToString(), before);
    EXPECT_EQ(document_.GetLocation().Url(), "file://" + root_ + "/scene.res");
    EXPECT_EQ(document_.saves, 0);
    EXPECT_EQ(document_.loads, 1);
}

// The copy holds the loaded "value" together with the layout and geometry that SaveAs stored
// first, and becomes the document's location.
TEST_F(DocumentWindowTest, SaveAsStoresTheLayoutAndWritesTheChosenFile) {
    home_.Write("scene.res", "value=1");
    window_.Open(At("scene.res"), false);
    WhenModal([](Data::Dialogue& dialogue) {
        QTest::keyClicks(dialogue.NameField(), "copy.res");
        dialogue.OkButton()->click();
    });
    window_.SaveAs();
    EXPECT_EQ(document_.GetLocation().Url(), "file://" + root_ + "/copy.res");
    const Resources saved(root_ + "/copy.res");
    EXPECT_EQ(saved.Text("value"), "1");
    EXPECT_EQ(saved.Text("panels->main->children->0->name"), "view");
    EXPECT_NE(saved.Text("window->width", RETURN_NULL), "");
}

// The file is HOME/.workspaces_ followed by the class name. Restoring before any save creates
// nothing; each save then adds one slot entry to the file.
TEST_F(DocumentWindowTest, WorkspacesAreSavedAndRestoredFromTheUsersFile) {
    window_.Open(At("new.res"), false);
    const std::string file = root_ + "/.workspaces_" + window_.metaObject()->className();
    EXPECT_EQ(window_.Workspaces().Path(), file);
    window_.Workspace(1);  // no file: nothing happens
    EXPECT_FALSE(std::filesystem::exists(file));

    window_.SaveWorkspace(1);  // one "view" frame
    Resources tree(file);
    ASSERT_EQ(tree.Entries().Number(), 1u);
    EXPECT_EQ(tree.Text("workspace_1->panels->main->children->0->name"), "view");
    EXPECT_NE(tree.Text("workspace_1->window->width", RETURN_NULL), "");

    window_.CentralWindow()->ShowPanel("objects");
    window_.SaveWorkspace2();
    tree = Resources(file);
    EXPECT_EQ(tree.Entries().Number(), 2u);
    EXPECT_EQ(tree.Text("workspace_2->panels->main->children->0->name"), "objects");

    window_.Workspace1();
    EXPECT_EQ(TypeOf(*window_.CentralWindow(), 0), "view");
    window_.Workspace(3);  // never saved: nothing happens
    EXPECT_EQ(TypeOf(*window_.CentralWindow(), 0), "view");
    // Alt+F2 restores workspace 2.
    dynamic_cast<Action*>(window_.Actions().Find("workspace_2"))->QtAction()->trigger();
    EXPECT_EQ(TypeOf(*window_.CentralWindow(), 0), "objects");
}

// A slot that exists without "panels" raises and names the missing key, unlike a missing file or a
// missing slot.
TEST_F(DocumentWindowTest, AWorkspaceWithoutPanelsNamesTheKey) {
    std::ofstream(root_ + "/.workspaces_" + window_.metaObject()->className()) << "workspace_3={window={x=1}}";
    EXPECT_EQ(MessageOf([&] { window_.Workspace(3); }), "Key not found (workspace_3->panels)");
}

// Each class writes slot 1 in its own file, so the two layouts do not overwrite each other.
TEST_F(DocumentWindowTest, TwoWindowClassesKeepTwoFiles) {
    OtherWindow other;
    ResourceDocument other_document;
    other.SetDocument(&other_document);
    other.Open(At("other.res"), false);
    window_.Open(At("new.res"), false);
    window_.SaveWorkspace(1);
    other.CentralWindow()->ShowPanel("attributes");
    other.SaveWorkspace(1);
    EXPECT_NE(other.Workspaces().Path(), window_.Workspaces().Path());
    EXPECT_EQ(Resources(window_.Workspaces().Path()).Text("workspace_1->panels->main->children->0->name"), "view");
    EXPECT_EQ(Resources(other.Workspaces().Path()).Text("workspace_1->panels->main->children->0->name"),
              "attributes");
}

// The test program is not a Facet application, so ShowHelp raises. The page was stored first and
// holds six empty paragraphs, the "main" help text adding nothing here.
TEST_F(DocumentWindowTest, HelpStoresThePageThenAsksTheApplication) {
    EXPECT_EQ(MessageOf([&] { window_.Help(); }), "This is not a Facet application");
    const QVariant* page = MimeSourceFactory::Default().Data("help:///main");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->toString(), QString("<p>&nbsp;</p>").repeated(6));
}

}  // namespace document_window_test
}  // namespace
}  // namespace Nelo

#include "document_window_test.moc"
