// The panel system, panels, panel frames and panel splitters: panels by type
// name, the panel menu, the registry of panel windows, splitting and
// deleting frames, and the layout tree written and read back.

#include <memory>

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "core/colour.h"
#include "core/tests/scratch_directory.h"
#include "facet/document/workspace_file.h"
#include "facet/help/mime_source_factory.h"
#include "facet/panels/panel.h"
#include "facet/panels/panel_layout.h"
#include "facet/panels/panel_splitter.h"
#include "facet/panels/panel_system.h"
#include "facet/panels/tests/support/panel_fixtures.h"
#include "facet/qt/qt_string.h"
#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo {
namespace {
namespace panel_test {

using namespace Facet;
using testing::FlushDeletes;
using testing::MessageOf;

// Separators come out as "-", so an expected list pins down where the menu's groups break, not
// only its item texts.
std::vector<std::string> MenuTexts(const QMenu& menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu.actions())
        texts.push_back(action->isSeparator() ? "-" : FromQString(action->text()));
    return texts;
}

// Gives the first action whose text matches exactly, or null. Callers use the result without
// checking it.
QAction* MenuItem(const QMenu& menu, const char* text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == QString::fromLatin1(text)) return action;
    }
    return nullptr;
}

// The object names of the splitter's children in their order; frames and nested splitters are
// named by number.
std::vector<std::string> ChildNames(const PanelSplitter& splitter) {
    std::vector<std::string> names;
    for (const QWidget* w : splitter.Children()) names.push_back(FromQString(w->objectName()));
    return names;
}

PanelFrame* FrameAt(const PanelSplitter& splitter, std::size_t i) {
    return qobject_cast<PanelFrame*>(splitter.Children().at(i));
}

// "-" stands for a missing frame or panel, so it cannot be mistaken for "", which is the type name
// of an empty panel.
String TypeOf(const PanelFrame* frame) { return frame && frame->GetPanel() ? frame->GetPanel()->TypeName() : "-"; }

class PanelTest : public ::testing::Test {
protected:
    // The creator gets the system before any test builds a panel through it.
    void SetUp() override { creator_.system = &system_; }
    // Runs the deferred deletions before the fixture's members are destroyed, so panels and
    // windows freed later are gone while their system still exists.
    void TearDown() override { FlushDeletes(); }

    // A top-level window "main" of the size, shown in the lower right of the
    // screen, away from the windows that the input tests click in.
    std::unique_ptr<PanelSystemWindow> Main(int width = 900, int height = 600, const char* name = "main") {
        auto window = std::make_unique<PanelSystemWindow>(WidgetArguments{nullptr, name}, &system_);
        window->resize(width, height);
        // Puts the window's lower right corner at (2040, 1530). A 900 by 600 window, for example,
        // goes to (1140, 930).
        EXPECT_TRUE(testing::ShowAt(*window, 2040 - width, 1530 - height));
        return window;
    }

    // The three types in this order; their positions 0, 1 and 2 are the panel-menu ids that
    // SwitchPanel and the menu items' data use.
    testing::TestCreator creator_{{"view", "objects", "attributes"}};
    // Declared after creator_, so the system is destroyed before the creator it was given.
    PanelSystem system_{&creator_};
};

// Panel system and creators.

TEST_F(PanelTest, TheFirstCreatorThatKnowsANameMakesThePanel) {
    // This second creator also knows "view", but it was added later, so the first creator makes
    // that panel. Only "extra" reaches it.
    testing::TestCreator second({"view", "extra"}, 0.5f);
    second.system = &system_;
    system_.AddCreator(&second);
    QWidget parent;
    Panel* panel = system_.CreatePanel(WidgetArguments{&parent, ""}, "view");
    EXPECT_EQ(creator_.created, std::vector<std::string>{"view"});
    EXPECT_TRUE(second.created.empty());
    EXPECT_EQ(panel->parentWidget(), &parent);
    EXPECT_EQ(panel->TypeName(), "view");
    EXPECT_FALSE(panel->isHidden());
    system_.CreatePanel(WidgetArguments{&parent, ""}, "extra");
    EXPECT_EQ(second.created, std::vector<std::string>{"extra"});

    std::vector<std::string> names;
    const std::unique_ptr<Strings> listed = system_.PanelNames();
    for (const String* name : *listed) names.push_back(*name);
    // PanelNames puts each creator's list after the previous one and keeps duplicates, so "view"
    // appears twice and its second place is id 3.
    EXPECT_EQ(names, (std::vector<std::string>{"view", "objects", "attributes", "view", "extra"}));
}

TEST_F(PanelTest, ANameNoCreatorKnowsGivesAPlainPanelOfHue0586) {
    // The expected bar colour is this HSV triple turned to RGB, with each channel scaled to 0..255
    // and truncated. The active and inactive palettes both hold it.
    const Colour3<float> rgb = HsvToRgb(0.586f, 0.46f, 0.73f);
    const QColor expected(static_cast<int>(rgb.red * 255), static_cast<int>(rgb.green * 255),
                          static_cast<int>(rgb.blue * 255));
    // The empty type and a type no creator knows both give the plain panel. It has no central
    // widget, keeps the name asked for as its type name, and the creator made nothing.
    for (const char* name : {"", "unknown"}) {
        SCOPED_TRACE(name);
        QWidget parent;
        Panel* panel = system_.CreatePanel(WidgetArguments{&parent, ""}, name);
        EXPECT_EQ(panel->centralWidget(), nullptr);
        EXPECT_EQ(panel->TypeName(), name);
        EXPECT_FALSE(panel->isHidden());
        EXPECT_FALSE(panel->isWindow());  // inside its frame, not a window of its own
        EXPECT_EQ(panel->PanelMenu()->title(), "Panels");
        EXPECT_EQ(panel->MenuBar()->palette().color(QPalette::Active, QPalette::Button), expected);
        EXPECT_EQ(panel->MenuBar()->palette().color(QPalette::Inactive, QPalette::Button), expected);
        EXPECT_EQ(panel->MenuBar()->font().pointSize(), 8);
    }
    EXPECT_TRUE(creator_.created.empty());
}

