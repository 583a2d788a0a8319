// The panorama view state: mappings, constraints, box fitting, navigation
// steps and the view animation on the frozen program clock.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/clock.h"
#include "facet/panorama/panorama_base.h"
#include "facet/panorama/tests/support/recording_panorama.h"

namespace Nelo {
namespace {
namespace panorama_base_test {

using namespace Facet;
using View = PanoramaBase::View;
using Limit = PanoramaBase::Limit;
using testing::RecordingPanorama;

// LARGEST and LOWEST fill the unused side of a Limit pair in the cases below; as those cases show,
// {LARGEST, 4} bounds only from above and {2, LOWEST} only from below.
constexpr float LARGEST = std::numeric_limits<float>::max();
constexpr float LOWEST = std::numeric_limits<float>::lowest();

// Compares all eight View fields within 1e-4, in the order offset, scale, rotate, tilt, field of
// view, height; the failure message gives the case name and that field's index.
void ExpectView(const View& actual, const View& expected, const char* name) {
    const float a[8] = {actual.offset.x, actual.offset.y, actual.scale.x, actual.scale.y,
                        actual.rotate,   actual.tilt,     actual.field_of_view, actual.height};
    const float e[8] = {expected.offset.x, expected.offset.y, expected.scale.x, expected.scale.y,
                        expected.rotate,   expected.tilt,     expected.field_of_view, expected.height};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(a[i], e[i], 1e-4) << name << ", field " << i;
}

// Field of view and height keep the View defaults.
View MakeView(Vector2f offset, Vector2f scale, float rotate = 0, float tilt = 0) {
    View v;
    v.offset = offset;
    v.scale = scale;
    v.rotate = rotate;
    v.tilt = tilt;
    return v;
}

// The flat mapping is window = floor(offset + scale × canvas), with y negated under flip_y, then
// shift added; e.g. offset (10, 20), scale (2, 4), canvas (1.75, -1.5) gives floor(13.5, 14) =
// (13, 14), and flipped 20 + 6 = 26.
TEST(PanoramaMappingTest, TheFlatMappingRoundsTowardsMinusInfinity) {
    struct Case {
        const char* name;
        View view;
        bool flip_y;
        Vector2f canvas;
        Vector2<int> shift;
        Vector2<int> window;
    };
    const Case cases[] = {
        {"initial view is the identity", View(), false, {3, 7}, {0, 0}, {3, 7}},
        {"-0.5 rounds to -1", View(), false, {-0.5f, 0.5f}, {0, 0}, {-1, 0}},
        {"flip_y puts canvas y 1 at window y -1", View(), true, {0, 1}, {0, 0}, {0, -1}},
        {"offset and scale", MakeView({10, 20}, {2, 4}), false, {1.75f, -1.5f}, {0, 0}, {13, 14}},
        {"flip_y with offset and scale", MakeView({10, 20}, {2, 4}), true, {1.75f, -1.5f}, {0, 0}, {13, 26}},
        {"shift added after rounding", MakeView({0.5f, 0.5f}, {1, 1}), false, {0.25f, 0.25f}, {5, -5}, {5, -5}},
    };
    for (const Case& c : cases) {
        RecordingPanorama panorama;
        panorama.SetFlipY(c.flip_y);
        panorama.Store(c.view);
        EXPECT_EQ(panorama.CanvasToWindow(c.canvas, c.shift), c.window) << c.name;
    }
}

// Inverse of the flat mapping: (14 - 10) / 2 = 2 and (28 - 20) / 4 = 2, or (20 - 28) / 4 = -2
// flipped; OffsetFor puts canvas (2, 3) at window (100, 50), giving 100 - 2 × 2 = 96 and 50 ∓ 4 ×
// 3.
TEST(PanoramaMappingTest, WindowToCanvasAndOffsetForInvertTheFlatMapping) {
    for (const bool flip : {false, true}) {
        RecordingPanorama panorama;
        panorama.SetFlipY(flip);
        panorama.Store(MakeView({10, 20}, {2, 4}));
        const Vector2f canvas = panorama.WindowToCanvas(Vector2<int>(14, 28));
        EXPECT_FLOAT_EQ(canvas.x, 2) << flip;
        EXPECT_FLOAT_EQ(canvas.y, flip ? -2 : 2) << flip;
        EXPECT_EQ(panorama.CanvasToWindowExact(canvas), Vector2f(14, 28)) << flip;
        const Vector2f offset = panorama.OffsetFor(Vector2f(2, 3), Vector2<int>(100, 50));
        EXPECT_EQ(offset, Vector2f(96, flip ? 62 : 38)) << flip;
        // An integer canvas point goes through the float mapping.
        EXPECT_EQ(panorama.CanvasToWindow(Vector2<int>(1, 1)), Vector2<int>(12, flip ? 16 : 24)) << flip;
    }
}

// The window size matters here because the matrix path works about the window centre; with rotate
// and tilt at zero it must give the same points as the flat mapping to within 1e-4.
TEST(PanoramaMappingTest, TheMatrixMatchesTheFlatMappingWithoutSpinOrTilt) {
    for (const bool flip : {false, true}) {
        RecordingPanorama panorama(Vector2<int>(200, 100));
        panorama.SetFlipY(flip);
        panorama.Store(MakeView({10, 20}, {2, 4}));
        for (const Vector2f canvas : {Vector2f(0, 0), Vector2f(3, -5), Vector2f(-7.5f, 11)}) {
            const Vector2f expected = panorama.CanvasToWindowExact(canvas);
            const Vector2f projected = panorama.ProjectToWindow(canvas);
            EXPECT_NEAR(projected.x, expected.x, 1e-4) << flip;
            EXPECT_NEAR(projected.y, expected.y, 1e-4) << flip;
        }
    }
}

// With identity offset and scale and a 200 × 100 window, canvas (100, 50) sits at the centre; a
// 90-degree spin takes (110, 50), 10 pixels right, to 10 pixels below on screen.
TEST(PanoramaMappingTest, ASpinTurnsThePictureClockwiseAboutTheWindowCentre) {
    RecordingPanorama panorama(Vector2<int>(200, 100));
    panorama.Store(MakeView({0, 0}, {1, 1}, 90));
    // The centre stays; a point right of it goes below it on screen.
    const Vector2f centre = panorama.ProjectToWindow(Vector2f(100, 50));
    EXPECT_NEAR(centre.x, 100, 1e-4);
    EXPECT_NEAR(centre.y, 50, 1e-4);
    const Vector2f right = panorama.ProjectToWindow(Vector2f(110, 50));
    EXPECT_NEAR(right.x, 100, 1e-4);
    EXPECT_NEAR(right.y, 60, 1e-4);
}

// Round trip window → canvas plane → window under a 30-degree spin and -45-degree tilt, checked to
// within 1e-2 pixels at points near the bottom and the sides.
TEST(PanoramaMappingTest, WindowToCanvasOnPlaneUndoesTheTiltedProjection) {
    RecordingPanorama panorama(Vector2<int>(300, 200));
    panorama.Store(MakeView({5, -3}, {1.5f, 1.5f}, 30, -45));
    for (const Vector2<int> window : {Vector2<int>(150, 150), Vector2<int>(10, 190), Vector2<int>(290, 120)}) {
        const Vector2f canvas = panorama.WindowToCanvasOnPlane(window);
        const Vector2f back = panorama.ProjectToWindow(canvas);
        EXPECT_NEAR(back.x, window.x, 1e-2);
        EXPECT_NEAR(back.y, window.y, 1e-2);
    }
    // Below the horizon line the canvas comes nearer: a canvas step covers
    // more pixels at the bottom than at the top.
    const float bottom = panorama.ProjectToWindow(panorama.WindowToCanvasOnPlane({150, 190})).y;
    EXPECT_NEAR(bottom, 190, 1e-2);
}

// A zero scale makes the projection singular; the inverse then acts as the identity, so window
// (30, 40) comes back as canvas (30, 40).
TEST(PanoramaMappingTest, ASingularMatrixInvertsToTheIdentityWithoutAnError) {
    RecordingPanorama panorama(Vector2<int>(200, 100));
    panorama.Store(MakeView({0, 0}, {0, 0}));
    const Vector2f canvas = panorama.WindowToCanvasOnPlane(Vector2<int>(30, 40));
    EXPECT_FLOAT_EQ(canvas.x, 30);
    EXPECT_FLOAT_EQ(canvas.y, 40);
}

// The 16 values are read with the translation in elements 12 to 14; FrameAt gives 1 / 2 and -1 / 4
// on the diagonal, the reciprocal scales with y negated, z -1, and translation at the canvas point
// itself (3, 5).
TEST(PanoramaMappingTest, FrameAtAndOffsetStepOfTheFlatView) {
    RecordingPanorama panorama(Vector2<int>(200, 100));
    panorama.Store(MakeView({10, 20}, {2, 4}));
    const Matrix frame = panorama.FrameAt(Vector2f(3, 5));
    const float expected[16] = {0.5f, 0, 0, 0, 0, -0.25f, 0, 0, 0, 0, -1, 0, 3, 5, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(frame.getValue()[i], expected[i], 1e-4) << i;
    // OffsetStep's translation is the window position of canvas (3, 5): 10 + 2 × 3 = 16 and 20 + 4
    // × 5 = 40, with 0.1 on the x and y diagonal.
    const Matrix step = panorama.OffsetStep(Vector2f(3, 5));
    const float expected_step[16] = {0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1, 0, 16, 40, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(step.getValue()[i], expected_step[i], 1e-4) << i;
}

// Keep_aspect replaces both scales by their mean, (1 + 3) / 2 = 2; tilt is held in -85..0; the
// scale limit cases fix which side of a pair counts as a bound.
TEST(PanoramaConstrainTest, ScalesLimitsAndTiltAreHeld) {
    struct Case {
        const char* name;
        bool keep_aspect;
        Limit scale_x;
        View in;
        View out;
    };
    const Case cases[] = {
        {"keep_aspect takes the mean", true, {}, MakeView({0, 0}, {1, 3}), MakeView({0, 0}, {2, 2})},
        {"tilt above 0", false, {}, MakeView({0, 0}, {1, 1}, 0, 10), MakeView({0, 0}, {1, 1}, 0, 0)},
        {"tilt below -85", false, {}, MakeView({0, 0}, {1, 1}, 0, -90), MakeView({0, 0}, {1, 1}, 0, -85)},
        {"maximum only caps", false, {LARGEST, 4}, MakeView({0, 0}, {5, 1}), MakeView({0, 0}, {4, 1})},
        {"maximum only leaves small scales", false, {LARGEST, 4}, MakeView({0, 0}, {0.5f, 1}),
         MakeView({0, 0}, {0.5f, 1})},
        {"minimum only raises", false, {2, LOWEST}, MakeView({0, 0}, {0.5f, 1}), MakeView({0, 0}, {2, 1})},
        {"maximum below a real minimum: lower bound only", false, {2, 1}, MakeView({0, 0}, {9, 1}),
         MakeView({0, 0}, {9, 1})},
        {"maximum below a real minimum raises", false, {2, 1}, MakeView({0, 0}, {1.5f, 1}),
         MakeView({0, 0}, {2, 1})},
        {"both bounds clamp", false, {1, 3}, MakeView({0, 0}, {7, 1}), MakeView({0, 0}, {3, 1})},
        {"an upper bound at the largest float is no bound", false, {LARGEST, LARGEST}, MakeView({0, 0}, {7, 1}),
         MakeView({0, 0}, {7, 1})},
    };
    // A fresh panorama for each case keeps settings from leaking between cases.
    for (const Case& c : cases) {
        RecordingPanorama panorama(Vector2<int>(200, 100));
        panorama.SetKeepAspect(c.keep_aspect);
        panorama.SetScaleXRange(c.scale_x);
        View v = c.in;
        panorama.Constrain(v);
        ExpectView(v, c.out, c.name);
    }
}

// Offset x is clamped into -10..10, so 50 becomes 10; the y pair has LARGEST as its first value
// and -5 as its second, so it only caps, and 50 becomes -5.
TEST(PanoramaConstrainTest, OffsetLimitsComeAfterTheScales) {
    RecordingPanorama panorama(Vector2<int>(200, 100));
    panorama.SetKeepAspect(false);
    panorama.SetOffsetXRange({-10, 10});
    panorama.SetOffsetYRange({LARGEST, -5});
    View v = MakeView({50, 50}, {1, 1});
    panorama.Constrain(v);
    ExpectView(v, MakeView({10, -5}, {1, 1}), "offsets");
}

// SetExtent applies the constraint to the view already stored, which is why the offset is read
// straight after it.
TEST(PanoramaConstrainTest, TheExtentKeepsTheViewOnTheCanvas) {
    struct Case {
        const char* name;
        bool flip_y;
        View in;
        Vector2f offset;
    };
    // Window 200 x 100; extent x 0..400, y 0..50 in canvas units.
    const Case cases[] = {
        // The extent is narrower than the 100 canvas units shown vertically: centred.
        {"left edge pulled in, y centred", false, MakeView({30, 0}, {1, 1}), {0, 50 - 25}},
        {"right edge pulled in", false, MakeView({-300, 0}, {1, 1}), {200 - 400, 25}},
        {"inside stays", false, MakeView({-100, 0}, {1, 1}), {-100, 25}},
        {"flip_y centres the other way", true, MakeView({-100, 0}, {1, 1}), {-100, 50 + 25}},
        // At scale 4 the window shows 25 canvas units vertically.
        {"low y put at the top edge", false, MakeView({-100, 20}, {4, 4}), {-100, 0}},
        {"high y put at the bottom edge", false, MakeView({-100, -180}, {4, 4}), {-100, 100 - 200}},
        {"flip_y: low y at the bottom edge", true, MakeView({-100, 80}, {4, 4}), {-100, 100}},
        {"flip_y: high y at the top edge", true, MakeView({-100, 300}, {4, 4}), {-100, 200}},
    };
    // E.g. offset 30 at scale 1 would show canvas x from -30, so x is pulled to 0; offset -300
    // would show up to x 500, so it becomes 200 - 400 = -200.
    for (const Case& c : cases) {
        RecordingPanorama panorama(Vector2<int>(200, 100));
        panorama.SetFlipY(c.flip_y);
        panorama.Store(c.in);
        panorama.SetExtent(Box2f(0, 0, 400, 50));
        EXPECT_EQ(panorama.CurrentView().offset, c.offset) << c.name;
    }
}

TEST(PanoramaConstrainTest, AWideExtentIsCentredWhenTheWindowShowsMore) {
    // The odd width of 201 makes W / 2 drop a fraction: the 80-pixel-wide extent is centred with
    // 100 - 40 = 60.
    RecordingPanorama panorama(Vector2<int>(201, 100));
    panorama.Store(MakeView({0, 0}, {2, 2}));
    panorama.SetExtent(Box2f(0, 0, 40, 1000));
    // W / 2 with the fraction dropped, minus the middle times the scale.
    EXPECT_FLOAT_EQ(panorama.CurrentView().offset.x, 100 - 20 * 2);
}

// In a 200 × 100 window a 10 × 10 box with keep_aspect gets scale min(20, 10) = 10 and is centred
// at x 100 - 5 × 10 = 50; the 40 × 10 box gets scale 5 and y 50 - 5 × 5 = 25; without keep_aspect
// the scales are 200 / 10 and 100 / 10 separately.
TEST(PanoramaShowBoxTest, TheBoxIsFittedIntoTheWindow) {
    struct Case {
        const char* name;
        bool flip_y;
        bool keep_aspect;
        Box2f box;
        View out;
    };
    const Case cases[] = {
        {"widened to the window's aspect", false, true, Box2f(0, 0, 10, 10), MakeView({50, 0}, {10, 10})},
        {"flip_y puts the top edge at the top", true, true, Box2f(0, 0, 10, 10), MakeView({50, 100}, {10, 10})},
        {"a wide box grows vertically", false, true, Box2f(0, 0, 40, 10), MakeView({0, 25}, {5, 5})},
        {"without keep_aspect", false, false, Box2f(0, 0, 10, 10), MakeView({0, 0}, {20, 10})},
    };
    for (const Case& c : cases) {
        RecordingPanorama panorama(Vector2<int>(200, 100));
        panorama.SetFlipY(c.flip_y);
        panorama.SetKeepAspect(c.keep_aspect);
        // With false the view is set at once: one finish and no animation.
        panorama.ShowBox(c.box, false);
        ExpectView(panorama.CurrentView(), c.out, c.name);
        EXPECT_EQ(panorama.finishes, 1) << c.name;
        EXPECT_EQ(panorama.animations, 0) << c.name;
    }
}

TEST(PanoramaShowBoxTest, BoxesWithoutAreaAndWindowsWithoutSizeChangeNothing) {
    struct Case {
        const char* name;
        Vector2<int> window;
        Box2f box;
    };
    const Case cases[] = {
        {"inverted", {200, 100}, Box2f(0, 0, -1, 10)},
        {"empty", {200, 100}, Box2f()},
        {"zero width", {200, 100}, Box2f(3, 0, 3, 10)},
        {"zero height", {200, 100}, Box2f(0, 4, 10, 4)},
        {"window without height", {200, 0}, Box2f(0, 0, 10, 10)},
        {"window without width", {0, 100}, Box2f(0, 0, 10, 10)},
    };
    for (const Case& c : cases) {
        RecordingPanorama panorama(c.window);
        // The animation started first must survive ShowBox's early return for these inputs, and
        // the stored view must stay the default.
        panorama.AnimateView(MakeView({7, 7}, {2, 2}), 0.5f);
        panorama.ShowBox(c.box, true);
        ExpectView(panorama.CurrentView(), View(), c.name);
        EXPECT_NE(panorama.Animation(), nullptr) << c.name << ": the running animation goes on";
        EXPECT_EQ(panorama.finishes, 0) << c.name;
    }
}

// The stored view is already the fit for the 10 × 10 box, so ShowBox only stops the animation and
// neither sets a view nor starts a new animation.
TEST(PanoramaShowBoxTest, AMatchingBoxEndsTheAnimationAndStartsNone) {
    RecordingPanorama panorama(Vector2<int>(200, 100));
    panorama.Store(MakeView({50, 0}, {10, 10}));
    panorama.AnimateView(MakeView({7, 7}, {2, 2}), 0.5f);
    // Cleared so that only animations started by ShowBox are counted.
    panorama.animations = 0;
    panorama.ShowBox(Box2f(0, 0, 10, 10), true);
    EXPECT_EQ(panorama.Animation(), nullptr);
    EXPECT_EQ(panorama.animations, 0);
    EXPECT_EQ(panorama.set_views, 0);

    // A 20 × 20 box fits with scale 5 and x 100 - 10 × 5 = 50; the end key sits at 0.5 s.
    panorama.ShowBox(Box2f(0, 0, 20, 20), true);
    ASSERT_NE(panorama.Animation(), nullptr);
    EXPECT_EQ(panorama.animations, 1);
    ExpectView(panorama.Animation()->keys[1]->view, MakeView({50, 0}, {5, 5}), "animated target");
    EXPECT_FLOAT_EQ(panorama.Animation()->keys[1]->time, 0.5f);
}

// Scale becomes 2^(pixels / 200): dx 200 doubles and -200 halves; with keep_aspect only x counts;
// without it y follows dy, and flip_y reverses the y direction, so dy -200 doubles instead.
TEST(PanoramaNavigationTest, ZoomDragDoublesPerTwoHundredPixels) {
    struct Case {
        bool flip_y;
        bool keep_aspect;
        Vector2<int> to;
        Vector2f scale;
    };
    const Case cases[] = {
        {false, true, {300, 50}, {2, 2}},
        {false, true, {-100, 50}, {0.5f, 0.5f}},
        {false, false, {300, 250}, {2, 2}},
        {false, false, {100, -150}, {1, 0.5f}},
        {true, false, {100, -150}, {1, 2}},
    };
    for (const Case& c : cases) {
        RecordingPanorama panorama(Vector2<int>(200, 100));
        panorama.SetFlipY(c.flip_y);
        panorama.SetKeepAspect(c.keep_aspect);
        panorama.BeginDrag({100, 50});
        panorama.ZoomDrag({100, 50}, c.to);
        EXPECT_NEAR(panorama.CurrentView().scale.x, c.scale.x, 1e-5);
        EXPECT_NEAR(panorama.CurrentView().scale.y, c.scale.y, 1e-5);
        EXPECT_EQ(panorama.DragTotal(), Vector2<int>(c.to.x - 100, c.to.y - 50));
    }
}

// Four 50-pixel steps from the press sum to 200, giving exactly one doubling.
TEST(PanoramaNavigationTest, ZoomDragSumsTheStepsOfTheWarpedPointer) {
    RecordingPanorama panorama(Vector2<int>(200, 100));
    panorama.BeginDrag({100, 50});
    // The pointer goes back to the press after each step.
    for (int i = 0; i < 4; ++i) panorama.ZoomDrag({100, 50}, {150, 50});
    EXPECT_EQ(panorama.DragTotal(), Vector2<int>(200, 0));
    EXPECT_NEAR(panorama.CurrentView().scale.x, 2, 1e-5);
    // The anchor stays nearly under the press point (damped steps).
    const Vector2f anchor = panorama.CanvasToWindowExact(Vector2f(100, 50));
    EXPECT_NEAR(anchor.x, 100, 1.0);
    EXPECT_NEAR(anchor.y, 50, 1.0);
}

// Each of the hundred steps covers 5% of what remains, so a 100-pixel drag gives 100 × (1 -
// 0.95^100), about 99.408, not the full 100.
TEST(PanoramaNavigationTest, PanDragTakesAFixedHundredDampedSteps) {
    RecordingPanorama panorama(Vector2<int>(200, 100));
    panorama.BeginDrag({50, 50});
    panorama.PanDrag({150, 50});
    const double expected = 100 * (1 - std::pow(0.95, 100));
    EXPECT_NEAR(panorama.CurrentView().offset.x, expected, 1e-3);
    EXPECT_NEAR(expected, 99.408, 1e-3);
    EXPECT_NEAR(panorama.CurrentView().offset.y, 0, 1e-5);
}

TEST(PanoramaNavigationTest, ZoomAtScalesAboutThePointer) {
    RecordingPanorama panorama(Vector2<int>(200, 100));
    // 2^0.3 is about 1.2311444, the same factor as one wheel step in the painter view's test.
    panorama.ZoomAt(std::exp2(0.3f), {40, 30});
    EXPECT_NEAR(panorama.CurrentView().scale.x, 1.2311444, 1e-6);
    EXPECT_NEAR(panorama.CurrentView().scale.y, 1.2311444, 1e-6);
    // The canvas point (40, 30) stays (nearly) under the pointer.
    const Vector2f under = panorama.CanvasToWindowExact(Vector2f(40, 30));
    EXPECT_NEAR(under.x, 40, 0.1);
    EXPECT_NEAR(under.y, 30, 0.1);
}

// Each step is 0.1 per pixel of one axis: spin from x (30 → 3), tilt from y (-40 → -4, then +100
// would give 6, held at 0), field of view from x (20 → 2), height from y (-5 → -0.5).
TEST(PanoramaNavigationTest, SpinTiltFieldOfViewAndHeightSteps) {
    RecordingPanorama panorama(Vector2<int>(200, 100));
    panorama.BeginDrag({100, 50});
    panorama.SpinDrag({30, 7});
    EXPECT_FLOAT_EQ(panorama.CurrentView().rotate, 3);
    panorama.TiltDrag({5, -40});
    EXPECT_FLOAT_EQ(panorama.CurrentView().tilt, -4);
    panorama.TiltDrag({0, 100});
    EXPECT_FLOAT_EQ(panorama.CurrentView().tilt, 0) << "held in -85..0";
    panorama.FieldOfViewDrag({20, 9});
    EXPECT_FLOAT_EQ(panorama.CurrentView().field_of_view, 2);
    panorama.HeightDrag({9, -5});
    EXPECT_FLOAT_EQ(panorama.CurrentView().height, -0.5f);
    // The anchor under the press stays where it was through spin and tilt.
    const Vector2f anchor = panorama.ProjectToWindow(Vector2f(100, 50));
    EXPECT_NEAR(anchor.x, 100, 0.05);
    EXPECT_NEAR(anchor.y, 50, 0.05);
}

// Canvas origin sits at window (3, 4); a target 1e7 pixels away returns the view unchanged, while
// a 100-pixel target takes the same hundred damped steps as PanDrag.
TEST(PanoramaNavigationTest, KeepPointUnderFallsBackBeyondAHundredThousandPixels) {
    RecordingPanorama panorama(Vector2<int>(200, 100));
    const View v = MakeView({3, 4}, {1, 1});
    const View far = panorama.KeepPointUnder(v, Vector3<float>(0, 0, 0), Vector2f(1e7f, 0));
    EXPECT_EQ(far.offset, v.offset);
    const View near = panorama.KeepPointUnder(v, Vector3<float>(0, 0, 0), Vector2f(103, 4));
    EXPECT_NEAR(near.offset.x, 3 + 100 * (1 - std::pow(0.95, 100)), 1e-3);
}

// Freezing the program clock lets AdvanceClock set animation time exactly; the destructor
// unfreezes it so other tests see the real clock.
class PanoramaAnimationTest : public ::testing::Test {
protected:
    PanoramaAnimationTest() { FreezeClock(); }
    ~PanoramaAnimationTest() override { UnfreezeClock(); }
};

// Over 0.5 s with smoothstep easing; at 0.25 s, u = 0.5 and every field is half-way, e.g. rotate
// 20 and field of view 4.
TEST_F(PanoramaAnimationTest, ATwoKeyAnimationEasesInAndOut) {
    RecordingPanorama panorama(Vector2<int>(200, 100));
    const View start = MakeView({0, 0}, {1, 1});
    View target = MakeView({100, -50}, {3, 3}, 40, -20);
    target.field_of_view = 8;
    target.height = 0.5f;
    panorama.AnimateView(target, 0.5f);
    ExpectView(panorama.AnimatedView(), start, "t = 0");
    AdvanceClock(0.125);
    const View quarter = panorama.AnimatedView();
    // u = 0.25: 3u^2 - 2u^3 = 0.15625.
    EXPECT_NEAR(quarter.offset.x, 15.625, 1e-4);
    AdvanceClock(0.125);
    const View mean = panorama.AnimatedView();
    // Aggregate order: offset, scale, rotate, tilt, field of view, height.
    ExpectView(mean, PanoramaBase::View{{50, -25}, {2, 2}, 20, -10, 4, 0.25f}, "t = 0.25");
    ASSERT_NE(panorama.Animation(), nullptr);
    AdvanceClock(0.25);
    // Reading the view at the end time leaves no animation, after which AnimatedView gives the
    // current view.
    ExpectView(panorama.AnimatedView(), target, "t = 0.5");
    EXPECT_EQ(panorama.Animation(), nullptr);
    ExpectView(panorama.AnimatedView(), panorama.CurrentView(), "no animation: the current view");
}

TEST_F(PanoramaAnimationTest, ASecondAnimationStartsFromTheViewReached) {
    RecordingPanorama panorama(Vector2<int>(200, 100));
    panorama.AnimateView(MakeView({100, 0}, {1, 1}), 0.5f);
    AdvanceClock(0.25);
    // At u = 0.5 of the first animation, Step stores offset 50 as the current view.
    panorama.Step();
    EXPECT_FLOAT_EQ(panorama.CurrentView().offset.x, 50);
    panorama.AnimateView(MakeView({0, 0}, {1, 1}), 1.0f);
    ASSERT_NE(panorama.Animation(), nullptr);
    ASSERT_EQ(panorama.Animation()->keys.Number(), 2u);
    EXPECT_FLOAT_EQ(panorama.Animation()->keys[0]->view.offset.x, 50);
    ExpectView(panorama.AnimatedView(), panorama.CurrentView(), "starts where the first stopped");
    // Half of the 1 s animation from 50 to 0 gives 25; at its end, Step returns false and the view
    // has reached 0.
    AdvanceClock(0.5);
    EXPECT_FLOAT_EQ(panorama.AnimatedView().offset.x, 25);
    AdvanceClock(0.5);
    EXPECT_FALSE(panorama.Step());
    EXPECT_FLOAT_EQ(panorama.CurrentView().offset.x, 0);
}

TEST_F(PanoramaAnimationTest, KeysWithTangentsFollowTheHermiteCurve) {
    RecordingPanorama panorama(Vector2<int>(200, 100));
    panorama.AnimateView(MakeView({0, 0}, {1, 1}), 1.0f);
    // Three keys, the middle one with tangents from its neighbours; the first
    // segment straight.
    auto* animation = const_cast<PanoramaBase::ViewAnimation*>(panorama.Animation());
    // A key that is not smooth makes the first segment straight: half-way between offset 0 at 0 s
    // and 10 at 1 s gives 5.
    animation->keys[0]->smooth = false;
    animation->keys[1]->view.offset.x = 10;
    animation->keys[1]->flat_in = false;
    animation->keys[1]->flat_out = false;
    animation->keys.Append(new PanoramaBase::ViewKey{2, MakeView({40, 0}, {1, 1}), true, false, true});
    AdvanceClock(0.5);
    EXPECT_NEAR(panorama.AnimatedView().offset.x, 5, 1e-5) << "straight";
    AdvanceClock(1.0);
    // u = 0.5 and D = 1 between the keys at 1 s (10) and 2 s (40); tangents
    // (40 - 0) / (2 - 0) = 20 leaving and (40 - 10) / (2 - 1) = 30 arriving.
    const double u = 0.5, h00 = 2 * u * u * u - 3 * u * u + 1, h01 = 3 * u * u - 2 * u * u * u;
    const double h10 = u * u * u - 2 * u * u + u, h11 = u * u * u - u * u;
    EXPECT_NEAR(panorama.AnimatedView().offset.x, 10 * h00 + 40 * h01 + 20 * h10 + 30 * h11, 1e-4);
}

}  // namespace panorama_base_test
}  // namespace
}  // namespace Nelo
