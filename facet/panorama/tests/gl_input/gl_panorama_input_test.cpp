// The GL panorama view under real presses and moves from xdotool: Alt-left
// pans, Alt-middle spins and with Shift tilts with the pointer hidden,
// Alt-right zooms with the pointer held, and a press without Alt or in an
// input mode goes to the window. These tests move the pointer, so they hold
// the X input lock.

#include <cmath>

#include <gtest/gtest.h>

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>

#include "facet/glview/tests/support/gl_window_testing.h"
#include "facet/panorama/gl_panorama.h"
#include "facet/window/tests/support/window_probe.h"

namespace Nelo {
namespace {
namespace gl_panorama_input_test {

using namespace Facet;
using testing::Xdotool;
using View = PanoramaBase::View;

QString Number(int value) { return QString::number(value); }

// Maps the window-local point to screen coordinates, since xdotool's mousemove takes screen
// positions, and returns whether the xdotool call succeeded.
bool MoveTo(QWidget& window, int x, int y) {
    const QPoint global = window.mapToGlobal(QPoint(x, y));
    return Xdotool({"mousemove", Number(global.x()), Number(global.y())});
}

class GlPanoramaInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_ = testing::ShownGlWindow<GlPanorama>(240, 160, "gl_panorama_input", 140, 120);
        // Every drag below starts at (120, 80), so the pointer is put there first, and the test
        // waits until the widget reports it is under the mouse so later presses reach this window.
        ASSERT_TRUE(MoveTo(*view_, 120, 80));
        ASSERT_TRUE(testing::WaitUntil([&] { return view_->underMouse(); }));
    }
    // Keys and the pointer are released here even when an assertion ended the test mid-drag; the
    // far-off move takes the pointer off the window, and the short wait lets the resulting events
    // be handled before the next test.
    void TearDown() override {
        Xdotool({"keyup", "shift"});
        Xdotool({"keyup", "alt"});
        Xdotool({"mousemove", "2000", "1500"});
        QTest::qWait(20);
    }
    // A drag with the button from (120, 80) to the point, Alt (and Shift) held.
    void AltDrag(const char* button, int x, int y, bool shift = false) {
        if (shift) {
            ASSERT_TRUE(Xdotool({"keydown", "shift"}));
        }
        ASSERT_TRUE(Xdotool({"keydown", "alt"}));
        ASSERT_TRUE(Xdotool({"mousedown", button}));
        // Waiting for the stored press makes sure the view has taken the press as the start of a
        // drag before any move arrives.
        ASSERT_TRUE(testing::WaitUntil([&] { return view_->PressEvent() != nullptr; }));
        // A stop half-way, e.g. (140, 75) for a drag to (160, 70), gives the view more than one
        // move event for the drag.
        ASSERT_TRUE(MoveTo(*view_, (120 + x) / 2, (80 + y) / 2));
        ASSERT_TRUE(MoveTo(*view_, x, y));
        QTest::qWait(50);
    }
    void Release(const char* button) {
        ASSERT_TRUE(Xdotool({"mouseup", button}));
        // The modifiers are lifted only after the view has dropped its press, so the release is
        // still seen with Alt (and Shift) down.
        ASSERT_TRUE(testing::WaitUntil([&] { return view_->PressEvent() == nullptr; }));
        Xdotool({"keyup", "shift"});
        Xdotool({"keyup", "alt"});
    }
    std::unique_ptr<GlPanorama> view_;
};

TEST_F(GlPanoramaInputTest, AltLeftDragPans) {
    // The drag goes from (120, 80) to (160, 70), a move of (40, -10) pixels, which at scale 1
    // becomes the offset checked below; a pan sets no override cursor.
    AltDrag("1", 160, 70);
    Release("1");
    EXPECT_NEAR(view_->CurrentView().offset.x, 40, 0.5);
    EXPECT_NEAR(view_->CurrentView().offset.y, -10, 0.5);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(GlPanoramaInputTest, AltMiddleSpinsAndWithShiftTiltsWithThePointerHidden) {
    // A 50-pixel move right with no Shift spins by 50 × 0.1 = 5 degrees and leaves the tilt at 0.
    AltDrag("2", 170, 80);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    Release("2");
    EXPECT_NEAR(view_->CurrentView().rotate, 5, 1e-3);  // 0.1 degree per pixel
    EXPECT_EQ(view_->CurrentView().tilt, 0);
    EXPECT_TRUE(testing::WaitUntil([&] { return QGuiApplication::overrideCursor() == nullptr; }));

    // The second drag must again start at the press point AltDrag assumes.
    ASSERT_TRUE(MoveTo(*view_, 120, 80));
    // With Shift the 60-pixel move up tilts by -60 × 0.1 = -6 degrees, and the spin from the first
    // drag stays.
    AltDrag("2", 120, 20, true);
    Release("2");
    EXPECT_NEAR(view_->CurrentView().tilt, -6, 1e-3);
    EXPECT_NEAR(view_->CurrentView().rotate, 5, 1e-3);
    EXPECT_TRUE(testing::WaitUntil([&] { return QGuiApplication::overrideCursor() == nullptr; }));
}

TEST_F(GlPanoramaInputTest, AltRightZoomsWithThePointerHeld) {
    const QPoint press = view_->mapToGlobal(QPoint(120, 80));
    ASSERT_TRUE(Xdotool({"keydown", "alt"}));
    ASSERT_TRUE(Xdotool({"mousedown", "3"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return view_->PressEvent() != nullptr; }));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    // The view puts the pointer back at the press after each move, so the test checks that the
    // pointer returns to the press point rather than a final position.
    ASSERT_TRUE(Xdotool({"mousemove_relative", "--", "100", "0"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return view_->CurrentView().scale.x > 1.2f; }));
    EXPECT_TRUE(testing::WaitUntil([&] { return QCursor::pos() == press; }));
    Release("3");
    // 100 pixels at a doubling per 200 pixels gives 2^(100 / 200), about 1.414.
    EXPECT_NEAR(view_->CurrentView().scale.x, std::exp2(0.5), 0.05);
    EXPECT_TRUE(testing::WaitUntil([&] { return QGuiApplication::overrideCursor() == nullptr; }));
}

TEST_F(GlPanoramaInputTest, WithoutAltOrInAnInputModeThePressGoesToTheWindow) {
    // Without Alt the drag must leave the view at its default.
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(MoveTo(*view_, 170, 100));
    QTest::qWait(50);
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    QTest::qWait(50);
    EXPECT_EQ(view_->CurrentView(), View());

    testing::WindowProbe probe;
    auto* mode = new Mode;
    mode->press_receiver = &probe;
    mode->press_slot = SLOT(ModePressed(QMouseEvent*));
    view_->AddMode(mode);
    // Mode 0 is the one just added; while it is active an Alt press goes to the probe's slot and
    // must neither move the view nor leave a stored press.
    static_cast<WindowBase&>(*view_).EnterMode(0);
    ASSERT_TRUE(Xdotool({"keydown", "alt"}));
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return probe.mode_presses == 1; }));
    ASSERT_TRUE(MoveTo(*view_, 150, 100));
    ASSERT_TRUE(Xdotool({"mouseup", "1"}));
    ASSERT_TRUE(Xdotool({"keyup", "alt"}));
    QTest::qWait(50);
    static_cast<WindowBase&>(*view_).LeaveMode();
    EXPECT_EQ(view_->CurrentView(), View());
    EXPECT_EQ(view_->PressEvent(), nullptr);
}

}  // namespace gl_panorama_input_test
}  // namespace
}  // namespace Nelo