TEST_F(PanelTest, APanelIsTitledAfterItsObjectName) {
    // The menu title is the object name with each underscore-separated word capitalised and joined
    // by blanks. An empty name gives "Panels".
    const std::pair<const char*, const char*> cases[] = {
        {"", "Panels"}, {"attributes", "Attributes"}, {"light_list", "Light List"}};
    for (const auto& [name, title] : cases) {
        Panel panel(WidgetArguments{nullptr, name}, &system_, 0.2f);
        EXPECT_EQ(panel.PanelMenu()->title(), title);
        EXPECT_EQ(panel.TypeName(), name);
        // The bar holds a separator, then the menu.
        const QList<QAction*> bar = panel.MenuBar()->actions();
        ASSERT_EQ(bar.size(), 2);
        EXPECT_TRUE(bar[0]->isSeparator());
        EXPECT_EQ(bar[1]->menu(), panel.PanelMenu());
    }
}

TEST_F(PanelTest, ThePopupListsTheTypesInCreatorOrderWithTheirIds) {
    Panel panel(WidgetArguments{nullptr, ""}, &system_, 0.2f);
    // Help, then the creator types in PanelNames order, then the four splits, Delete and Floating
    // Panel, with separators between the groups.
    const std::vector<std::string> expected = {"Help",        "-",           "View",        "Objects",
                                               "Attributes",  "-",           "Split Left",  "Split Right",
                                               "Split Above", "Split Below", "-",           "Delete",
                                               "-",           "Floating Panel"};
    EXPECT_EQ(MenuTexts(*panel.PanelMenu()), expected);
    // Each type item carries its position in PanelNames as data, counting from 0.
    int id = 0;
    for (const char* text : {"View", "Objects", "Attributes"}) EXPECT_EQ(MenuItem(*panel.PanelMenu(), text)->data(), id++);
}

TEST_F(PanelTest, ATypeWithAnIconInTheRegistryShowsIt) {
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    // An icon is looked up by an image name built from the type. Only "objects" has one stored
    // here, so "View" gets a null icon.
    MimeSourceFactory::Default().StoreImage("applications_kestrel/panel_icon_objects.png", icon);
    Panel panel(WidgetArguments{nullptr, ""}, &system_, 0.2f);
    EXPECT_FALSE(MenuItem(*panel.PanelMenu(), "Objects")->icon().isNull());
    EXPECT_TRUE(MenuItem(*panel.PanelMenu(), "View")->icon().isNull());
}

TEST_F(PanelTest, MenuItemsReachOnlyAParentWithTheSlot) {
    // The panel's parent is a plain widget without the frame's slots, so triggering switch, split
    // and delete creates nothing and leaves the panel as the only child.
    QWidget plain;  // no panel slots: the items do nothing
    Panel* panel = system_.CreatePanel(WidgetArguments{&plain, ""}, "");
    for (const char* text : {"Objects", "Split Left", "Delete"}) MenuItem(*panel->PanelMenu(), text)->trigger();
    EXPECT_TRUE(creator_.created.empty());
    EXPECT_EQ(plain.children().size(), 1);
}

// Panels and frames.

TEST_F(PanelTest, ChoosingATypeReplacesThePanelAtTheFramesSize) {
    auto window = Main(640, 480);
    PanelFrame* frame = FrameAt(*window, 0);
    QPointer<Panel> old = frame->GetPanel();
    ASSERT_TRUE(old);
    EXPECT_EQ(old->TypeName(), "");
    // Triggering from the replaced panel's own menu: deletion is deferred, so the old panel is
    // only hidden here and is still an object until FlushDeletes.
    MenuItem(*old->PanelMenu(), "Objects")->trigger();  // the panel's own menu
    Panel* now = frame->GetPanel();
    ASSERT_NE(now, old.data());
    EXPECT_EQ(now->TypeName(), "objects");
    // The new panel takes the frame's size at once, without waiting for the event loop.
    EXPECT_EQ(now->size(), frame->size());
    EXPECT_TRUE(old->isHidden());  // gone from view at once, freed later
    FlushDeletes();
    EXPECT_TRUE(old.isNull());
}

TEST_F(PanelTest, SwitchPanelOutsideTheListDoesNothing) {
    auto window = Main();
    PanelFrame* frame = FrameAt(*window, 0);
    Panel* panel = frame->GetPanel();
    // Ids outside 0..2 are ignored and the panel stays; id 2 is "attributes", the third type.
    for (int id : {-1, 3, 1000}) frame->SwitchPanel(id);
    EXPECT_EQ(frame->GetPanel(), panel);
    frame->SwitchPanel(2);
    EXPECT_EQ(TypeOf(frame), "attributes");
}

