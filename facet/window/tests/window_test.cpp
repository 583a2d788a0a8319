// The plain Facet window: drags reported through Dragged with the stored
// press, the stored press itself, mouse states, the animation timer, size
// hints and the window's Qt face. Events are sent straight to windows that
// are not shown.

#include <memory>

#include <gtest/gtest.h>

#include <QtCore/QMetaMethod>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include "core/errors.h"
#include "facet/qt/mouse_events.h"
#include "facet/qt/tests/support/qt_testing.h"
#include "facet/window/tests/support/window_probe.h"
#include "facet/window/window.h"

namespace Nelo {
namespace {
namespace window_test {

using testing::AnimatedWindow;
using testing::WindowProbe;

// Slot signature in SLOT form, given to StartDrag with a WindowProbe as receiver; its arguments
// match the Dragged signal.
const char* const DRAG_SLOT = SLOT(Dragged(QMouseEvent*,QMouseEvent*));

// The global position is the local one shifted by (1000, 500), so tests can tell the two apart:
// (10, 20) gives (1010, 520). Returned owned so a test can reset it and show that copies outlive
// it.
std::unique_ptr<QMouseEvent> Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return std::make_unique<QMouseEvent>(type, QPointF(at), QPointF(at + QPoint(1000, 500)), button, buttons,
                                         modifiers);
}

// sendEvent delivers synchronously, so the window's handler has run when this returns, with no
// need to show the window.
void Send(QWidget& widget, QMouseEvent& event) { QCoreApplication::sendEvent(&widget, &event); }

void Move(QWidget& widget, QPoint at) {
    // A drag move: the left button is held, and no button changed.
    auto event = Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    Send(widget, *event);
}

void ReleaseAt(QWidget& widget, QPoint at) {
    // The left button goes up and none is held afterwards.
    auto event = Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Send(widget, *event);
}

TEST(DragEventTest, ACopyKeepsEverythingAndItsOwnPoint) {
    auto press = Mouse(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton | Qt::RightButton,
                       Qt::AltModifier);
    // A timestamp and an ignored state that a fresh event would not have, to show the copy carries
    // them over.
    press->setTimestamp(1234);
    press->ignore();
    Facet::DragEvent copy(*press);
    EXPECT_EQ(copy.type(), QEvent::MouseButtonPress);
    EXPECT_EQ(copy.position(), QPointF(10, 20));
    // Global position is the local (10, 20) plus the (1000, 500) shift from Mouse.
    EXPECT_EQ(copy.globalPosition(), QPointF(1010, 520));
    EXPECT_EQ(copy.button(), Qt::LeftButton);
    EXPECT_EQ(copy.buttons(), Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(copy.modifiers(), Qt::AltModifier);
    EXPECT_EQ(copy.timestamp(), 1234u);
    EXPECT_FALSE(copy.isAccepted());

    // Qt makes later events of the same device with its one shared point;
    // the copy keeps the place of the press.
    auto later = Mouse(QEvent::MouseMove, {70, 80}, Qt::NoButton, Qt::LeftButton);
    // Creating another event of the same device leaves the copy's place untouched.
    EXPECT_EQ(copy.position(), QPointF(10, 20));
    EXPECT_EQ(copy.globalPosition(), QPointF(1010, 520));
    // Destroying the original shows the copy does not depend on it.
    press.reset();
    EXPECT_EQ(copy.position(), QPointF(10, 20));

    // Overwritten in place, it is the other event and still its own.
    QMouseEvent* stored = &copy;
    Facet::OverwriteDragEvent(stored, *later);
    // The same object is rewritten; the caller's pointer stays valid.
    EXPECT_EQ(stored, &copy);
    EXPECT_EQ(copy.type(), QEvent::MouseMove);
    EXPECT_EQ(copy.position(), QPointF(70, 80));
    EXPECT_EQ(copy.button(), Qt::NoButton);
    // later was never ignored, so its accepted state comes across too.
    EXPECT_TRUE(copy.isAccepted());
    auto after = Mouse(QEvent::MouseMove, {1, 2}, Qt::NoButton, Qt::LeftButton);
    later.reset();
    EXPECT_EQ(copy.position(), QPointF(70, 80));
    copy.Assign(copy);  // itself: unchanged
    EXPECT_EQ(copy.position(), QPointF(70, 80));
}

TEST(DragEventTest, OnlyAStoredDragEventCanBeOverwritten) {
    auto plain = Mouse(QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton);
    auto other = Mouse(QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::LeftButton);
    // Two rejected cases: an event not made as a DragEvent, and a null pointer.
    for (QMouseEvent* stored : {plain.get(), static_cast<QMouseEvent*>(nullptr)}) {
        try {
            Facet::OverwriteDragEvent(stored, *other);
            ADD_FAILURE() << "no error";
        } catch (const Exception& exception) {
            EXPECT_EQ(exception.Message(), "Not a stored drag event");
        }
    }
    // The failed overwrite left the plain event as it was.
    EXPECT_EQ(plain->position(), QPointF(1, 1));
}

// StateBefore undoes the event's own button change: a press removes its button, a release adds it
// back, and moves and double clicks follow the same rule; e.g. releasing Right with Left still
// held gives Left | Right before. Modifiers pass through unchanged.
TEST(MouseStateTest, StateBeforeAndAfterTheEvent) {
    struct Case {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;  // as Qt gives them: after the event
        // The mask expected before the event.
        Qt::MouseButtons before;
    };
    const Case cases[] = {
        {QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoButton},
        {QEvent::MouseButtonPress, Qt::MiddleButton, Qt::LeftButton | Qt::MiddleButton, Qt::LeftButton},
        {QEvent::MouseButtonDblClick, Qt::RightButton, Qt::RightButton, Qt::NoButton},
        {QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::LeftButton},
        {QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, Qt::LeftButton | Qt::RightButton},
        {QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, Qt::LeftButton | Qt::RightButton},
        {QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Qt::NoButton},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's type and button.
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.button);
        auto event = Mouse(c.type, {3, 4}, c.button, c.buttons, Qt::AltModifier | Qt::ShiftModifier);
        const Facet::MouseState before = Facet::StateBefore(*event);
        const Facet::MouseState after = Facet::StateAfter(*event);
        EXPECT_EQ(before.buttons, c.before);
        EXPECT_EQ(after.buttons, c.buttons);
        EXPECT_EQ(before.modifiers, Qt::AltModifier | Qt::ShiftModifier);
        EXPECT_EQ(after.modifiers, Qt::AltModifier | Qt::ShiftModifier);
        EXPECT_TRUE(before.Has(Qt::AltModifier));
        EXPECT_FALSE(before.Has(Qt::ControlModifier));
    }
    // A wheel event changes no buttons, so the states before and after are equal and keep the held
    // middle button.
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::MiddleButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    EXPECT_EQ(Facet::StateBefore(wheel), (Facet::MouseState{Qt::MiddleButton, Qt::ControlModifier}));
    EXPECT_EQ(Facet::StateAfter(wheel), Facet::StateBefore(wheel));
    EXPECT_TRUE(Facet::StateAfter(wheel).Has(Qt::MiddleButton));
}

TEST(WindowDragTest, MovesAndTheReleaseReachTheReceiverWithTheSamePressObject) {
    Facet::Window window(nullptr);
    WindowProbe probe;
    // Without StartDrag the move and release reach no receiver and store nothing.
    Move(window, {1, 1});  // no drag: nothing
    ReleaseAt(window, {1, 1});
    EXPECT_EQ(window.PressEvent(), nullptr);

    auto press = Mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(window.StartDrag(&probe, DRAG_SLOT, press.get()));
    ASSERT_NE(window.PressEvent(), nullptr);
    // The window stores its own copy, so resetting press next cannot break the drag.
    EXPECT_NE(window.PressEvent(), press.get());  // a copy
    press.reset();
    Move(window, {12, 13});
    Move(window, {15, 17});
    ReleaseAt(window, {20, 21});
    Move(window, {30, 30});  // after the release: nothing
    ReleaseAt(window, {30, 30});

    ASSERT_EQ(probe.steps.size(), 3u);
    const QEvent::Type types[] = {QEvent::MouseMove, QEvent::MouseMove, QEvent::MouseButtonRelease};
    const QPoint places[] = {{12, 13}, {15, 17}, {20, 21}};
    // Each of the three steps gets the same stored press object, still at (10, 10), since the
    // probe leaves it alone.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(probe.steps[i].type, types[i]) << i;
        EXPECT_EQ(probe.steps[i].position, places[i]) << i;
        EXPECT_EQ(probe.steps[i].last_event, probe.steps[0].last_event) << i;
        EXPECT_EQ(probe.steps[i].last_position, QPoint(10, 10)) << i;
    }
    // The release cleared the stored press.
    EXPECT_EQ(window.PressEvent(), nullptr);
}

TEST(WindowDragTest, AReceiverThatOverwritesThePressMeasuresEachStepFromTheLast) {
    Facet::Window window(nullptr);
    WindowProbe probe;
    // The probe overwrites the stored press with each event it gets, so each step's last_position
    // is the previous step's place: (10, 10), then (12, 13), then (15, 17).
    probe.overwrite = true;
    auto press = Mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(window.StartDrag(&probe, DRAG_SLOT, press.get()));
    Move(window, {12, 13});
    Move(window, {15, 17});
    ReleaseAt(window, {20, 21});
    ASSERT_EQ(probe.steps.size(), 3u);
    EXPECT_EQ(probe.steps[0].last_position, QPoint(10, 10));
    EXPECT_EQ(probe.steps[1].last_position, QPoint(12, 13));
    EXPECT_EQ(probe.steps[2].last_position, QPoint(15, 17));
    // Overwriting keeps one object for the whole drag.
    EXPECT_EQ(probe.steps[2].last_event, probe.steps[0].last_event);
}

TEST(WindowDragTest, ASecondStartDragReplacesReceiverAndPress) {
    Facet::Window window(nullptr);
    WindowProbe first, second;
    auto press = Mouse(QEvent::MouseButtonPress, {1, 2}, Qt::LeftButton, Qt::LeftButton);
    auto other_press = Mouse(QEvent::MouseButtonPress, {5, 6}, Qt::RightButton, Qt::RightButton);
    ASSERT_TRUE(window.StartDrag(&first, DRAG_SLOT, press.get()));
    // The second call disconnects first and stores the right-button press at (5, 6).
    ASSERT_TRUE(window.StartDrag(&second, DRAG_SLOT, other_press.get()));
    Move(window, {7, 7});
    ReleaseAt(window, {8, 8});
    EXPECT_TRUE(first.steps.empty());
    // One move and one release, both measured from the second press.
    ASSERT_EQ(second.steps.size(), 2u);
    EXPECT_EQ(second.steps[0].last_position, QPoint(5, 6));

    // A slot that does not exist makes no connection, and nobody hears the drag.
    ASSERT_TRUE(window.StartDrag(&first, DRAG_SLOT, press.get()));
    // The disconnect inside StartDrag already removed first, so the failed connect leaves no
    // receiver at all.
    EXPECT_FALSE(window.StartDrag(&second, SLOT(NoSuchSlot(QMouseEvent*,QMouseEvent*)), press.get()));
    Move(window, {9, 9});
    EXPECT_TRUE(first.steps.empty());
    // second was cut off earlier and gets no new step.
    EXPECT_EQ(second.steps.size(), 2u);
}

TEST(WindowAnimationTest, OneTimerRunsUntilTheAnimationEnds) {
    AnimatedWindow window(nullptr);
    EXPECT_FALSE(window.AnimationRunning());
    // The window is expected to run three steps and then report the end.
    window.steps_left = 3;
    window.StartAnimation();
    // QPointer turns null when the timer is destroyed, which shows below that ending the animation
    // deletes it.
    QPointer<QTimer> timer = window.AnimationTimer();
    ASSERT_FALSE(timer.isNull());
    // A repeating 10 ms timer owned by the window.
    EXPECT_EQ(timer->interval(), 10);
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->parent(), &window);
    window.StartAnimation();  // runs already
    EXPECT_EQ(window.AnimationTimer(), timer.data());
    // The second StartAnimation added no timer.
    EXPECT_EQ(window.findChildren<QTimer*>().size(), 1);

