/*
 * Sets up and draws one frame through a fixed order of virtual steps, then loads a camera's
 * projection and model matrices into fixed-function GL for those steps. The default projection and
 * view steps each build the sized camera from ViewCamera.
 */
#include "gl/scene_renderer.h"

#include <GL/gl.h>

#include "gl/gl_checks.h"

namespace Nelo {

void GlSceneRenderer::Render(GlBuffer& target, const Box2f& region) {
    // The context deletes an owned user object also when a step raises.
    GlDrawContext context(target.Size().x, target.Size().y);
    target.Ortho2D();
    Begin(context);
    LoadProjection(context, region);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    AfterModelviewReset(context);
    LoadView(context);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    drawable_->Draw(context);
    target.Ortho2D();
    Overlay(context);
}

void GlSceneRenderer::Begin(GlDrawContext&) {}

Camera GlSceneRenderer::ViewCamera(GlDrawContext&) { return Camera(); }

Camera GlSceneRenderer::SizedCamera(GlDrawContext& context) {
    // ViewCamera runs once for the projection and once for the view in each frame, so it must give
    // the same camera both times for the two matrices to match.
    Camera camera = ViewCamera(context);
    camera.SetSize(Vector2<int>(context.width, context.height));
    return camera;
}

void GlSceneRenderer::LoadProjection(GlDrawContext& context, const Box2f& region) {
    GlLoadCameraProjection(SizedCamera(context), region);
}

void GlSceneRenderer::AfterModelviewReset(GlDrawContext&) {}

void GlSceneRenderer::LoadView(GlDrawContext& context) { GlLoadCameraView(SizedCamera(context)); }

void GlSceneRenderer::Overlay(GlDrawContext&) {}

void GlLoadCameraProjection(const Camera& camera, const Box2f& region) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // View units map to device space as 2u - 1. Region (0, 0)-(1, 1) gives -1..1, the identity.
    // Region (0.5, 0)-(1, 1) gives 0..1 in x, so the right half of the view fills the target. Near
    // 1 and far -1 make the z row the identity.
    glOrtho(2 * region.min.x - 1, 2 * region.max.x - 1, 2 * region.min.y - 1, 2 * region.max.y - 1, 1, -1);
    GlMultMatrixChecked(camera.ProjectionMatrix());
}

void GlLoadCameraView(const Camera& camera) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    GlLoadMatrixChecked(camera.Model());
}

void GlLoadCamera(const Camera& camera) {
    GlLoadCameraProjection(camera, Box2f(0, 0, 1, 1));
    GlLoadCameraView(camera);
}

}  // namespace Nelo
