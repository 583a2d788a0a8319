// The GL window: one shared display, keys, drag reports, size and viewport,
// window coordinates, the animation timer and the 2-D overlay.

#include <array>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QMetaMethod>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QOpenGLContext>
#include <QtWidgets/QApplication>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"
#include "facet/glview/display.h"
#include "facet/glview/gl_window.h"
#include "facet/glview/tests/support/gl_window_testing.h"
#include "facet/qt/tests/support/qt_testing.h"
#include "facet/window/tests/support/window_probe.h"

#include <GL/gl.h>

namespace Nelo {
namespace {
namespace gl_window_test {

using Facet::GlWindow;
using testing::ShownGlWindow;

TEST(GlWindow, EveryWindowSharesTheOneDisplayAndMakesItCurrent) {
    Facet::Display* display = Facet::Display::Shared();
    auto first = ShownGlWindow<GlWindow>(64, 64, "first");
    GlWindow second(Facet::WidgetArguments{nullptr, "second"});
    EXPECT_EQ(Facet::Display::Shared(), display);
    for (GlWindow* window : {first.get(), &second}) {
        // Clearing the current display first shows that this window's MakeCurrent set it, and not
        // a call left over from before.
        GlDisplay::SetCurrent(nullptr);
        window->MakeCurrent();
        EXPECT_EQ(GlDisplay::Current(RETURN_NULL), display);
    }
    // The shown window's own context, with its framebuffer object bound.
    first->MakeCurrent();
    EXPECT_EQ(QOpenGLContext::currentContext(), first->context());
    GLint framebuffer = 0;
    // The shown window's MakeCurrent binds the widget's own framebuffer object, not the window
    // system's framebuffer 0.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(static_cast<GLuint>(framebuffer), first->defaultFramebufferObject());
    // Sharing with the display's share context lets textures and other GL objects made there be
    // used in this window.
    EXPECT_TRUE(first->context()->areSharing(first->context(), display->ShareContext()));
    // One never shown has no context yet: the display's share context stands in.
    GlDisplay::SetCurrent(nullptr);
    second.MakeCurrent();
    EXPECT_EQ(QOpenGLContext::currentContext(), display->ShareContext());
    EXPECT_EQ(GlDisplay::Current(RETURN_NULL), display);
}

// Other tests here use fixed-function GL such as feedback mode, which a core profile lacks. A size
// hint of (-1, -1) means the window asks for no size of its own.
TEST(GlWindow, TheFormatIsQtsDefaultWithAlpha) {
    auto window = ShownGlWindow<GlWindow>(32, 32, "format");
    EXPECT_EQ(window->format().alphaBufferSize(), 8);
    EXPECT_NE(window->format().profile(), QSurfaceFormat::CoreProfile);
    EXPECT_EQ(window->objectName(), QStringLiteral("format"));
    EXPECT_EQ(window->sizeHint(), QSize(-1, -1));
    EXPECT_EQ(window->minimumSizeHint(), QSize(-1, -1));
}

// methodOffset skips the methods inherited from QOpenGLWidget, and the comparison is in order, so
// adding or reordering any of GlWindow's signals or slots changes the list.
TEST(GlWindow, MetaObjectListsTheSignalsAndSlotsInOrder) {
    const QMetaObject& meta = GlWindow::staticMetaObject;
    EXPECT_STREQ(meta.className(), "Nelo::Facet::GlWindow");
    EXPECT_EQ(meta.superClass(), &QOpenGLWidget::staticMetaObject);
    std::vector<QByteArray> methods;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) methods.push_back(meta.method(i).methodSignature());
    const std::vector<QByteArray> expected = {
        "ModeMousePressed(QMouseEvent*)", "ModeEntered(Mode*)", "ModeLeft(Mode*)",
        "Dragged(QMouseEvent*,QMouseEvent*)", "EnterMode(int)", "LeaveMode()", "DisplayKeyHelpBubble()",
        "UpdateAnimationSlot()", "SnapShot()", "SnapMovie()"};
    EXPECT_EQ(methods, expected);
}


TEST(GlWindow, ThreeKeysAndNoneInTheKeyHelp) {
    GlWindow window(Facet::WidgetArguments{nullptr, "keys"});
    struct Expected {
        const char* name;
        Qt::Key key;
        const char* help_path;
    };
    const Expected expected[] = {{"help", Qt::Key_F1, "_help"},
                                 {"print", Qt::Key_Print, "_8Window:snapshot"},
                                 {"movie", Qt::Key_Pause, "_8Window:record movie"}};
    // Keys are kept in the order help, print, movie, which is why other tests take the print key
    // at 1 and the movie key at 2.
    ASSERT_EQ(window.Keys().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(window.Keys()[i]->Name(), expected[i].name);
        EXPECT_EQ(window.Keys()[i]->Sequence(), QKeySequence(expected[i].key));
        EXPECT_EQ(window.Keys()[i]->HelpPath(), expected[i].help_path);
    }
    // The window's own keys stay out of its key help: no word of their help paths, nor F1, appears
    // in it.
    const String help = window.KeyHelpHtml(1);
    for (const char* hidden : {"snapshot", "record movie", "Window", "F1"})
        EXPECT_EQ(help.find(hidden), String::npos) << hidden;
    // StrongFocus lets the window take focus by both tab and click, so its keys reach it.
    EXPECT_EQ(window.focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(window.InMode());
}

TEST(GlWindow, AWindowDestroyedInAModeFreesPointerKeyboardAndCursor) {
    // The window is made on the heap and deleted directly while it is still in a mode.
    auto* window = new GlWindow(Facet::WidgetArguments{nullptr, "mode"});
    testing::WindowProbe probe;
    QObject::connect(window, &GlWindow::ModeLeft, &probe, &testing::WindowProbe::Left);
    auto* mode = new Facet::Mode;
    mode->key = QKeySequence(Qt::Key_Space);
    mode->cursor = QCursor(Qt::SizeAllCursor);
    window->AddMode(mode);
    // The slot is invoked by name through the meta-object, with 0 as the index of the mode just
    // added.
    EXPECT_TRUE(QMetaObject::invokeMethod(window, "EnterMode", Q_ARG(int, 0)));
    ASSERT_TRUE(window->InMode());
    EXPECT_EQ(QWidget::mouseGrabber(), window);
    delete window;
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Destruction releases the grabs and the override cursor without emitting ModeLeft.
    EXPECT_TRUE(probe.left.empty());
}

// sendEvent delivers the event synchronously, so the window has handled it before this returns.
// The global position is mapped from the local one.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint position, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(position), QPointF(widget->mapToGlobal(position)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

TEST(GlWindow, ADragReportsThePressAtOnceThenMovesAndTheRelease) {
    auto window = ShownGlWindow<GlWindow>(120, 90, "drag");
    testing::WindowProbe receiver;
    // Nothing is reported without a drag.
    SendMouse(window.get(), QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::LeftButton);
    SendMouse(window.get(), QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 20), QPointF(window->mapToGlobal(QPoint(10, 20))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // StartDrag returns true when it can connect the slot, and it reports the press at once,
    // before any move.
    EXPECT_TRUE(window->StartDrag(&receiver, SLOT(Dragged(QMouseEvent*,QMouseEvent*)), &press));
    ASSERT_EQ(receiver.steps.size(), 1u);
    SendMouse(window.get(), QEvent::MouseMove, {11, 22}, Qt::NoButton, Qt::LeftButton);
    SendMouse(window.get(), QEvent::MouseMove, {15, 30}, Qt::NoButton, Qt::LeftButton);
    SendMouse(window.get(), QEvent::MouseButtonRelease, {16, 31}, Qt::LeftButton, Qt::NoButton);
    // After the release ends the drag, later moves and releases are not reported, so the list
    // stays at four steps.
    SendMouse(window.get(), QEvent::MouseMove, {17, 32}, Qt::NoButton, Qt::NoButton);
    SendMouse(window.get(), QEvent::MouseButtonRelease, {17, 32}, Qt::LeftButton, Qt::NoButton);

    struct Expected {
        QEvent::Type type;
        QPoint position;
    };
    const Expected expected[] = {{QEvent::MouseButtonPress, {10, 20}},
                                 {QEvent::MouseMove, {11, 22}},
                                 {QEvent::MouseMove, {15, 30}},
                                 {QEvent::MouseButtonRelease, {16, 31}}};
    ASSERT_EQ(receiver.steps.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(receiver.steps[i].type, expected[i].type);
        EXPECT_EQ(receiver.steps[i].position, expected[i].position);
        // The one stored copy of the press, never the press itself.
        EXPECT_EQ(receiver.steps[i].last_event, receiver.steps[0].last_event);
        EXPECT_NE(receiver.steps[i].last_event, &press);
        // The second argument stays at the press's position for every step: it is the stored
        // press, not the previous event.
        EXPECT_EQ(receiver.steps[i].last_position, QPoint(10, 20));
    }
}

TEST(GlWindow, OnlyTheLatestDragReceiverHearsTheMoves) {
    auto window = ShownGlWindow<GlWindow>(120, 90, "receivers");
    testing::WindowProbe first, second;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 2), QPointF(window->mapToGlobal(QPoint(1, 2))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    window->StartDrag(&first, SLOT(Dragged(QMouseEvent*,QMouseEvent*)), &press);
    // The second StartDrag takes over: the first receiver keeps only its press report, and the
    // second gets its press and then the move.
    window->StartDrag(&second, SLOT(Dragged(QMouseEvent*,QMouseEvent*)), &press);
    SendMouse(window.get(), QEvent::MouseMove, {3, 4}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(first.steps.size(), 1u);
    EXPECT_EQ(second.steps.size(), 2u);
    // The "1" prefix is what Qt's SLOT macro puts before a slot's signature. A slot that does not
    // exist makes StartDrag return false.
    EXPECT_FALSE(window->StartDrag(&first, "1NoSuchSlot()", &press));
}

TEST(GlWindow, ResizingKeepsTheBufferSizeAndTheViewport) {
    auto window = ShownGlWindow<GlWindow>(640, 480, "resize");
    EXPECT_EQ(window->GlBuffer::Size(), Vector2<int>(640, 480));
    EXPECT_EQ(window->Size(), Vector2<int>(640, 480));
    window->MakeCurrent();
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 640, 480}));
    window->resize(200, 100);
    // The resize takes effect through later event processing, so the test waits for the buffer
    // size and then checks that the viewport covers the new size.
    ASSERT_TRUE(testing::WaitUntil([&] { return window->GlBuffer::Size() == Vector2<int>(200, 100); }));
    window->MakeCurrent();
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 200, 100}));
}

