#pragma once
// The "view" panel: the scene drawn through its own camera with the light
// glyphs and the manipulators on top. A right click picks the nearest object
// into the selection, a left drag goes to the selection's manipulators, the
// key "r" toggles their mode; camera navigation with Alt, key help and
// snapshots come from the camera window.

#include "apps/lighting/drawing/draw_state.h"
#include "apps/lighting/render/trick_object.h"
#include "core/owned.h"
#include "core/string.h"
#include "facet/camera/camera_window.h"

class QMouseEvent;

namespace Nelo {

class GlPbuffer;

namespace Kestrel {

class Document;

class ViewWindow : public Facet::GlCameraWindow {
    Q_OBJECT

public:
    // The nearest object within this many window pixels is picked.
    static constexpr float OBJECT_PICK_LIMIT = 100;
    // The size of the off-screen buffer that the objects may draw into.
    static constexpr int OFFSCREEN_SIZE = 512;
    // The manipulators' opacity over the scene.
    static constexpr float MANIPULATOR_ALPHA = 0.7f;

    // Takes its camera from the scene's first camera object; the document
    // is not owned and must outlive the view.
    ViewWindow(QWidget* parent, Document* document);
    ~ViewWindow() override;

    // The background pass (draw state pass 1), then a depth clear.
    void Begin(GlDrawContext& context) override;
    // The scene hook of every render: the prepare pass, the scene pass, the
    // overlays and the manipulators, each after a depth clear.
    void Draw(GlDrawContext& context) override;
    // With the scene's mirror flag, the controller's camera mirrored in x;
    // otherwise the scene's first camera object at the window's size (a
    // default camera without one), whatever the navigation did.
    Camera ViewCamera(GlDrawContext& context) override;
    // The saved layout without its "camera": the scene keeps its camera.
    void SetResources(const Resources& in) override;
    // "main": the panel's help and its keys; other topics go to the window.
    String HelpText(const String& topic) const override;

    // The panel's help paragraph, also in the main window's help.
    static String HelpParagraph(bool short_form);

    const DrawState& GetDrawState() const { return draw_state_; }
    GlPbuffer* OffscreenBuffer() const { return offscreen_buffer_.Raw(); }

public Q_SLOTS:
    // Builds the scene's resource tree and drops it again.
    void TempSave();
    // Every step of a left drag: to the manipulators, which release when no
    // button is held any more; the kept event becomes the current one.
    void Drag(QMouseEvent* event, QMouseEvent* last_event);

protected:
    void initializeGL() override;
    // Alt or an input mode: camera navigation. Left: the manipulators'
    // press and a drag. Right: picking.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Pick(const QMouseEvent& event);
    // The camera, and the eye position, of the render.
    void TakeCamera(GlDrawContext& context);

    OwnedPointer<GlPbuffer> offscreen_buffer_{nullptr, true};
    Document* document_;
    SceneView scene_view_;
    DrawState draw_state_;
};

}  // namespace Kestrel
}  // namespace Nelo
