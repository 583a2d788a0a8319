#pragma once
// The plain (not OpenGL) Facet window: a widget with key bindings, input
// modes and key help (WindowBase), members bound to resource keys
// (AutoResourced), mouse drags reported through one signal, stored size
// hints and a 10 ms animation timer.
//
// A drag: the press handler calls StartDrag with a receiver and a slot; every
// move and the final release then reach that slot as
// Dragged(event, last_event), last_event being the stored copy of the press
// (a DragEvent, the same object for the whole drag, which the receiver may
// overwrite with OverwriteDragEvent). Qt merges the moves that queue up
// while a slow slot runs, so a drag always goes on from the newest position.

#include <QtCore/QSize>
#include <QtWidgets/QWidget>

#include "base/resourced.h"
#include "core/owned.h"
#include "facet/qt/mouse_events.h"
#include "facet/qt/widget_arguments.h"
#include "facet/window/window_base.h"

class QTimer;

namespace Nelo::Facet {

class Window : public QWidget, public AutoResourced, public WindowBase {
    Q_OBJECT

public:
    explicit Window(QWidget* parent);
    // The record's parent and object name; its flags are not used.
    explicit Window(const WidgetArguments& arguments);
    ~Window() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Stores a copy of the press and sends the moves and the release that
    // follow to the receiver's slot, and to no earlier receiver. Whether Qt
    // made the connection.
    bool StartDrag(const QObject* receiver, const char* slot, QMouseEvent* press) override;
    // The stored press of the drag under way; null when there is none.
    DragEvent* PressEvent() const { return press_event_.Raw(); }

    // Starts the 10 ms animation timer unless it runs.
    void StartAnimation();
    bool AnimationRunning() const { return !animation_timer_.IsNull(); }
    QTimer* AnimationTimer() const { return animation_timer_.Raw(); }

Q_SIGNALS:
    void ModeMousePressed(QMouseEvent* mouse_event);
    void ModeEntered(Mode* mode);
    void ModeLeft(Mode* mode);
    void Dragged(QMouseEvent* event, QMouseEvent* last_event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // One animation step, on every tick of the timer; false ends the
    // animation. Nothing and false by default.
    virtual bool UpdateAnimation();

    void EmitModeMousePressed(QMouseEvent* event) override;
    void EmitModeEntered(Mode* mode) override;
    void EmitModeLeft(Mode* mode) override;

    // Set by subclasses; (-1, -1) is no preference.
    QSize size_hint_{-1, -1};
    QSize minimum_size_hint_{-1, -1};

private Q_SLOTS:
    void UpdateAnimationSlot();
    void EnterMode(int id);
    void LeaveMode();
    void DisplayKeyHelpBubble();

private:
    OwnedPointer<DragEvent> press_event_{nullptr, true};
    OwnedPointer<QTimer> animation_timer_{nullptr, true};
};

}  // namespace Nelo::Facet
