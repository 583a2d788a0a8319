#pragma once
// A GL window that shows a 3-D scene through a camera that the user moves:
// Alt presses and the wheel go to its camera controller, a spin controller
// unless replaced, whose every change repaints the window. The scene is lit
// by a lighting set that moves with the camera ("headlight" unless replaced).
// Beside the view camera that the controller makes, the window keeps a
// camera of its own, saved in its resources and in per-user camera files.

#include "core/owned.h"
#include "facet/glview/gl_window.h"
#include "gl/camera.h"
#include "gl/scene_renderer.h"

class QMouseEvent;
class QWheelEvent;

namespace Nelo {
class GlLightSet;
class GlMaterial;
}  // namespace Nelo

namespace Nelo::Facet {

class CameraController;

class GlCameraWindow : public GlWindow, public GlSceneRenderer {
    Q_OBJECT

public:
    explicit GlCameraWindow(const WidgetArguments& arguments);
    ~GlCameraWindow() override;

    // Takes ownership; the earlier controller is deleted. A null controller
    // leaves the window without one and raises "Returning a NULL pointer".
    void SetController(CameraController* controller);
    CameraController* Controller() const { return controller_.Raw(); }
    // The window's own camera: the one in its resources and camera files,
    // and the one whose projection scales the tracking.
    const Camera& WindowCamera() const { return camera_; }

    // Material and lighting, in eye space.
    void AfterModelviewReset(GlDrawContext& context) override;
    // A yellow wire cube of edge 0.6; views draw their scene instead.
    void Draw(GlDrawContext& context) override;
    // The controller's view matrix and field of view at the widget's size;
    // the draw context is not used.
    Camera ViewCamera(GlDrawContext& context) override;
    // Clears, then renders the region of the view; true.
    bool RenderRegion(const Box2f& region) override;

    // The window camera under "camera", after the bound items.
    void GetResources(Resources& out) const override;
    // The bound items, then a "camera" entry when there is one: its keys go
    // into the window camera (the size stays the widget's) and its model
    // matrix to the controller.
    void SetResources(const Resources& in) override;

    // Writes the view camera, at the widget's size, to the file.
    void SaveCameraResources(const String& path);

public Q_SLOTS:
    // Camera file n: HOME + "/." + the class name + "_view_" + n.
    void LoadCamera(int n);
    void SaveCamera(int n);
    void LoadCamera1();
    void LoadCamera2();
    void LoadCamera3();
    void LoadCamera4();
    void SaveCamera1();
    void SaveCamera2();
    void SaveCamera3();
    void SaveCamera4();
    // A 4 x 4 poster of the view in the legacy image type, as "image.tif".
    void SaveImage();
    void CameraPreset(int i);
    void CameraPreset1();
    void CameraPreset2();
    void CameraPreset3();
    void CameraPreset4();

protected:
    // The controller's navigation lines, then the window's own help.
    void AddHelp(SectionedText& sections) const override;
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int width, int height) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    String CameraPath(int n) const;
    void TakeModelMatrix();

    OwnedPointer<GlLightSet> lighting_{nullptr, true};
    OwnedPointer<GlMaterial> material_{nullptr, true};
    OwnedPointer<CameraController> controller_{nullptr, true};
    Camera camera_;
};

}  // namespace Nelo::Facet