// The panel follows the frame's size through resize events, which come through the event loop,
// hence the waits. It stays at the frame's origin.
TEST_F(PanelTest, AFrameKeepsItsPanelAtItsOwnSize) {
    PanelFrame frame(WidgetArguments{nullptr, "0"}, &system_);
    frame.SetPanel(system_.CreatePanel(WidgetArguments{&frame, ""}, "view"));
    frame.resize(300, 200);
    ASSERT_TRUE(testing::ShowAt(frame, 1700, 1200));
    EXPECT_TRUE(testing::WaitUntil([&] { return frame.GetPanel()->size() == QSize(300, 200); }));
    frame.resize(320, 240);
    EXPECT_TRUE(testing::WaitUntil([&] { return frame.GetPanel()->size() == QSize(320, 240); }));
    EXPECT_EQ(frame.GetPanel()->pos(), QPoint(0, 0));
}

TEST_F(PanelTest, SettingANullPanelRaisesAndLeavesTheFrameEmpty) {
    PanelFrame frame(WidgetArguments{nullptr, "0"}, &system_);
    frame.SetPanel(system_.CreatePanel(WidgetArguments{&frame, ""}, "view"));
    // SetPanel(nullptr) throws, but only after the old panel is gone, so the frame is left empty.
    // Its node then holds only type=panel, with no name and no resources.
    EXPECT_EQ(MessageOf([&] { frame.SetPanel(nullptr); }), "Tried to dereference NULL pointer");
    EXPECT_EQ(frame.GetPanel(), nullptr);
    EXPECT_EQ(frame.Write()->ToString(), Resources("type=panel", true).ToString());
}

TEST_F(PanelTest, AFrameWritesItsPanelNode) {
    // A separate system whose only creator is this one.
    testing::TestCreator plain({"view"}, 0.1f, true);
    plain.system = &system_;
    PanelSystem system(&plain);
    plain.system = &system;
    PanelFrame frame(WidgetArguments{nullptr, "0"}, &system);
    frame.ShowPanel("view");
    const std::unique_ptr<Resources> node = frame.Write();
    // A frame writes type, the panel's type name and a resources subtree, empty here.
    EXPECT_EQ(node->ToString(), Resources("type=panel,name=view,resources={}", true).ToString());
    Resources* resources = nullptr;
    ASSERT_TRUE(node->GetResources("resources", resources));
    EXPECT_TRUE(resources->IsEmpty());
}

TEST_F(PanelTest, AFrameGivesTheNodesResourcesToItsContent) {
    PanelFrame frame(WidgetArguments{nullptr, "0"}, &system_);
    frame.ShowPanel("view");
    auto* content = dynamic_cast<testing::PanelContent*>(frame.GetPanel()->centralWidget());
    ASSERT_NE(content, nullptr);
    // Content state is read only when the node has a "resources" subtree, so the counter stays at
    // 0 here.
    frame.ReadResources(Resources("type=panel,name=view", true));  // no "resources": untouched
    EXPECT_EQ(content->reads, 0);
    frame.ReadResources(Resources("type=panel,name=view,resources={camera={fov=45}}", true));
    EXPECT_EQ(content->reads, 1);
    EXPECT_EQ(content->state.Text("camera->fov"), "45");
    // Whatever the content read comes back under resources when the frame writes.
    EXPECT_EQ(frame.Write()->Text("resources->camera->fov"), "45");
    // A text where the resources subtree belongs makes ReadResources throw.
    EXPECT_NE(MessageOf([&] { frame.ReadResources(Resources("resources=text", true)); }), "(no exception)");
}

TEST_F(PanelTest, HelpStoresTheContentsPagesThenAsksTheApplication) {
    PanelFrame frame(WidgetArguments{nullptr, "0"}, &system_);
    frame.ShowPanel("view");
    // The test program's application is a plain Qt one, so showing fails
    // after the pages are stored.
    EXPECT_EQ(MessageOf([&] { frame.GetPanel()->Help(); }), "This is not a Facet application");
    const QVariant* main = MimeSourceFactory::Default().Data("help:///panel/view/main");
    ASSERT_NE(main, nullptr);
    // The main page is wrapped in empty paragraphs: one before the text and five after it.
    EXPECT_EQ(main->toString(), "<p>&nbsp;</p><p>main help</p>" + QString("<p>&nbsp;</p>").repeated(5));
    const QVariant* keys = MimeSourceFactory::Default().Data("help:///panel/view/keys");
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(keys->toString().contains("key help"));

    // A panel whose type has no help content stores no page and still fails the same way when
    // showing.
    Panel plain(WidgetArguments{nullptr, ""}, &system_, 0.3f);
    plain.SetTypeName("helpless");
    EXPECT_EQ(MessageOf([&] { plain.Help(); }), "This is not a Facet application");
    EXPECT_EQ(MimeSourceFactory::Default().Data("help:///panel/helpless/main"), nullptr);
}

TEST_F(PanelTest, SplitAndDeleteIgnoreAFrameOutsideASplitter) {
    QWidget plain;
    // The frame's parent is a plain widget, not a splitter, so split and delete do nothing and the
    // frame stays its only child.
    auto* frame = new PanelFrame(WidgetArguments{&plain, "0"}, &system_);
    frame->ShowPanel("view");
    frame->SplitLeft();
    frame->SplitBelow();
    frame->Delete();
    EXPECT_EQ(plain.children().size(), 1);
    EXPECT_EQ(frame->parentWidget(), &plain);
}

// The registry of panel windows.

TEST_F(PanelTest, AWindowStartsWithOneFrameHoldingAnEmptyPanel) {
    // A new window holds frame "0" with an empty panel, is horizontal, stays hidden until shown,
    // is registered under its object name and is not floating.
    PanelSystemWindow window(WidgetArguments{nullptr, "main"}, &system_);
    EXPECT_EQ(ChildNames(window), std::vector<std::string>{"0"});
    EXPECT_EQ(TypeOf(FrameAt(window, 0)), "");
    EXPECT_EQ(window.orientation(), Qt::Horizontal);
    EXPECT_TRUE(window.isHidden());
    EXPECT_TRUE(system_.IsRegistered("main", &window));
    EXPECT_TRUE(system_.FloatingWindows().empty());
}

