// Camera controllers through their Qt slots, signals and timer, with drag
// steps as a window's drag protocol hands them over.

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtTest/QSignalSpy>

#include "core/clock.h"
#include "core/sectioned_text.h"
#include "facet/camera/camera_controller.h"
#include "facet/qt/mouse_events.h"
#include "facet/qt/tests/support/qt_testing.h"
#include "gl/camera.h"

namespace Nelo {
namespace {
namespace camera_controller_test {

using Facet::CameraController;
using Facet::DragEvent;
using Facet::SpinController;
using Facet::SpinNavigation;

// Uses `at` as both the local and the global position, since these tests hand events straight to
// the controller with no widget to map through.
QMouseEvent Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers modifiers) {
    return QMouseEvent(type, at, at, button, buttons, modifiers);
}

// One wheel step of `delta` on the vertical angle axis at a fixed point, with no pixel delta, no
// buttons, no scroll phase and no inversion; the tests treat 120 as one notch.
QWheelEvent Wheel(int delta, Qt::KeyboardModifiers modifiers) {
    return QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                       Qt::NoScrollPhase, false);
}

// One drag of a button with Alt and the extra modifiers through the points,
// as a window delivers it: the press at once, then each move and the release
// with the stored press copy, which the controller overwrites.
class DragPlayer {
public:
    // Alt is always added to the modifiers, like the presses that reach a controller through a
    // window, where only an Alt press is passed on. The camera gets the same 400×300 size that
    // Press passes to BeginDrag.
    DragPlayer(SpinController& controller, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
        : controller_(controller), button_(button), modifiers_(modifiers | Qt::AltModifier) {
        camera_.SetSize({400, 300});
    }

    // BeginDrag decides the drag kind first, then the stored copy is made, and only then is the
    // press fed through Step. Step hands `stored_.get()` to the controller, so reversing the last
    // two steps would pass a null pointer. The kind is returned so a test can assert which drag
    // began.
    SpinNavigation::Drag Press(QPointF at) {
        QMouseEvent press = Mouse(QEvent::MouseButtonPress, at, button_, button_, modifiers_);
        drag_ = controller_.BeginDrag(press, 400, 300, camera_);
        stored_ = std::make_unique<DragEvent>(press);
        Step(press);
        return drag_;
    }
    void MoveTo(QPointF at) {
        // A move carries no changed button, but the held one stays in the buttons, as Qt reports
        // motion during a drag.
        QMouseEvent move = Mouse(QEvent::MouseMove, at, Qt::NoButton, button_, modifiers_);
        Step(move);
    }
    void Release(QPointF at) {
        // A release names the released button and leaves no buttons held.
        QMouseEvent release = Mouse(QEvent::MouseButtonRelease, at, button_, Qt::NoButton, modifiers_);
        Step(release);
    }
    // Valid only after Press; before it `stored_` is empty and this dereferences null.
    const DragEvent& Stored() const { return *stored_; }

private:
    // Routes each event by the kind Press got: ROTATE goes to Move, PAN goes to Pan, and NONE
    // drops it. The stored event is the previous step, which the controller replaces with the
    // current one.
    void Step(QMouseEvent& event) {
        if (drag_ == SpinNavigation::Drag::ROTATE) controller_.Move(&event, stored_.get());
        if (drag_ == SpinNavigation::Drag::PAN) controller_.Pan(&event, stored_.get());
    }

    SpinController& controller_;
    Qt::MouseButton button_;
    Qt::KeyboardModifiers modifiers_;
    Camera camera_;
    // Starts as NONE, so Step ignores everything until Press has run.
    SpinNavigation::Drag drag_ = SpinNavigation::Drag::NONE;
    std::unique_ptr<DragEvent> stored_;
};

// The base controller ignores SetViewMatrix and keeps identity, stores the field of view (default
// 30) and the mirror flag, and adds no help sections.
TEST(CameraControllerTest, BaseDefaults) {
    CameraController controller;
    EXPECT_EQ(controller.ViewMatrix(), IdentityMatrix());
    controller.SetViewMatrix(TranslationMatrix(1, 2, 3));
    EXPECT_EQ(controller.ViewMatrix(), IdentityMatrix());
    EXPECT_EQ(controller.FieldOfView(), 30);
    controller.SetFieldOfView(45);
    EXPECT_EQ(controller.FieldOfView(), 45);
    EXPECT_FALSE(controller.Mirror());
    controller.SetMirror(true);
    EXPECT_TRUE(controller.Mirror());
    SectionedText help;
    controller.Help(help);
    EXPECT_EQ(help.Sections().Number(), 0u);
    EXPECT_STREQ(controller.metaObject()->className(), "Nelo::Facet::CameraController");
}

// Each entry's name, a colon and its texts are joined into one string, and each fragment is then
// searched for anywhere in it. The check therefore holds whatever the entry order, as long as the
// fragments appear.
TEST(SpinControllerTest, HelpHasTheFiveNavigationLines) {
    SpinController controller;
    SectionedText help;
    controller.Help(help);
    ASSERT_EQ(help.Sections().Number(), 1u);
    const SectionedText::Section& section = *help.Sections()[0];
    EXPECT_EQ(section.name, "7View");
    String all;
    for (const SectionedText::Entry* entry : section.entries) {
        all += entry->name + ":";
        for (const String* text : entry->texts) all += *text;
    }
    for (const char* line : {"<code>Alt</code>[S][S]move camera</p>", "<p>[T]<code>[LEFT]</code>[S][S]rotate</p>",
                             "<p>[T]<code>[MIDDLE]</code>[S][S]dolly</p>", "<p>[T]<code>[RIGHT]</code>[S][S]track</p>",
                             "<p>[T]<code>[SHIFT][HS][MIDDLE]</code>[S][S]zoom"})
        EXPECT_NE(all.find(line), String::npos) << line << " in " << all;
    EXPECT_STREQ(controller.metaObject()->className(), "Nelo::Facet::SpinController");
    EXPECT_STREQ(controller.metaObject()->superClass()->className(), "Nelo::Facet::CameraController");
}

// The notch is ignored first, so that isAccepted proves Wheel accepts it. A plain notch moves the
// view's translation z to -4.7. A Shift notch takes the field of view from 30 to 27 and leaves the
// translation. Each call emits CameraChanged once, so two in all.
TEST(SpinControllerTest, WheelMovesAlongTheViewAxisOrZoomsAndSignals) {
    SpinController controller;
    QSignalSpy changes(&controller, &CameraController::CameraChanged);
    QWheelEvent notch = Wheel(120, {});
    notch.ignore();
    // No window is passed, so Wheel must work from the event alone.
    controller.Wheel(nullptr, &notch);
    EXPECT_TRUE(notch.isAccepted());
    EXPECT_NEAR(controller.ViewMatrix()[3][2], -4.7f, 1e-6f);
    QWheelEvent zoom = Wheel(120, Qt::ShiftModifier);
    controller.Wheel(nullptr, &zoom);
    EXPECT_NEAR(controller.FieldOfView(), 27, 1e-5f);
    EXPECT_NEAR(controller.ViewMatrix()[3][2], -4.7f, 1e-6f);
    EXPECT_EQ(changes.count(), 2);
}

// The moves turn the scene directly without spinning, and each step replaces the stored event.
// Releasing after motion starts the spin, whose timer then emits CameraChanged and changes the
// view. A wheel notch keeps it going. A new press stops it, and a release with no motion does not
// restart it.
TEST(SpinControllerTest, ThrowRunsTheTimerUntilTheNextPress) {
    SpinController controller;
    DragPlayer drag(controller, Qt::LeftButton, {});
    ASSERT_EQ(drag.Press({200, 150}), SpinNavigation::Drag::ROTATE);
    drag.MoveTo({205, 150});
    drag.MoveTo({210, 151});
    EXPECT_FALSE(controller.Spinning()) << "the drag itself turns the scene";
    EXPECT_EQ(drag.Stored().position(), QPointF(210, 151)) << "each step measured from the last";
    drag.Release({214, 152});
    ASSERT_TRUE(controller.Spinning());

    QSignalSpy changes(&controller, &CameraController::CameraChanged);
    const Matrix thrown = controller.ViewMatrix();
    // The spy is created after the throw, so only timer steps are counted; at least two must
    // arrive.
    EXPECT_TRUE(testing::WaitUntil([&] { return changes.count() >= 2; }));
    EXPECT_NE(controller.ViewMatrix(), thrown);

    QWheelEvent notch = Wheel(120, {});
    controller.Wheel(nullptr, &notch);
    EXPECT_TRUE(controller.Spinning()) << "the wheel does not stop a spin";
    DragPlayer next(controller, Qt::LeftButton, {});
    next.Press({10, 10});
    EXPECT_FALSE(controller.Spinning());
    next.Release({10, 10});
    EXPECT_FALSE(controller.Spinning());
}

// With Ctrl, the drag leaves the rotation quaternion at identity (1, 0, 0, 0) and emits no change,
// yet the controller is already spinning while the button is still held.
TEST(SpinControllerTest, CtrlDragSpinsWithoutTurning) {
    SpinController controller;
    QSignalSpy changes(&controller, &CameraController::CameraChanged);
    DragPlayer drag(controller, Qt::LeftButton, Qt::ControlModifier);
    drag.Press({200, 150});
    drag.MoveTo({240, 150});
    EXPECT_EQ(controller.Navigation().rotation, Quaternion(1, 0, 0, 0));
    EXPECT_TRUE(controller.Spinning());
    EXPECT_EQ(changes.count(), 0);
    drag.Release({240, 150});
    EXPECT_TRUE(controller.Spinning()) << "with Ctrl the spin goes on after the release";
}

// A Ctrl right drag starts a motion. A Shift middle drag then begins as a PAN drag: its 10 pixels
// take the field of view from 30 to 29, and the motion stops.
TEST(SpinControllerTest, ZoomDragStopsTheMotion) {
    SpinController controller;
    DragPlayer throw_drag(controller, Qt::RightButton, Qt::ControlModifier);
    throw_drag.Press({200, 150});
    throw_drag.MoveTo({220, 150});
    ASSERT_TRUE(controller.Spinning()) << "moving at a speed";
    DragPlayer zoom(controller, Qt::MiddleButton, Qt::ShiftModifier);
    ASSERT_EQ(zoom.Press({200, 150}), SpinNavigation::Drag::PAN);
    zoom.MoveTo({210, 150});
    EXPECT_NEAR(controller.FieldOfView(), 29, 1e-5f);
    EXPECT_FALSE(controller.Spinning());
}

TEST(SpinControllerTest, OtherButtonsStartNoDrag) {
    SpinController controller;
    QMouseEvent press = Mouse(QEvent::MouseButtonPress, {5, 5}, Qt::BackButton, Qt::BackButton, Qt::AltModifier);
    // Even with Alt held, the Back button starts no drag.
    EXPECT_EQ(controller.BeginDrag(press, 400, 300, Camera()), SpinNavigation::Drag::NONE);
}

// "Idle" is invoked by name through Qt's meta-object system, so it must stay invokable under that
// name. After the freeze, the second Idle and 60 of timer ticks emit nothing. A 0.05 clock step
// then gives exactly one change.
TEST(SpinControllerTest, FrozenClockPausesTheSpin) {
    SpinController controller;
    DragPlayer drag(controller, Qt::LeftButton, {});
    drag.Press({200, 150});
    drag.MoveTo({210, 150});
    drag.Release({220, 150});
    ASSERT_TRUE(controller.Spinning());
    FreezeClock();
    // The first step after the freeze may still take the time up to it.
    QMetaObject::invokeMethod(&controller, "Idle");
    const Matrix paused = controller.ViewMatrix();
    QSignalSpy changes(&controller, &CameraController::CameraChanged);
    QMetaObject::invokeMethod(&controller, "Idle");
    testing::WaitUntil([] { return false; }, 60);  // the timer ticks on
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(controller.ViewMatrix(), paused);
    AdvanceClock(0.05);
    QMetaObject::invokeMethod(&controller, "Idle");
    EXPECT_EQ(changes.count(), 1) << "a clock step moves it on";
    UnfreezeClock();
}

TEST(SpinControllerTest, CameraPresetDoesNothing) {
    SpinController controller;
    // `before` is read back after SetViewMatrix, so the check holds whatever the controller kept
    // of it.
    controller.SetViewMatrix(RotationXMatrix(20) * TranslationMatrix(0, 0, -3));
    const Matrix before = controller.ViewMatrix();
    QSignalSpy changes(&controller, &CameraController::CameraChanged);
    for (int i = 0; i < 4; ++i) controller.CameraPreset(i);
    EXPECT_EQ(controller.ViewMatrix(), before);
    EXPECT_EQ(changes.count(), 0);
}

}  // namespace camera_controller_test
}  // namespace
}  // namespace Nelo
