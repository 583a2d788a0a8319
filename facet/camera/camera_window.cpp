/*
 * Implements the camera window. It owns a light set, an optional material and the controller,
 * renders through GlSceneRenderer with the controller's view, and sends Alt presses and wheel
 * events to the controller. Its own camera_ is what resources and camera files are read into, and
 * its model matrix is then passed to the controller; saving instead takes the controller's current
 * view. F5 to F8 call the controller's CameraPreset with indexes 0 to 3, and camera slots 1 to 4
 * each name their own file.
 */
#include "facet/camera/camera_window.h"

#include <GL/gl.h>

#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>

#include "core/errors.h"
#include "facet/camera/camera_controller.h"
#include "facet/camera/camera_file.h"
#include "facet/glview/gl_light_set.h"
#include "facet/qt/mouse_events.h"
#include "facet/qt/paint_guard.h"
#include "facet/window/window_base.h"
#include "gl/material.h"
#include "gl/solids.h"
#include "imageformats/legacy/old_image.h"

namespace Nelo::Facet {

namespace {

// The keys F5 to F8 and their slots, in the order they are added.
struct PresetKey {
    const char* name;
    Qt::Key key;
    const char* slot;
    const char* help;
};
constexpr PresetKey PRESET_KEYS[] = {
    {"preset1", Qt::Key_F5, "1CameraPreset1()", "_7Camera:Presets:1"},
    {"preset2", Qt::Key_F6, "1CameraPreset2()", "_7Camera:Presets:2"},
    {"preset3", Qt::Key_F7, "1CameraPreset3()", "_7Camera:Presets:3"},
    {"preset4", Qt::Key_F8, "1CameraPreset4()", "_7Camera:Presets:4"},
};

// The number of tiles per side: a 640 x 480 view gives a poster of 2560 x 1920.
constexpr int POSTER_TILES = 4;

}  // namespace

GlCameraWindow::GlCameraWindow(const WidgetArguments& arguments) : GlWindow(arguments) {
    lighting_.Set(new GlLightSet(String(), 0), true);
    SetController(new SpinController());
    // One key per table entry, each bound to this window's preset slot and help entry.
    for (const PresetKey& preset : PRESET_KEYS)
        AddKey(new Key(preset.name, QKeySequence(preset.key), this, preset.slot, preset.help));
}

GlCameraWindow::~GlCameraWindow() = default;

void GlCameraWindow::SetController(CameraController* controller) {
    controller_.Set(controller, true);
    if (!controller) Error("%s", "Returning a NULL pointer");
    // Each CameraChanged schedules a repaint; qOverload selects the update() that takes no
    // arguments.
    connect(controller, &CameraController::CameraChanged, this, qOverload<>(&QWidget::update));
}

void GlCameraWindow::initializeGL() {
    GlWindow::initializeGL();
    // This runs after the base setup, so this clear colour replaces any the base set.
    glClearColor(0.6f, 0.6f, 0.6f, 0);
}

void GlCameraWindow::resizeGL(int width, int height) {
    GlWindow::resizeGL(width, height);
    // Only the stored camera follows the widget's size; ViewCamera reads width() and height()
    // directly.
    camera_.width = float(width);
    camera_.height = float(height);
}

void GlCameraWindow::paintGL() {
    GlWindow::paintGL();
    // The unit box (0,0)-(1,1) is the whole view; SaveImage passes smaller boxes through
    // RenderRegion.
    PaintGuarded([&] { Render(*this, Box2f(0, 0, 1, 1)); });
}

bool GlCameraWindow::RenderRegion(const Box2f& region) {
    GlWindow::paintGL();
    Render(*this, region);
    return true;
}

Camera GlCameraWindow::ViewCamera(GlDrawContext&) {
    Camera camera;
    // Only the model and the field of view come from the controller; every other field keeps a
    // fresh Camera's default, not camera_'s.
    camera.model = controller_->ViewMatrix();
    camera.field_of_view = controller_->FieldOfView();
    camera.width = float(width());
    camera.height = float(height());
    return camera;
}

void GlCameraWindow::AfterModelviewReset(GlDrawContext&) {
    // The material is applied before the lights. Without a light set the scene is drawn unlit in
    // opaque white.
    if (!material_.IsNull()) material_->Apply(GL_FRONT_AND_BACK);
    if (!lighting_.IsNull()) {
        lighting_->Apply();
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
        glColor4f(1, 1, 1, 1);
    }
}

void GlCameraWindow::Draw(GlDrawContext&) {
    // Lighting is turned off even when a light set exists, so the cube is flat yellow.
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 0);
    glScalef(0.3f, 0.3f, 0.3f);
    GlDrawCube(true, false);
}

void GlCameraWindow::AddHelp(SectionedText& sections) const {
    controller_->Help(sections);
    WindowBase::AddHelp(sections);
}

