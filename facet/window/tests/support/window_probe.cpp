/*
 * Slot bodies of the test probe: each counts or appends what it receives, for the tests to check
 * afterwards. Dragged records a step and, when set, stalls for a while or hands both events to
 * OverwriteDragEvent. AnimatedWindow's step counter ends the animation after steps_left steps.
 */
#include "facet/window/tests/support/window_probe.h"

#include <QtCore/QThread>
#include <QtGui/QMouseEvent>

#include "facet/qt/mouse_events.h"

namespace Nelo::testing {

void WindowProbe::Activated() { ++activated; }

void WindowProbe::OtherActivated() { ++other_activated; }

void WindowProbe::ModePressed(QMouseEvent* event) {
    ++mode_presses;
    mode_press_position = event->position().toPoint();
}

void WindowProbe::Entered(Facet::Mode* mode) { entered.push_back(mode); }

void WindowProbe::Left(Facet::Mode* mode) { left.push_back(mode); }

void WindowProbe::Dragged(QMouseEvent* event, QMouseEvent* last_event) {
    steps.push_back({event->type(), event->position().toPoint(), last_event, last_event->position().toPoint()});
    if (sleep_milliseconds > 0) QThread::msleep(static_cast<unsigned long>(sleep_milliseconds));
    if (overwrite) Facet::OverwriteDragEvent(last_event, *event);
}

bool AnimatedWindow::UpdateAnimation() {
    ++steps_run;
    // Returns false on the step that brings steps_left to zero. Starting at 3, the calls return
    // true, true, false.
    return --steps_left > 0;
}

}  // namespace Nelo::testing
