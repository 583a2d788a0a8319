#pragma once
// The skeleton of every 3-D view: the fixed order in which a frame is set up
// and drawn, each step a virtual operation that a view overrides, and the
// loads of a camera into GL that the default steps use.

#include "core/box.h"
#include "gl/camera.h"
#include "gl/drawable.h"
#include "gl/gl_buffer.h"

namespace Nelo {

// Render: 2-D pixel coordinates, Begin, LoadProjection for the region, the
// modelview reset, AfterModelviewReset (in eye space: lights), LoadView, the
// depth test with GL_LEQUAL, the scene drawable, 2-D pixel coordinates again
// and Overlay. The caller clears colour and depth first; nothing is restored.
class GlSceneRenderer : public GlDrawable {
public:
    // The renderer draws itself as the scene.
    GlSceneRenderer() = default;
    GlSceneRenderer(const GlSceneRenderer&) = delete;
    GlSceneRenderer& operator=(const GlSceneRenderer&) = delete;

    // The scene drawn by Render becomes the drawable, which is not owned and
    // must outlive the renders.
    void SetDrawable(GlDrawable* drawable) { drawable_ = drawable; }
    void DrawSelf() { drawable_ = this; }

    // One frame into the target; the region of the view in view units, (0, 0)
    // lower left to (1, 1) upper right, fills the target. An exception from a
    // step passes through after the draw context has deleted its user object.
    void Render(GlBuffer& target, const Box2f& region);

    virtual void Begin(GlDrawContext& context);
    // A default camera.
    virtual Camera ViewCamera(GlDrawContext& context);
    // The view camera sized to the context, loaded for the region.
    virtual void LoadProjection(GlDrawContext& context, const Box2f& region);
    virtual void AfterModelviewReset(GlDrawContext& context);
    // The view camera's model matrix as the modelview.
    virtual void LoadView(GlDrawContext& context);
    virtual void Overlay(GlDrawContext& context);

private:
    Camera SizedCamera(GlDrawContext& context);

    GlDrawable* drawable_ = this;
};

// The region's orthographic factor (the part of normalised device space that
// the region covers onto the whole of it, depth unchanged) times the camera's
// projection, checked, as the projection matrix.
void GlLoadCameraProjection(const Camera& camera, const Box2f& region);
// The camera's model matrix, checked, as the modelview matrix.
void GlLoadCameraView(const Camera& camera);
// Both, for the whole view.
void GlLoadCamera(const Camera& camera);

}  // namespace Nelo
