#pragma once
// The arithmetic of the spin controller, apart from Qt's events, timers and
// windows: a virtual trackball about the scene origin, tracking in the view
// plane, dollying along the view axis, zooming the field of view, and the
// throw that keeps the scene turning (or moving) after the drag. Rotations are
// Imath quaternions (r, x, y, z) for row vectors; the view matrix rotates
// first and then translates.

#include <vector>

#include <Imath/ImathVec.h>

#include "core/matrix.h"

namespace Nelo {
class Camera;
}

namespace Nelo::Facet {

// Button and modifier bits of a mouse event's state, with the values of Qt 3's
// button state.
enum NavigationState : unsigned {
    NAVIGATION_LEFT = 0x001,
    NAVIGATION_RIGHT = 0x002,
    NAVIGATION_MIDDLE = 0x004,
    NAVIGATION_SHIFT = 0x100,
    NAVIGATION_CTRL = 0x200,
    NAVIGATION_ALT = 0x400,
};

// One mouse event as the navigation sees it.
struct NavigationEvent {
    Vector2f position;         // window pixels, y downwards
    unsigned state = 0;        // buttons and modifiers held before the event
    unsigned state_after = 0;  // and after it
};

class SpinNavigation {
public:
    // Which drag a press starts.
    enum class Drag { NONE, ROTATE, PAN };

    static constexpr float TRACKBALL_RADIUS = 0.8f;
    static constexpr double SAMPLE_WINDOW = 0.1;  // seconds of pointer history a throw measures
    static constexpr float MINIMUM_FIELD_OF_VIEW = 0.1f;
    static constexpr float MAXIMUM_FIELD_OF_VIEW = 179;

    // Rotation first, then the translation.
    Matrix ViewMatrix() const;
    // The rotation of the upper 3 x 3 part and the translation of the last row.
    void SetViewMatrix(const Matrix& matrix);

    // Spin and velocity at rest.
    void Stop();
    bool Moving() const;

    // A press with the window's size in pixels. The left button measures the
    // rotation from the press; the right and middle buttons take the pixel
    // axes at the scene origin through the window camera, whose projection
    // and screen matrix scale the tracking. The motion stops first.
    Drag Press(const NavigationEvent& press, int button, int width, int height, const Camera& window_camera);

    // One step of a rotation drag, at a time in seconds of any fixed origin.
    // Returns whether the camera changed.
    bool Rotate(const NavigationEvent& event, double now);
    // One step of a tracking, dolly or zoom drag; last is the previous event
    // of the drag (the press at the first step). Returns whether the camera
    // changed.
    bool Pan(const NavigationEvent& event, const Vector2f& last, float& field_of_view);
    // A wheel turn of delta (120 a notch) with the event's state: Shift
    // zooms, otherwise the camera moves along z.
    void Wheel(int delta, unsigned state, float& field_of_view);
    // The spin's share of rotation_seconds and the velocity's share of
    // translation_seconds. Returns whether the camera changed.
    bool Step(double rotation_seconds, double translation_seconds);

    static float ClampFieldOfView(float degrees);
    // The pointer in unit coordinates of the window at the press: -1 to 1, v upwards.
    Vector2f Unit(const Vector2f& pixels) const;

    bool mirror = false;
    Quaternion rotation{1, 0, 0, 0};
    Quaternion spin{1, 0, 0, 0};  // per 0.1 s
    Imath::V3f translation{0, 0, -5};
    Imath::V3f velocity{0, 0, 0};  // per 0.1 s
    Imath::V3f pixel_axis_x{0, 0, 0};
    Imath::V3f pixel_axis_y{0, 0, 0};
    Vector2f reference;  // unit coordinates for rotation, pixels otherwise
    int width = 0;
    int height = 0;

    struct Sample {
        double time;
        Vector2f position;  // unit coordinates
    };
    std::vector<Sample> samples;

private:
    void DropOldSamples(double now);
    Quaternion Ball(const Vector2f& to, const Vector2f& from) const;
};

}  // namespace Nelo::Facet