TEST(GlWindow, WindowPointsTurnIntoGlPoints) {
    auto window = ShownGlWindow<GlWindow>(320, 480, "points");
    const std::pair<Vector2<int>, Vector2<int>> cases[] = {
        {{0, 0}, {0, 479}}, {{0, 479}, {0, 0}}, {{319, 240}, {319, 239}}, {{5, -1}, {5, 480}}};
    for (const auto& [window_point, gl_point] : cases) EXPECT_EQ(window->WindowToGl(window_point), gl_point);
}

// Draws the shapes over a black view, in window coordinates.
class OverlayWindow : public GlWindow {
public:
    using GlWindow::GlWindow;
    Facet::OverlayShapes shapes;
    Colour line{1, 1, 0, 1};
    // A fill alpha of 0 means the shapes are only outlined.
    Colour fill{0, 0, 1, 0};

protected:
    void paintGL() override {
        GlWindow::paintGL();
        // Ortho2D sets up window coordinates before the overlay is drawn.
        Ortho2D();
        DrawOverlay(shapes, line, fill);
    }
};

// Pixel centres lie on half units: every line below covers whole pixels.
Facet::OverlayShapes AllShapes(bool closed) {
    Facet::OverlayShapes shapes;
    shapes.box_shown = true;
    // The box's edges fall on pixels 10 and 50 across, and 10 and 40 up. The polygon is the square
    // from 70 to 110 by 10 to 50. The circle of radius 20 about x 150 reaches pixel 170 at angle
    // 0.
    shapes.box = Box2f(10.5f, 10.5f, 50.5f, 40.5f);
    shapes.polygon_shown = true;
    for (Vector2f point : {Vector2f(70.5f, 10.5f), Vector2f(110.5f, 10.5f), Vector2f(110.5f, 50.5f),
                           Vector2f(70.5f, 50.5f)})
        shapes.polygon.AddPoint(point, 0);
    // Closing adds the edge from (70.5, 50.5) back to (70.5, 10.5), which is the left side at x
    // 70.
    shapes.polygon.SetClosed(closed);
    shapes.circle_shown = true;
    shapes.circle_radius = 20;
    shapes.circle_centre = Vector2f(150.5f, 30.5f);
    return shapes;
}

