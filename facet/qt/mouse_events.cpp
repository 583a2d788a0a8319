/*
 * Keeps a drag's press as a DragEvent built from a detached clone and lets a receiver overwrite
 * that same object in place. It also derives the buttons and modifiers held just before and just
 * after a mouse or wheel event.
 */
#include "facet/qt/mouse_events.h"

#include <memory>

#include <QtGui/QWheelEvent>

#include "core/errors.h"

namespace Nelo::Facet {
namespace {

// Qt's clone gives the copy a point of its own; the events Qt makes later
// reuse the pointing device's point, which a plain copy would share.
std::unique_ptr<QMouseEvent> Detached(const QMouseEvent& event) {
    std::unique_ptr<QMouseEvent> copy(event.clone());
    copy->setAccepted(event.isAccepted());
    return copy;
}

}  // namespace

// The clone lives only for this statement; the accepted flag is then set again from the original
// event.
DragEvent::DragEvent(const QMouseEvent& event) : QMouseEvent(*Detached(event)) { setAccepted(event.isAccepted()); }

DragEvent::~DragEvent() = default;

void DragEvent::Assign(const QMouseEvent& event) {
    if (&event == this) return;
    QMouseEvent::operator=(*Detached(event));
    setAccepted(event.isAccepted());
}

void OverwriteDragEvent(QMouseEvent* stored, const QMouseEvent& event) {
    auto* drag_event = dynamic_cast<DragEvent*>(stored);
    // Error raises, so Assign is reached only with a DragEvent.
    if (!drag_event) Error("%s", "Not a stored drag event");
    drag_event->Assign(event);
}

MouseState StateBefore(const QMouseEvent& event) {
    Qt::MouseButtons buttons = event.buttons();
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Qt already counts the pressed button in buttons(): with left and right held after a left
        // press, the state before is right alone.
        buttons &= ~Qt::MouseButtons(event.button());
        break;
    case QEvent::MouseButtonRelease:
        // After a release Qt no longer counts the released button, so it is put back.
        buttons |= event.button();
        break;
    default:
        break;
    }
    return {buttons, event.modifiers()};
}

MouseState StateAfter(const QMouseEvent& event) { return {event.buttons(), event.modifiers()}; }

MouseState StateBefore(const QWheelEvent& event) { return {event.buttons(), event.modifiers()}; }

MouseState StateAfter(const QWheelEvent& event) { return StateBefore(event); }

}  // namespace Nelo::Facet
