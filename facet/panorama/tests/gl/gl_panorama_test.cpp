// The GL panorama view: applying views and linking, pending boxes, the draw
// context of a paint with its culler, region rendering, saved state, and
// pictures of a grid flat, spun and tilted, and as a poster.

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include "base/resources.h"
#include "core/errors.h"
#include "core/sectioned_text.h"
#include "core/tests/scratch_directory.h"
#include "facet/glview/tests/support/gl_window_testing.h"
#include "facet/panorama/culler.h"
#include "facet/panorama/gl_panorama.h"
#include "image/image.h"

#include <GL/gl.h>

namespace Nelo {
namespace {

using namespace Facet;
using View = PanoramaBase::View;
using testing::ShownGlWindow;

// The grid tests below work out their expected pixels from this step.
constexpr int GRID_STEP = 10;  // canvas units between grid lines
// Lines run from -200 to 200 canvas units, beyond the visible canvas of every view these tests
// set.
constexpr int GRID_REACH = 200;

// Draws grid lines every 10 canvas units in white on black, and counts.
class GridPanorama : public GlPanorama {
public:
    using GlPanorama::GlPanorama;
    // Records each call and the box it was given, so the tests can count paints and check the box
    // the panorama asked for; the box does not limit what is drawn.
    void DrawCanvas(const Box2f& box) override {
        ++draws;
        last_box = box;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        glBegin(GL_LINES);
        // Multiples of 10 from -200 to 200: 41 vertical and 41 horizontal lines.
        for (int i = -GRID_REACH; i <= GRID_REACH; i += GRID_STEP) {
            glVertex2f(float(i), -GRID_REACH);
            glVertex2f(float(i), GRID_REACH);
            glVertex2f(-GRID_REACH, float(i));
            glVertex2f(GRID_REACH, float(i));
        }
        glEnd();
    }
    int draws = 0;
    Box2f last_box;
};

struct Spies {
    // The spies attach here, so only signals emitted after construction are counted.
    explicit Spies(GlPanorama& view)
        : both(&view, &GlPanorama::ViewChanged),
          horizontal(&view, &GlPanorama::HorizontalViewChanged),
          vertical(&view, &GlPanorama::VerticalViewChanged) {}
    int Total() const { return int(both.count() + horizontal.count() + vertical.count()); }
    QSignalSpy both, horizontal, vertical;
};

// Counts the DrawCanvas calls made while pending events are processed twice.
int DrawsAfter(GridPanorama& view) {
    const int before = view.draws;
    QApplication::processEvents();
    QApplication::processEvents();
    return view.draws - before;
}

TEST(GlPanoramaTest, SetViewRepaintsAndSignalsWhatChanged) {
    auto view = ShownGlWindow<GridPanorama>(200, 100, "gl_panorama_set_view");
    EXPECT_TRUE(view->FlipY());
    // Drains the paints left from showing, so later counts see only this test's repaints.
    DrawsAfter(*view);
    Spies spies(*view);
    View v = view->CurrentView();
    // offset.x belongs to the horizontal pair, so ViewChanged and HorizontalViewChanged fire and
    // VerticalViewChanged does not.
    v.offset.x = 1.2f;
    view->SetView(v);
    EXPECT_EQ(spies.both.count(), 1);
    EXPECT_EQ(spies.horizontal.count(), 1);
    EXPECT_EQ(spies.vertical.count(), 0);
    EXPECT_GE(DrawsAfter(*view), 1);

    // The signals follow only offset and scale changes, so a spin repaints without signalling.
    v.rotate = 30;
    view->SetView(v);
    EXPECT_EQ(spies.Total(), 2) << "rotate alone emits nothing";
    EXPECT_GE(DrawsAfter(*view), 1) << "but repaints";

    v.tilt = 15;  // held at 0: the view stays the same
    view->SetView(v);
    // After Constrain the view equals the stored one, and an unchanged view schedules no repaint.
    EXPECT_EQ(DrawsAfter(*view), 0);

    // Offset and scale equal to the current ones change nothing and so paint nothing.
    view->ChangeView(view->CurrentView().offset, view->CurrentView().scale);
    EXPECT_EQ(DrawsAfter(*view), 0);
    // The horizontal slot writes offset.x and scale.x as given, leaves y alone and emits nothing,
    // so the signal total stays at 2.
    view->ChangeHorizontalView(7, 3);
    EXPECT_EQ(view->CurrentView().offset, Vector2f(7, 0));
    EXPECT_EQ(view->CurrentView().scale, Vector2f(3, 1)) << "no Constrain";
    EXPECT_GE(DrawsAfter(*view), 1);
    EXPECT_EQ(spies.Total(), 2);
}

TEST(GlPanoramaTest, LinkedViewsFollowWithoutEchoes) {
    GlPanorama a(WidgetArguments{nullptr, "a"}), b(WidgetArguments{nullptr, "b"});
    // Each view feeds the other's vertical changes; because the slots emit no signal, a change
    // does not travel back and forth between them.
    QObject::connect(&a, &GlPanorama::VerticalViewChanged, &b, &GlPanorama::ChangeVerticalView);
    QObject::connect(&b, &GlPanorama::VerticalViewChanged, &a, &GlPanorama::ChangeVerticalView);
    Spies spies_b(b);
    View v;
    v.offset = {4, 9};
    a.SetView(v);
    // Only offset.y reaches b; a's offset x of 4 stays with a.
    EXPECT_EQ(b.CurrentView().offset, Vector2f(0, 9));
    EXPECT_EQ(spies_b.Total(), 0);
}

TEST(GlPanoramaTest, AHiddenWindowKeepsTheBoxUntilItIsShown) {
    GridPanorama view(WidgetArguments{nullptr, "gl_panorama_pending"});
    view.resize(200, 100);
    // While the window is hidden the box is kept rather than applied, and it is later applied
    // without animation even though animate was asked for here.
    view.ShowBox(Box2f(0, 0, 10, 10), true);
    EXPECT_TRUE(view.HasPendingBox());
    EXPECT_EQ(view.CurrentView(), View());
    ASSERT_TRUE(testing::ShowAt(view, 60, 60));
    ASSERT_TRUE(testing::WaitUntil([&] { return !view.HasPendingBox() && view.draws > 0; }));
    // Shown without animation: the box's top edge at the window's top.
    EXPECT_EQ(view.Animation(), nullptr);
    // The 10 by 10 box in 200 by 100: scale 10 fills the height, offset x 50 centres the 100 pixel
    // wide box, and offset y 100 puts canvas y 10 at window row 0 with y flipped.
    EXPECT_EQ(view.CurrentView(), (View{{50, 100}, {10, 10}}));
}

TEST(GlPanoramaTest, RestoringAnOffsetDropsThePendingBox) {
    GridPanorama view(WidgetArguments{nullptr, "gl_panorama_dropped"});
    view.resize(200, 100);
    view.ShowBox(Box2f(0, 0, 10, 10), false);
    Resources resources;
    resources.SetText("view.offset", "3 4");
    // A restored offset replaces the waiting box; the scale, absent from the resources, stays 1.
    view.SetResources(resources);
    EXPECT_FALSE(view.HasPendingBox());
    ASSERT_TRUE(testing::ShowAt(view, 60, 60));
    ASSERT_TRUE(testing::WaitUntil([&] { return view.draws > 0; }));
    EXPECT_EQ(view.CurrentView().offset, Vector2f(3, 4));
    EXPECT_EQ(view.CurrentView().scale, Vector2f(1, 1));
}

TEST(GlPanoramaTest, ThePaintsCullerCoversTheRenderRegion) {
    auto view = ShownGlWindow<GridPanorama>(200, 100, "gl_panorama_culler");
    view->SetView(View{{100, 50}, {2, 2}});
    view->MakeCurrent();
    struct Case {
        const char* name;
        Box2f region;
        Box2f rect;
    };
    // The flat view shows canvas x -50..50 and y -25..25 (y up); the far cut is 0.
    const Case cases[] = {
        {"whole window, grown by half on each side", Box2f(0, 0, 1, 1), Box2f(-100, -50, 100, 50)},
        {"upper right quarter", Box2f(0.5f, 0.5f, 1, 1), Box2f(-25, -12.5f, 75, 37.5f)},
        {"empty region: the point under (0, h)", Box2f(0, 0, 1, -1), Box2f(-50, -25, -50, -25)},
    };
    // Whole window: canvas -50..50 by -25..25 grows by 50 and 25 on each side. Upper right
    // quarter: canvas 0..50 by 0..25 grows by 25 and 12.5. Empty region: window (0, 100) maps to
    // ((0 - 100) / 2, (50 - 100) / 2) = (-50, -25).
    for (const Case& c : cases) {
        view->SetRegion(c.region, 1);
        GlDrawContext context(200, 100);
        // PrepareDrawContext puts a Culler in the context as an owned user object, so it goes with
        // the context after each case.
        view->PrepareDrawContext(context);
        auto* culler = dynamic_cast<Culler*>(context.user_object.Raw());
        ASSERT_NE(culler, nullptr) << c.name;
        EXPECT_TRUE(context.user_object.Owned());
        const Box2f rect = culler->Rect();
        EXPECT_NEAR(rect.min.x, c.rect.min.x, 1e-3) << c.name;
        EXPECT_NEAR(rect.min.y, c.rect.min.y, 1e-3) << c.name;
        EXPECT_NEAR(rect.max.x, c.rect.max.x, 1e-3) << c.name;
        EXPECT_NEAR(rect.max.y, c.rect.max.y, 1e-3) << c.name;
        // Window pixels per canvas unit across the visible box.
        EXPECT_FLOAT_EQ(context.scale, 2) << c.name;
    }
    EXPECT_EQ(view->FarCut(), 0);
    view->ResetRegion();
    EXPECT_EQ(view->Region(), Box2f(0, 0, 1, 1));
    // Tile 1, 2 covers x 0.25..0.5 and y 0.5..0.75, and Scale reports 8, four times the view's 2.
    view->SetTile(1, 2, 4, 4, 4);
    EXPECT_EQ(view->Region(), Box2f(0.25f, 0.5f, 0.5f, 0.75f));
    EXPECT_EQ(view->Scale(), Vector2f(8, 8));
    EXPECT_FLOAT_EQ(view->VerticalScale(), 8);
}

TEST(GlPanoramaTest, DrawingWithoutACullerFails) {
    GlPanorama view(WidgetArguments{nullptr, "gl_panorama_no_culler"});
    GlDrawContext context(10, 10);
    try {
        // Draw needs the Culler that PrepareDrawContext puts in the context; this bare context has
        // none, and the dereference raises.
        view.Draw(context);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Tried to dereference NULL pointer");
    }
}

TEST(GlPanoramaTest, RenderRegionLoadsTheOrthoRegionTimesTheCanvasMatrix) {
    auto view = ShownGlWindow<GridPanorama>(200, 100, "gl_panorama_region");
    view->SetView(View{{10, 20}, {2, 2}});
    view->MakeCurrent();
    struct Case {
        Box2f region;
        float left, right, bottom, top;
    };
    const Case cases[] = {
        {Box2f(0, 0, 1, 1), 0, 200, 100, 0},
        {Box2f(0.25f, 0.5f, 0.5f, 0.75f), 50, 100, 50, 25},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(view->RenderRegion(c.region));
        float loaded[16];
        glGetFloatv(GL_PROJECTION_MATRIX, loaded);
        // glOrtho in the row-vector form, after the canvas-to-window matrix.
        const float l = c.left, r = c.right, b = c.bottom, t = c.top;
        // Row-vector glOrtho with near -1 and far 1. In the second case region x 0.25..0.5 of 200
        // gives 50..100, and y 0.5..0.75, counted up from the bottom of 100 rows, gives bottom 50
        // and top 25.
        const Matrix ortho(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0, -(r + l) / (r - l),
                           -(t + b) / (t - b), 0, 1);
        const Matrix expected = view->CanvasToWindowMatrix() * ortho;
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(loaded[i], expected.getValue()[i], 1e-5) << i;
        float modelview[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        // The modelview stays the identity: the whole mapping is in the projection.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(modelview[i], i % 5 == 0 ? 1 : 0) << i;
        // With offset (10, 20) and scale 2: x (0 - 10) / 2 = -5 to (200 - 10) / 2 = 95, and y (20
        // - 100) / 2 = -40 to 20 / 2 = 10, whatever the region.
        EXPECT_EQ(view->last_box, Box2f(-5, -40, 95, 10)) << "the whole visible canvas";
    }
}

TEST(GlPanoramaTest, AnOverflowingCanvasMatrixIsRefusedAndThePaintCarriesOn) {
    auto view = ShownGlWindow<GridPanorama>(200, 100, "gl_panorama_overflow");
    // ChangeView skips Constrain, so the NaN offset reaches the canvas matrix.
    view->ChangeView(Vector2f(std::nanf(""), 0), Vector2f(1, 1));
    view->MakeCurrent();
    try {
        view->RenderRegion(Box2f(0, 0, 1, 1));
        ADD_FAILURE() << "a NaN offset";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "GL matrix overflow");
    }
    // The paint reports the error and ends; the culler goes with the context.
    const int draws = view->draws;
    // With the NaN still in place the paint stops before DrawCanvas, and the count is unchanged.
    view->grabFramebuffer();
    EXPECT_EQ(view->draws, draws);
    view->ChangeView(Vector2f(0, 0), Vector2f(1, 1));
    // Once the offset is finite again, painting resumes with one more DrawCanvas.
    view->grabFramebuffer();
    EXPECT_EQ(view->draws, draws + 1);
}

TEST(GlPanoramaTest, ResourcesHoldTheViewAndThePanoramaState) {
    auto view = ShownGlWindow<GridPanorama>(200, 100, "gl_panorama_resources");
    // Offset (20, 80), scale 2, rotate 10, tilt -30, field of view 5, height 0.5.
    view->SetView(View{{20, 80}, {2, 2}, 10, -30, 5, 0.5f});
    Resources resources;
    view->GetResources(resources);
    EXPECT_EQ(resources.Text("view.offset"), "20 80");
    EXPECT_EQ(resources.Text("view.field_of_view"), "5");
    Resources* state = nullptr;
    ASSERT_TRUE(resources.GetResources("panorama", state));
    const char* keys[] = {"lx", "ly", "hx", "hy", "sx", "sy", "ox", "oy", "rotate", "tilt", "height"};
    ASSERT_EQ(state->Entries().Number(), std::size(keys));
    for (std::size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(state->Entries()[i]->key, keys[i]);
    // lx = (0 - 20) / 2 = -10 and, with y flipped, hy = (80 - 100) / 2 = -10.
    EXPECT_EQ(resources.Text("panorama->lx"), "-10");
    EXPECT_EQ(resources.Text("panorama->hy"), "-10");
    EXPECT_EQ(resources.Text("panorama->tilt"), "-30");

    // "->sx" to "->oy" are not read; without "->lx" nothing is.
    auto other = ShownGlWindow<GridPanorama>(200, 100, "gl_panorama_restored");
    Resources without_corner;
    without_corner.SetFloat("panorama->ly", 3);
    without_corner.SetFloat("panorama->rotate", 45);
    // Without "->lx" the reader applies nothing, not even the rotate entry.
    ReadPanoramaState(*other, without_corner, "panorama");
    EXPECT_EQ(other->CurrentView(), View());
    Resources saved;
    saved.SetFloat("panorama->lx", 0);
    saved.SetFloat("panorama->ly", 50);
    saved.SetFloat("panorama->hx", 100);
    saved.SetFloat("panorama->hy", 0);
    saved.SetFloat("panorama->sx", 77);
    saved.SetFloat("panorama->ox", 77);
    saved.SetFloat("panorama->rotate", 45);
    // The box 0..100 by 0..50 takes scale 2 on both axes in 200 by 100, and offset y 2 × 50 = 100
    // puts its top at row 0; the 77s are ignored and rotate 45 is applied.
    ReadPanoramaState(*other, saved, "panorama");
    // The box (0, 0)-(100, 50) fills the window; its top edge at the top.
    EXPECT_EQ(other->CurrentView(), (View{{0, 100}, {2, 2}, 45}));
}

TEST(GlPanoramaTest, HelpTellsTheNavigation) {
    GlPanorama view(WidgetArguments{nullptr, "gl_panorama_help"});
    SectionedText text;
    view.AddHelp(text);
    String all;
    for (const SectionedText::Section* section : text.Sections()) {
        all += section->name + "|";
        for (const SectionedText::Entry* entry : section->entries) {
            all += entry->name + "|";
            for (const String* line : entry->texts) all += *line + "|";
        }
    }
    // Both the section name and the markup of the entry must appear in the flattened text exactly
    // as written.
    EXPECT_NE(all.find("7View|"), String::npos) << all;
    EXPECT_NE(all.find("[SHIFT][HS][MIDDLE]</code>[S][S]drop"), String::npos) << all;
}

// Whether the picture holds a grid pixel within one pixel of the point.
bool GridNear(const QImage& picture, const Vector2f& point) {
    // Rounds to the nearest pixel and searches 3 by 3 around it, so a projection off by less than
    // a pixel still finds its line; red above 128 counts as white.
    const int x = int(std::lround(point.x)), y = int(std::lround(point.y));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (picture.valid(x + dx, y + dy) && qRed(picture.pixel(x + dx, y + dy)) > 128) return true;
    return false;
}

TEST(GlPanoramaTest, GridCrossingsLieWhereTheViewProjectsThem) {
    struct Case {
        const char* name;
        View view;
    };
    // The numpy reference checks ProjectToWindow for these views.
    const Case cases[] = {
        {"gl_panorama_grid_flat", View{{160, 120}, {4, 4}}},
        {"gl_panorama_grid_spun", View{{160, 120}, {4, 4}, 30}},
        {"gl_panorama_grid_tilted", View{{160, 120}, {4, 4}, 0, -45}},
    };
    auto view = ShownGlWindow<GridPanorama>(320, 240, "gl_panorama_grid");
    for (const Case& c : cases) {
        view->SetView(c.view);
        // Constrain leaves each of these views unchanged, so the picture shows exactly the view
        // that ProjectToWindow uses.
        ASSERT_EQ(view->CurrentView(), c.view);
        const QImage picture = view->grabFramebuffer();
        testing::SavePicture(picture, c.name);
        int crossings = 0;
        for (int gx = -30; gx <= 30; gx += GRID_STEP) {
            for (int gy = -30; gy <= 30; gy += GRID_STEP) {
                const Vector2f at = view->ProjectToWindow(Vector2f(float(gx), float(gy)));
                // Crossings within 2 pixels of the edges of the 320 by 240 picture are skipped.
                if (at.x < 2 || at.y < 2 || at.x > 317 || at.y > 237) continue;
                ++crossings;
                EXPECT_TRUE(GridNear(picture, at)) << c.name << " crossing " << gx << ", " << gy;
                // The middle of the cell beside it is dark.
                const Vector2f cell = view->ProjectToWindow(Vector2f(gx + 5.0f, gy + 5.0f));
                const int cx = int(std::lround(cell.x)), cy = int(std::lround(cell.y));
                if (picture.valid(cx, cy)) {
                    EXPECT_LT(qRed(picture.pixel(cx, cy)), 64) << c.name << " cell " << gx << ", " << gy;
                }
            }
        }
        // At least 20 of the 49 crossings in -30..30 must fall inside the picture, so a view that
        // projects nearly all of them off the picture fails.
        EXPECT_GE(crossings, 20) << c.name;
    }
}

TEST(GlPanoramaTest, APosterContinuesTheGridAcrossTileEdges) {
    testing::ScratchDirectory scratch;
    testing::CurrentDirectoryChange directory(scratch.Path());
    auto view = ShownGlWindow<GridPanorama>(120, 80, "gl_panorama_poster");
    // No grid line on a tile edge, where it could fall between two tiles.
    view->SetView(View{{63, 43}, {2, 2}});
    // The print key writes image.tif, four times the window, into the current directory, the
    // scratch directory set above.
    QTest::keyClick(view.get(), Qt::Key_Print);
    const Image poster("image.tif", nullptr, nullptr);
    ASSERT_EQ(poster.Size(), Vector2<int>(480, 320));
    // Rows counted from the bottom, as the image keeps them.
    const auto bright = [&](int x, int y) { return poster.PixelAddress(Vector2<int>(x, y))[0] > 128; };
    // Vertical lines at canvas x = 10 k: window x 63 + 20 k, poster x four
    // times that; each runs through the tile edges at rows 80, 160 and 240.
    for (int k = -2; k <= 2; ++k) {
        // For example, k = -2 gives window x 23 and poster x 92.
        const int x = 4 * (63 + 20 * k);
        for (int y : {0, 78, 79, 80, 81, 158, 159, 160, 161, 238, 239, 240, 241, 319})
            EXPECT_TRUE(bright(x - 1, y) || bright(x, y) || bright(x + 1, y)) << "line " << k << ", row " << y;
    }
    // Horizontal lines at canvas y = 10 k: window y 43 - 20 k from the top,
    // through the tile edges at columns 120, 240 and 360.
    for (int k = -1; k <= 1; ++k) {
        // Image rows count from the bottom: for k = 0, window row 43 becomes poster row 319 - 172
        // = 147.
        const int y = 319 - 4 * (43 - 20 * k);
        for (int x : {0, 118, 119, 120, 121, 238, 239, 240, 241, 358, 359, 360, 361, 479})
            EXPECT_TRUE(bright(x, y - 1) || bright(x, y) || bright(x, y + 1)) << "line " << k << ", column " << x;
    }
    // Between the lines the poster is dark.
    EXPECT_FALSE(bright(4 * 73, 319 - 4 * 33));
}

}  // namespace
}  // namespace Nelo
