#pragma once
// The OpenGL widget of the Facet shell: a Qt GL widget that every other GL
// window shares display lists and textures with (through Qt's global share
// context, which the program's display wraps), a rendering target of the GL
// layer, an object with saved state, and a window with key bindings, input
// modes and key help. It reports mouse drags, animates on a 10 ms timer,
// draws 2-D overlays, and writes poster snapshots (Print) and movie
// recordings (Pause).
//
// The widget draws into a framebuffer object of its own, which Qt composes
// into the window. Everything that reads pixels (SnapShot, RenderRegion,
// AddMovieFrame) runs with that object current: in paintGL or after
// MakeCurrent. A widget gets its GL context when first shown; before that
// MakeCurrent makes the display's share context current, so GL objects made
// then are shared, but GL state set then is not the window's (set it in
// initializeGL or paintGL).

#include <QtCore/QSize>
#include <QtOpenGLWidgets/QOpenGLWidget>

#include "base/resourced.h"
#include "core/box.h"
#include "core/colour.h"
#include "core/owned.h"
#include "core/vector.h"
#include "facet/glview/polygon.h"
#include "facet/qt/mouse_events.h"
#include "facet/qt/widget_arguments.h"
#include "facet/window/window_base.h"
#include "gl/gl_buffer.h"

class QMouseEvent;
class QTimer;

namespace Nelo {
class OutputMovie;
}

namespace Nelo::Facet {

// What DrawOverlay draws, in window coordinates (y up).
struct OverlayShapes {
    bool box_shown = false;
    Box2f box;
    // Its triangles are made on demand when the overlay is filled.
    mutable Polygon polygon;
    bool polygon_shown = false;
    bool circle_shown = false;
    float circle_radius = 0;
    Vector2f circle_centre;
};

class GlWindow : public QOpenGLWidget, public GlBuffer, public AutoResourced, public WindowBase {
    Q_OBJECT

public:
    // Qt's default format with 8 alpha bits, sharing with every GL window;
    // binds the keys "print" (Print) and "movie" (Pause) after the window's
    // "help" (F1); ends with MakeCurrent.
    explicit GlWindow(const WidgetArguments& arguments);
    // A recording still running is completed (a failure is printed as a
    // warning) and the program clock runs again.
    ~GlWindow() override;

    QSize sizeHint() const override { return size_hint_; }
    QSize minimumSizeHint() const override { return minimum_size_hint_; }

    // Starts a drag: the receiver's slot hears the press at once, then every
    // move and the release, as Dragged(event, last_event) with last_event the
    // same stored copy of the press throughout. Only the latest receiver hears
    // a drag. True when the connection was made.
    bool StartDrag(const QObject* receiver, const char* slot, QMouseEvent* press) override;
    // The stored press of the drag under way; null when there is none.
    DragEvent* PressEvent() const { return press_event_.Raw(); }
    void EmitModeMousePressed(QMouseEvent* event) override;
    void EmitModeEntered(Mode* mode) override;
    void EmitModeLeft(Mode* mode) override;
    // One animation step; false ends the animation. Does nothing by default.
    virtual bool UpdateAnimation();
    // Renders the region of the view ({0, 0, 1, 1} is the whole view, y up)
    // into the whole frame buffer; true when it did. Nothing by default.
    virtual bool RenderRegion(const Box2f& region);
    // Box, polygon and 64-sided circle in the current GL state, each filled
    // first where the fill colour's alpha is above 0, then outlined. Filling a
    // polygon of three or more points raises the polygon's "Unimplemented".
    virtual void DrawOverlay(const OverlayShapes& shapes, const Colour& line, const Colour& fill);

    // The shared display becomes the current GL display, then the widget's
    // context and framebuffer object are made current.
    void MakeCurrent();
    // Asks for a repaint: Qt shows the framebuffer object after paintGL.
    void SwapBuffers();
    // The widget's size in pixels.
    Vector2<int> Size() const;
    // The widget pixel (y down) as a GL window pixel (y up).
    Vector2<int> WindowToGl(const Vector2<int>& point) const;
    // Starts the 10 ms animation timer unless it runs.
    void StartAnimation();
    bool AnimationRunning() const { return !animation_timer_.IsNull(); }
    // While recording: the framebuffer object's pixels as the next frame, and
    // the frozen program clock one frame (0.04 s) on. Nothing otherwise.
    void AddMovieFrame();
    bool Recording() const { return !movie_.IsNull(); }

Q_SIGNALS:
    void ModeMousePressed(QMouseEvent* mouse_event);
    void ModeEntered(Mode* mode);
    void ModeLeft(Mode* mode);
    void Dragged(QMouseEvent* event, QMouseEvent* last_event);

protected:
    void initializeGL() override;
    // Keeps the GL buffer's size and the viewport equal to the widget's.
    void resizeGL(int width, int height) override;
    // Clears colour and depth; subclasses draw after calling it.
    void paintGL() override;
    // Paints, then, while recording, adds the painted frame to the movie:
    // every GL window records what it shows.
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    QSize size_hint_{-1, -1};
    QSize minimum_size_hint_{-1, -1};

private Q_SLOTS:
    void EnterMode(int id);
    void LeaveMode();
    void DisplayKeyHelpBubble();
    void UpdateAnimationSlot();
    // Print: the view at four times the window's size in each direction,
    // rendered in 4 x 4 tiles, written to "image.tif".
    void SnapShot();
    // Pause: at 800 x 600 starts or stops recording "snap.mov"; at any other
    // size only resizes the window to 800 x 600.
    void SnapMovie();

private:
    // Ends a recording, whether or not completing the movie worked.
    void StopRecording();

    OwnedPointer<DragEvent> press_event_{nullptr, true};
    OwnedPointer<QTimer> animation_timer_{nullptr, true};
    OwnedPointer<OutputMovie> movie_{nullptr, true};
};

// While it lives, the current GL context clears with alpha 1: a view's
// background may be clear, a poster is opaque.
class OpaquePosterClear {
public:
    OpaquePosterClear();
    ~OpaquePosterClear();
    OpaquePosterClear(const OpaquePosterClear&) = delete;
    OpaquePosterClear& operator=(const OpaquePosterClear&) = delete;

private:
    float colour_[4] = {0, 0, 0, 0};
};

}  // namespace Nelo::Facet
