#pragma once
// A two-dimensional canvas in an OpenGL window: the panorama view state on a
// GL window, with Alt-mouse and wheel navigation (pan, spin, tilt, zoom),
// linked views through signals and slots, a paint that sets GL up for canvas
// coordinates (through a tilted perspective when tilted) and hands the
// canvas rectangle worth drawing to DrawCanvas in a culler, and the view saved
// with the window's resources. A subclass draws its canvas in DrawCanvas.

#include "facet/glview/gl_window.h"
#include "facet/panorama/panorama_base.h"
#include "gl/drawable.h"

namespace Nelo::Facet {

class GlPanorama : public GlWindow, public PanoramaBase, public GlDrawable {
    Q_OBJECT

public:
    // The parent and name go to the GL window; canvas y grows upwards.
    explicit GlPanorama(const WidgetArguments& arguments);
    ~GlPanorama() override;

    String UserText() const { return user_text_; }
    void SetUserText(const String& text) { user_text_ = text; }
    int UserValue() const { return user_value_; }
    void SetUserValue(int value) { user_value_ = value; }

    void SetView(const View& view) override;
    void AnimateView(const View& view, float seconds) override;
    void FinishAnimation() override;
    // The view's scale times the render scale factor.
    Vector2f Scale() const override;
    float VerticalScale() const override;

    // Shows the canvas box now, or when the window is shown (the latest box
    // wins, without animation).
    void ShowBox(const Box2f& box, bool animate);
    bool HasPendingBox() const { return pending_; }
    // Repaints the window rectangle of the canvas box, 2 pixels wider on each side.
    void UpdateBox(const Box2f& box);

    // DrawCanvas with the rectangle of the context's culler.
    void Draw(GlDrawContext& context) override;
    // Draws the canvas in canvas coordinates; empty here.
    virtual void DrawCanvas(const Box2f& box);
    // One region of the window (unit coordinates, y up) in a flat projection.
    bool RenderRegion(const Box2f& region) override;

    // The part of the window that the culler rectangle covers, and a factor
    // on the reported scale.
    void SetRegion(const Box2f& region, float factor);
    void ResetRegion() { SetRegion(Box2f(0, 0, 1, 1), 1.0f); }
    void SetTile(int column, int row, int across, int down, float factor);
    Box2f Region() const { return region_; }

    void GetResources(Resources& resources) const override;
    void SetResources(const Resources& resources) override;
    void AddHelp(SectionedText& text) const override;

    // Sets up the draw context of a paint: transforms, culler and scale, and
    // loads the transforms into GL.
    void PrepareDrawContext(GlDrawContext& context);

public slots:
    void Pan(QMouseEvent* event, QMouseEvent* last_event);
    void Spin(QMouseEvent* event, QMouseEvent* last_event);
    void Tilt(QMouseEvent* event, QMouseEvent* last_event);
    void FieldOfView(QMouseEvent* event, QMouseEvent* last_event);
    void Height(QMouseEvent* event, QMouseEvent* last_event);
    void Zoom(QMouseEvent* event, QMouseEvent* last_event);
    // Follow another view: no Constrain, no signals.
    void ChangeView(const Vector2f& offset, const Vector2f& scale);
    void ChangeHorizontalView(float offset, float scale);
    void ChangeVerticalView(float offset, float scale);

signals:
    void ViewChanged(const Vector2f& offset, const Vector2f& scale);
    void HorizontalViewChanged(float offset, float scale);
    void VerticalViewChanged(float offset, float scale);
    void SetFocus(const String& id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintGL() override;
    bool UpdateAnimation() override;

private:
    friend void ReadPanoramaState(GlPanorama& view, const Resources& resources, const String& prefix);

    // After a step: last_event becomes the event unless Control is held.
    static void StepFrom(QMouseEvent* event, QMouseEvent* last_event);

    String user_text_;
    int user_value_ = 0;
    Box2f region_{0, 0, 1, 1};
    float render_scale_ = 1.0f;
    bool pending_ = false;
    Box2f pending_box_;
};

// The visible canvas area ("->lx", "->ly", "->hx", "->hy"), the scale and the
// offset ("->sx", "->sy", "->ox", "->oy") and "->rotate", "->tilt" and
// "->height" under the prefix.
void WritePanoramaState(const GlPanorama& view, Resources& resources, const String& prefix);
// When prefix + "->lx" is present: rotate, tilt and height where saved, and
// the saved canvas area shown (now, or when the window is shown).
void ReadPanoramaState(GlPanorama& view, const Resources& resources, const String& prefix);

}  // namespace Nelo::Facet