TEST_F(PanelTest, RegistryFailuresNameTheWindow) {
    PanelSystemWindow window(WidgetArguments{nullptr, "main"}, &system_);
    // A second window under a taken name throws from its constructor, and the first window keeps
    // the name.
    EXPECT_EQ(MessageOf([&] { PanelSystemWindow again(WidgetArguments{nullptr, "main"}, &system_); }),
              "Window name already registered (main)");
    EXPECT_TRUE(system_.IsRegistered("main", &window));
    EXPECT_EQ(MessageOf([&] { system_.UnregisterWindow(&window, "other"); }), "Window name not registered (other)");
    PanelSystemWindow second(WidgetArguments{nullptr, "second"}, &system_);
    // Unregistering a name held by another window fails the assertion and leaves that entry as it
    // was.
    EXPECT_EQ(MessageOf([&] { system_.UnregisterWindow(&second, "main"); }), "Assert failed: n->second==_window");
    EXPECT_TRUE(system_.IsRegistered("main", &window));
}

// The destructor unregisters only when the window still holds its name, so destroying a window
// after it was unregistered by hand does not throw. Either way the registry ends up empty.
TEST_F(PanelTest, ADestroyedWindowLeavesTheRegistryWithoutFailing) {
    {
        PanelSystemWindow window(WidgetArguments{nullptr, "main"}, &system_);
        system_.UnregisterWindow(&window, "main");  // no longer registered: nothing to undo
    }
    {
        PanelSystemWindow window(WidgetArguments{nullptr, "main"}, &system_);
    }
    EXPECT_TRUE(system_.Registry().empty());
}

TEST_F(PanelTest, FloatingWindowsTakeTheFirstFreeNumber) {
    for (int i = 0; i < 3; ++i) system_.AddFloatingWindow();
    ASSERT_EQ(system_.FloatingWindows().size(), 3u);
    // RemoveWindow takes a floating window out of the list and the registry at once.
    system_.RemoveWindow(system_.FloatingWindows()[1]);  // "1"
    EXPECT_EQ(system_.Registry().count("1"), 0u);
    // The new window takes "1", the smallest number not in use, and goes to the end of the
    // floating list. It is shown at 500 by 500 with one frame "0" holding an empty panel.
    system_.AddFloatingWindow();
    PanelSystemWindow* added = system_.FloatingWindows().back();
    EXPECT_EQ(added->objectName(), "1");
    EXPECT_TRUE(system_.IsRegistered("1", added));
    EXPECT_TRUE(testing::WaitUntil([&] { return added->isVisible() && added->size() == QSize(500, 500); }));
    EXPECT_EQ(ChildNames(*added), std::vector<std::string>{"0"});
    EXPECT_EQ(TypeOf(FrameAt(*added, 0)), "");
}

TEST_F(PanelTest, RemoveWindowLeavesWindowsItDoesNotOwn) {
    PanelSystemWindow main(WidgetArguments{nullptr, "main"}, &system_);
    // main is not floating, so RemoveWindow leaves it registered.
    system_.RemoveWindow(&main);
    EXPECT_TRUE(system_.IsRegistered("main", &main));
}

TEST_F(PanelTest, ClosingAFloatingWindowTakesItOutOfTheLayoutAtOnce) {
    system_.AddFloatingWindow();
    QPointer<PanelSystemWindow> floating = system_.FloatingWindows().front();
    // close() runs the window's closeEvent, which takes a floating window out of the list and the
    // registry before returning. The object itself is freed only by the deferred deletion.
    EXPECT_TRUE(floating->close());
    EXPECT_TRUE(system_.FloatingWindows().empty());
    EXPECT_TRUE(system_.Registry().empty());
    EXPECT_TRUE(system_.WriteLayout()->IsEmpty());
    FlushDeletes();
    EXPECT_TRUE(floating.isNull());
}

TEST_F(PanelTest, AWindowFreedAfterItsSystemDoesNotTouchIt) {
    QPointer<PanelSystemWindow> floating;
    {
        testing::TestCreator creator({"view"});
        PanelSystem system(&creator);
        creator.system = &system;
        system.AddFloatingWindow();
        floating = system.FloatingWindows().front();
        // The window's deferred deletion is still pending when the system and creator go out of
        // scope. FlushDeletes then destroys it afterwards, and the test checks that this
        // completes.
        floating->close();
    }
    FlushDeletes();
    EXPECT_TRUE(floating.isNull());
}

TEST_F(PanelTest, TheLayoutListsWindowsInByteOrderOfTheirNames) {
    auto main = Main(400, 300);
    system_.AddFloatingWindow();
    system_.AddFloatingWindow();
    const std::unique_ptr<Resources> layout = system_.WriteLayout();
    std::vector<std::string> keys;
    for (const Resource* entry : layout->Entries()) keys.push_back(entry->key);
    // The layout lists windows in byte order of their names, and digits sort before lowercase
    // letters, so "0" and "1" come before "main". Each node holds its window's size under
    // "window".
    EXPECT_EQ(keys, (std::vector<std::string>{"0", "1", "main"}));
    EXPECT_EQ(layout->Text("main->window->width"), "400");
    EXPECT_EQ(layout->Text("main->window->height"), "300");
    EXPECT_EQ(layout->Text("0->window->width"), "500");
    EXPECT_EQ(layout->Text("main->children->0->type"), "panel");
}

