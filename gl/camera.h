#pragma once
// The one camera model of the system: the world-to-camera matrix and a
// perspective projection given by a field of view, near and far planes, a
// pixel aspect ratio, the image size in pixels and a window of the image.
// Row-vector convention as in core/matrix.h; the matrices go to GL as stored.

#include <utility>

#include <Imath/ImathFrustum.h>

#include "base/resourced.h"
#include "core/matrix.h"
#include "core/vector.h"

namespace Nelo {

// A value: copying copies every field below, never the observers. The fields
// are named by their resource keys.
class Camera : public Resourced {
public:
    Camera() = default;

    // Width and height from the integers.
    void SetSize(const Vector2<int>& size);
    Matrix Model() const { return model; }

    // Degrees. The horizontal field of view of a vertically fitted camera
    // raises "Unimplemented"; the vertical one of a horizontally fitted camera
    // comes from the image size, without the pixel aspect ratio.
    float HorizontalFieldOfView() const;
    float VerticalFieldOfView() const;
    // A window of the size of the image, moved so that the pixel is where the
    // image centre was; the centre pixel gives the whole image.
    void SetWindowFromPixel(const Vector2<float>& pixel);

    // The frustum of the field of view, narrowed to the window.
    Imath::Frustum<float> Frustum() const;
    // The frustum's projection, as glFrustum would make it. A frustum that
    // cannot be divided safely raises Iex::DivzeroExc "Bad viewing frustum:
    // projection matrix cannot be computed."; a frustum of zero size about the
    // axis gives non-finite elements without a report.
    Matrix ProjectionMatrix() const;
    // Normalised device coordinates to window pixels (x 0..width from the
    // left, y 0..height from the bottom); depth kept, or mapped to 0..1.
    Matrix ScreenMatrix() const;
    Matrix ViewportMatrix() const;
    // model x projection x screen (or viewport); use with TransformPoint.
    Matrix WorldToScreen() const;
    Matrix WorldToViewport() const;

    // The camera's origin in world space.
    Vector3<float> Position() const;
    // The point (0, 0, 1) of camera space in world space, normalised as a vector.
    Vector3<float> AxisPointDirection() const;
    // The near and the far point under the window point, in the space of the
    // object whose object-to-world matrix is given.
    std::pair<Vector3<float>, Vector3<float>> PickRay(const Vector2<float>& window_point,
                                                      const Matrix& object) const;
    // The vectors at the point that move its image one pixel along window x
    // and along window y, for an object-to-window matrix.
    static std::pair<Vector3<float>, Vector3<float>> PixelAxes(const Vector3<float>& point,
                                                               const Matrix& object_to_window);
    std::pair<Vector3<float>, Vector3<float>> ObjectPixelAxes(const Vector3<float>& point,
                                                              const Matrix& object) const;
    // A frame at the point whose axes are one window pixel long, for handles
    // that keep their size on screen.
    Matrix ScreenAlignedMatrix(const Vector3<float>& point, const Matrix& object) const;

    // The twelve keys; numbers in the "C" locale.
    void GetResources(Resources& out) const override;
    // Reads the keys that are present. A "model" of fewer than 16 numbers
    // raises the assertion of its scan, keeping the elements read before.
    void SetResources(const Resources& in) override;

    Matrix model;  // world to camera
    float aspect_ratio = 1;  // of a pixel
    float field_of_view = 30;  // degrees, across the width when fit_horizontal
    bool fit_horizontal = true;
    float width = 100;
    float height = 100;
    float near = 0.1f;
    float far = 100;
    // The window of the image the camera shows, 0..1 from the left and the bottom.
    float lx = 0;
    float ly = 0;
    float hx = 1;
    float hy = 1;
};

}  // namespace Nelo
