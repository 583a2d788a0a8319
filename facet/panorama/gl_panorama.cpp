/*
 * Runs a GL widget that shows a panorama canvas, leaving view state and its math to PanoramaBase
 * and feeding it from Qt events. Alt with a mouse button picks a drag slot that StartDrag calls on
 * each move, the wheel zooms at the pointer, and resizing keeps the seen box in view. Each paint
 * builds a draw context whose projection maps canvas onto clip space and which owns a Culler
 * bounded by the region's canvas box. Draw passes that box to DrawCanvas, which draws nothing
 * here. A ShowBox asked for while hidden waits until the next paint.
 */
#include "facet/panorama/gl_panorama.h"

#include <cmath>

#include <GL/gl.h>

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>

#include "base/resources.h"
#include "core/errors.h"
#include "core/sectioned_text.h"
#include "facet/panorama/culler.h"
#include "facet/panorama/panorama_resources.h"
#include "facet/qt/mouse_events.h"
#include "facet/qt/paint_guard.h"
#include "gl/gl_checks.h"

namespace Nelo::Facet {

namespace {

// Added to the help in AddHelp ahead of the window's own help.
const char* const HELP =
    "7View:<code>Alt</code>[S][S]navigate panorama</p>\n"
    "<p>[T]<code>[LEFT]</code>[S][S]pan</p>\n"
    "<p>[T]<code>[MIDDLE]</code>[S][S]rotate</p>\n"
    "<p>[T]<code>[RIGHT]</code>[S][S]zoom</p>\n"
    "<p>[T]<code>[SHIFT][HS][MIDDLE]</code>[S][S]drop";

Vector2<int> Position(const QMouseEvent* event) { return Vector2<int>(event->pos().x(), event->pos().y()); }

Vector2<int> Difference(const QMouseEvent* event, const QMouseEvent* last_event) {
    return Vector2<int>(event->pos().x() - last_event->pos().x(), event->pos().y() - last_event->pos().y());
}

}  // namespace

// The window size is set here so the first resizeEvent has an old size to keep a box across.
GlPanorama::GlPanorama(const WidgetArguments& arguments) : GlWindow(arguments) {
    SetFlipY(true);
    SetWindowSize(Vector2<int>(width(), height()));
}

GlPanorama::~GlPanorama() = default;

// StoreView hands back the view it replaced. A repaint and signals follow only when a part
// differs, and each signal covers just the axes that changed.
void GlPanorama::SetView(const View& view) {
    const View old = StoreView(view);
    const View& now = CurrentView();
    const ViewChanges changes = Changes(old, now);
    if (!changes.any) return;
    update();
    if (changes.offset_or_scale) emit ViewChanged(now.offset, now.scale);
    if (changes.horizontal) emit HorizontalViewChanged(now.offset.x, now.scale.x);
    if (changes.vertical) emit VerticalViewChanged(now.offset.y, now.scale.y);
}

void GlPanorama::AnimateView(const View& view, float seconds) {
    BeginViewAnimation(view, seconds);
    StartAnimation();
}

void GlPanorama::FinishAnimation() { EndViewAnimation(); }

// Both steps are taken before the results are joined, so the window's own animation still advances
// while the view is moving.
bool GlPanorama::UpdateAnimation() {
    if (!Animation()) return GlWindow::UpdateAnimation();
    const bool animating = StepViewAnimation();
    const bool window = GlWindow::UpdateAnimation();
    return animating || window;
}

// render_scale_ comes from SetRegion. With a factor of 2, a base scale of (1, 3) reads as (2, 6).
Vector2f GlPanorama::Scale() const {
    const Vector2f scale = PanoramaBase::Scale();
    return Vector2f(scale.x * render_scale_, scale.y * render_scale_);
}

float GlPanorama::VerticalScale() const { return PanoramaBase::VerticalScale() * render_scale_; }

void GlPanorama::ChangeView(const Vector2f& offset, const Vector2f& scale) {
    if (ChangeOffsetAndScale(offset, scale)) update();
}

void GlPanorama::ChangeHorizontalView(float offset, float scale) {
    if (ChangeHorizontal(offset, scale)) update();
}

void GlPanorama::ChangeVerticalView(float offset, float scale) {
    if (ChangeVertical(offset, scale)) update();
}

// While hidden, the box is kept and paintGL shows it first, once the widget has its real size.
void GlPanorama::ShowBox(const Box2f& box, bool animate) {
    if (isVisible()) {
        PanoramaBase::ShowBox(box, animate);
        pending_ = false;
    } else {
        pending_box_ = box;
        pending_ = true;
    }
}

// Flipped y can swap the corners' order, so min and max are taken again, and a 2-pixel margin is
// added on each side.
void GlPanorama::UpdateBox(const Box2f& box) {
    if (box.IsEmpty()) return;
    const Vector2<int> a = CanvasToWindow(box.min), b = CanvasToWindow(box.max);
    update(QRect(QPoint(std::min(a.x, b.x) - 2, std::min(a.y, b.y) - 2),
                 QPoint(std::max(a.x, b.x) + 2, std::max(a.y, b.y) + 2)));
}

void GlPanorama::SetRegion(const Box2f& region, float factor) {
    region_ = region;
    render_scale_ = factor;
}

// Column 1, row 0 of a 2 by 2 grid gives the region (0.5, 0, 1, 0.5).
void GlPanorama::SetTile(int column, int row, int across, int down, float factor) {
    SetRegion(Box2f(float(column) / float(across), float(row) / float(down), float(column + 1) / float(across),
                    float(row + 1) / float(down)),
              factor);
}

// Drags start only outside a mode and only with Alt held; anything else goes to the window
// unchanged.
void GlPanorama::mousePressEvent(QMouseEvent* event) {
    const MouseState state = StateBefore(*event);
    if (InMode() || !state.Has(Qt::AltModifier)) {
        GlWindow::mousePressEvent(event);
        return;
    }
    BeginDrag(Position(event));
    const char* slot = nullptr;
    switch (event->button()) {
    case Qt::LeftButton:
        slot = SLOT(Pan(QMouseEvent*,QMouseEvent*));
        break;
    case Qt::MiddleButton:
        slot = state.Has(Qt::ShiftModifier) ? SLOT(Tilt(QMouseEvent*,QMouseEvent*))
                                                      : SLOT(Spin(QMouseEvent*,QMouseEvent*));
        break;
    case Qt::RightButton:
        slot = SLOT(Zoom(QMouseEvent*,QMouseEvent*));
        break;
    default:
        return;
    }
    StartDrag(this, slot, event);
    // The pointer is hidden while spinning, tilting and zooming.
    if (event->button() != Qt::LeftButton) QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
}

// Without Control, the stored drag event becomes this one, so the next difference is measured from
// here. With Control held, it stays at the older event.
void GlPanorama::StepFrom(QMouseEvent* event, QMouseEvent* last_event) {
    if (!StateBefore(*event).Has(Qt::ControlModifier)) OverwriteDragEvent(last_event, *event);
}

void GlPanorama::Pan(QMouseEvent* event, QMouseEvent* last_event) {
    PanDrag(Position(event));
    StepFrom(event, last_event);
}

// Only the horizontal movement turns the view.
void GlPanorama::Spin(QMouseEvent* event, QMouseEvent* last_event) {
    SpinDrag(Vector2<int>(Difference(event, last_event).x, 0));
    StepFrom(event, last_event);
    if (!StateAfter(*event).Has(Qt::MiddleButton)) QGuiApplication::restoreOverrideCursor();
}

void GlPanorama::Tilt(QMouseEvent* event, QMouseEvent* last_event) {
    TiltDrag(Difference(event, last_event));
    StepFrom(event, last_event);
    if (!StateAfter(*event).Has(Qt::MiddleButton)) QGuiApplication::restoreOverrideCursor();
}

void GlPanorama::FieldOfView(QMouseEvent* event, QMouseEvent* last_event) {
    FieldOfViewDrag(Vector2<int>(Difference(event, last_event).x, 0));
    StepFrom(event, last_event);
}

void GlPanorama::Height(QMouseEvent* event, QMouseEvent* last_event) {
    HeightDrag(Difference(event, last_event));
    StepFrom(event, last_event);
}

// The zoom anchors on the stored event. StepFrom is not called, so the anchor stays where the drag
// began.
void GlPanorama::Zoom(QMouseEvent* event, QMouseEvent* last_event) {
    ZoomDrag(Position(last_event), Position(event));
    // The pointer stays where the zoom began.
    QCursor::setPos(mapToGlobal(last_event->pos()));
    if (!StateAfter(*event).Has(Qt::RightButton)) QGuiApplication::restoreOverrideCursor();
}

void GlPanorama::wheelEvent(QWheelEvent* event) {
    const QPoint p = event->position().toPoint();
    // A notch of 120 scales by exp2(0.3), about 1.23, and -120 by about 0.81.
    ZoomAt(std::exp2(float(event->angleDelta().y()) * 0.0025f), Vector2<int>(p.x(), p.y()));
    event->accept();
}

void GlPanorama::resizeEvent(QResizeEvent* event) {
    const Vector2<int> old_size = WindowSize();
    const Vector2<int> new_size(width(), height());
    SetWindowSize(new_size);
    // A pending box takes priority, so the kept box is skipped and paintGL shows the pending one.
    if (!pending_) ShowBox(KeptVisibleBox(old_size, new_size), false);
    GlWindow::resizeEvent(event);
}

void GlPanorama::paintGL() {
    PaintGuarded([&] {
        // The flag is cleared before ShowBox, which would otherwise set it again.
        if (pending_) {
            pending_ = false;
            PanoramaBase::ShowBox(pending_box_, false);
        }
        GlWindow::paintGL();
        const Vector2<int> size = WindowSize();
        // The context deletes its culler on the way out, also after an error.
        GlDrawContext context(size.x, size.y);
        PrepareDrawContext(context);
        Draw(context);
    });
}

void GlPanorama::PrepareDrawContext(GlDrawContext& context) {
    const Vector2<int> size = WindowSize();
    const float w = float(size.x), h = float(size.y);
    const Box2f visible = CanvasBoxOf(Vector2<int>(0, 0), size);
    const float far_cut = FarCut();

    GlTransforms transforms;
    // Window pixels onto the clip square with y negated; the canvas-to-window
    // depth d becomes the clip depth 0.001 d + 0.5.
    transforms.SetProjection(CanvasToWindowMatrix() * BoxToClipMatrix(Box2f(0, 0, w, h)) *
                             ScaleMatrix(1, -1, 0.001f) * TranslationMatrix(0, 0, 0.5f));
    transforms.SetViewport(size.x, size.y);
    context.transforms = transforms;
    // The context owns the culler through the true flag, and the culler keeps its own copy of the
    // transforms.
    auto* culler = new Culler(transforms);
    context.user_object.Set(culler, true);
    // These are widget pixels per canvas unit: a width of 800 over 400 canvas units gives 2.
    context.scale = float(width()) / visible.Size().x;
    GlLoadTransforms(context.transforms);
    // This replaces the rectangle the constructor worked out with the canvas box of the region at
    // the far cut.
    culler->SetRect(RegionCanvasBox(region_, far_cut));
}

// The culler is fetched back from the context that PrepareDrawContext filled.
void GlPanorama::Draw(GlDrawContext& context) {
    auto* culler = dynamic_cast<Culler*>(context.user_object.Raw());
    if (!culler) Error("%s", "Tried to dereference NULL pointer");
    DrawCanvas(culler->Rect());
}

void GlPanorama::DrawCanvas(const Box2f&) {}

// The ortho box covers the region's fraction of the window, with y flipped. At 800 by 600, region
// (0, 0, 0.5, 0.5) gives left 0, right 400, bottom 600 and top 300. The whole visible canvas box
// is drawn, and true is returned every time.
bool GlPanorama::RenderRegion(const Box2f& region) {
    GlWindow::paintGL();
    const int w = width(), h = height();
    const Box2f visible = CanvasBoxOf(Vector2<int>(0, 0), Vector2<int>(w, h));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(w * region.min.x, w * region.max.x, (1 - region.min.y) * h, (1 - region.max.y) * h, -1, 1);
    GlMultMatrixChecked(CanvasToWindowMatrix());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    DrawCanvas(visible);
    return true;
}

void GlPanorama::GetResources(Resources& resources) const {
    GlWindow::GetResources(resources);
    WriteViewResources(CurrentView(), resources);
    WritePanoramaState(*this, resources, "panorama");
}

// A stored view clears any pending box, so that box cannot overwrite the view just read. The
// panorama state that follows may set a box again through ShowBox.
void GlPanorama::SetResources(const Resources& resources) {
    GlWindow::SetResources(resources);
    if (ReadViewResources(MutableView(), resources)) pending_ = false;
    ReadPanoramaState(*this, resources, "panorama");
}

void GlPanorama::AddHelp(SectionedText& text) const {
    text.Add(HELP);
    GlWindow::AddHelp(text);
}

// Writes the corners first, then the angles and height, under keys joined to prefix with "->".
void WritePanoramaState(const GlPanorama& view, Resources& resources, const String& prefix) {
    WritePanoramaCorners(view, resources, prefix);
    const PanoramaBase::View& v = view.CurrentView();
    resources.SetFloat(prefix + "->rotate", v.rotate);
    resources.SetFloat(prefix + "->tilt", v.tilt);
    resources.SetFloat(prefix + "->height", v.height);
}

void ReadPanoramaState(GlPanorama& view, const Resources& resources, const String& prefix) {
    Resource* found = nullptr;
    // Without an lx entry, the view is left untouched.
    if (!resources.Find(prefix + "->lx", found)) return;
    const Box2f box = ReadPanoramaBox(view, resources, prefix);
    PanoramaBase::View& v = view.MutableView();
    resources.GetFloat(prefix + "->rotate", v.rotate);
    resources.GetFloat(prefix + "->tilt", v.tilt);
    resources.GetFloat(prefix + "->height", v.height);
    // Comes after the angles and height are written into the mutable view, and waits as a pending
    // box when the widget is hidden.
    view.ShowBox(box, false);
}

}  // namespace Nelo::Facet