TEST_F(PanelTest, ReadingALayoutRebuildsMainInPlaceAndMakesTheOthers) {
    auto main = Main(700, 500);
    const QRect geometry = main->geometry();
    system_.AddFloatingWindow();
    system_.AddFloatingWindow();  // "1": not in the layout, goes too
    QPointer<PanelSystemWindow> old = system_.FloatingWindows().back();
    // "note" is a text and is skipped. "main" is registered, so it is rebuilt in place and its
    // window node is not applied. "3" is new, so it becomes a floating window with its geometry.
    // The floating "0" and "1" are not in the layout, so they are removed.
    system_.ReadLayout(Resources(
        "note=text,main={type=splitter,style=vertical,sizes=\"200 300\",children={"
        "a={type=panel,name=objects},b={type=panel,name=view}},window={x=5,y=6,width=70,height=80}},"
        "3={type=splitter,style=horizontal,sizes=\"\",children={0={type=panel,name=attributes}},"
        "window={x=40,y=50,width=300,height=200}}",
        true));
    EXPECT_EQ(main->geometry(), geometry);  // its "window" is not applied
    EXPECT_EQ(main->orientation(), Qt::Vertical);
    EXPECT_EQ(ChildNames(*main), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(TypeOf(FrameAt(*main, 0)), "objects");
    EXPECT_EQ(TypeOf(FrameAt(*main, 1)), "view");

    ASSERT_EQ(system_.FloatingWindows().size(), 1u);
    PanelSystemWindow* three = system_.FloatingWindows().front();
    EXPECT_EQ(three->objectName(), "3");
    EXPECT_TRUE(system_.IsRegistered("3", three));
    EXPECT_EQ(three->geometry(), QRect(40, 50, 300, 200));
    EXPECT_EQ(TypeOf(FrameAt(*three, 0)), "attributes");
    std::vector<std::string> names;
    for (const auto& entry : system_.Registry()) names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"3", "main"}));
    FlushDeletes();
    EXPECT_TRUE(old.isNull());

    // A layout with no window nodes removes every floating window, leaving only the registered
    // main.
    system_.ReadLayout(Resources("only=text", true));
    EXPECT_TRUE(system_.FloatingWindows().empty());
    EXPECT_EQ(system_.Registry().size(), 1u);
}

// A layout that fails half-way leaves the window as it was, with nothing of
// the new layout in it.
TEST_F(PanelTest, AFailingLayoutReadKeepsTheOldLayout) {
    auto main = Main(700, 500);
    // The old layout: vertical, objects over view.
    FrameAt(*main, 0)->ShowPanel("objects");
    FrameAt(*main, 0)->SplitBelow();
    FrameAt(*main, 1)->ShowPanel("view");
    const std::vector<std::string> names = ChildNames(*main);
    const char* const layouts[] = {
        "main={type=splitter,style=horizontal,sizes=\"1 1\"}",  // no children
        "main={type=splitter,style=horizontal,sizes=\"1 1\",children={a={type=panel,name=view},"
        "b={type=splitter,style=horizontal,sizes=\"\"}}}",  // a nested splitter without children
        "main={type=splitter,style=horizontal,sizes=\"1 1\",children={a={type=panel,name=view},"
        "b={type=splitter,sizes=\"\",children={}}}}",  // without a style
    };
    // Each layout fails part-way: a splitter with no children, a nested splitter with no children,
    // or a nested splitter with no style. After each failure the window still has its old
    // orientation, frames, types and visibility.
    for (const char* layout : layouts) {
        EXPECT_NE(MessageOf([&] { system_.ReadLayout(Resources(layout, true)); }), "(no exception)") << layout;
        FlushDeletes();
        EXPECT_TRUE(main->isVisible()) << layout;
        EXPECT_EQ(main->orientation(), Qt::Vertical) << layout;
        EXPECT_EQ(ChildNames(*main), names) << layout;
        EXPECT_EQ(TypeOf(FrameAt(*main, 0)), "objects") << layout;
        EXPECT_EQ(TypeOf(FrameAt(*main, 1)), "view") << layout;
        EXPECT_TRUE(FrameAt(*main, 0)->isVisible()) << layout;
    }
}