    EXPECT_TRUE(testing::WaitUntil([&] { return !window.AnimationRunning(); }, 20000));
    EXPECT_EQ(window.steps_run, 3);
    EXPECT_TRUE(testing::WaitUntil([&] { return timer.isNull(); }, 20000));  // gone
    // No stray ticks after the end: the count stays at three.
    QTest::qWait(50);
    EXPECT_EQ(window.steps_run, 3);

    // A new start builds a new timer; steps_run keeps counting, 3 + 1 = 4.
    window.steps_left = 1;
    window.StartAnimation();
    ASSERT_TRUE(window.AnimationRunning());
    EXPECT_TRUE(testing::WaitUntil([&] { return !window.AnimationRunning(); }, 20000));
    EXPECT_EQ(window.steps_run, 4);
}

TEST(WindowAnimationTest, ThePlainWindowAnimatesOneStep) {
    Facet::Window window(nullptr);
    // The base UpdateAnimation returns false, so the first tick ends the animation.
    window.StartAnimation();
    EXPECT_TRUE(window.AnimationRunning());
    EXPECT_TRUE(testing::WaitUntil([&] { return !window.AnimationRunning(); }, 20000));
}

TEST(WindowTest, SizeHintsAreNoPreferenceUntilASubclassSetsThem) {
    AnimatedWindow window(nullptr);
    // Unset hints are (-1, -1), which QSize reports as invalid.
    EXPECT_EQ(window.sizeHint(), QSize(-1, -1));
    EXPECT_EQ(window.minimumSizeHint(), QSize(-1, -1));
    EXPECT_FALSE(window.sizeHint().isValid());

    // In a layout: a set hint counts, an unset one does not.
    QWidget parent;
    // The parent owns the layout and the hinted window, so neither is deleted here.
    auto* layout = new QVBoxLayout(&parent);
    // Zero margins make the layout's sizes equal the widget's hints.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* hinted = new AnimatedWindow(&parent);
    // SizeHintField gives the test write access to the protected hint fields.
    hinted->SizeHintField() = QSize(120, 40);
    hinted->MinimumSizeHintField() = QSize(60, 20);
    layout->addWidget(hinted);
    EXPECT_EQ(hinted->sizeHint(), QSize(120, 40));
    EXPECT_EQ(hinted->minimumSizeHint(), QSize(60, 20));
    EXPECT_EQ(layout->sizeHint(), QSize(120, 40));
    EXPECT_EQ(layout->minimumSize(), QSize(60, 20));
}

