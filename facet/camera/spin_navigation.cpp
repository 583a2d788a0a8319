/*
 * Keeps a camera's rotation and translation and changes them from mouse events. Press must come
 * first in each drag: it stops any motion, clears the throw samples, records the window size that
 * Unit divides by, sets reference, and for tracking takes the pixel axes that Pan scales by.
 * Rotate and Pan then change rotation, translation and reference, or with Ctrl only set spin or
 * velocity. Step later applies spin and velocity for the time that has passed, and ViewMatrix
 * builds the matrix from rotation and translation.
 */
#include "facet/camera/spin_navigation.h"

#include <algorithm>

#include <Imath/ImathMatrixAlgo.h>

#include "gl/camera.h"

namespace Nelo::Facet {

namespace {

const Quaternion NO_ROTATION(1, 0, 0, 0);

bool IsIdentity(const Quaternion& q) { return q.r == 1 && q.v.x == 0 && q.v.y == 0 && q.v.z == 0; }

Imath::V3f ToImath(const Vector3<float>& v) { return {v.x, v.y, v.z}; }

// Normalised; a quaternion of length 0 becomes the identity.
Quaternion Normalised(Quaternion q) {
    q.normalize();
    return q;
}

}  // namespace

Matrix SpinNavigation::ViewMatrix() const {
    return rotation.toMatrix44() * PositionMatrix({translation.x, translation.y, translation.z});
}

void SpinNavigation::SetViewMatrix(const Matrix& matrix) {
    rotation = Normalised(Imath::extractQuat(matrix));
    translation = {matrix[3][0], matrix[3][1], matrix[3][2]};
}

void SpinNavigation::Stop() {
    spin = NO_ROTATION;
    velocity = {0, 0, 0};
}

bool SpinNavigation::Moving() const { return !IsIdentity(spin) || velocity.length() != 0; }

float SpinNavigation::ClampFieldOfView(float degrees) {
    const float clamped = std::min(degrees, MAXIMUM_FIELD_OF_VIEW);
    return clamped < MINIMUM_FIELD_OF_VIEW ? MINIMUM_FIELD_OF_VIEW : clamped;
}

Vector2f SpinNavigation::Unit(const Vector2f& pixels) const {
    // Maps pixels to -1..1 with y flipped: in a 200 x 100 window, pixel (150, 25) becomes (0.5,
    // 0.5).
    return {2 * pixels.x / float(width) - 1, 1 - 2 * pixels.y / float(height)};
}

SpinNavigation::Drag SpinNavigation::Press(const NavigationEvent& press, int button, int window_width,
                                           int window_height, const Camera& window_camera) {
    Stop();
    // A throw measures this drag only: samples of an earlier drag that ended
    // less than 0.1 s ago would restart a spin on a click meant to stop it.
    samples.clear();
    width = window_width;
    height = window_height;
    if (button == NAVIGATION_LEFT) {
        reference = Unit(press.position);
        return Drag::ROTATE;
    }
    if (button != NAVIGATION_RIGHT && button != NAVIGATION_MIDDLE) return Drag::NONE;
    reference = press.position;
    // Only the translation enters here, not the rotation, so the axes are measured at the scene
    // origin's place in view space, through the camera's projection and screen matrix.
    const Matrix to_window = PositionMatrix({translation.x, translation.y, translation.z}) *
                             window_camera.ProjectionMatrix() * IdentityMatrix() * window_camera.ScreenMatrix();
    const auto [x, y] = Camera::PixelAxes({0, 0, 0}, to_window);
    pixel_axis_x = ToImath(x);
    pixel_axis_y = ToImath(y);
    return Drag::PAN;
}

void SpinNavigation::DropOldSamples(double now) {
    const auto old = [&](const Sample& sample) { return sample.time < now - SAMPLE_WINDOW; };
    std::size_t first = 0;
    while (samples.size() - first > 1 && old(samples[first])) ++first;
    samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(first));
}