// The frame's colour at a GL window pixel (y up), as 0..255 red, green, blue.
Vector3<int> ColourAt(const QImage& frame, int x, int y) {
    // QImage rows run from the top down, so in a 60-pixel-high frame GL row 0 is image row 59.
    const QColor colour = frame.pixelColor(x, frame.height() - 1 - y);
    return {colour.red(), colour.green(), colour.blue()};
}

TEST(GlWindow, TheOverlayOutlinesAndFillsOnlyWithAFillAlpha) {
    auto window = ShownGlWindow<OverlayWindow>(200, 60, "overlay");
    const Vector3<int> black(0, 0, 0), yellow(255, 255, 0), blue(0, 0, 255);
    struct Case {
        const char* name;
        bool closed;
        float fill_alpha;
        Vector3<int> box_inside, circle_inside, polygon_closing_edge;
    };
    const Case cases[] = {
        {"open outlines", false, 0, black, black, black},
        {"closed outlines", true, 0, black, black, yellow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->shapes = AllShapes(c.closed);
        window->fill.alpha = c.fill_alpha;
        // grabFramebuffer paints the widget again, so the shapes and fill set above are in this
        // frame.
        const QImage frame = window->grabFramebuffer();
        testing::SavePicture(frame, String("gl_overlay_") + (c.closed ? "closed" : "open"));
        // The box: its outline on all four sides, its inside.
        for (Vector2<int> edge : {Vector2<int>(10, 25), Vector2<int>(50, 25), Vector2<int>(30, 10), Vector2<int>(30, 40)})
            EXPECT_EQ(ColourAt(frame, edge.x, edge.y), yellow);
        EXPECT_EQ(ColourAt(frame, 30, 25), c.box_inside);
        // The polygon: the three sides of its strip; the fourth only when closed.
        for (Vector2<int> edge : {Vector2<int>(90, 10), Vector2<int>(110, 30), Vector2<int>(90, 50)})
            EXPECT_EQ(ColourAt(frame, edge.x, edge.y), yellow);
        EXPECT_EQ(ColourAt(frame, 70, 30), c.polygon_closing_edge);
        // The polygon's inside stays black in every case, even when it is closed.
        EXPECT_EQ(ColourAt(frame, 90, 30), black);
        // The circle: its vertex at angle 0 and its centre.
        EXPECT_EQ(ColourAt(frame, 170, 30), yellow);
        EXPECT_EQ(ColourAt(frame, 150, 30), c.circle_inside);
        // x 190 is outside the circle's radius.
        EXPECT_EQ(ColourAt(frame, 190, 30), black);
    }

    // Filled: box and circle; a polygon of two points has nothing to fill.
    window->shapes = AllShapes(true);
    // Only two points are kept, so the polygon is a single segment.
    window->shapes.polygon.Clear();
    window->shapes.polygon.AddPoint(Vector2f(70.5f, 10.5f), 0);
    window->shapes.polygon.AddPoint(Vector2f(110.5f, 10.5f), 0);
    window->fill.alpha = 1;
    const QImage filled = window->grabFramebuffer();
    testing::SavePicture(filled, "gl_overlay_filled");
    EXPECT_EQ(ColourAt(filled, 30, 25), blue);
    // The outline is drawn after the fill, so the box's edge pixel is yellow rather than blue.
    EXPECT_EQ(ColourAt(filled, 10, 25), yellow);  // the outline after the fill
    EXPECT_EQ(ColourAt(filled, 150, 30), blue);
    EXPECT_EQ(ColourAt(filled, 170, 30), yellow);
    // The two-point polygon still draws its one segment.
    EXPECT_EQ(ColourAt(filled, 90, 10), yellow);
    EXPECT_EQ(ColourAt(filled, 90, 30), black);
}

TEST(GlWindow, FillingAPolygonOfThreePointsIsUnimplemented) {
    auto window = ShownGlWindow<GlWindow>(64, 64, "unimplemented");
    window->MakeCurrent();
    Facet::OverlayShapes shapes;
    shapes.polygon_shown = true;
    for (Vector2f point : {Vector2f(1, 1), Vector2f(20, 1), Vector2f(20, 20)}) shapes.polygon.AddPoint(point, 0);
    // MessageOf gives an exception's message, or "(no exception)" when none is thrown. Three
    // points with a fill alpha of 0.5 throw.
    EXPECT_EQ(testing::MessageOf([&] { window->DrawOverlay(shapes, Colour::WHITE, Colour(0, 0, 1, 0.5f)); }),
              "Unimplemented");
    // Not again until the outline changes; outlines alone always draw.
    EXPECT_EQ(testing::MessageOf([&] { window->DrawOverlay(shapes, Colour::WHITE, Colour(0, 0, 1, 0.5f)); }),
              "(no exception)");
    shapes.polygon.AddPoint(Vector2f(1, 20), 0);
    EXPECT_EQ(testing::MessageOf([&] { window->DrawOverlay(shapes, Colour::WHITE, Colour(0, 0, 1, 0)); }),
              "(no exception)");
    // The throw leaves no GL error behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The primitives GL's feedback mode reports for the overlay of a circle.
struct Primitives {
    std::vector<int> polygon_sizes;
    std::set<std::pair<float, float>> polygon_vertices;
    int lines = 0;
};
// In feedback mode GL records the primitives instead of drawing them, with GL_2D giving an x and y
// for each vertex. glRenderMode(GL_RENDER) returns how many values were written, or -1 on
// overflow, in which case the loop does not run.
Primitives CircleFeedback(GlWindow& window, float fill_alpha) {
    window.MakeCurrent();
    window.Ortho2D();
    Facet::OverlayShapes shapes;
    shapes.circle_shown = true;
    shapes.circle_radius = 10;
    shapes.circle_centre = Vector2f(32, 32);
    // 8192 floats is far more than the 64 lines (320 values) plus 62 triangles (496 values) need.
    std::vector<GLfloat> buffer(8192);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    window.DrawOverlay(shapes, Colour::WHITE, Colour(1, 0, 0, fill_alpha));
    const int values = glRenderMode(GL_RENDER);
    Primitives found;
    for (int i = 0; i < values;) {
        const int token = static_cast<int>(buffer[static_cast<std::size_t>(i)]);
        if (token == GL_POLYGON_TOKEN) {
            const int n = static_cast<int>(buffer[static_cast<std::size_t>(i) + 1]);
            found.polygon_sizes.push_back(n);
            for (int v = 0; v < n; ++v)
                found.polygon_vertices.emplace(buffer[static_cast<std::size_t>(i + 2 + 2 * v)],
                                               buffer[static_cast<std::size_t>(i + 3 + 2 * v)]);
            // A polygon entry is its token, its vertex count n and 2n coordinates.
            i += 2 + 2 * n;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            ++found.lines;
            // A line entry is its token and two vertices of two floats each: 1 + 4 = 5 values.
            i += 5;
        } else {
            // Any other token stops the parsing, since its length is not known here.
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
    }
    return found;
}

TEST(GlWindow, TheOverlayCircleHas64Sides) {
    auto window = ShownGlWindow<GlWindow>(64, 64, "circle");
    const Primitives outline = CircleFeedback(*window, 0);
    // The outline alone gives 64 line segments and no polygon.
    EXPECT_TRUE(outline.polygon_sizes.empty());
    EXPECT_EQ(outline.lines, 64);
    const Primitives filled = CircleFeedback(*window, 0.5f);
    // Mesa reports the filled polygon as the 62 triangles of its 64 corners.
    EXPECT_EQ(filled.polygon_vertices.size(), 64u);
    int triangles = 0;
    // A polygon of n vertices counts as n - 2 triangles, so one 64-gon or 62 separate triangles
    // both sum to 62.
    for (int size : filled.polygon_sizes) triangles += size - 2;
    EXPECT_EQ(triangles, 62);
    // Filling does not replace the outline: its 64 lines are still drawn.
    EXPECT_EQ(filled.lines, 64);
}

TEST(GlWindow, APlainWindowRendersNoRegion) {
    auto window = ShownGlWindow<OverlayWindow>(64, 64, "region");
    window->shapes.box_shown = true;
    window->shapes.box = Box2f(0.5f, 0.5f, 63.5f, 63.5f);
    window->fill.alpha = 1;
    window->grabFramebuffer();
    window->MakeCurrent();
    glClearColor(0, 1, 0, 1);
    // The base RenderRegion returns false and does not clear, so the pixel keeps the blue of the
    // filled box that grabFramebuffer painted, not the green clear colour.
    EXPECT_FALSE(window->RenderRegion(Box2f(0, 0, 0.5f, 0.5f)));
    std::array<unsigned char, 4> pixel{};
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(pixel, (std::array<unsigned char, 4>{0, 0, 255, 255}));
    // Puts back GL's default clear colour, since it was set in the window's context.
    glClearColor(0, 0, 0, 0);
}

// Counts its steps and goes on for as many as it is given.
class Animated : public GlWindow {
public:
    using GlWindow::GlWindow;
    int steps = 0;
    int steps_wanted = 0;
    // Returning true goes on. With steps_wanted at 3, steps 1 and 2 return true, and step 3
    // returns false and stops the timer.
    bool UpdateAnimation() override { return ++steps < steps_wanted; }
    // Counts only the QTimer children directly under the window.
    int Timers() const { return static_cast<int>(findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly).size()); }
};

TEST(GlWindow, TheAnimationTimerRunsUntilAStepSaysStop) {
    Animated window(Facet::WidgetArguments{nullptr, "animated"});
    const int timers_before = window.Timers();
    window.steps_wanted = 3;
    window.StartAnimation();
    // A second start while the animation runs adds no second timer.
    window.StartAnimation();
    EXPECT_EQ(window.Timers(), timers_before + 1);
    ASSERT_TRUE(testing::WaitUntil([&] { return window.steps >= 3; }));
    // The stopped timer is removed by deferred deletion, so the posted deletions are delivered
    // before the count is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(testing::WaitUntil([&] { return window.Timers() == timers_before; }));
    EXPECT_EQ(window.steps, 3);
    window.steps_wanted = 5;
    // Starting again after a stop makes a new timer, which runs steps 4 and 5.
    window.StartAnimation();
    ASSERT_TRUE(testing::WaitUntil([&] { return window.steps >= 5; }));
}

}  // namespace gl_window_test
}  // namespace
}  // namespace Nelo
