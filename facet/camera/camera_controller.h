#pragma once
// Camera controllers turn the Alt presses and the wheel of a camera window
// into the view transform and field of view it renders with; every change
// leaves through CameraChanged(), which the window connects to its repaint.

#include <QtCore/QObject>

#include "core/clock.h"
#include "core/matrix.h"
#include "core/owned.h"
#include "facet/camera/spin_navigation.h"

class QMouseEvent;
class QTimer;
class QWheelEvent;

namespace Nelo {
class Camera;
class SectionedText;
}  // namespace Nelo

namespace Nelo::Facet {

class GlCameraWindow;

// The interface, with defaults that do nothing.
class CameraController : public QObject {
    Q_OBJECT

public:
    CameraController();
    ~CameraController() override;

    // World to camera.
    virtual Matrix ViewMatrix();
    virtual void SetViewMatrix(const Matrix& matrix);
    // Degrees.
    virtual float FieldOfView();
    virtual void SetFieldOfView(float degrees);
    // A press made with Alt held.
    virtual void MousePress(GlCameraWindow* window, QMouseEvent* event);
    virtual void Wheel(GlCameraWindow* window, QWheelEvent* event);
    virtual void CameraPreset(int index);
    // Navigation lines for the window's key help.
    virtual void Help(SectionedText& sections);

    // Reverses the horizontal parts of the navigation.
    void SetMirror(bool mirror) { mirror_ = mirror; }
    bool Mirror() const { return mirror_; }

public Q_SLOTS:
    // One timed step.
    virtual void Idle();

Q_SIGNALS:
    void CameraChanged();

protected:
    float field_of_view_ = 30;
    bool mirror_ = false;
};

// The trackball navigation of every camera window: Alt-left rotates about the
// scene origin, Alt-middle (or Alt-Shift-right) dollies, Alt-right tracks,
// Alt-Shift-middle zooms; a drag still moving at the release throws the scene
// into a spin, and with Ctrl the pointer's distance from the press sets a
// speed. A 10 ms timer steps the motion on the program clock.
class SpinController : public CameraController {
    Q_OBJECT

public:
    SpinController();
    ~SpinController() override;

    Matrix ViewMatrix() override;
    void SetViewMatrix(const Matrix& matrix) override;
    void MousePress(GlCameraWindow* window, QMouseEvent* event) override;
    void Wheel(GlCameraWindow* window, QWheelEvent* event) override;
    void CameraPreset(int index) override;
    void Help(SectionedText& sections) override;

    // The press's part that needs no window: the motion stops, and the
    // button chooses the drag (and takes the pixel axes through the window
    // camera for the right and middle buttons).
    SpinNavigation::Drag BeginDrag(const QMouseEvent& press, int width, int height, const Camera& window_camera);

    const SpinNavigation& Navigation() const { return navigation_; }
    // Whether the spin timer runs.
    bool Spinning() const { return !spin_timer_.IsNull(); }

public Q_SLOTS:
    // The rotation drag.
    void Move(QMouseEvent* event, QMouseEvent* last_event);
    // The tracking, dolly and zoom drags.
    void Pan(QMouseEvent* event, QMouseEvent* last_event);

protected Q_SLOTS:
    void Idle() override;

private:
    void StopMotion();
    void UpdateSpinTimer();
    // Seconds since the controller was made.
    double SampleTime() const;

    SpinNavigation navigation_;
    OwnedPointer<QTimer> spin_timer_;
    Time last_step_time_;
    Time sample_origin_;
};

}  // namespace Nelo::Facet
