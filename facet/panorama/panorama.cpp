/*
 * Draws a QPainter canvas into an off-screen pixmap that is then copied to the widget, and turns
 * Alt-mouse drags and the wheel into view changes that PanoramaBase carries out. SetView stores
 * the constrained view, then either scrolls the pixels when the scale is unchanged or repaints
 * everything, and emits a signal for each group of fields that changed. The ChangeView slots let
 * linked views follow without sending anything back. Animation steps run through UpdateAnimation,
 * and the resources save and restore the view together with the window's own.
 */
#include "facet/panorama/panorama.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QWheelEvent>

#include "base/resources.h"
#include "core/sectioned_text.h"
#include "facet/panorama/panorama_resources.h"
#include "facet/qt/mouse_events.h"
#include "facet/qt/paint_guard.h"

namespace Nelo::Facet {

namespace {

const char* const HELP =
    "7View:<code>Alt</code>[S][S]navigate panorama</p>\n"
    "<p>[T]<code>[LEFT]</code>[S][S]pan</p>\n"
    "<p>[T]<code>[RIGHT]</code>[S][S]zoom";

Vector2<int> Position(const QMouseEvent* event) { return Vector2<int>(event->pos().x(), event->pos().y()); }

}  // namespace

// The window size is recorded at construction, so the mappings and Constrain work with the
// widget's size before the first resize.
Panorama::Panorama(const WidgetArguments& arguments) : Window(arguments), background_("#999999") {
    // Every pixel is painted here: Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetWindowSize(Vector2<int>(width(), height()));
}

Panorama::~Panorama() = default;

void Panorama::SetBackground(const QColor& colour) {
    background_ = colour;
    update();
}

// StoreView returns the view from before the store, so the comparison is between the old view and
// the constrained new one. A request that Constrain reduces to the current view changes nothing
// and emits nothing.
void Panorama::SetView(const View& view) {
    const View old = StoreView(view);
    const View& now = CurrentView();
    const ViewChanges changes = Changes(old, now);
    if (!changes.any) return;
    // With an equal scale the picture only shifts, by the difference of the floored offsets. An
    // offset moving from 10.7 to 12.2 scrolls by 12 - 10 = 2 pixels, matching how CanvasToWindow
    // floors to pixels.
    if (old.scale == now.scale)
        Scroll(Vector2<int>(int(std::floor(now.offset.x)) - int(std::floor(old.offset.x)),
                            int(std::floor(now.offset.y)) - int(std::floor(old.offset.y))));
    else
        update();
    // Each axis signal fires only for a change on its own axis, while ViewChanged fires for a
    // change on either axis.
    if (changes.offset_or_scale) emit ViewChanged(now.offset, now.scale);
    if (changes.horizontal) emit HorizontalViewChanged(now.offset.x, now.scale.x);
    if (changes.vertical) emit VerticalViewChanged(now.offset.y, now.scale.y);
}

void Panorama::AnimateView(const View& view, float seconds) {
    BeginViewAnimation(view, seconds);
    StartAnimation();
}

void Panorama::FinishAnimation() { EndViewAnimation(); }

// Without a view animation the window's own animation decides alone. Otherwise both animations are
// stepped on every frame, and the loop goes on while either one still runs.
bool Panorama::UpdateAnimation() {
    if (!Animation()) return Window::UpdateAnimation();
    const bool animating = StepViewAnimation();
    const bool window = Window::UpdateAnimation();
    return animating || window;
}

// Writes offset and scale straight into the view rather than through StoreView. Constrain does not
// run, and no signal is emitted, so a linked view cannot send the change back.
void Panorama::ChangeView(const Vector2f& offset, const Vector2f& scale) {
    if (ChangeOffsetAndScale(offset, scale)) update();
}

void Panorama::ChangeHorizontalView(float offset, float scale) {
    if (ChangeHorizontal(offset, scale)) update();
}

void Panorama::ChangeVerticalView(float offset, float scale) {
    if (ChangeVertical(offset, scale)) update();
}

void Panorama::Scroll(const Vector2<int>& displacement) {
    if (displacement.x != 0 || displacement.y != 0) scroll(displacement.x, displacement.y);
}

void Panorama::DrawCanvas(QPainter*, const Box2f&) {}

void Panorama::DrawBoxOutline(QPainter* painter, const PanoramaMarker& marker) {
    if (!marker.visible) return;
    painter->setPen(Qt::black);
    painter->setBrush(Qt::NoBrush);
    const Vector2<int> a = CanvasToWindow(marker.first), b = CanvasToWindow(marker.second);
    // Qt's outline of a w x h rectangle covers w + 1 by h + 1 pixels.
    painter->drawRect(a.x, a.y, b.x - a.x, b.y - a.y);
}

// The box handed to DrawCanvas is the dirty rectangle in canvas units plus a margin of 50 window
// pixels on every side. At scale 2 that margin is 25 canvas units, so items that reach into the
// rectangle from just outside it are still drawn.
void Panorama::paintEvent(QPaintEvent* event) {
    PaintGuarded([&] {
        const QRect r = event->rect();
        Box2f box = CanvasBoxOf(Vector2<int>(r.left(), r.top()), Vector2<int>(r.right(), r.bottom()));
        const Vector2f scale = CurrentView().scale;
        box = Box2f(box.min.x - 50 / scale.x, box.min.y - 50 / scale.y, box.max.x + 50 / scale.x,
                    box.max.y + 50 / scale.y);
        // The picture follows the widget's size; a new size gets a new picture.
        if (picture_.IsNull() || picture_->size() != size()) picture_.Set(new QPixmap(size()), true);
        // Drawing goes to the picture first, clipped to the dirty rectangle and filled with the
        // background. The picture is then copied onto the widget under the same clip, and pixels
        // outside the clip keep what earlier paints left in the picture.
        QPainter painter(picture_.Pointer());
        painter.setClipRect(r);
        painter.fillRect(r, QBrush(background_));
        DrawCanvas(&painter, box);
        painter.end();
        painter.begin(this);
        painter.setClipRect(r);
        painter.drawPixmap(0, 0, *picture_);
    });
}

void Panorama::resizeEvent(QResizeEvent* event) {
    // The old size has to be read before SetWindowSize replaces it. KeptVisibleBox uses it on each
    // axis whose keep_visible flag is set, and ShowBox rescales so that this canvas area fills the
    // new size, without animation.
    const Vector2<int> old_size = WindowSize();
    const Vector2<int> new_size(width(), height());
    SetWindowSize(new_size);
    PanoramaBase::ShowBox(KeptVisibleBox(old_size, new_size), false);
    Window::resizeEvent(event);
}

void Panorama::mousePressEvent(QMouseEvent* event) {
    // Without Alt the press goes to the window. With Alt the drag anchor is taken at the press
    // position for every button, but only the left and right buttons start a drag.
    if (!StateBefore(*event).Has(Qt::AltModifier)) {
        Window::mousePressEvent(event);
        return;
    }
    BeginDrag(Position(event));
    if (event->button() == Qt::LeftButton) {
        StartDrag(this, SLOT(Pan(QMouseEvent*,QMouseEvent*)), event);
    } else if (event->button() == Qt::RightButton) {
        StartDrag(this, SLOT(Zoom(QMouseEvent*,QMouseEvent*)), event);
        // The cursor is hidden during a zoom drag, and Zoom restores it once the right button is
        // no longer held.
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    }
}

void Panorama::Pan(QMouseEvent* event, QMouseEvent* last_event) {
    // PanDrag moves the view so that the canvas point grabbed at the press follows the pointer.
    PanDrag(Position(event));
    if (!StateBefore(*event).Has(Qt::ControlModifier)) OverwriteDragEvent(last_event, *event);
}

void Panorama::Zoom(QMouseEvent* event, QMouseEvent* last_event) {
    // The pointer is put back at last_event's position after each step, so from and to differ only
    // by one step's motion. ZoomDrag adds these steps to its running total.
    ZoomDrag(Position(last_event), Position(event));
    // The pointer stays where the zoom began.
    QCursor::setPos(mapToGlobal(last_event->pos()));
    if (!StateAfter(*event).Has(Qt::RightButton)) QGuiApplication::restoreOverrideCursor();
}

void Panorama::wheelEvent(QWheelEvent* event) {
    const QPoint p = event->position().toPoint();
    // A wheel notch of 120 gives a factor of 2^(120 * 0.0025) = 2^0.3, about 1.23. A notch the
    // other way divides by the same factor, and the canvas point under the pointer stays in place.
    ZoomAt(std::exp2(float(event->angleDelta().y()) * 0.0025f), Vector2<int>(p.x(), p.y()));
    event->accept();
}

void Panorama::GetResources(Resources& resources) const {
    Window::GetResources(resources);
    // The view is written after the window's own resources. It is read back through MutableView
    // rather than SetView, so nothing is emitted here.
    WriteViewResources(CurrentView(), resources);
}

void Panorama::SetResources(const Resources& resources) {
    Window::SetResources(resources);
    ReadViewResources(MutableView(), resources);
}

void Panorama::AddHelp(SectionedText& text) const {
    // The panorama's help text goes before the window's.
    text.Add(HELP);
    Window::AddHelp(text);
}

void Panorama::UpdateBox(const Box2f& box) {
    // An empty box repaints nothing. The corners are ordered with min and max because with a
    // flipped y axis the box's min corner maps below its max corner.
    if (box.IsEmpty()) return;
    const Vector2<int> a = CanvasToWindow(box.min), b = CanvasToWindow(box.max);
    update(QRect(QPoint(std::min(a.x, b.x) - 2, std::min(a.y, b.y) - 2),
                 QPoint(std::max(a.x, b.x) + 2, std::max(a.y, b.y) + 2)));
}

void Panorama::DrawPixmap(QPainter* painter, const QPixmap& pixmap, const Vector2f& p, const Vector2f& q) {
    painter->save();
    const Vector2<int> a = CanvasToWindow(p), b = CanvasToWindow(q);
    // The transform maps pixmap pixel (0, 0) to p's window point and (width, height) to q's. A q
    // left of or above p gives a negative scale and mirrors the picture, and save and restore keep
    // the transform out of later drawing.
    QTransform transform;
    transform.translate(a.x, a.y);
    transform.scale(double(b.x - a.x) / pixmap.width(), double(b.y - a.y) / pixmap.height());
    painter->setWorldTransform(transform);
    painter->drawPixmap(0, 0, pixmap);
    painter->restore();
}

void Panorama::DrawBevel(QPainter* painter, const QColor shades[7], const Vector2<int>& p, const Vector2<int>& q,
                         int shade, int depth, bool outlined) {
    // Shade indices are clamped to 0..6. With shade 0 and depth 2, the face uses index 3, the top
    // and left lines use 5 then 4, and the bottom and right lines use 1 then 2; q is the exclusive
    // corner.
    const auto colour = [&](int index) { return shades[std::clamp(index, 0, 6)]; };
    // An outline takes one pixel on each side, so the face and the bevel lines start one pixel
    // further in.
    const int f = outlined ? 1 : 0;
    if (outlined) {
        painter->setPen(Qt::black);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRect(QPoint(p.x, p.y), QPoint(q.x - 1, q.y - 1)).adjusted(0, 0, -1, -1));
    }
    const int inset = f + depth;
    painter->fillRect(QRect(QPoint(p.x + inset, p.y + inset), QPoint(q.x - 1 - inset, q.y - 1 - inset)),
                      colour(shade + 3));
    // Line i lies i pixels inside the outline and runs along all four edges.
    for (int i = 0; i < depth; ++i) {
        const int e = f + i, o = -(f + 1 + i);
        painter->setPen(colour(shade + 5 - i));
        painter->drawLine(p.x + e, p.y + e, q.x + o, p.y + e);
        painter->drawLine(p.x + e, p.y + e, p.x + e, q.y + o);
        painter->setPen(colour(shade + 1 + i));
        painter->drawLine(q.x + o, q.y + o, q.x + o, p.y + e);
        painter->drawLine(q.x + o, q.y + o, p.x + e, q.y + o);
    }
}

void WritePanoramaState(const Panorama& view, Resources& resources, const String& prefix) {
    WritePanoramaCorners(view, resources, prefix);
}

void ReadPanoramaState(Panorama& view, const Resources& resources, const String& prefix) {
    // With both keep_visible flags set, the saved corners are shown only when prefix + "->lx"
    // exists. Otherwise a running animation is finished first, so the saved values replace the
    // settled view, and any of the four floats missing from the resources keeps its current value.
    if (view.keep_visible_width && view.keep_visible_height) {
        Resource* found = nullptr;
        if (resources.Find(prefix + "->lx", found))
            view.PanoramaBase::ShowBox(ReadPanoramaBox(view, resources, prefix), false);
        return;
    }
    view.FinishAnimation();
    const PanoramaBase::View& now = view.CurrentView();
    Vector2f scale = now.scale, offset = now.offset;
    resources.GetFloat(prefix + "->sx", scale.x);
    resources.GetFloat(prefix + "->sy", scale.y);
    resources.GetFloat(prefix + "->ox", offset.x);
    resources.GetFloat(prefix + "->oy", offset.y);
    view.ChangeView(offset, scale);
}

}  // namespace Nelo::Facet