// The trackball's rotation from one unit point to another, with the
// horizontal axis reversed in a mirrored view.
Quaternion SpinNavigation::Ball(const Vector2f& to, const Vector2f& from) const {
    const float m = mirror ? -1.0f : 1.0f;
    return Trackball(TRACKBALL_RADIUS, {m * to.x, to.y}, {m * from.x, from.y});
}

bool SpinNavigation::Rotate(const NavigationEvent& event, double now) {
    const Vector2f p = Unit(event.position);
    DropOldSamples(now);
    samples.push_back({now, p});
    const Quaternion q = Ball(p, reference);
    // With Ctrl the rotation stays as it is and reference stays at the press, so spin grows with
    // the pointer's offset and acts as a turning rate.
    const bool ctrl = event.state & NAVIGATION_CTRL;
    bool changed = false;
    if (!ctrl) {
        spin = NO_ROTATION;
        rotation = q * rotation;
        reference = p;
        changed = true;
    } else {
        spin = q;
    }
    const unsigned buttons = NAVIGATION_LEFT | NAVIGATION_RIGHT | NAVIGATION_MIDDLE;
    // On a release without Ctrl, the throw is the turn from the oldest sample in the last 0.1 s to
    // the release point, which matches spin's unit of one 0.1 s turn.
    if (!(event.state_after & buttons) && !ctrl) {
        DropOldSamples(now);
        const Vector2f oldest = samples.empty() ? Vector2f(0, 0) : samples.front().position;
        spin = Ball(p, oldest);
    }
    return changed;
}

bool SpinNavigation::Pan(const NavigationEvent& event, const Vector2f& last, float& field_of_view) {
    const Vector2f& at = event.position;
    const bool shift = event.state & NAVIGATION_SHIFT;
    const bool middle = event.state & NAVIGATION_MIDDLE;
    if (shift && middle) {
        // Ten pixels to the right narrow the field of view by one degree.
        field_of_view = ClampFieldOfView(field_of_view - (at.x - reference.x) * 0.1f);
        reference = at;
        Stop();
        return true;
    }
    // Without Ctrl each step measures from the previous event; with Ctrl it measures from the
    // press, so the offset becomes a velocity.
    if (!(event.state_after & NAVIGATION_CTRL)) reference = last;
    Imath::V3f d;
    if (!shift && !middle) {
        const float m = mirror ? -1.0f : 1.0f;
        // Window y grows downwards, so it is subtracted the other way round.
        d = pixel_axis_x * ((at.x - reference.x) * m) + pixel_axis_y * (reference.y - at.y);
    } else {
        // A horizontal drag moves along the normal of the pixel axes, by their mean length per
        // pixel.
        const Imath::V3f n = pixel_axis_x.cross(pixel_axis_y).normalized();
        const float s = (pixel_axis_x.length() + pixel_axis_y.length()) / 2;
        d = n * s * (at.x - reference.x);
    }
    if (event.state & NAVIGATION_CTRL) {
        velocity = d;
        return false;
    }
    velocity = {0, 0, 0};
    translation += d;
    reference = at;
    return true;
}

void SpinNavigation::Wheel(int delta, unsigned state, float& field_of_view) {
    if (state & NAVIGATION_SHIFT)
        field_of_view = ClampFieldOfView(field_of_view - float(delta) * 0.025f);
    else
        translation.z += float(delta) * 0.0025f;
}

bool SpinNavigation::Step(double rotation_seconds, double translation_seconds) {
    const Quaternion old_rotation = rotation;
    const Imath::V3f old_translation = translation;
    const float f = float(rotation_seconds / SAMPLE_WINDOW);
    // Blends linearly from the identity towards spin: 0.05 s gives f = 0.5, half the way.
    const Quaternion share = Normalised(Quaternion(1 + (spin.r - 1) * f, spin.v * f));
    rotation = share * rotation;
    translation += velocity * float(translation_seconds * 10);
    // Compares matrices because q and -q give the same rotation.
    return rotation.toMatrix33() != old_rotation.toMatrix33() || translation != old_translation;
}

}  // namespace Nelo::Facet
