#pragma once
// What the Facet window tests connect to windows: a receiver that counts
// and records key activations, mode presses, mode changes and drag steps,
// and a window that runs a counted animation.

#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QEvent>

#include "facet/window/window.h"

namespace Nelo::testing {

class WindowProbe : public QObject {
    Q_OBJECT

public:
    struct Step {
        QEvent::Type type;
        QPoint position;
        QMouseEvent* last_event;  // the object the window handed over
        QPoint last_position;     // its position then
    };

    int activated = 0;
    int other_activated = 0;
    int mode_presses = 0;
    QPoint mode_press_position;
    std::vector<Facet::Mode*> entered;
    std::vector<Facet::Mode*> left;
    std::vector<Step> steps;
    // When set, every drag step overwrites the stored press with itself.
    bool overwrite = false;
    // When positive, every drag step sleeps this long, as a slow receiver.
    int sleep_milliseconds = 0;

public Q_SLOTS:
    void Activated();
    void OtherActivated();
    void ModePressed(QMouseEvent* event);
    void Entered(Facet::Mode* mode);
    void Left(Facet::Mode* mode);
    void Dragged(QMouseEvent* event, QMouseEvent* last_event);
};

// A window whose animation runs a given number of steps.
class AnimatedWindow : public Facet::Window {
    Q_OBJECT

public:
    using Facet::Window::Window;
    int steps_left = 0;
    int steps_run = 0;

    QSize& SizeHintField() { return size_hint_; }
    QSize& MinimumSizeHintField() { return minimum_size_hint_; }

protected:
    bool UpdateAnimation() override;
};

}  // namespace Nelo::testing
