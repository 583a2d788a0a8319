#pragma once
// Mouse events as the Facet windows keep and read them.
//
// A drag keeps a copy of the press that started it and hands it to every
// step. Qt's mouse events have no public copy, and a clone is a plain
// QMouseEvent that cannot be overwritten later, so the kept copy is a
// DragEvent: one object for the whole drag, which a receiver may overwrite
// with the current event so that each step is measured from the last one.

#include <QtCore/qnamespace.h>
#include <QtGui/QMouseEvent>

class QWheelEvent;

namespace Nelo::Facet {

class DragEvent : public QMouseEvent {
public:
    // A copy of the event: type, positions, button, buttons, modifiers,
    // time stamp and accepted flag; its point is its own, not shared with
    // the events Qt makes later.
    explicit DragEvent(const QMouseEvent& event);
    ~DragEvent() override;

    // Becomes a copy of the event, staying the same object.
    void Assign(const QMouseEvent& event);
};

// Overwrites the stored drag event, as a drag receiver gets it (the
// last_event of Dragged), with the event. The stored event must be a
// DragEvent: anything else raises "Not a stored drag event".
void OverwriteDragEvent(QMouseEvent* stored, const QMouseEvent& event);

// The mouse buttons and keyboard modifiers of an event.
struct MouseState {
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;

    bool operator==(const MouseState&) const = default;
    // Whether every one of the buttons or modifiers is held.
    bool Has(Qt::MouseButtons wanted) const { return (buttons & wanted) == wanted; }
    bool Has(Qt::KeyboardModifiers wanted) const { return (modifiers & wanted) == wanted; }
    bool Has(Qt::MouseButton wanted) const { return buttons.testFlag(wanted); }
    bool Has(Qt::KeyboardModifier wanted) const { return modifiers.testFlag(wanted); }
};

// The state just before the event: a press or double click without its
// button, a release with its button, a move as it is.
MouseState StateBefore(const QMouseEvent& event);
// The state just after the event: the buttons held once it happened.
MouseState StateAfter(const QMouseEvent& event);
// A wheel turn changes no button: before and after are the same.
MouseState StateBefore(const QWheelEvent& event);
MouseState StateAfter(const QWheelEvent& event);

}  // namespace Nelo::Facet
