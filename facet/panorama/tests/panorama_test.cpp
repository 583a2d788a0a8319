// The painter panorama view: applying views, scrolling, signals and linking,
// animation, resizing, resources, the wheel and the help text.

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QWheelEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "base/resources.h"
#include "core/errors.h"
#include "core/sectioned_text.h"
#include "facet/panorama/panorama.h"
#include "facet/qt/tests/support/qt_testing.h"

namespace Nelo {
namespace {
namespace panorama_test {

using namespace Facet;
using View = PanoramaBase::View;

// Records scrolls and paints.
class ProbePanorama : public Panorama {
public:
    // The widget is sized to 200 x 100 before it is shown, so the size expectations in the tests
    // start from 200 x 100.
    ProbePanorama() : Panorama(WidgetArguments{}) { resize(200, 100); }
    // Records each displacement and then passes it on to the base, so the tests see exactly what
    // the base was asked to scroll.
    void Scroll(const Vector2<int>& displacement) override {
        scrolls.push_back(displacement);
        Panorama::Scroll(displacement);
    }
    // Counts paints and keeps the last canvas box instead of drawing.
    void DrawCanvas(QPainter*, const Box2f& box) override {
        ++paints;
        last_box = box;
    }
    std::vector<Vector2<int>> scrolls;
    int paints = 0;
    Box2f last_box;
};

// The default view, with only the offset replaced.
View WithOffset(float x, float y) {
    View v;
    v.offset = {x, y};
    return v;
}

// The spies connect when constructed, so they count only emissions from then on.
struct Spies {
    explicit Spies(Panorama& view)
        : both(&view, &Panorama::ViewChanged),
          horizontal(&view, &Panorama::HorizontalViewChanged),
          vertical(&view, &Panorama::VerticalViewChanged) {}
    QSignalSpy both, horizontal, vertical;
};

// Paints that are due, delivered now.
int PaintsAfter(ProbePanorama& view) {
    // The difference is the number of paints delivered by these two rounds of event processing.
    const int before = view.paints;
    QApplication::processEvents();
    QApplication::processEvents();
    return view.paints - before;
}

// From 0.9 to 1.2, the whole-pixel part of x goes from 0 to 1. That gives one scroll of (1, 0).
// The horizontal signal carries offset 1.2 and scale 1. y does not change, so the vertical signal
// stays silent.
TEST(PanoramaViewTest, AnOffsetChangeScrollsByWholePixelsAndSignalsItsAxis) {
    ProbePanorama view;
    ASSERT_TRUE(testing::ShowAt(view, 50, 50));
    view.SetView(WithOffset(0.9f, 0));
    // Clearing here leaves only the second change in the record.
    view.scrolls.clear();
    Spies spies(view);
    view.SetView(WithOffset(1.2f, 0));
    ASSERT_EQ(view.scrolls.size(), 1u);
    EXPECT_EQ(view.scrolls[0], Vector2<int>(1, 0));
    ASSERT_EQ(spies.both.count(), 1);
    EXPECT_EQ(spies.both[0][0].value<Vector2f>(), Vector2f(1.2f, 0));
    ASSERT_EQ(spies.horizontal.count(), 1);
    EXPECT_FLOAT_EQ(spies.horizontal[0][0].toFloat(), 1.2f);
    EXPECT_FLOAT_EQ(spies.horizontal[0][1].toFloat(), 1);
    EXPECT_EQ(spies.vertical.count(), 0);
}

// A rotate-only change still calls Scroll once, with (0, 0). It emits no signal and causes no
// repaint.
TEST(PanoramaViewTest, RotateAloneIsStoredWithoutSignalsOrRepaint) {
    ProbePanorama view;
    ASSERT_TRUE(testing::ShowAt(view, 50, 50));
    // Drains the paints from showing the widget, so only later paints are counted.
    PaintsAfter(view);
    Spies spies(view);
    View v;
    v.rotate = 30;
    view.SetView(v);
    EXPECT_FLOAT_EQ(view.CurrentView().rotate, 30);
    ASSERT_EQ(view.scrolls.size(), 1u);
    EXPECT_EQ(view.scrolls[0], Vector2<int>(0, 0));
    EXPECT_EQ(spies.both.count() + spies.horizontal.count() + spies.vertical.count(), 0);
    EXPECT_EQ(PaintsAfter(view), 0);
}

// The widget is not shown, so this checks only that the constrained view is compared with the
// current one before anything happens.
TEST(PanoramaViewTest, AViewThatConstrainsToTheCurrentOneDoesNothing) {
    ProbePanorama view;
    Spies spies(view);
    View v;
    v.scale = {0.5f, 1.5f};  // keep_aspect makes it (1, 1)
    v.tilt = 20;             // held at 0
    view.SetView(v);
    EXPECT_TRUE(view.scrolls.empty());
    EXPECT_EQ(spies.both.count(), 0);
}

// A scale change does not scroll. It emits all three signals and repaints.
TEST(PanoramaViewTest, AScaleChangeRepaintsTheWholeWidget) {
    ProbePanorama view;
    ASSERT_TRUE(testing::ShowAt(view, 50, 50));
    PaintsAfter(view);
    Spies spies(view);
    View v;
    v.scale = {2, 2};
    view.SetView(v);
    EXPECT_TRUE(view.scrolls.empty());
    EXPECT_EQ(spies.both.count(), 1);
    EXPECT_EQ(spies.horizontal.count(), 1);
    EXPECT_EQ(spies.vertical.count(), 1);
    EXPECT_GE(PaintsAfter(view), 1);
}

// a and b are linked both ways on the horizontal signal, and ViewChanged runs one way, from a to
// b. b takes the new view through the slots without emitting anything, so nothing echoes back to
// a.
TEST(PanoramaViewTest, LinkingSlotsFollowWithoutEchoes) {
    ProbePanorama a, b;
    QObject::connect(&a, &Panorama::HorizontalViewChanged, &b, &Panorama::ChangeHorizontalView);
    QObject::connect(&b, &Panorama::HorizontalViewChanged, &a, &Panorama::ChangeHorizontalView);
    QObject::connect(&a, &Panorama::ViewChanged, &b, &Panorama::ChangeView);
    Spies spies_b(b);
    View v;
    v.offset = {30, 40};
    v.scale = {2, 2};
    a.SetView(v);
    EXPECT_EQ(b.CurrentView().offset, Vector2f(30, 40));
    EXPECT_EQ(b.CurrentView().scale, Vector2f(2, 2));
    EXPECT_EQ(spies_b.both.count() + spies_b.horizontal.count() + spies_b.vertical.count(), 0);

    ProbePanorama c;
    ASSERT_TRUE(testing::ShowAt(c, 50, 50));
    PaintsAfter(c);
    Spies spies_c(c);
    c.ChangeView(c.CurrentView().offset, c.CurrentView().scale);
    EXPECT_EQ(PaintsAfter(c), 0) << "the current offset and scale change nothing";
    // Only y changes here. Keep_aspect would otherwise make the scale equal in x and y, so the (1,
    // 3) shows the slot skips Constrain.
    c.ChangeVerticalView(5, 3);
    EXPECT_EQ(c.CurrentView().offset, Vector2f(0, 5));
    EXPECT_EQ(c.CurrentView().scale, Vector2f(1, 3)) << "no Constrain";
    EXPECT_GE(PaintsAfter(c), 1);
    EXPECT_EQ(spies_c.both.count() + spies_c.horizontal.count() + spies_c.vertical.count(), 0);
}

// Canvas x is (window x - offset x) / scale, so window 20 and 59 become 5 and 24.5. Likewise y 30
// and 39 become 5 and 9.5. The 50 extra pixels at scale 2 are the 25 units added on each side.
TEST(PanoramaViewTest, PaintingCoversTheRectangleAndFiftyPixelsMore) {
    ProbePanorama view;
    view.SetView(View{{10, 20}, {2, 2}});
    ASSERT_TRUE(testing::ShowAt(view, 50, 50));
    PaintsAfter(view);
    view.repaint(QRect(20, 30, 40, 10));
    // Window x 20..59 and y 30..39, in canvas units, 25 units wider each side.
    EXPECT_FLOAT_EQ(view.last_box.min.x, 5 - 25);
    EXPECT_FLOAT_EQ(view.last_box.max.x, 24.5f + 25);
    EXPECT_FLOAT_EQ(view.last_box.min.y, 5 - 25);
    EXPECT_FLOAT_EQ(view.last_box.max.y, 9.5f + 25);
}

// The short animation runs until Animation() returns null and ends exactly on its target.
// FinishAnimation then drops the long animation without applying its target.
TEST(PanoramaViewTest, AnimationsRunOnTheWindowTimerToTheirTarget) {
    ProbePanorama view;
    view.AnimateView(View{{40, -20}, {3, 3}}, 0.05f);
    ASSERT_NE(view.Animation(), nullptr);
    EXPECT_TRUE(testing::WaitUntil([&] { return view.Animation() == nullptr; }));
    EXPECT_EQ(view.CurrentView(), (View{{40, -20}, {3, 3}}));
    view.AnimateView(View{{0, 0}, {1, 1}}, 10);
    view.FinishAnimation();
    EXPECT_EQ(view.Animation(), nullptr);
    EXPECT_EQ(view.CurrentView(), (View{{40, -20}, {3, 3}})) << "the view stays";
}

// Resizes the shown view and waits for its resize event.
bool ResizeShown(Panorama& view, int width, int height) {
    view.resize(width, height);
    return testing::WaitUntil([&] { return view.WindowSize() == Vector2<int>(width, height); });
}

// The resize keeps offset and scale, and cancels the pending animation.
TEST(PanoramaViewTest, AResizeKeepsOffsetAndScaleAndEndsTheAnimation) {
    ProbePanorama view;
    ASSERT_TRUE(testing::ShowAt(view, 50, 50));
    EXPECT_EQ(view.WindowSize(), Vector2<int>(200, 100));
    view.SetView(View{{10, 20}, {2, 2}});
    view.AnimateView(View{{0, 0}, {1, 1}}, 10);
    ASSERT_TRUE(ResizeShown(view, 300, 150));
    EXPECT_EQ(view.WindowSize(), Vector2<int>(300, 150));
    EXPECT_EQ(view.CurrentView(), (View{{10, 20}, {2, 2}}));
    EXPECT_EQ(view.Animation(), nullptr);

    // Keeping the visible width fits the old width into the new one.
    view.keep_visible_width = true;
    // Going from 300 to 600 pixels wide doubles the scale from 2 to 4. The offset goes from 10 to
    // 20, so the left edge stays at canvas (0 - 20) / 4 = -5, as it was at (0 - 10) / 2.
    view.keep_visible_height = true;
    ASSERT_TRUE(ResizeShown(view, 600, 300));
    EXPECT_FLOAT_EQ(view.CurrentView().scale.x, 4);
    EXPECT_FLOAT_EQ(view.CurrentView().offset.x, 20);
}

// Each notch of 120 scales by 2^0.3, or by 2^-0.3 in reverse. Canvas (40, 30) was under the
// pointer in the default view, and after the zoom it still maps back to window (40, 30).
TEST(PanoramaViewTest, TheWheelZoomsAboutThePointer) {
    ProbePanorama view;
    for (const auto& [delta, factor] : {std::pair{120, 0.3}, std::pair{-120, -0.3}}) {
        view.SetView(View());
        QWheelEvent wheel(QPointF(40, 30), QPointF(40, 30), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
        EXPECT_TRUE(wheel.isAccepted());
        EXPECT_NEAR(view.CurrentView().scale.x, std::exp2(factor), 1e-6) << delta;
        const Vector2f under = view.CanvasToWindowExact(Vector2f(40, 30));
        EXPECT_NEAR(under.x, 40, 0.1) << delta;
        EXPECT_NEAR(under.y, 30, 0.1) << delta;
    }
}

// The view's resources hold the same texts as WriteViewResources gives for a default view.
TEST(PanoramaViewTest, ResourcesHoldTheView) {
    ProbePanorama view;
    Resources resources;
    view.GetResources(resources);
    EXPECT_EQ(resources.Text("view.scale"), "1 1");
    EXPECT_EQ(resources.Text("view.offset"), "0 0");
    EXPECT_EQ(resources.Text("view.tilt"), "0");

    Resources three;
    three.SetText("view.offset", "1 2 3");
    three.SetText("view.scale", "0.5 4");
    // "1 2 3" keeps its first two numbers.
    view.SetResources(three);
    // Stored as read: no Constrain.
    EXPECT_EQ(view.CurrentView(), (View{{1, 2}, {0.5f, 4}}));

    Resources one;
    one.SetText("view.offset", "7");
    try {
        view.SetResources(one);
        ADD_FAILURE() << "one number";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Assert failed: sscanf(value,\"%f %f\",&x,&y)==2");
    }
}

// With the window at 200 x 100, offset (10, 20) and scale 2: lx = (0 - 10) / 2 = -5, hy = (100 -
// 20) / 2 = 40, and ox is stored as 10.
TEST(PanoramaViewTest, PanoramaStateKeepsTheVisibleAreaOrTheOffsetAndScale) {
    ProbePanorama view;
    ASSERT_TRUE(testing::ShowAt(view, 50, 50));
    view.SetView(View{{10, 20}, {2, 2}});
    Resources resources;
    WritePanoramaState(view, resources, "state");
    EXPECT_EQ(resources.Text("state->lx"), "-5");
    EXPECT_EQ(resources.Text("state->hy"), "40");
    EXPECT_EQ(resources.Text("state->ox"), "10");

    // Without both keep flags: offset and scale, a missing one kept.
    ProbePanorama other;
    other.SetView(View{{0, 0}, {3, 3}});
    Resources partial;
    partial.SetFloat("state->ox", 11);
    partial.SetFloat("state->sy", 5);
    other.AnimateView(View(), 10);
    // Reading ends the animation. ox and sy replace their fields, while offset y 0 and scale x 3
    // stay.
    ReadPanoramaState(other, partial, "state");
    EXPECT_EQ(other.Animation(), nullptr);
    EXPECT_EQ(other.CurrentView(), (View{{11, 0}, {3, 5}}));

    // With both: the saved area is fitted, here twice as wide as the window.
    ProbePanorama kept;
    ASSERT_TRUE(testing::ShowAt(kept, 50, 50));
    kept.keep_visible_width = kept.keep_visible_height = true;
    Resources area;
    area.SetFloat("state->lx", 0);
    area.SetFloat("state->ly", 0);
    area.SetFloat("state->hx", 400);
    area.SetFloat("state->hy", 200);
    // Fitting 400 x 200 canvas units into a 200 x 100 window gives scale 0.5, with offset 0.
    ReadPanoramaState(kept, area, "state");
    EXPECT_EQ(kept.CurrentView(), (View{{0, 0}, {0.5f, 0.5f}}));
}

// BeginDrag and ZoomDrag set a drag total of (20, 0). The Alt-middle press begins a new drag,
// which resets the total to (0, 0). The press event is not kept.
TEST(PanoramaViewTest, AltMiddleAnchorsADragButStartsNone) {
    ProbePanorama view;
    view.BeginDrag({0, 0});
    view.ZoomDrag({0, 0}, {20, 0});
    ASSERT_EQ(view.DragTotal(), Vector2<int>(20, 0));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 40), QPointF(30, 40), Qt::MiddleButton,
                      Qt::MiddleButton, Qt::AltModifier);
    QApplication::sendEvent(&view, &press);
    EXPECT_EQ(view.DragTotal(), Vector2<int>(0, 0)) << "a new drag was begun";
    EXPECT_EQ(view.PressEvent(), nullptr);
}

// The helpers draw into a picture of 20 x 20 white pixels.
QImage Drawn(const std::function<void(QPainter&)>& draw) {
    // RGB32 has no alpha, so any pixel not drawn stays plain white.
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    draw(painter);
    painter.end();
    return picture;
}

// With offset (1, 2) and scale 1, canvas (1, 1) lands on window (2, 3) and canvas (5, 6) on (6,
// 8).
TEST(PanoramaViewTest, DrawingHelpersPlaceCanvasBoxesAndPictures) {
    ProbePanorama view;
    view.SetView(View{{1, 2}, {1, 1}});
    const QColor black(Qt::black), white(Qt::white);
    const QImage outline = Drawn([&](QPainter& p) { view.DrawBoxOutline(&p, PanoramaMarker{true, {1, 1}, {5, 6}}); });
    // Window corners (2, 3) and (6, 8), both drawn.
    for (const QPoint corner : {QPoint(2, 3), QPoint(6, 3), QPoint(2, 8), QPoint(6, 8), QPoint(4, 3)})
        EXPECT_EQ(outline.pixelColor(corner), black) << corner.x() << ", " << corner.y();
    for (const QPoint outside : {QPoint(7, 8), QPoint(6, 9), QPoint(4, 5), QPoint(1, 3)})
        EXPECT_EQ(outline.pixelColor(outside), white) << outside.x() << ", " << outside.y();
    // A marker whose first field is false draws nothing.
    const QImage hidden = Drawn([&](QPainter& p) { view.DrawBoxOutline(&p, PanoramaMarker{false, {1, 1}, {5, 6}}); });
    EXPECT_EQ(hidden.pixelColor(2, 3), white);

    QPixmap pixmap(2, 2);
    {
        QPainter p(&pixmap);
        p.fillRect(0, 0, 1, 1, Qt::red);
        p.fillRect(1, 0, 1, 1, Qt::green);
        p.fillRect(0, 1, 1, 1, Qt::blue);
        p.fillRect(1, 1, 1, 1, Qt::yellow);
    }
    const QImage stretched = Drawn([&](QPainter& p) { view.DrawPixmap(&p, pixmap, {3, 4}, {7, 8}); });
    // From window (4, 6) to (8, 10): each pixmap pixel covers 2 x 2.
    EXPECT_EQ(stretched.pixelColor(4, 6), QColor(Qt::red));
    EXPECT_EQ(stretched.pixelColor(7, 6), QColor(Qt::green));
    EXPECT_EQ(stretched.pixelColor(4, 9), QColor(Qt::blue));
    EXPECT_EQ(stretched.pixelColor(7, 9), QColor(Qt::yellow));
    // The far corner (8, 10) stays white, so the drawn area ends before the mapped maximum.
    EXPECT_EQ(stretched.pixelColor(8, 10), white);
    EXPECT_EQ(stretched.pixelColor(3, 5), white);
}

// Shade i is (30i, 100, 200), so every ring can be told apart. The outline covers pixels 2..13 by
// 2..11, and (14, 12) stays white. Top and left take shades[5] then shades[4]. Right and bottom
// take shades[1] then shades[2]. The fill is shades[3].
TEST(PanoramaViewTest, ABevelHasAnOutlineLitAndShadedRingsAndAFill) {
    ProbePanorama view;
    QColor shades[7];
    for (int i = 0; i < 7; ++i) shades[i] = QColor(30 * i, 100, 200);
    const QImage bevel = Drawn([&](QPainter& p) { view.DrawBevel(&p, shades, {2, 2}, {14, 12}, 0, 2, true); });
    EXPECT_EQ(bevel.pixelColor(2, 2), QColor(Qt::black));
    EXPECT_EQ(bevel.pixelColor(13, 11), QColor(Qt::black));
    EXPECT_EQ(bevel.pixelColor(14, 12), QColor(Qt::white));
    EXPECT_EQ(bevel.pixelColor(6, 3), shades[5]) << "outer ring, top";
    EXPECT_EQ(bevel.pixelColor(3, 6), shades[5]) << "outer ring, left";
    EXPECT_EQ(bevel.pixelColor(6, 4), shades[4]) << "inner ring, top";
    EXPECT_EQ(bevel.pixelColor(12, 6), shades[1]) << "outer ring, right";
    EXPECT_EQ(bevel.pixelColor(6, 10), shades[1]) << "outer ring, bottom";
    EXPECT_EQ(bevel.pixelColor(6, 9), shades[2]) << "inner ring, bottom";
    EXPECT_EQ(bevel.pixelColor(7, 7), shades[3]) << "fill";
}

TEST(PanoramaViewTest, HelpTellsTheNavigation) {
    ProbePanorama view;
    SectionedText text;
    view.AddHelp(text);
    String all;
    // Flattens section names, entry names and lines into one string, each followed by '|'. This
    // lets whole pieces be searched together with their separators.
    for (const SectionedText::Section* section : text.Sections()) {
        all += section->name + "|";
        for (const SectionedText::Entry* entry : section->entries) {
            all += entry->name + "|";
            for (const String* line : entry->texts) all += *line + "|";
        }
    }
    EXPECT_NE(all.find("7View|"), String::npos) << all;
    EXPECT_NE(all.find("navigate panorama"), String::npos);
    EXPECT_NE(all.find("<code>[RIGHT]</code>[S][S]zoom"), String::npos);
}

}  // namespace panorama_test
}  // namespace
}  // namespace Nelo