TEST(WindowTest, ConstructorsTakeParentAndNameButNoFlags) {
    QWidget parent;
    Facet::Window plain(&parent);
    EXPECT_EQ(plain.parentWidget(), &parent);
    EXPECT_TRUE(plain.objectName().isEmpty());
    // SetWidget(this) in both constructors makes Widget() return the window itself.
    EXPECT_EQ(plain.Widget(), &plain);
    EXPECT_FALSE(plain.InMode());

    Facet::WidgetArguments arguments;
    arguments.parent = &parent;
    arguments.name = "light view";
    // Flags that Window must ignore: the result below stays a plain Qt::Widget with the same flags
    // as the window made from a parent alone.
    arguments.flags = Qt::Tool | Qt::FramelessWindowHint;
    Facet::Window named(arguments);
    EXPECT_EQ(named.parentWidget(), &parent);
    EXPECT_EQ(named.objectName(), QStringLiteral("light view"));
    EXPECT_EQ(named.windowType(), Qt::Widget);
    EXPECT_EQ(named.windowFlags(), plain.windowFlags());
    EXPECT_FALSE(named.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(named.Widget(), &named);
}

TEST(WindowTest, TheMetaObjectHasTheSlotsAndSignals) {
    Facet::Window window(nullptr);
    const QMetaObject* meta = window.metaObject();
    // The class name includes the namespace.
    EXPECT_STREQ(meta->className(), "Nelo::Facet::Window");
    EXPECT_STREQ(meta->superClass()->className(), "QWidget");
    struct Member {
        const char* signature;
        QMetaMethod::MethodType type;
    };
    const Member members[] = {
        {"ModeMousePressed(QMouseEvent*)", QMetaMethod::Signal},
        {"ModeEntered(Mode*)", QMetaMethod::Signal},
        {"ModeLeft(Mode*)", QMetaMethod::Signal},
        {"Dragged(QMouseEvent*,QMouseEvent*)", QMetaMethod::Signal},
        {"UpdateAnimationSlot()", QMetaMethod::Slot},
        {"EnterMode(int)", QMetaMethod::Slot},
        {"LeaveMode()", QMetaMethod::Slot},
        {"DisplayKeyHelpBubble()", QMetaMethod::Slot},
    };
    for (const Member& member : members) {
        const int index = meta->indexOfMethod(member.signature);
        // indexOfMethod gives -1 for a missing signature, and an index below methodOffset would
        // belong to QWidget, so this checks that Window itself declares each member.
        ASSERT_GE(index, meta->methodOffset()) << member.signature;
        EXPECT_EQ(meta->method(index).methodType(), member.type) << member.signature;
    }
    // Exactly the four signals and four slots listed, and no properties of its own.
    EXPECT_EQ(meta->methodCount() - meta->methodOffset(), 8);
    EXPECT_EQ(meta->propertyCount(), meta->propertyOffset());
    // The other two bases are reachable from a Window.
    EXPECT_NE(dynamic_cast<AutoResourced*>(&window), nullptr);
    EXPECT_NE(dynamic_cast<Facet::WindowBase*>(&window), nullptr);
}

}  // namespace window_test
}  // namespace
}  // namespace Nelo