void GlCameraWindow::mousePressEvent(QMouseEvent* event) {
    // Alt as held before the press decides: with Alt held, the press never reaches GlWindow, even
    // when there is no controller.
    if (StateBefore(*event).Has(Qt::AltModifier)) {
        if (!controller_.IsNull()) controller_->MousePress(this, event);
        return;
    }
    GlWindow::mousePressEvent(event);
}

void GlCameraWindow::wheelEvent(QWheelEvent* event) {
    // Wheel events are never passed to the base class.
    if (!controller_.IsNull()) controller_->Wheel(this, event);
}

// Presets count from 0 here, while camera files count from 1.
void GlCameraWindow::CameraPreset(int i) { controller_->CameraPreset(i); }
void GlCameraWindow::CameraPreset1() { CameraPreset(0); }
void GlCameraWindow::CameraPreset2() { CameraPreset(1); }
void GlCameraWindow::CameraPreset3() { CameraPreset(2); }
void GlCameraWindow::CameraPreset4() { CameraPreset(3); }

// The runtime class name is used, so each subclass gets its own set of camera files.
String GlCameraWindow::CameraPath(int n) const { return CameraFilePath(metaObject()->className(), n); }

void GlCameraWindow::SaveCameraResources(const String& path) {
    // The context exists only to satisfy ViewCamera's signature, which ignores it.
    GlDrawContext context(width(), height());
    // The controller's current view is saved rather than camera_, so the file holds what is on
    // screen.
    SaveCameraFile(ViewCamera(context), path);
}

void GlCameraWindow::SaveCamera(int n) { SaveCameraResources(CameraPath(n)); }

// The window camera's model matrix becomes the controller's view.
void GlCameraWindow::TakeModelMatrix() {
    controller_->SetViewMatrix(camera_.model);
    update();
}

void GlCameraWindow::LoadCamera(int n) {
    // Without a file nothing changes; a read error propagates out of the slot.
    if (LoadCameraFile(CameraPath(n), camera_)) TakeModelMatrix();
}

void GlCameraWindow::LoadCamera1() { LoadCamera(1); }
void GlCameraWindow::LoadCamera2() { LoadCamera(2); }
void GlCameraWindow::LoadCamera3() { LoadCamera(3); }
void GlCameraWindow::LoadCamera4() { LoadCamera(4); }
void GlCameraWindow::SaveCamera1() { SaveCamera(1); }
void GlCameraWindow::SaveCamera2() { SaveCamera(2); }
void GlCameraWindow::SaveCamera3() { SaveCamera(3); }
void GlCameraWindow::SaveCamera4() { SaveCamera(4); }

void GlCameraWindow::GetResources(Resources& out) const {
    AutoResourced::GetResources(out);
    // The view the user sees: navigation never changes the window camera's
    // model, and restoring that would put the eye at the origin.
    Camera view = camera_;
    if (!controller_.IsNull()) view.model = controller_->ViewMatrix();
    out.SetResources("camera", view.NewResources());
}

void GlCameraWindow::SetResources(const Resources& in) {
    AutoResourced::SetResources(in);
    // An entry that holds text raises "Returning a NULL pointer".
    Resources* keys = nullptr;
    if (!in.GetResources("camera", keys)) return;
    SetCameraKeepingSize(camera_, *keys);
    // Layouts written before the view was kept hold an identity model: they
    // leave the view as it is.
    if (camera_.model == IdentityMatrix()) {
        update();
        return;
    }
    TakeModelMatrix();
}

void GlCameraWindow::SaveImage() {
    const int w = width(), h = height();
    // The poster is four times the view along each axis; the tile holds one framebuffer read.
    OldImage poster(POSTER_TILES * w, POSTER_TILES * h);
    OldImage tile(w, h);
    // Makes the window's GL context current, because the reads happen outside paintGL.
    MakeCurrent();
    // The view's background is clear (alpha 0); a poster is opaque, or
    // viewers would show a checkerboard between the lines.
    const OpaquePosterClear opaque;
    for (int x = 0; x < POSTER_TILES; ++x) {
        for (int y = 0; y < POSTER_TILES; ++y) {
            const float n = POSTER_TILES;
            // Each tile covers a quarter of each axis. Example: x = 1 spans 0.25 to 0.5
            // horizontally.
            RenderRegion(Box2f(x / n, y / n, (x + 1) / n, (y + 1) / n));
            // An RGBA row of bytes is 4 * w long, always a multiple of 4, so this alignment adds
            // no padding.
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, tile.Pixel(0, 0));
            // Tile (x, y) goes to column x * w and row y * h of the poster.
            poster.SubImage(x * w, y * h, (x + 1) * w, (y + 1) * h).CopyFrom(tile);
        }
    }
    // The name is relative to the process's working directory and is the same on every call.
    poster.Save("image.tif");
    // The last tile is in the framebuffer object: show the view again.
    update();
}

}  // namespace Nelo::Facet
