/*
 * Implements the plain Facet window. Key, enter and leave events go to the WindowBase handlers,
 * and mouse presses go there only while a mode is active. Moves and releases drive the drag that
 * StartDrag begins: press_event_ holds a heap copy of the press, passed as last_event to every
 * Dragged emission until the release clears it. The animation timer is made on demand, calls
 * UpdateAnimation on each tick and is cleared once that returns false.
 */
#include "facet/window/window.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>

#include "facet/qt/connect.h"
#include "facet/qt/qt_string.h"

namespace Nelo::Facet {
namespace {

// The leading "2" is the code that Qt's SIGNAL macro puts in front of a signal, so string-based
// connect and disconnect can match this against slot strings made with SLOT.
constexpr const char* DRAGGED_SIGNAL = "2Dragged(QMouseEvent*,QMouseEvent*)";
constexpr int ANIMATION_INTERVAL = 10;  // milliseconds

}  // namespace

Window::Window(QWidget* parent) : QWidget(parent) { SetWidget(this); }

Window::Window(const WidgetArguments& arguments) : QWidget(arguments.parent) {
    setObjectName(ToQString(arguments.name));
    SetWidget(this);
}

Window::~Window() {
    // Both owned members are cleared in the body, so this happens before the QWidget base
    // destructor runs.
    animation_timer_.Set(nullptr, true);
    press_event_.Set(nullptr, true);
}

QSize Window::sizeHint() const { return size_hint_; }

QSize Window::minimumSizeHint() const { return minimum_size_hint_; }

void Window::keyPressEvent(QKeyEvent* event) { KeyPressEvent(event); }

void Window::keyReleaseEvent(QKeyEvent* event) { KeyReleaseEvent(event); }

void Window::enterEvent(QEnterEvent*) { EnterEvent(); }

void Window::leaveEvent(QEvent*) { LeaveEvent(); }

void Window::mousePressEvent(QMouseEvent* event) {
    // Outside an input mode the press gets QWidget's default handling; this override never begins
    // a drag itself.
    if (InMode())
        MousePressEvent(event);
    else
        QWidget::mousePressEvent(event);
}

bool Window::StartDrag(const QObject* receiver, const char* slot, QMouseEvent* press) {
    // The copy replaces any press stored by an earlier drag. A second StartDrag therefore measures
    // from its own press.
    press_event_.Set(new DragEvent(*press), true);
    // Every receiver of Dragged is cut off before the new connection is tried, so a failed connect
    // still leaves the earlier receiver deaf.
    QObject::disconnect(this, DRAGGED_SIGNAL, nullptr, nullptr);
    return ConnectMember(this, DRAGGED_SIGNAL, receiver, slot);
}

void Window::mouseMoveEvent(QMouseEvent* event) {
    // Moves with no drag under way, such as hovering, are ignored.
    if (press_event_.IsNull()) return;
    Q_EMIT Dragged(event, press_event_.Raw());
    // The repaint that the drag asked for, now. Qt merges the moves that
    // queued up meanwhile, so the next move is the newest position.
    QCoreApplication::sendPostedEvents();
}

void Window::mouseReleaseEvent(QMouseEvent* event) {
    if (press_event_.IsNull()) return;
    Q_EMIT Dragged(event, press_event_.Raw());
    // The release is the last step. Clearing the press makes later moves and releases no-ops and
    // PressEvent null.
    press_event_.Set(nullptr, true);
}

void Window::StartAnimation() {
    // Only one timer at a time; a call while it runs changes nothing.
    if (!animation_timer_.IsNull()) return;
    auto* timer = new QTimer(this);
    animation_timer_.Set(timer, true);
    connect(timer, &QTimer::timeout, this, &Window::UpdateAnimationSlot);
    timer->start(ANIMATION_INTERVAL);
}

bool Window::UpdateAnimation() { return false; }

void Window::UpdateAnimationSlot() {
    // A false step clears the timer, so AnimationRunning turns false and the next StartAnimation
    // builds a fresh timer.
    if (!UpdateAnimation()) animation_timer_.Set(nullptr, true);
}

void Window::EnterMode(int id) { WindowBase::EnterMode(id); }

void Window::LeaveMode() { WindowBase::LeaveMode(); }

void Window::DisplayKeyHelpBubble() { WindowBase::DisplayKeyHelpBubble(); }

void Window::EmitModeMousePressed(QMouseEvent* event) { Q_EMIT ModeMousePressed(event); }

void Window::EmitModeEntered(Mode* mode) { Q_EMIT ModeEntered(mode); }

void Window::EmitModeLeft(Mode* mode) { Q_EMIT ModeLeft(mode); }

}  // namespace Nelo::Facet