// Every layout the shell writes reads back: splits nest up to the limit,
// one split more is refused with a message, and the deepest layout goes
// through the workspaces file (the deepest place a layout is kept) and back.
TEST_F(PanelTest, SplitsNestOnlyAsDeepAsALayoutCanBeReadBack) {
    // A scratch HOME keeps the workspaces file written below out of the real home directory.
    testing::ScratchDirectory home;
    testing::ScopedEnvironment environment{"HOME", home.Path().c_str()};
    auto main = Main(900, 600);
    PanelFrame* frame = FrameAt(*main, 0);
    frame->SplitRight();
    auto parent = [&] { return qobject_cast<PanelSplitter*>(frame->parentWidget()); };
    // Each step splits across the orientation of the frame's current splitter, so each one nests a
    // new splitter one level deeper, until the depth reaches the limit. The counter guards against
    // a loop that never reaches it.
    for (int split = 0; parent()->Depth() < PanelSplitter::MAX_SPLIT_DEPTH; ++split) {
        ASSERT_LT(split, 1000);
        if (split % 2 == 0)
            frame->SplitBelow();
        else
            frame->SplitRight();
    }
    EXPECT_EQ(parent()->Depth(), 100);
    PanelSplitter* deepest = parent();
    const int count = deepest->Count();
    ::testing::internal::CaptureStderr();
    // One more split across the deepest splitter would nest a level below the limit. It is
    // refused: the error is printed and the splitter keeps its children.
    if (deepest->orientation() == Qt::Horizontal)
        frame->SplitBelow();
    else
        frame->SplitRight();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "Error: Cannot split the panel: panels nest at most 100 splitters deep\n");
    EXPECT_EQ(parent(), deepest);
    EXPECT_EQ(deepest->Count(), count);
    const Qt::Orientation across = deepest->orientation() == Qt::Horizontal ? Qt::Vertical : Qt::Horizontal;
    // Calling Split directly throws the same refusal instead of printing it.
    EXPECT_EQ(MessageOf([&] { deepest->Split(frame, across, false); }),
              "Cannot split the panel: panels nest at most 100 splitters deep");
    // Along the splitter's own orientation there is room.
    if (deepest->orientation() == Qt::Horizontal)
        frame->SplitRight();
    else
        frame->SplitBelow();
    EXPECT_EQ(deepest->Count(), count + 1);

    // The deepest layout goes into a workspace under "panels", is stored and read back from the
    // file, then its "main" node is copied under "other" so that it is read into the second
    // window.
    const WorkspaceFile file("Deep");
    auto workspace = std::make_unique<Resources>();
    system_.StoreLayout(*workspace, "panels");
    file.Store(1, workspace.release());
    std::unique_ptr<Resources> panels = file.Panels(1);
    ASSERT_NE(panels, nullptr);
    auto other = Main(900, 600, "other");
    Resource* written = nullptr;
    ASSERT_TRUE(panels->Find("main", written));
    Resources renamed;
    renamed.SetResources("other", new Resources(*written->GetResources()));
    system_.ReadLayout(renamed);
    const PanelSplitter* reached = other.get();
    int depth = 0;
    // At each level this takes the first child that is a splitter and counts one level, stopping
    // at a level with none. It must reach 100 levels.
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (QWidget* w : reached->Children()) {
            if (auto* nested = qobject_cast<PanelSplitter*>(w)) {
                reached = nested;
                ++depth;
                deeper = true;
                break;
            }
        }
    }
    EXPECT_EQ(depth, 100);
}

TEST_F(PanelTest, StoreAndRestoreUseTheKey) {
    auto main = Main();
    FrameAt(*main, 0)->ShowPanel("objects");
    Resources document;
    system_.StoreLayout(document, "panels");
    EXPECT_EQ(document.Text("panels->main->children->0->name"), "objects");
    FrameAt(*main, 0)->ShowPanel("view");
    // RestoreLayout does nothing for a key the document lacks, so the frame keeps "view".
    system_.RestoreLayout(document, "missing");
    EXPECT_EQ(TypeOf(FrameAt(*main, 0)), "view");
    system_.RestoreLayout(document, "panels");
    EXPECT_EQ(TypeOf(FrameAt(*main, 0)), "objects");
}

TEST_F(PanelTest, ShowPanelSwitchesOnlyASingleFrame) {
    auto main = Main();
    main->ShowPanel("view");
    EXPECT_EQ(TypeOf(FrameAt(*main, 0)), "view");
    FrameAt(*main, 0)->SplitRight();
    // ShowPanel acts only on a window with a single frame. After the split, neither frame changes.
    main->ShowPanel("objects");
    EXPECT_EQ(TypeOf(FrameAt(*main, 0)), "view");
    EXPECT_EQ(TypeOf(FrameAt(*main, 1)), "");
}

TEST_F(PanelTest, ResetToPanelLeavesOneFrameZero) {
    auto main = Main();
    FrameAt(*main, 0)->SplitRight();
    FrameAt(*main, 1)->SplitBelow();
    // Nested splits are dropped as well, leaving one frame "0" of the type, and the window stays
    // shown.
    main->ResetToPanel("attributes");
    EXPECT_EQ(ChildNames(*main), std::vector<std::string>{"0"});
    EXPECT_EQ(TypeOf(FrameAt(*main, 0)), "attributes");
    EXPECT_FALSE(main->isHidden());
}

// Splitters.

TEST_F(PanelTest, InsertingSplitsTheFramesSizeBeforeOrAfterIt) {
    for (bool before : {true, false}) {
        SCOPED_TRACE(before);
        auto main = Main(900, 400);
        FrameAt(*main, 0)->SplitRight();
        // The second size is what remains of the 900 width after the first frame and the one
        // handle.
        main->ApplySizes({301, 900 - 301 - main->handleWidth()});
        ASSERT_EQ(main->Sizes()[0], 301);
        PanelFrame* old = FrameAt(*main, 0);
        // The new frame takes "2", the smallest free number, and goes before or after the old
        // frame as asked. The two share the old 301: InsertedSizes alone would give 150 and 151.
        main->InsertPanel(old, before);
        EXPECT_EQ(ChildNames(*main), before ? (std::vector<std::string>{"2", "0", "1"})
                                            : (std::vector<std::string>{"0", "2", "1"}));
        const std::vector<int> sizes = main->Sizes();
        // The pair shares the old size (Qt takes the new handle's width from
        // every widget by weight), the first half no larger than the second.
        const int first = sizes[0], second = sizes[1];
        EXPECT_LE(first, second);
        EXPECT_LE(second - first, 2);
        EXPECT_NEAR(first + second, 301, main->handleWidth()) << first << " " << second;
        EXPECT_EQ(main->IndexOf(old), before ? 1 : 0);
        // Destroying the window frees the name "main" for the next round, since a name still taken
        // would make the next constructor throw.
        main.reset();
        FlushDeletes();
    }
}

