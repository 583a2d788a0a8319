/*
 * Implements the Qt OpenGL widget shared by the shell's GL views: construction, input routing,
 * mouse drags, the animation timer, overlay drawing and the GL callbacks. The constructor makes
 * sure the shared display exists before the widget does, binds the capture keys and makes a
 * context current. Mouse presses go to the window's active mode or to Qt. A drag started with
 * StartDrag keeps a copy of its press in press_event_, and every later move and the release emit
 * Dragged with that copy until the release clears it. While a movie is recording, each paint ends
 * by adding the shown frame.
 */
#include "facet/glview/gl_window.h"

#include <cmath>

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QSurfaceFormat>

#include "core/clock.h"
#include "core/errors.h"
#include "facet/glview/display.h"
#include "facet/qt/connect.h"
#include "facet/qt/paint_guard.h"
#include "facet/qt/qt_string.h"
#include "gl/primitives.h"
#include "movie/output_movie.h"

// GL after Qt's headers.
#include <GL/gl.h>

namespace Nelo::Facet {

namespace {

// This is the string form that Qt's SIGNAL macro produces, where a leading 2 marks a signal. The
// string-based connect and disconnect calls need it.
constexpr const char* DRAGGED_SIGNAL = "2Dragged(QMouseEvent*,QMouseEvent*)";
constexpr int ANIMATION_INTERVAL_MS = 10;
constexpr int CIRCLE_VERTICES = 64;
// 64 steps of pi/32 cover the full circle without repeating the first vertex, which GL_LINE_LOOP
// and GL_POLYGON close.
constexpr float CIRCLE_STEP = 0.09817477042468103f;  // pi / 32

QSurfaceFormat WindowFormat() {
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setAlphaBufferSize(8);
    return format;
}

// The parent, once the shared display exists: the widget's context is made
// to share with Qt's share context, which the display wraps.
QWidget* AfterSharedDisplay(QWidget* parent) {
    Display::Shared();
    return parent;
}

void SetColour(const Colour& colour) { glColor4f(colour.red, colour.green, colour.blue, colour.alpha); }

}  // namespace

GlWindow::GlWindow(const WidgetArguments& arguments)
    : QOpenGLWidget(AfterSharedDisplay(arguments.parent), arguments.flags) {
    setObjectName(ToQString(arguments.name));
    setFormat(WindowFormat());
    SetWidget(this);
    AddKey(new Key("print", QKeySequence(Qt::Key_Print), this, SLOT(SnapShot()), "_8Window:snapshot"));
    AddKey(new Key("movie", QKeySequence(Qt::Key_Pause), this, SLOT(SnapMovie()), "_8Window:record movie"));
    MakeCurrent();
}

GlWindow::~GlWindow() {
    if (movie_.IsNull()) return;
    // Completing the movie may fail; a destructor only warns.
    try {
        movie_->Finish();
    } catch (const Exception& exception) {
        Warning("%s", exception.Message().c_str());
    } catch (const std::exception& exception) {
        Warning("%s", exception.what());
    }
    // This runs whether or not Finish succeeded, so Recording reads false from here on.
    movie_.Set(nullptr, true);
    // The recording froze the program clock for every window; it runs again.
    try {
        UnfreezeClock();
    } catch (const Exception& exception) {
        Warning("%s", exception.Message().c_str());
    }
}

bool GlWindow::StartDrag(const QObject* receiver, const char* slot, QMouseEvent* press) {
    // A copy is kept so that every later Dragged passes the same press object, whatever happens to
    // the event passed in.
    press_event_.Set(new DragEvent(*press), true);
    // Removing every earlier connection of Dragged means only this receiver hears the drag.
    QObject::disconnect(this, DRAGGED_SIGNAL, nullptr, nullptr);
    const bool connected = ConnectMember(this, DRAGGED_SIGNAL, receiver, slot);
    // The receiver hears the press itself first, a step of no length.
    Q_EMIT Dragged(press, press_event_.Raw());
    return connected;
}

void GlWindow::EmitModeMousePressed(QMouseEvent* event) { Q_EMIT ModeMousePressed(event); }
void GlWindow::EmitModeEntered(Mode* mode) { Q_EMIT ModeEntered(mode); }
void GlWindow::EmitModeLeft(Mode* mode) { Q_EMIT ModeLeft(mode); }

bool GlWindow::UpdateAnimation() { return false; }

bool GlWindow::RenderRegion(const Box2f&) { return false; }

void GlWindow::DrawOverlay(const OverlayShapes& shapes, const Colour& line, const Colour& fill) {
    // A fill alpha of 0 means outline only. Each shape is filled before it is outlined so the line
    // stays on top.
    const bool filled = fill.alpha > 0;
    if (shapes.box_shown) {
        if (filled) {
            SetColour(fill);
            GlDrawBox(shapes.box, false);
        }
        SetColour(line);
        GlDrawBox(shapes.box, true);
    }
    if (shapes.polygon_shown) {
        if (filled) {
            SetColour(fill);
            // Triangles() rebuilds the list on first use after the outline changes, which is why
            // OverlayShapes keeps the polygon mutable.
            const TriangleList& triangles = shapes.polygon.Triangles();
            glVertexPointer(2, GL_FLOAT, sizeof(Vector2f), triangles.vertices.data());
            glEnableClientState(GL_VERTEX_ARRAY);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangles.indices.size()), GL_UNSIGNED_INT,
                           triangles.indices.data());
            glDisableClientState(GL_VERTEX_ARRAY);
        }
        SetColour(line);
        const PolygonOutline& outline = shapes.polygon.Outline();
        // An open outline is drawn as a strip so its last point is not joined to its first.
        glBegin(outline.closed ? GL_LINE_LOOP : GL_LINE_STRIP);
        for (const Vector2f& point : outline.points) glVertex2f(point.x, point.y);
        glEnd();
    }
    if (shapes.circle_shown) {
        Vector2f vertices[CIRCLE_VERTICES];
        for (int i = 0; i < CIRCLE_VERTICES; ++i) {
            const float angle = static_cast<float>(i) * CIRCLE_STEP;
            vertices[i] = Vector2f(shapes.circle_centre.x + shapes.circle_radius * std::cos(angle),
                                   shapes.circle_centre.y + shapes.circle_radius * std::sin(angle));
        }
        const auto draw = [&](GLenum mode) {
            glBegin(mode);
            for (const Vector2f& vertex : vertices) glVertex2f(vertex.x, vertex.y);
            glEnd();
        };
        if (filled) {
            SetColour(fill);
            draw(GL_POLYGON);
        }
        SetColour(line);
        draw(GL_LINE_LOOP);
    }
}

