/*
 * Draws the scene through a camera and passes mouse presses to one of three places: camera
 * navigation, the document's manipulator system, or picking. Every render runs Begin for the
 * background pass, then Draw for the prepare pass, the scene pass, the overlay and the
 * manipulators. Both share draw_state_, and TakeCamera refreshes its camera on each render. Pick
 * reads the camera that the last render left there, so picking relies on a render having run. A
 * left press starts a drag whose steps arrive at Drag, which releases the manipulators once no
 * button is held.
 */
#include "apps/lighting/ui/view_window.h"

#include <memory>

#include <QtGui/QMouseEvent>

#include "apps/lighting/drawing/manipulator_system.h"
#include "apps/lighting/scene/camera_object.h"
#include "apps/lighting/scene/scene.h"
#include "apps/lighting/ui/document.h"
#include "core/errors.h"
#include "facet/camera/camera_controller.h"
#include "facet/camera/manipulator.h"
#include "facet/glview/display.h"
#include "facet/qt/mouse_events.h"
#include "gl/gl_buffer.h"

// GL after Qt's headers.
#include <GL/gl.h>

namespace Nelo::Kestrel {

namespace {

// The scene's first camera object, if any.
const CameraObject* FirstCamera(Scene& scene) {
    // Objects are walked in scene order, so only the first camera object counts and any later one
    // is ignored.
    for (Object* object : scene.objects)
        if (const auto* camera = dynamic_cast<const CameraObject*>(object)) return camera;
    return nullptr;
}

// Colour writes and blending as a render leaves them also when a
// manipulator's drawing raises: a colour mask left off would stop every
// later clear.
class ManipulatorBlend {
public:
    ManipulatorBlend() = default;
    ManipulatorBlend(const ManipulatorBlend&) = delete;
    ManipulatorBlend& operator=(const ManipulatorBlend&) = delete;
    // Runs when Draw leaves, also when a manipulator's drawing raises, so the next render starts
    // with colour writes on and blending off.
    ~ManipulatorBlend() {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_BLEND);
    }
};

}  // namespace

ViewWindow::ViewWindow(QWidget* parent, Document* document)
    : GlCameraWindow(Facet::WidgetArguments{parent, "view"}), document_(document) {
    // The draw state points at this window's own scene_view_ member, so the pointer stays valid as
    // long as the window does.
    draw_state_.scene_view = &scene_view_;
    AddKey(new Facet::Key("r", QKeySequence(Qt::Key_R), document_, "1ToggleManipulator()",
                          "Manipulators:toggle type"));
    Facet::CameraController* controller = Controller();
    if (!controller) Error("%s", "Tried to dereference NULL pointer");
    if (const CameraObject* camera = FirstCamera(document_->GetScene())) {
        // The controller starts from the camera object's matrix scaled by -1 in x and z; without a
        // camera object it keeps its own default.
        controller->SetViewMatrix(camera->matrix * ScaleMatrix(-1, 1, -1));
        controller->SetFieldOfView(camera->field_of_view);
    }
    // Mirroring is switched on whether or not a camera object exists.
    controller->SetMirror(true);
    // One off-screen buffer, OFFSCREEN_SIZE pixels on each side, is made per window and handed to
    // the objects through draw_state_ in Draw.
    offscreen_buffer_.Set(new GlPbuffer(Facet::Display::Shared(), Vector2<int>(OFFSCREEN_SIZE, OFFSCREEN_SIZE),
                                        true, false, 8, 24, 8, false),
                          true);
}

ViewWindow::~ViewWindow() = default;

// The window's context exists from here on: its background is clear black.
void ViewWindow::initializeGL() {
    GlCameraWindow::initializeGL();
    glClearColor(0, 0, 0, 0);
}

Camera ViewWindow::ViewCamera(GlDrawContext& context) {
    Scene& scene = document_->GetScene();
    // Only in the mirror case do navigation changes reach the view; otherwise the camera object
    // decides. With no camera object, the result is a default camera at the window's size, such as
    // 60 by 60.
    if (scene.mirror) {
        Camera camera = GlCameraWindow::ViewCamera(context);
        camera.model = camera.model * ScaleMatrix(-1, 1, 1);
        return camera;
    }
    Camera camera;
    camera.width = float(width());
    camera.height = float(height());
    if (const CameraObject* object = FirstCamera(scene)) {
        camera.model = object->matrix * ScaleMatrix(1, 1, -1);
        camera.field_of_view = object->field_of_view;
    }
    return camera;
}

void ViewWindow::TakeCamera(GlDrawContext& context) {
    // The camera is computed twice: once for the eye position and once for the stored copy.
    draw_state_.eye_position = ViewCamera(context).Position();
    draw_state_.camera = ViewCamera(context);
}

