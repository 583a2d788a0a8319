// Facet windows under real keys and pointer moves from xdotool: the key-help
// bubble while F1 is held, input modes with their grabs, the focus that
// follows the pointer, and drags, also a burst of moves for a slow receiver.
// These tests move the pointer and grab, so they hold the X input lock.

#include <gtest/gtest.h>

#include <QtCore/QStringList>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "facet/help/help_browser.h"
#include "facet/qt/tests/support/qt_testing.h"
#include "facet/window/tests/support/window_probe.h"
#include "facet/window/window.h"

namespace Nelo {
namespace {
namespace window_input_test {

using testing::WindowProbe;
using testing::PointInto;
using testing::PointAway;
using testing::Xdotool;

// The signature matches WindowProbe::Dragged, which gets the current event and the press event
// that the window kept. StartDrag connects each receiver by this slot.
const char* const DRAG_SLOT = SLOT(Dragged(QMouseEvent*,QMouseEvent*));
// The bubble's background colour. The screenshot check counts every pixel inside the frame that
// differs from it as text.
const QColor BUBBLE_PAPER(160, 204, 211);

// Turns the loop's coordinates into xdotool arguments.
QString Number(int value) { return QString::number(value); }

// A window whose presses start drags: to each receiver in turn, the last
// one holding the drag.
class DraggingWindow : public Facet::Window {
public:
    // Has no parent and starts at 300x200, so the press points used below, such as 50,60, lie
    // inside it.
    DraggingWindow() : Facet::Window(static_cast<QWidget*>(nullptr)) { resize(300, 200); }
    std::vector<QObject*> receivers;

protected:
    // Each press calls StartDrag once per receiver, in vector order, all with the same event. The
    // drag test expects the later call to take over, so only the last receiver ever gets Dragged.
    void mousePressEvent(QMouseEvent* event) override {
        for (QObject* receiver : receivers) StartDrag(receiver, DRAG_SLOT, event);
    }
};

// Binds Z to the probe's Activated. The bubble test looks for the help path's last part, "zoom
// in", in the bubble's HTML.
Facet::Key* HelpedKey(WindowProbe& probe) {
    return new Facet::Key("zoom", QKeySequence(Qt::Key_Z), &probe, SLOT(Activated()), "View:zoom:zoom in");
}

// The burst test below expects two hundred queued moves to come out as a few events, so Qt's
// merging of high-frequency events is checked here first.
TEST(WindowInputTest, QtMergesPointerMotion) {
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
}

TEST(WindowInputTest, TheKeyHelpBubbleShowsWhileF1IsHeld) {
    Facet::Window window(nullptr);
    // The window has a key, so its focus policy lets the pointer give it focus. The wait on
    // hasFocus below depends on that.
    window.resize(400, 300);
    WindowProbe probe;
    window.AddKey(HelpedKey(probe));
    ASSERT_TRUE(testing::ShowAt(window, 100, 100));
    ASSERT_TRUE(PointInto(window, {200, 150}));
    ASSERT_TRUE(testing::WaitUntil([&] { return window.hasFocus(); }));

    // keydown holds F1 without releasing it. The bubble is expected to stay up only while the key
    // is held.
    ASSERT_TRUE(Xdotool({"keydown", "F1"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return window.Bubble() && window.Bubble()->isVisible(); }));
    Facet::HelpBubble& bubble = *window.Bubble();
    EXPECT_TRUE(bubble.isWindow());
    EXPECT_EQ(bubble.parentWidget(), nullptr);
    EXPECT_TRUE(bubble.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(bubble.width(), 200);
    EXPECT_GT(bubble.height(), 12);
    EXPECT_LT(bubble.height(), 300);
    // The bubble is centred on the window. With the window at 100,100 and 400 wide, x = 100 + (400
    // - 200) / 2 = 200, and y centres the bubble's own height in the 300 rows.
    EXPECT_EQ(bubble.pos(), QPoint(100 + 100, 100 + (300 - bubble.height()) / 2));
    // The window keeps the keyboard while the separate top-level bubble shows, so F1's release
    // still comes to the window.
    EXPECT_EQ(QWidget::keyboardGrabber(), &window);
    EXPECT_TRUE(bubble.toHtml().contains("zoom in"));
    EXPECT_FALSE(bubble.toHtml().contains("_help"));

    // Gives the bubble time to paint before the screen is read.
    QTest::qWait(50);
    const QImage shot =
        testing::ScreenShot(bubble.x(), bubble.y(), bubble.width(), bubble.height(), "window_key_help_bubble")
            .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), bubble.size());
    // Column 0 at mid-height falls on the frame.
    EXPECT_EQ(shot.pixelColor(0, bubble.height() / 2), QColor(Qt::black));  // the frame
    EXPECT_EQ(shot.pixelColor(bubble.width() - 4, bubble.height() - 4), BUBBLE_PAPER);
    int text_pixels = 0;
    // Columns 0, 1 and the last two are skipped, to leave the frame out of the count.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 2; x < shot.width() - 2; ++x) text_pixels += shot.pixelColor(x, y) != BUBBLE_PAPER;
    EXPECT_GT(text_pixels, 50);  // the key help's text

