// Panels on the screen: real clicks in a panel's own popup switch, split and
// delete frames (the popup's panel goes while its menu is still busy), a
// close request from the window manager removes a floating window, and the
// example layout shows its frames where their geometry says. These tests
// move the pointer and look at the screen, so they hold the X input lock.

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "facet/panels/panel.h"
#include "facet/panels/panel_system.h"
#include "facet/panels/tests/support/panel_fixtures.h"
#include "facet/qt/qt_string.h"
#include "facet/qt/tests/support/qt_testing.h"

// Last: Xlib defines names that Qt uses.
#include <X11/Xlib.h>

namespace Nelo {
namespace {

using namespace Facet;
using testing::FlushDeletes;

bool Click(const QPoint& global) {
    return testing::Xdotool(
        {"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"});
}

PanelFrame* FrameAt(const PanelSplitter& splitter, std::size_t i) {
    return qobject_cast<PanelFrame*>(splitter.Children().at(i));
}

// Opens the panel's popup from its menu bar and chooses the item.
bool ChooseFromPopup(Panel& panel, const char* text) {
    panel.window()->raise();
    panel.window()->activateWindow();
    QMenuBar* bar = panel.MenuBar();
    QAction* title = panel.PanelMenu()->menuAction();
    if (!Click(bar->mapToGlobal(bar->actionGeometry(title).center()))) return false;
    QMenu* menu = panel.PanelMenu();
    if (!testing::WaitUntil([menu] { return menu->isVisible(); })) return false;
    for (QAction* action : menu->actions()) {
        if (action->text() == QString::fromLatin1(text)) {
            const QRect place = menu->actionGeometry(action);
            return Click(menu->mapToGlobal(place.center()));
        }
    }
    return false;
}

// What a window manager sends when the user closes a window.
bool RequestClose(QWidget& window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<::Window>(window.winId());
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event) != 0;
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

class PanelScreenTest : public ::testing::Test {
protected:
    void SetUp() override { creator_.system = &system_; }
    void TearDown() override { FlushDeletes(); }