TEST_F(PanelTest, SplitBelowOnTheOnlyFrameTurnsTheWindowVertical) {
    auto main = Main(600, 401);
    PanelFrame* old = FrameAt(*main, 0);
    // The window has only one frame, so it turns vertical instead of nesting. The old frame stays
    // first with the new "1" below it, and the two heights differ by at most 1.
    old->SplitBelow();
    EXPECT_EQ(main->orientation(), Qt::Vertical);
    EXPECT_EQ(ChildNames(*main), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(FrameAt(*main, 0), old);
    const std::vector<int> sizes = main->Sizes();
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);
    EXPECT_EQ(TypeOf(FrameAt(*main, 1)), "");
}

TEST_F(PanelTest, SplitBelowOnOneOfTwoFramesNestsAVerticalSplitter) {
    auto main = Main(900, 400);
    FrameAt(*main, 0)->SplitRight();
    const std::vector<int> before = main->Sizes();
    PanelFrame* right = FrameAt(*main, 1);
    // The right frame is replaced in main by a new vertical splitter "2", which holds the right
    // frame and a new frame "0". New frames are numbered within their own splitter. The nested
    // splitter takes the frame's width, so main's sizes stay the same.
    right->SplitBelow();
    EXPECT_EQ(ChildNames(*main), (std::vector<std::string>{"0", "2"}));
    auto* nested = qobject_cast<PanelSplitter*>(main->Children()[1]);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->orientation(), Qt::Vertical);
    EXPECT_EQ(ChildNames(*nested), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(FrameAt(*nested, 0), right);
    EXPECT_EQ(main->Sizes(), before);  // the nested splitter takes the frame's width
    EXPECT_EQ(right->parentWidget(), nested);
}

TEST_F(PanelTest, SplitLeftInsertsDirectlyLeftInTheSameSplitter) {
    auto main = Main(900, 400);
    FrameAt(*main, 0)->SplitRight();
    PanelFrame* right = FrameAt(*main, 1);
    // SplitLeft puts the new frame "2" directly before the right frame, which moves to index 2.
    right->SplitLeft();
    EXPECT_EQ(ChildNames(*main), (std::vector<std::string>{"0", "2", "1"}));
    EXPECT_EQ(FrameAt(*main, 2), right);
}

TEST_F(PanelTest, NewFramesTakeTheSmallestFreeNumber) {
    auto main = Main(900, 400);
    FrameAt(*main, 0)->SplitRight();
    FrameAt(*main, 1)->SplitRight();  // 0 1 2
    FrameAt(*main, 1)->Delete();      // 0 2
    ASSERT_EQ(ChildNames(*main), (std::vector<std::string>{"0", "2"}));
    // After "1" was deleted, the next frame takes "1" again; an empty list starts at "0".
    FrameAt(*main, 1)->SplitRight();
    EXPECT_EQ(ChildNames(*main), (std::vector<std::string>{"0", "2", "1"}));
    std::vector<QWidget*> none;
    EXPECT_EQ(PanelSplitter::UniqueChildName(none), "0");
}

TEST_F(PanelTest, DeleteOnTheOnlyFrameDoesNothing) {
    auto main = Main();
    PanelFrame* only = FrameAt(*main, 0);
    // The only frame is never deleted, not even by the deferred deletions.
    only->Delete();
    FlushDeletes();
    EXPECT_EQ(FrameAt(*main, 0), only);
}

TEST_F(PanelTest, DeleteInANestedPairGivesTheNestedPlaceToTheOther) {
    auto main = Main(900, 400);
    FrameAt(*main, 0)->SplitRight();
    FrameAt(*main, 1)->SplitRight();
    const std::vector<int> before = main->Sizes();
    FrameAt(*main, 1)->SplitBelow();  // nested "3" in the middle
    auto* nested = qobject_cast<PanelSplitter*>(main->Children()[1]);
    ASSERT_NE(nested, nullptr);
    QPointer<PanelSplitter> gone = nested;
    PanelFrame* other = FrameAt(*nested, 1);
    QPointer<PanelFrame> deleted = FrameAt(*nested, 0);
    // The frame left in the nested pair takes the nested splitter's place and width in main, so
    // names can repeat across levels ("0", "0", "2"). The nested splitter and the deleted frame
    // are freed only by the deferred deletions.
    deleted->Delete();
    EXPECT_EQ(ChildNames(*main), (std::vector<std::string>{"0", "0", "2"}));
    EXPECT_EQ(main->Children()[1], other);
    EXPECT_EQ(main->Sizes(), before);
    EXPECT_FALSE(deleted->isVisible());
    FlushDeletes();
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(deleted.isNull());
}

TEST_F(PanelTest, DeletingTheLastOfThreeGivesItsSizeToTheSecond) {
    auto main = Main(900, 400);
    FrameAt(*main, 0)->SplitRight();
    FrameAt(*main, 1)->SplitRight();
    const std::vector<int> before = main->Sizes();
    // The last frame's width goes to the previous frame, as in MergedSizes. Two frames and one
    // handle then fill the 900 width.
    FrameAt(*main, 2)->Delete();
    const std::vector<int> after = main->Sizes();
    ASSERT_EQ(after.size(), 2u);
    // Qt shares the freed handle's width out by the sizes' weights.
    EXPECT_NEAR(after[0], before[0], main->handleWidth());
    EXPECT_NEAR(after[1], before[1] + before[2], main->handleWidth());
    EXPECT_EQ(after[0] + after[1], 900 - main->handleWidth());
}

TEST_F(PanelTest, IndexOfAWidgetElsewhereIsTheLastPosition) {
    auto main = Main();
    FrameAt(*main, 0)->SplitRight();
    QWidget stranger;
    // A widget that is not a child gets index Count() - 1, here 1. Removing it changes nothing.
    EXPECT_EQ(main->IndexOf(&stranger), 1);
    EXPECT_EQ(main->Count(), 2);
    main->Remove(&stranger);  // not ours: nothing happens
    EXPECT_EQ(main->Count(), 2);
}

