// The culler: the object-plane rectangle of a render and projected sizes.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/matrix.h"
#include "facet/panorama/culler.h"

namespace Nelo {
namespace {

// Checks each of the four edges within 1e-4 and tags every failure with the case name.
void ExpectBox(const Box2f& actual, const Box2f& expected, const char* name) {
    EXPECT_NEAR(actual.min.x, expected.min.x, 1e-4) << name;
    EXPECT_NEAR(actual.min.y, expected.min.y, 1e-4) << name;
    EXPECT_NEAR(actual.max.x, expected.max.x, 1e-4) << name;
    EXPECT_NEAR(actual.max.y, expected.max.y, 1e-4) << name;
}

TEST(CullerTest, TheRectangleIsTheClipSquareTakenBackToTheObjectPlane) {
    struct Case {
        const char* name;
        Matrix object, projection;
        Box2f rect;
    };
    // Each expected rect is the clip square -1..1 taken back through the inverse of object times
    // projection: BoxToClipMatrix sends (10, 20, 50, 40) onto that square, so the rect is that
    // box, and a translation of (5, -5) applied first moves it to (5, 25, 45, 45). The 45 degree
    // spin turns the square's corners onto the axes at a distance of the square root of 2.
    const Case cases[] = {
        {"identity", Matrix(), Matrix(), Box2f(-1, -1, 1, 1)},
        {"singular product: identity inverse, no error", Matrix(), ZERO_MATRIX, Box2f(-1, -1, 1, 1)},
        {"a canvas box onto the clip square", Matrix(), BoxToClipMatrix(Box2f(10, 20, 50, 40)),
         Box2f(10, 20, 50, 40)},
        {"object placement comes first", TranslationMatrix(5, -5, 0), BoxToClipMatrix(Box2f(10, 20, 50, 40)),
         Box2f(5, 25, 45, 45)},
        {"a spin gives the box around the turned square", RotationZMatrix(45), Matrix(),
         Box2f(-std::sqrt(2.0f), -std::sqrt(2.0f), std::sqrt(2.0f), std::sqrt(2.0f))},
    };
    for (const Case& c : cases) {
        GlTransforms transforms;
        transforms.SetObject(c.object);
        transforms.SetProjection(c.projection);
        ExpectBox(Culler(transforms).Rect(), c.rect, c.name);
    }
}

TEST(CullerTest, ClipCornersBehindTheEyeStillTakePart) {
    // The inverse product has w = 1 + 2 y: the clip corners at y = 1 come back
    // at (+-1/3, 1/3), those at y = -1 with w = -1 at (-+1, 1).
    Matrix perspective;
    perspective[1][3] = 2;
    GlTransforms transforms;
    // The projection is set to the inverse so that the culler, inverting it again, works with the
    // perspective matrix itself.
    transforms.SetProjection(perspective.inverse());
    const Box2f rect = Culler(transforms).Rect();
    // Without the corners behind the eye x would span only -1/3..1/3.
    ExpectBox(rect, Box2f(-1, 1.0f / 3, 1, 1), "corners at w = 3 and w = -1");
}

TEST(CullerTest, SetRectStoresInvertedBoxesUnchanged) {
    Culler culler{GlTransforms()};
    // Min above max on both axes; SetRect keeps the box as given rather than reordering it.
    const Box2f inverted(3, 4, 1, 2);
    culler.SetRect(inverted);
    EXPECT_EQ(culler.Rect(), inverted);
    EXPECT_TRUE(culler.Rect().IsEmpty());
}

TEST(CullerTest, ProjectedSizesCountWindowOrRegionPixels) {
    GlTransforms transforms;
    // With a 200 by 100 viewport and a region of half the width and half the height, one clip unit
    // spans 100 window pixels across and 50 down.
    transforms.SetViewport(200, 100);
    transforms.SetRegion(Box2f(0, 0, 0.5f, 0.5f));
    const Culler culler(transforms);
    struct Case {
        const char* name;
        Matrix frame;
        float window, region;
    };
    // Half-unit axes give 0.5 times 200 / 2 = 50 window pixels for x, the longest, and twice that,
    // 100, in region pixels because the region is half as wide. The tall frame's full-unit y axis
    // gives 100 / 2 = 50 as well.
    const Case cases[] = {
        {"half-unit axes: x is the longest", UniformScaleMatrix(0.5f), 50, 100},
        {"a tall frame", ScaleMatrix(0.1f, 1, 0), 50, 100},
        {"translation alone changes nothing", TranslationMatrix(0.3f, -0.2f, 0) * UniformScaleMatrix(0.5f), 50,
         100},
        {"zero axes give 0", ScaleMatrix(0, 0, 0), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(culler.ProjectedSize(c.frame), c.window, 1e-3) << c.name;
        EXPECT_NEAR(culler.ProjectedRegionSize(c.frame), c.region, 1e-3) << c.name;
    }
}

TEST(CullerTest, AnAxisEndAtWZeroIsInfinitelyLong) {
    // The x axis row carries w = -1 and moves x: its end lands at w = 0.
    Matrix frame;
    // Dividing by that w of 0 gives infinity, which ProjectedSize returns as it is.
    frame[0][3] = -1;
    EXPECT_EQ(Culler(GlTransforms()).ProjectedSize(frame), std::numeric_limits<float>::infinity());
}

}  // namespace
}  // namespace Nelo