    testing::TestCreator creator_{{"view", "objects", "attributes"}};
    PanelSystem system_{&creator_};
};

TEST_F(PanelScreenTest, ChoosingObjectsInTheRealPopupReplacesItsOwnPanel) {
    PanelSystemWindow main(WidgetArguments{nullptr, "main"}, &system_);
    main.resize(500, 400);
    ASSERT_TRUE(testing::ShowAt(main, 60, 60));
    PanelFrame* frame = FrameAt(main, 0);
    QPointer<Panel> old = frame->GetPanel();
    ASSERT_TRUE(ChooseFromPopup(*old, "Objects"));
    ASSERT_TRUE(testing::WaitUntil([frame] { return frame->GetPanel()->TypeName() == "objects"; }));
    EXPECT_EQ(frame->GetPanel()->size(), frame->size());
    // The old panel and its menu are freed once the event loop has them
    // back; nothing touches them afterwards.
    testing::WaitUntil([] { return false; }, 200);
    FlushDeletes();
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(frame->GetPanel()->isVisible());
}

TEST_F(PanelScreenTest, SplittingAndDeletingThroughThePopup) {
    PanelSystemWindow main(WidgetArguments{nullptr, "main"}, &system_);
    main.resize(600, 400);
    ASSERT_TRUE(testing::ShowAt(main, 60, 60));
    ASSERT_TRUE(ChooseFromPopup(*FrameAt(main, 0)->GetPanel(), "Split Right"));
    ASSERT_TRUE(testing::WaitUntil([&] { return main.Count() == 2; }));
    PanelFrame* added = FrameAt(main, 1);
    ASSERT_TRUE(testing::WaitUntil([added] { return added->GetPanel()->MenuBar()->isVisible(); }));
    QPointer<PanelFrame> gone = added;
    ASSERT_TRUE(ChooseFromPopup(*added->GetPanel(), "Delete"));
    ASSERT_TRUE(testing::WaitUntil([&] { return main.Count() == 1; }));
    testing::WaitUntil([] { return false; }, 200);
    FlushDeletes();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(FrameAt(main, 0)->objectName(), "0");
}

TEST_F(PanelScreenTest, AFloatingWindowClosedByTheWindowManagerLeavesTheLayout) {
    system_.AddFloatingWindow();
    QPointer<PanelSystemWindow> floating = system_.FloatingWindows().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(floating.data()));
    ASSERT_TRUE(RequestClose(*floating));
    ASSERT_TRUE(testing::WaitUntil([this] { return system_.FloatingWindows().empty(); }));
    EXPECT_TRUE(system_.WriteLayout()->IsEmpty());
    testing::WaitUntil([] { return false; }, 100);
    FlushDeletes();
    EXPECT_TRUE(floating.isNull());
}

TEST_F(PanelScreenTest, TheExampleLayoutShowsItsFramesWhereTheirGeometrySays) {
    PanelSystemWindow main(WidgetArguments{nullptr, "main"}, &system_);
    main.resize(1355, 838);
    ASSERT_TRUE(testing::ShowAt(main, 0, 32));
    system_.ReadLayout(Resources(testing::EXAMPLE_LAYOUT, true));
    ASSERT_TRUE(testing::WaitUntil([&] { return main.Sizes().size() == 2 && main.Sizes()[0] > 0; }));
    auto* nested = qobject_cast<PanelSplitter*>(main.Children()[1]);
    ASSERT_NE(nested, nullptr);
    const PanelFrame* frames[] = {FrameAt(main, 0), FrameAt(*nested, 0), FrameAt(*nested, 1)};
    for (const PanelFrame* frame : frames) {
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(testing::WaitUntil([frame] { return frame->GetPanel()->centralWidget()->isVisible(); }));
    }
    testing::WaitUntil([] { return false; }, 300);
    main.raise();  // over any window another test program shows meanwhile
    testing::WaitUntil([] { return false; }, 100);
    const QImage shot = testing::ScreenShot(0, 32, 1355, 838, "panel_example_layout").convertToFormat(
        QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(1355, 838));
    // Left: the view, most of the width; right: objects above attributes.
    EXPECT_NEAR(frames[0]->width(), 923, 10);
    EXPECT_NEAR(frames[1]->height(), frames[2]->height(), 2);
    for (const PanelFrame* frame : frames) {
        const QRect inside(frame->mapTo(&main, QPoint(0, 0)), frame->size());
        const QColor expected = testing::TypeColour(frame->GetPanel()->TypeName());
        // Below the panel's menu bar, inside the frame's rectangle.
        for (const QPoint& point : {inside.center(), inside.bottomLeft() + QPoint(10, -10),
                                    inside.bottomRight() + QPoint(-10, -10)})
            EXPECT_EQ(shot.pixelColor(point), expected) << frame->GetPanel()->TypeName() << " " << point.x() << ","
                                                        << point.y();
    }
}

// Each panel's menu bar shows its hue on the screen, so that panels tell
// apart: the bar's empty part, right of its menus, in the hue.
TEST_F(PanelScreenTest, PanelBarsShowTheirHue) {
    PanelSystemWindow main(WidgetArguments{nullptr, "main"}, &system_);
    main.resize(600, 300);
    ASSERT_TRUE(testing::ShowAt(main, 700, 32));
    Panel* panel = FrameAt(main, 0)->GetPanel();
    const QMenuBar* bar = panel->MenuBar();
    ASSERT_TRUE(testing::WaitUntil([bar] { return bar->isVisible() && bar->height() > 0; }));
    testing::WaitUntil([] { return false; }, 300);
    main.raise();
    testing::WaitUntil([] { return false; }, 100);
    const QPoint corner = bar->mapTo(&main, QPoint(0, 0));
    const QImage shot = testing::ScreenShot(700 + corner.x(), 32 + corner.y(), bar->width(), bar->height(),
                                            "panel_bar_hue").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), bar->size());
    // The creator's hue, far from the style's plain grey.
    const QColor hue = bar->palette().color(QPalette::Active, QPalette::Button);
    const QColor plain = QApplication::palette().color(QPalette::Active, QPalette::Window);
    ASSERT_GT(std::abs(hue.red() - plain.red()) + std::abs(hue.green() - plain.green()) +
                  std::abs(hue.blue() - plain.blue()),
              60);
    const QColor seen = shot.pixelColor(shot.width() - 20, shot.height() / 2);
    EXPECT_NEAR(seen.red(), hue.red(), 12);
    EXPECT_NEAR(seen.green(), hue.green(), 12);
    EXPECT_NEAR(seen.blue(), hue.blue(), 12);
}

}  // namespace
}  // namespace Nelo