// The layout tree.

TEST_F(PanelTest, TheExampleLayoutReadsAndWritesBackTheSame) {
    auto main = Main(1355, 838);
    // The example layout puts view on the left and a vertical splitter on the right, with objects
    // above attributes. View's content state has a camera fov of 45.
    system_.ReadLayout(Resources(testing::EXAMPLE_LAYOUT, true));
    ASSERT_TRUE(testing::WaitUntil([&] { return main->Sizes().size() == 2 && main->Sizes()[0] > 0; }));
    EXPECT_EQ(ChildNames(*main), (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(TypeOf(FrameAt(*main, 0)), "view");
    auto* nested = qobject_cast<PanelSplitter*>(main->Children()[1]);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->orientation(), Qt::Vertical);
    EXPECT_EQ(TypeOf(FrameAt(*nested, 0)), "objects");
    EXPECT_EQ(TypeOf(FrameAt(*nested, 1)), "attributes");
    auto* content = dynamic_cast<testing::PanelContent*>(FrameAt(*main, 0)->GetPanel()->centralWidget());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->state.Text("camera->fov"), "45");

    // Writing, reading back and writing again must give the same text. The two written sizes plus
    // one handle make up the 1355 width.
    const String first = system_.WriteLayout()->ToString();
    system_.ReadLayout(Resources(first, true));
    ASSERT_TRUE(testing::WaitUntil([&] { return main->Sizes().size() == 2 && main->Sizes()[0] > 0; }));
    const String second = system_.WriteLayout()->ToString();
    EXPECT_EQ(first, second);
    const Resources written(first, true);
    EXPECT_EQ(written.Text("main->children->2->children->1->name"), "attributes");
    EXPECT_EQ(written.Text("main->children->0->resources->camera->fov"), "45");
    const std::vector<int> sizes = ParseSizes(written.Text("main->sizes"));
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0] + sizes[1] + main->handleWidth(), 1355);
    EXPECT_NEAR(sizes[0], 923, 10);
}

TEST_F(PanelTest, AnyStyleButHorizontalReadsAsVertical) {
    const std::pair<const char*, Qt::Orientation> cases[] = {
        {"horizontal", Qt::Horizontal}, {"Horizontal", Qt::Vertical}, {"", Qt::Vertical}, {"vertical", Qt::Vertical}};
    auto main = Main();
    for (const auto& [style, orientation] : cases) {
        Resources node;
        node.SetText("style", style);
        node.SetResources("children", new Resources);
        node.SetText("sizes", "");
        main->Read(node);
        EXPECT_EQ(main->orientation(), orientation) << style;
    }
}

TEST_F(PanelTest, MissingKeysOfANodeAreNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"children={},sizes=1", "Key not found (style)"},
        {"style=horizontal,sizes=1", "Key not found (children)"},
        {"style=horizontal,children={a={name=view}},sizes=1", "Key not found (type)"},
        {"style=horizontal,children={a={type=panel}},sizes=1", "Key not found (name)"},
        {"style=horizontal,children={a={type=splitter,children={}}},sizes=1", "Key not found (style)"},
        {"style=horizontal,children={}", "Key not found (sizes)"},
    };
    auto main = Main();
    for (const auto& [case_text, message] : cases) {
        const char* const text = case_text;  // lambdas capture no structured binding in clang 14
        // Each node with a missing key throws with that key's name. The window keeps its frame "0"
        // and stays shown, so a failed read leaves no part of the node behind.
        EXPECT_EQ(MessageOf([&] { main->Read(Resources(text, true)); }), message) << text;
        // The window keeps its layout, shown.
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(ChildNames(*main), std::vector<std::string>{"0"});
    }
    // A text where the children subtree belongs throws as well.
    EXPECT_NE(MessageOf([&] { main->Read(Resources("style=vertical,children=text,sizes=1", true)); }),
              "(no exception)");
}

TEST_F(PanelTest, UnknownTypesAndTextsAmongChildrenMakeNoWidget) {
    auto main = Main();
    // A child that is a text, or a node of unknown type, makes no widget. Only the panel "c" is
    // built, and the three sizes for one child do not make the read fail.
    main->Read(Resources("type=splitter,style=horizontal,sizes=\"1 2 3\",children={"
                         "a=text,b={type=dock},c={type=panel,name=view}}",
                         true));
    EXPECT_EQ(ChildNames(*main), std::vector<std::string>{"c"});
    EXPECT_FALSE(main->isHidden());
}

TEST_F(PanelTest, WriteThenReadKeepsNestingNamesTypesAndStates) {
    auto main = Main(1000, 700);
    FrameAt(*main, 0)->ShowPanel("view");
    FrameAt(*main, 0)->SplitRight();
    FrameAt(*main, 1)->SplitBelow();
    auto* nested = qobject_cast<PanelSplitter*>(main->Children()[1]);
    ASSERT_NE(nested, nullptr);
    FrameAt(*nested, 1)->ShowPanel("attributes");
    FrameAt(*nested, 1)->SplitLeft();
    const String text = main->Write()->ToString();

    // A second name, because "main" is still registered. Reading main's text into it and writing
    // again gives the same text, so names, nesting, types and content states all survive.
    auto copy = Main(1000, 700, "copy");
    copy->Read(Resources(text, true));
    EXPECT_EQ(copy->Write()->ToString(), text);
}

}  // namespace panel_test
}  // namespace
}  // namespace Nelo