    // Releasing F1 is expected to close the bubble and drop the grab. F1 never activates the Z
    // key, so activated stays 0.
    ASSERT_TRUE(Xdotool({"keyup", "F1"}));
    EXPECT_TRUE(testing::WaitUntil([&] { return window.Bubble() == nullptr; }));
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_EQ(probe.activated, 0);
    // Moves the pointer off the window so the next test starts with no window under it.
    PointAway();
}

TEST(WindowInputTest, TheBubbleStaysOnTheDesktop) {
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    struct Case {
        QPoint window_place;
        QSize window_size;
        bool right_edge;  // else the top edge
    };
    // First case: a 300-wide window 150 px from the right edge would put the centred 200-wide
    // bubble at width-100, 100 px past the edge, so it is expected flush right. Second case: a
    // window at y -280 would put the bubble above the screen, so it is expected at y 0, with x =
    // 300 + (300 - 200) / 2.
    const Case cases[] = {
        {QPoint(desktop.width() - 150, 400), QSize(300, 300), true},
        {QPoint(300, -280), QSize(300, 300), false},
    };
    for (const Case& c : cases) {
        Facet::Window window(nullptr);
        window.resize(c.window_size);
        ASSERT_TRUE(testing::ShowAt(window, c.window_place.x(), c.window_place.y()));
        // Shows the bubble directly rather than by a real F1 press. The F1 release sent below then
        // closes it synchronously, so no wait is needed.
        ASSERT_TRUE(QMetaObject::invokeMethod(&window, "DisplayKeyHelpBubble"));
        ASSERT_NE(window.Bubble(), nullptr);
        const QRect bubble = window.Bubble()->geometry();
        if (c.right_edge) {
            // QRect::right() is x + width - 1, hence the +1.
            EXPECT_EQ(bubble.right() + 1, desktop.width());
            EXPECT_EQ(bubble.y(), c.window_place.y() + (c.window_size.height() - bubble.height()) / 2);
        } else {
            EXPECT_EQ(bubble.y(), 0);
            EXPECT_EQ(bubble.x(), c.window_place.x() + 50);
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &release);
        EXPECT_EQ(window.Bubble(), nullptr);
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    }
}

TEST(WindowInputTest, AModeGrabsKeyboardAndMouseUntilAnyKeyIsReleased) {
    Facet::Window window(nullptr);
    window.resize(300, 200);
    WindowProbe probe;
    QObject::connect(&window, &Facet::Window::ModeEntered, &probe, &WindowProbe::Entered);
    QObject::connect(&window, &Facet::Window::ModeLeft, &probe, &WindowProbe::Left);
    auto* mode = new Facet::Mode;
    mode->key = QKeySequence(Qt::Key_Space);
    mode->cursor = QCursor(Qt::PointingHandCursor);
    mode->help = "View:point:pick";
    mode->press_receiver = &probe;
    mode->press_slot = SLOT(ModePressed(QMouseEvent*));
    window.AddMode(mode);
    ASSERT_TRUE(testing::ShowAt(window, 200, 200));
    ASSERT_TRUE(PointInto(window, {150, 100}));
    ASSERT_TRUE(testing::WaitUntil([&] { return window.hasFocus(); }));

    ASSERT_TRUE(Xdotool({"keydown", "space"}));
    // space is held with keydown, so the mode lasts while it is down.
    ASSERT_TRUE(testing::WaitUntil([&] { return window.InMode(); }));
    EXPECT_EQ(QWidget::keyboardGrabber(), &window);
    EXPECT_EQ(QWidget::mouseGrabber(), &window);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    EXPECT_EQ(probe.entered.size(), 1u);

    // A press far outside the window reaches the mode, in window coordinates.
    ASSERT_TRUE(Xdotool({"mousemove", "900", "700", "click", "1"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return probe.mode_presses == 1; }));
    EXPECT_EQ(probe.mode_press_position, QPoint(900 - 200, 700 - 200));
    EXPECT_TRUE(window.InMode());

    // Another key's release ends the mode, while space is still down.
    ASSERT_TRUE(Xdotool({"key", "a"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return !window.InMode(); }));
    EXPECT_EQ(probe.left.size(), 1u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // space's own later release, after a short wait, must not enter the mode a second time, so
    // entered stays at one.
    ASSERT_TRUE(Xdotool({"keyup", "space"}));
    QTest::qWait(50);
    EXPECT_FALSE(window.InMode());
    EXPECT_EQ(probe.entered.size(), 1u);
    PointAway();
}

TEST(WindowInputTest, TheFocusFollowsThePointerIntoWindowsWithKeys) {
    WindowProbe probe;
    Facet::Window first(nullptr), second(nullptr), keyless(nullptr);
    for (Facet::Window* window : {&first, &second, &keyless}) window->resize(200, 150);
    first.AddKey(HelpedKey(probe));
    second.AddKey(HelpedKey(probe));
    ASSERT_TRUE(testing::ShowAt(first, 100, 500));
    ASSERT_TRUE(testing::ShowAt(second, 400, 500));
    // keyless has no keys or modes, so it keeps the default focus policy and the pointer cannot
    // give it focus.
    ASSERT_TRUE(testing::ShowAt(keyless, 700, 500));

    ASSERT_TRUE(PointInto(first, {100, 75}));
    EXPECT_TRUE(testing::WaitUntil([&] { return first.hasFocus(); }));
    ASSERT_TRUE(PointInto(second, {100, 75}));
    EXPECT_TRUE(testing::WaitUntil([&] { return second.hasFocus(); }));
    EXPECT_FALSE(first.hasFocus());
    ASSERT_TRUE(PointInto(keyless, {100, 75}));
    // The expected outcome is that nothing changes, so there is no condition to wait on, only a
    // fixed delay.
    QTest::qWait(100);
    EXPECT_TRUE(second.hasFocus());
    EXPECT_FALSE(keyless.hasFocus());

    // The focused window's keys work.
    ASSERT_TRUE(PointInto(first, {100, 75}));
    ASSERT_TRUE(testing::WaitUntil([&] { return first.hasFocus(); }));
    // Both keyed windows bind Z to the same probe. The press goes to the focused first window.
    ASSERT_TRUE(Xdotool({"key", "z"}));
    EXPECT_TRUE(testing::WaitUntil([&] { return probe.activated == 1; }));
    PointAway();
}

TEST(WindowInputTest, ADragReportsToTheLastReceiverWithTheSamePress) {
    DraggingWindow window;
    WindowProbe first, last;
    window.receivers = {&first, &last};
    ASSERT_TRUE(testing::ShowAt(window, 300, 300));
    // The window sits at screen 300,300, so this puts the pointer at screen 350,360.
    ASSERT_TRUE(PointInto(window, {50, 60}));
    ASSERT_TRUE(Xdotool({"mousedown", "1"}));
    // PressEvent holds the press while the button is down.
    ASSERT_TRUE(testing::WaitUntil([&] { return window.PressEvent() != nullptr; }));
    // Screen 380,390 is window 80,90, the first step's expected position.
    ASSERT_TRUE(Xdotool({"mousemove", "380", "390"}));
    ASSERT_TRUE(testing::WaitUntil([&] { return !last.steps.empty(); }));
    ASSERT_TRUE(Xdotool({"mousemove", "400", "410", "mouseup", "1"}));
    ASSERT_TRUE(testing::WaitUntil(
        [&] { return !last.steps.empty() && last.steps.back().type == QEvent::MouseButtonRelease; }));

    // The first receiver's drag was replaced by the second StartDrag on the same press, so it
    // never gets a step.
    EXPECT_TRUE(first.steps.empty());
    ASSERT_GE(last.steps.size(), 2u);
    for (const WindowProbe::Step& step : last.steps) {
        // Every step carries the same stored press object. overwrite is off, so its position stays
        // at the press point 50,60.
        EXPECT_EQ(step.last_event, last.steps.front().last_event);
        EXPECT_EQ(step.last_position, QPoint(50, 60));
    }
    EXPECT_EQ(last.steps.front().type, QEvent::MouseMove);
    EXPECT_EQ(last.steps.front().position, QPoint(80, 90));
    EXPECT_EQ(last.steps.back().position, QPoint(100, 110));
    // The stored press is gone after the release.
    EXPECT_EQ(window.PressEvent(), nullptr);

    // Moves after the release reach nobody.
    const std::size_t steps = last.steps.size();
    // Moves with no button held after the release. A fixed wait is used because no step is
    // expected.
    ASSERT_TRUE(Xdotool({"mousemove", "420", "420"}));
    QTest::qWait(100);
    EXPECT_EQ(last.steps.size(), steps);
    PointAway();
}

TEST(WindowInputTest, ASlowReceiverGetsTheNewestPositionAfterABurstOfMoves) {
    DraggingWindow window;
    window.resize(400, 400);
    WindowProbe probe;
    // Each Dragged call stalls 30 ms, so moves queue up behind it.
    probe.sleep_milliseconds = 30;
    window.receivers = {&probe};
    ASSERT_TRUE(testing::ShowAt(window, 200, 200));
    ASSERT_TRUE(PointInto(window, {10, 10}));

    // All of it queued while this process waits for xdotool.
    QStringList burst{"mousedown", "1"};
    // Moves go to screen 211..410, which is window 11..210. The last one lands at 210,210 in
    // window coordinates.
    for (int i = 1; i <= 200; ++i) burst << "mousemove" << Number(200 + 10 + i) << Number(200 + 10 + i);
    burst << "mouseup" << "1";
    // xdotool sends the whole burst while this process is blocked, so every event is already
    // queued when the event loop resumes.
    ASSERT_TRUE(Xdotool(burst));
    ASSERT_TRUE(testing::WaitUntil(
        [&] { return !probe.steps.empty() && probe.steps.back().type == QEvent::MouseButtonRelease; }, 30000));

    const std::size_t calls = probe.steps.size();
    // Two hundred moves are expected to arrive as at most ten Dragged calls.
    EXPECT_LE(calls, 10u) << "Dragged calls";  // a few, not two hundred
    EXPECT_EQ(probe.steps.back().position, QPoint(210, 210));
    ASSERT_GE(calls, 2u);
    // The step before the release is a move at the final point, so the newest position was not
    // dropped in merging.
    EXPECT_EQ(probe.steps[calls - 2].type, QEvent::MouseMove);
    EXPECT_EQ(probe.steps[calls - 2].position, QPoint(210, 210));
    // Every step's stored press still reads the press point 10,10.
    for (const WindowProbe::Step& step : probe.steps) EXPECT_EQ(step.last_position, QPoint(10, 10));
    PointAway();
}

}  // namespace window_input_test
}  // namespace
}  // namespace Nelo