void ViewWindow::Begin(GlDrawContext& context) {
    // The selection is copied only here, once per render, before the background pass.
    draw_state_.selection = document_->Selection();
    TakeCamera(context);
    draw_state_.pass = DrawState::BACKGROUND_PASS;
    document_->GetScene().Draw(draw_state_);
    // Clearing depth keeps the background's depth from hiding the scene drawn in Draw.
    glClear(GL_DEPTH_BUFFER_BIT);
}

void ViewWindow::Draw(GlDrawContext& context) {
    Scene& scene = document_->GetScene();
    TakeCamera(context);
    draw_state_.pass = DrawState::PREPARE_PASS;
    draw_state_.scene = &scene;
    // The buffer is set in the constructor; a null here raises instead of handing null to the
    // objects.
    if (offscreen_buffer_.IsNull()) Error("%s", "Returning a NULL pointer");
    draw_state_.offscreen_buffer = offscreen_buffer_.Raw();
    scene.Prepare(draw_state_);
    // Preparing may have drawn into other GL targets.
    MakeCurrent();
    draw_state_.pass = DrawState::SCENE_PASS;
    scene.Draw(draw_state_);
    // The light glyphs stand in front of every surface.
    glEnable(GL_NORMALIZE);
    glClear(GL_DEPTH_BUFFER_BIT);
    scene.DrawOverlay(draw_state_);
    // A second depth clear puts the manipulators in front of both the surfaces and the light
    // glyphs.
    glClear(GL_DEPTH_BUFFER_BIT);

    ManipulatorSystem& manipulators = document_->Manipulators();
    // The manipulators always get a camera at the window's full size, whatever context this render
    // was given.
    GlDrawContext window(width(), height());
    manipulators.state.camera = ViewCamera(window);
    // The depth of the manipulators first, so that the blended pass shows
    // only the nearest surface at each pixel.
    const ManipulatorBlend restore;
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    manipulators.Draw();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    // The constant alpha makes each manipulator pixel 0.7 of its own colour plus 0.3 of the scene
    // beneath. For example, a white arrow over black becomes a grey of about 0.7.
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    glBlendColor(1, 1, 1, MANIPULATOR_ALPHA);
    manipulators.Draw();
}

void ViewWindow::mousePressEvent(QMouseEvent* event) {
    // Alt held before the press, or an active input mode, hands every button to camera navigation.
    if (InMode() || Facet::StateBefore(*event).Has(Qt::AltModifier)) {
        GlCameraWindow::mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // The press reaches the manipulators before the drag starts, so they know the grab point
        // before the first Drag step.
        document_->Manipulators().Press(*event);
        StartDrag(this, "1Drag(QMouseEvent *,QMouseEvent *)", event);
    } else if (event->button() == Qt::RightButton) {
        Pick(*event);
    }
}

void ViewWindow::Pick(const QMouseEvent& event) {
    // The camera of the last render, window points with y up.
    const Camera& camera = draw_state_.camera;
    const QPointF position = event.position();
    // Qt's y grows downward and the picker's y grows upward. With a height of 60, Qt row 0 becomes
    // 59 and row 59 becomes 0.
    Picker<Object*> picker(float(position.x()), camera.height - 1 - float(position.y()), camera.WorldToScreen(),
                           OBJECT_PICK_LIMIT);
    document_->GetScene().Pick(picker);
    // The selection is cleared even when nothing lies within the limit, so a right click on empty
    // space deselects.
    document_->ClearSelection();
    if (picker.found) document_->AddToSelection(picker.best);
}

void ViewWindow::Drag(QMouseEvent* event, QMouseEvent* last_event) {
    ManipulatorSystem& manipulators = document_->Manipulators();
    // The step is applied before any release, so the final position counts even on the event that
    // lets the button go.
    manipulators.Drag(*event);
    const Facet::MouseState after = Facet::StateAfter(*event);
    if (!after.Has(Qt::LeftButton) && !after.Has(Qt::RightButton) && !after.Has(Qt::MiddleButton))
        manipulators.Release(*event);
    // The kept event is overwritten with this one, so the next step measures from here.
    Facet::OverwriteDragEvent(last_event, *event);
    update();
}

void ViewWindow::SetResources(const Resources& in) {
    Resources kept;
    // Copies every entry except "camera", so a saved layout cannot override the camera taken from
    // the scene.
    for (const Resource* entry : in.Entries())
        if (entry->key != "camera") kept.Add(new Resource(*entry));
    GlCameraWindow::SetResources(kept);
}

// The tree is freed again when the unique_ptr leaves scope.
void ViewWindow::TempSave() { const std::unique_ptr<Resources> tree(document_->GetScene().NewResources()); }

String ViewWindow::HelpParagraph(bool short_form) { return short_form ? "<p></p>" : "<p></p><p></p>"; }

String ViewWindow::HelpText(const String& topic) const {
    // The "keys" topic is not "main", so the recursive call below passes it on to WindowBase.
    if (topic != "main") return WindowBase::HelpText(topic);
    return "<h1>View Panel</h1>" + HelpParagraph(false) + "<h1>Keys</h1>" + HelpText("keys");
}

}  // namespace Nelo::Kestrel
