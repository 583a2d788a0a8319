#pragma once
// The five transforms a frame is drawn through, and their products.

#include "core/box.h"
#include "core/matrix.h"

namespace Nelo {

// Object to world (object), world to eye (view, the camera's model matrix),
// eye to clip (projection, the camera's), clip to the clip space of the region
// of the view being drawn (region), and clip to window pixels (viewport).
// All five are the identity after construction.
class GlTransforms {
public:
    void SetObject(const Matrix& m) { object_ = m; }
    void SetView(const Matrix& m) { view_ = m; }
    void SetProjection(const Matrix& m) { projection_ = m; }
    void SetRegionMatrix(const Matrix& m) { region_ = m; }
    void SetViewportMatrix(const Matrix& m) { viewport_ = m; }
    // The part of the view that the region (view units, (0, 0) lower left to
    // (1, 1) upper right) covers fills the whole clip square; depth unchanged.
    void SetRegion(const Box2f& region);
    // Clip x and y -1..1 onto 0..width and 0..height; depth unchanged.
    void SetViewport(int width, int height);

    Matrix Object() const { return object_; }
    Matrix View() const { return view_; }
    Matrix CameraProjection() const { return projection_; }
    Matrix Region() const { return region_; }
    Matrix Viewport() const { return viewport_; }

    // GL's modelview: object x view.
    Matrix ModelView() const { return object_ * view_; }
    // GL's projection: projection x region.
    Matrix Projection() const { return projection_ * region_; }
    Matrix ObjectToCameraClip() const { return ModelView() * projection_; }
    Matrix ObjectToClip() const { return ObjectToCameraClip() * region_; }
    Matrix ObjectToWindow() const { return ObjectToClip() * viewport_; }
    // The whole view's window pixels: the region is left out.
    Matrix ObjectToViewport() const { return ObjectToCameraClip() * viewport_; }

private:
    Matrix object_, view_, projection_, region_, viewport_;
};

}  // namespace Nelo