void GlWindow::MakeCurrent() {
    Display* display = Display::Shared();
    // A widget has no context before it is first shown.
    if (context() == nullptr) {
        display->MakeShareContextCurrent();
        return;
    }
    GlDisplay::SetCurrent(display);
    makeCurrent();
}

void GlWindow::SwapBuffers() { update(); }

Vector2<int> GlWindow::Size() const { return Vector2<int>(width(), height()); }

Vector2<int> GlWindow::WindowToGl(const Vector2<int>& point) const {
    // Example: in a 600-pixel-high widget, y 0 (the top row) becomes 599 and y 599 becomes 0.
    return Vector2<int>(point.x, height() - 1 - point.y);
}

void GlWindow::StartAnimation() {
    // A non-null timer means an animation is running, so a second call does not start another.
    if (!animation_timer_.IsNull()) return;
    auto* timer = new QTimer(this);
    animation_timer_.Set(timer, true);
    // Clearing animation_timer_ is what ends the animation: both AnimationRunning and
    // StartAnimation test it.
    connect(timer, &QTimer::timeout, this, &GlWindow::UpdateAnimationSlot);
    timer->start(ANIMATION_INTERVAL_MS);
}

void GlWindow::UpdateAnimationSlot() {
    // When the step returns false the timer is released, so the next StartAnimation creates a new
    // one.
    if (!UpdateAnimation()) animation_timer_.Set(nullptr, true);
}

void GlWindow::initializeGL() { GlDisplay::SetCurrent(Display::Shared()); }

void GlWindow::resizeGL(int width, int height) {
    GlDisplay::SetCurrent(Display::Shared());
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
}

void GlWindow::paintGL() {
    PaintGuarded([] {
        GlDisplay::SetCurrent(Display::Shared());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    });
}

void GlWindow::paintEvent(QPaintEvent* event) {
    QOpenGLWidget::paintEvent(event);
    // The frame is taken after the base class has painted, so it holds what paintGL just drew.
    if (Recording()) PaintGuarded([&] { AddMovieFrame(); });
}

void GlWindow::mousePressEvent(QMouseEvent* event) {
    // In a mode, the window's own handler takes the press; otherwise Qt's default handling
    // applies.
    if (InMode())
        MousePressEvent(event);
    else
        QOpenGLWidget::mousePressEvent(event);
}

void GlWindow::mouseMoveEvent(QMouseEvent* event) {
    // Moves outside a drag emit nothing.
    if (!press_event_.IsNull()) Q_EMIT Dragged(event, press_event_.Raw());
}

void GlWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (press_event_.IsNull()) return;
    // The drag is over even when the receiver raises.
    struct EndDrag {
        OwnedPointer<DragEvent>& press;
        // The destructor frees the stored press whether the emit returns or unwinds, so PressEvent
        // is null after every release.
        ~EndDrag() { press.Set(nullptr, true); }
    } end_drag{press_event_};
    // The release is emitted with the stored press before the drag is cleared.
    Q_EMIT Dragged(event, press_event_.Raw());
}

void GlWindow::keyPressEvent(QKeyEvent* event) { KeyPressEvent(event); }
void GlWindow::keyReleaseEvent(QKeyEvent* event) { KeyReleaseEvent(event); }
void GlWindow::enterEvent(QEnterEvent*) { EnterEvent(); }
void GlWindow::leaveEvent(QEvent*) { LeaveEvent(); }

void GlWindow::EnterMode(int id) { WindowBase::EnterMode(id); }
void GlWindow::LeaveMode() { WindowBase::LeaveMode(); }
void GlWindow::DisplayKeyHelpBubble() { WindowBase::DisplayKeyHelpBubble(); }

}  // namespace Nelo::Facet
