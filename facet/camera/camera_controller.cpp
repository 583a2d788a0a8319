/*
 * Defines the base controller, which does nothing, and the trackball controller that drives
 * SpinNavigation. A press picks a drag through BeginDrag, and the Move or Pan slot is then handed
 * to the window's StartDrag. Move, Pan and the wheel convert Qt events into navigation input and
 * emit CameraChanged when the navigation reports a change. UpdateSpinTimer keeps a 10 ms QTimer
 * only while the navigation is moving, and Idle advances the motion by the time elapsed since its
 * last step.
 */
#include "facet/camera/camera_controller.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>

#include "core/sectioned_text.h"
#include "facet/camera/camera_window.h"
#include "facet/qt/mouse_events.h"
#include "gl/camera.h"

namespace Nelo::Facet {

CameraController::CameraController() = default;
CameraController::~CameraController() = default;

// The base view is the identity, and the field of view is only a stored value.
Matrix CameraController::ViewMatrix() { return IdentityMatrix(); }
void CameraController::SetViewMatrix(const Matrix&) {}
// SpinController does not override these, so the stored degrees also scale its pan and its wheel
// motion.
float CameraController::FieldOfView() { return field_of_view_; }
void CameraController::SetFieldOfView(float degrees) { field_of_view_ = degrees; }
void CameraController::MousePress(GlCameraWindow*, QMouseEvent*) {}
void CameraController::Wheel(GlCameraWindow*, QWheelEvent*) {}
void CameraController::CameraPreset(int) {}
void CameraController::Help(SectionedText&) {}
void CameraController::Idle() {}

namespace {

// The key help's navigation lines.
constexpr const char* NAVIGATION_HELP =
    "7View:<code>Alt</code>[S][S]move camera</p>\n"
    "<p>[T]<code>[LEFT]</code>[S][S]rotate</p>\n"
    "<p>[T]<code>[MIDDLE]</code>[S][S]dolly</p>\n"
    "<p>[T]<code>[RIGHT]</code>[S][S]track</p>\n"
    "<p>[T]<code>[SHIFT][HS][MIDDLE]</code>[S][S]zoom";

// Buttons and modifiers as the navigation's bits.
unsigned NavigationBits(const MouseState& state) {
    // Each Qt button or modifier maps to one navigation bit, and the held ones are ORed together.
    // Example: the left button with Alt held gives NAVIGATION_LEFT | NAVIGATION_ALT.
    struct Bit {
        bool held;
        unsigned bit;
    };
    const Bit bits[] = {
        {state.Has(Qt::LeftButton), NAVIGATION_LEFT},         {state.Has(Qt::RightButton), NAVIGATION_RIGHT},
        {state.Has(Qt::MiddleButton), NAVIGATION_MIDDLE},     {state.Has(Qt::ShiftModifier), NAVIGATION_SHIFT},
        {state.Has(Qt::ControlModifier), NAVIGATION_CTRL},    {state.Has(Qt::AltModifier), NAVIGATION_ALT},
    };
    unsigned result = 0;
    for (const Bit& bit : bits)
        if (bit.held) result |= bit.bit;
    return result;
}

NavigationEvent ToNavigation(const QMouseEvent& event) {
    // The event carries two bit sets, taken before and after it, together with its position as
    // floats.
    return {{float(event.position().x()), float(event.position().y())}, NavigationBits(StateBefore(event)),
            NavigationBits(StateAfter(event))};
}

}  // namespace

SpinController::SpinController() = default;
SpinController::~SpinController() = default;

Matrix SpinController::ViewMatrix() { return navigation_.ViewMatrix(); }

void SpinController::SetViewMatrix(const Matrix& matrix) { navigation_.SetViewMatrix(matrix); }

void SpinController::CameraPreset(int) {}

void SpinController::Help(SectionedText& sections) { sections.Add(NAVIGATION_HELP); }

// This is the sample time given to Rotate; the origin is set when the controller is made.
double SpinController::SampleTime() const { return Time::Now() - sample_origin_.Seconds(); }

void SpinController::StopMotion() {
    // The navigation is stopped first, so UpdateSpinTimer finds no motion and drops the timer.
    navigation_.Stop();
    UpdateSpinTimer();
}

void SpinController::UpdateSpinTimer() {
    const bool moving = navigation_.Moving();
    // Dropping the timer ends the stepping; Spinning() reads the same null test.
    if (!spin_timer_.IsNull() && !moving) {
        spin_timer_.Set(nullptr, true);
    } else if (spin_timer_.IsNull() && moving) {
        // The timer is parented to the controller and also held by spin_timer_.
        auto* timer = new QTimer(this);
        spin_timer_.Set(timer, true);
        // The connection goes through the base class's slot pointer; because the call is virtual,
        // this class's Idle runs.
        connect(timer, &QTimer::timeout, this, &CameraController::Idle);
        timer->start(10);
        // The step clock starts here, so the first Idle step measures from the timer's start and
        // not from an older step.
        last_step_time_.SetNow();
    }
}

SpinNavigation::Drag SpinController::BeginDrag(const QMouseEvent& press, int width, int height,
                                               const Camera& window_camera) {
    // mirror_ is copied in before each press, move and pan, so a SetMirror call takes effect on
    // the next event.
    navigation_.mirror = mirror_;
    // Any button other than these three passes 0.
    int button = 0;
    if (press.button() == Qt::LeftButton) button = NAVIGATION_LEFT;
    if (press.button() == Qt::RightButton) button = NAVIGATION_RIGHT;
    if (press.button() == Qt::MiddleButton) button = NAVIGATION_MIDDLE;
    const SpinNavigation::Drag drag = navigation_.Press(ToNavigation(press), button, width, height, window_camera);
    // Brings the timer in line with whatever motion the press left.
    UpdateSpinTimer();
    return drag;
}

void SpinController::MousePress(GlCameraWindow* window, QMouseEvent* event) {
    const SpinNavigation::Drag drag = BeginDrag(*event, window->width(), window->height(), window->WindowCamera());
    // Only rotate and pan drags hand a slot to the window; any other Drag value starts no drag.
    if (drag == SpinNavigation::Drag::ROTATE)
        window->StartDrag(this, "1Move(QMouseEvent *,QMouseEvent *)", event);
    else if (drag == SpinNavigation::Drag::PAN)
        window->StartDrag(this, "1Pan(QMouseEvent *,QMouseEvent *)", event);
}

void SpinController::Move(QMouseEvent* event, QMouseEvent* last_event) {
    navigation_.mirror = mirror_;
    if (navigation_.Rotate(ToNavigation(*event), SampleTime())) emit CameraChanged();
    // The current event is copied into last_event, so the next call measures from this position.
    OverwriteDragEvent(last_event, *event);
    UpdateSpinTimer();
}

void SpinController::Pan(QMouseEvent* event, QMouseEvent* last_event) {
    navigation_.mirror = mirror_;
    // Pan is also given the previous pointer position; Rotate works from the event and the sample
    // time.
    const Vector2f last(float(last_event->position().x()), float(last_event->position().y()));
    if (navigation_.Pan(ToNavigation(*event), last, field_of_view_)) emit CameraChanged();
    OverwriteDragEvent(last_event, *event);
    UpdateSpinTimer();
}

void SpinController::Wheel(GlCameraWindow*, QWheelEvent* event) {
    const unsigned state = NavigationBits(StateBefore(*event));
    // Qt turns the wheel sideways while Alt is held.
    const QPoint delta = event->angleDelta();
    // The vertical delta is used when it is non-zero; otherwise the horizontal one is used.
    // Example: (120, 0) passes 120.
    navigation_.Wheel(delta.y() != 0 ? delta.y() : delta.x(), state, field_of_view_);
    event->accept();
    // CameraChanged is emitted for every wheel event, whether or not the view moved.
    emit CameraChanged();
}

void SpinController::Idle() {
    // Both spans are read before SetNow, so each step covers the time since the previous step.
    const double rotation_seconds = last_step_time_.Elapsed();
    const double translation_seconds = last_step_time_.Elapsed();
    const bool changed = navigation_.Step(rotation_seconds, translation_seconds);
    last_step_time_.SetNow();
    if (changed) emit CameraChanged();
}

}  // namespace Nelo::Facet
