#pragma once
// A Facet window that shows a canvas drawn with a QPainter: double-buffered
// through an off-screen picture, panned and zoomed with Alt and the mouse or
// with the wheel, scrolled by whole pixels when only the offset changes,
// animated, linked to other views through signals and slots, and saved with
// the window's resources. It draws the flat mapping: rotate, tilt,
// field_of_view and height are kept, saved and animated but not drawn. A
// subclass draws its canvas in DrawCanvas.

#include <QtGui/QColor>

#include "core/owned.h"
#include "facet/panorama/panorama_base.h"
#include "facet/qt/widget_arguments.h"
#include "facet/window/window.h"

class QPainter;
class QPixmap;

namespace Nelo::Facet {

// What DrawBoxOutline draws: a canvas box between two corners, when visible.
struct PanoramaMarker {
    bool visible = false;
    Vector2f first{0, 0};
    Vector2f second{0, 0};
};

class Panorama : public Window, public PanoramaBase {
    Q_OBJECT

public:
    explicit Panorama(const WidgetArguments& arguments);
    ~Panorama() override;

    String UserText() const { return user_text_; }
    void SetUserText(const String& text) { user_text_ = text; }
    int UserValue() const { return user_value_; }
    void SetUserValue(int value) { user_value_ = value; }
    QColor Background() const { return background_; }
    // Repaints the whole widget.
    void SetBackground(const QColor& colour);

    void SetView(const View& view) override;
    void AnimateView(const View& view, float seconds) override;
    void FinishAnimation() override;

    // An outline of the marker's box in black, corners rounded like the
    // flat mapping.
    virtual void DrawBoxOutline(QPainter* painter, const PanoramaMarker& marker);
    // Draws the canvas content that falls into the canvas box, in window
    // coordinates of the flat mapping; empty here.
    virtual void DrawCanvas(QPainter* painter, const Box2f& box);
    // Scrolls the widget's pixels; the uncovered strips are repainted.
    virtual void Scroll(const Vector2<int>& displacement);

    void GetResources(Resources& resources) const override;
    void SetResources(const Resources& resources) override;
    void AddHelp(SectionedText& text) const override;

    // Repaints the window area of the canvas box, 2 pixels wider on each side.
    void UpdateBox(const Box2f& box);
    // The picture stretched between the two canvas points: its corner (0, 0)
    // on p and the opposite corner on q.
    void DrawPixmap(QPainter* painter, const QPixmap& pixmap, const Vector2f& p, const Vector2f& q);
    // A bevelled box from seven shades; uses no view state.
    void DrawBevel(QPainter* painter, const QColor shades[7], const Vector2<int>& top_left,
                   const Vector2<int>& bottom_right, int shade, int depth, bool outlined);

public slots:
    void Pan(QMouseEvent* event, QMouseEvent* last_event);
    void Zoom(QMouseEvent* event, QMouseEvent* last_event);
    // Follow another view: no Constrain, no signals, no scrolling.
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
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool UpdateAnimation() override;

private:
    String user_text_;
    int user_value_ = 0;
    QColor background_;
    OwnedPointer<QPixmap> picture_{nullptr, true};
};

// The visible canvas area under prefix + "->lx", "->ly", "->hx", "->hy", then
// the scale and the offset as "->sx", "->sy", "->ox", "->oy".
void WritePanoramaState(const Panorama& view, Resources& resources, const String& prefix);
// With both keep_visible flags set, a saved canvas area is shown again;
// otherwise the saved offset and scale are applied (a missing one keeps its
// current value).
void ReadPanoramaState(Panorama& view, const Resources& resources, const String& prefix);

}  // namespace Nelo::Facet
