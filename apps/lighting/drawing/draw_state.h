#pragma once
// What every scene object's Draw, DrawOverlay, Prepare and Pick work with:
// the view's record of its current render.

#include <vector>

#include "core/vector.h"
#include "gl/camera.h"

namespace Nelo {

class GlPbuffer;

namespace Kestrel {

class Object;
class Scene;
class SceneView;

// One per view; the view rewrites the fields in every render, and between
// renders they hold those of the last one.
class DrawState {
public:
    // Passes of one render: the scene (projection and view loaded, depth test
    // on), the background (before the projection, followed by a depth clear)
    // and the prepare pass (Prepare on every object, no Draw).
    static constexpr int SCENE_PASS = 0;
    static constexpr int BACKGROUND_PASS = 1;
    static constexpr int PREPARE_PASS = 2;

    DrawState() = default;
    DrawState(const DrawState&) = default;
    DrawState& operator=(const DrawState&) = default;
    virtual ~DrawState() = default;

    // The camera position in world space.
    Vector3<float> eye_position{0, 0, 0};
    Camera camera;
    // A copy of the document's selection taken at the start of the render;
    // the objects are not owned.
    std::vector<Object*> selection;
    int pass = SCENE_PASS;
    // Not owned; null until the view's first scene drawing sets them.
    Scene* scene = nullptr;
    GlPbuffer* offscreen_buffer = nullptr;
    // Not owned; set once by the view that holds the state.
    SceneView* scene_view = nullptr;
};

}  // namespace Kestrel
}  // namespace Nelo
