// GL windows under real pointer moves, clicks and keys from xdotool: the
// focus follows the pointer in, and presses in an input mode go to the
// mode's receiver or start its drag. These tests move the pointer and grab,
// so they hold the X input lock.

#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtTest/QTest>

#include "facet/glview/gl_window.h"
#include "facet/glview/tests/support/gl_window_testing.h"
#include "facet/qt/tests/support/qt_testing.h"
#include "facet/window/tests/support/window_probe.h"

namespace Nelo {
namespace {
namespace gl_window_input_test {

using Facet::GlWindow;
using testing::WindowProbe;
using testing::PointInto;
using testing::PointAway;
using testing::Xdotool;

QString Number(int value) { return QString::number(value); }

TEST(GlWindowInputTest, TheFocusFollowsThePointerIntoGlWindows) {
    auto first = testing::ShownGlWindow<GlWindow>(200, 150, "first", 100, 500);
    auto second = testing::ShownGlWindow<GlWindow>(200, 150, "second", 400, 500);
    ASSERT_TRUE(PointInto(*first, {100, 75}));
    EXPECT_TRUE(testing::WaitUntil([&] { return first->hasFocus(); }));
    ASSERT_TRUE(PointInto(*second, {100, 75}));
    EXPECT_TRUE(testing::WaitUntil([&] { return second->hasFocus(); }));
    EXPECT_FALSE(first->hasFocus());
    PointAway();
}

TEST(GlWindowInputTest, PressesInAModeGoToItsReceiverOrStartItsDrag) {
    auto window = testing::ShownGlWindow<GlWindow>(300, 200, "modes", 200, 200);
    WindowProbe probe;
    QObject::connect(window.get(), &GlWindow::ModeEntered, &probe, &WindowProbe::Entered);
    QObject::connect(window.get(), &GlWindow::ModeLeft, &probe, &WindowProbe::Left);
    auto* pick = new Facet::Mode;
    pick->key = QKeySequence(Qt::Key_Space);
    pick->help = "View:point:pick";
    pick->press_receiver = &probe;
    pick->press_slot = SLOT(ModePressed(QMouseEvent*));
    window->AddMode(pick);
    auto* drag = new Facet::Mode;
    drag->key = QKeySequence(Qt::Key_D);
    drag->help = "View:drag:move";
    drag->drag_receiver = &probe;
    drag->drag_slot = SLOT(Dragged(QMouseEvent*,QMouseEvent*));
    window->AddMode(drag);
    ASSERT_TRUE(PointInto(*window, {150, 100}));
    ASSERT_TRUE(testing::WaitUntil([&] { return window->hasFocus(); }));

    // Without a mode a press is the widget's own.
    ASSERT_TRUE(Xdotool({"click", "1"}));
    QTest::qWait(50);
    EXPECT_EQ(probe.mode_presses, 0);
    EXPECT_TRUE(probe.steps.empty());

    ASSERT_TRUE(Xdotool({"keydown", "space"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return window->InMode(); }));
    EXPECT_EQ(probe.entered.size(), 1u);
    ASSERT_TRUE(Xdotool({"click", "1"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return probe.mode_presses == 1; }));
    EXPECT_EQ(probe.mode_press_position, QPoint(150, 100));
    ASSERT_TRUE(Xdotool({"keyup", "space"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return !window->InMode(); }));
    EXPECT_EQ(probe.left.size(), 1u);

    // A mode without a press receiver drags: the press at once, the moves, the release.
    ASSERT_TRUE(Xdotool({"keydown", "d"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return window->InMode(); }));
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return probe.steps.size() == 1; }));
    EXPECT_EQ(probe.steps[0].type, QEvent::MouseButtonPress);
    const QPoint global = window->mapToGlobal(QPoint(170, 120));
    ASSERT_TRUE(Xdotool({"mousemove", Number(global.x()), Number(global.y()), "mouseup", "1"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return !probe.steps.empty() && probe.steps.back().type == QEvent::MouseButtonRelease; }));
    EXPECT_EQ(probe.steps.back().position, QPoint(170, 120));
    for (const WindowProbe::Step& step : probe.steps) {
        EXPECT_EQ(step.last_event, probe.steps[0].last_event);
        EXPECT_EQ(step.last_position, QPoint(150, 100));
    }
    EXPECT_EQ(window->PressEvent(), nullptr);
    ASSERT_TRUE(Xdotool({"keyup", "d"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return !window->InMode(); }));
    PointAway();
}

}  // namespace gl_window_input_test
}  // namespace
}  // namespace Nelo
