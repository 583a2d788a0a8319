// Whole-image operations: compositing, pasting with clipping, colour
// operations, downsampling, resampling and the box helpers.

#include <gtest/gtest.h>

#include <climits>

#include "image/image.h"
#include "image/tests/image_testing.h"

namespace Nelo {
namespace {

using testing::BYTE_RGBA;
using testing::FLOAT_GREY;
using testing::FLOAT_RGBA;
using testing::MessageOf;
using testing::Numbered;
using testing::NumberedColour;
using testing::SamePixels;

// Checks whole-image operations by building small images of known pixels and comparing outputs
// against values worked out by hand. Paste runs both on plain views and on flipped views, so
// clipping must hold for reversed strides too. Error paths are read through MessageOf, which gives
// the text of the thrown failure. BLANK is the transparent black that unpasted pixels keep and
// that reads outside an image return.
const Colour BLANK(0.0f, 0.0f, 0.0f, 0.0f);

struct PasteCase {
    const char* name;
    // offset is where source pixel (0, 0) lands in the 8x8 target.
    Vector2<int> size, offset;
    Box2i changed;  // destination pixels that receive source pixel (p - offset)
};

TEST(ImageOperations, PasteClipsToBothImages) {
    // Cases wholly outside the target expect an empty box, among them offsets of INT_MIN and
    // INT_MAX, where adding the source size would leave the int range; a 12x12 source at (-3, -1)
    // covers the whole target.
    const PasteCase cases[] = {
        {"inside", {4, 4}, {2, 3}, Box2i(2, 3, 6, 7)},
        {"below left", {4, 4}, {-2, -2}, Box2i(0, 0, 2, 2)},
        {"beyond the top right", {4, 4}, {6, 5}, Box2i(6, 5, 8, 8)},
        {"against the right edge", {4, 4}, {8, 0}, Box2i()},
        {"against the top edge", {4, 4}, {0, 8}, Box2i()},
        {"left of the image", {4, 4}, {-4, 0}, Box2i()},
        {"far away", {4, 4}, {INT_MIN, INT_MAX}, Box2i()},
        {"larger than the target", {12, 12}, {-3, -1}, Box2i(0, 0, 8, 8)},
    };
    for (const bool flipped : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (flipped ? ", flipped views" : ""));
            Image target({8, 8}, FLOAT_RGBA);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) target.SetPixel({x, y}, BLANK);
            Image source = Numbered(c.size, BYTE_RGBA);
            // In the flipped pass both images are reached through flipped views, and the expected
            // values are read through the same views, so the cases hold in view coordinates.
            Image targetView = flipped ? target.FlippedVertically(true) : target.View();
            const Image sourceView = flipped ? source.FlippedHorizontally(true) : source.View();
            // No blending and full opacity: changed pixels become the source pixels as converted
            // to float.
            targetView.Paste(sourceView, c.offset, false, 1.0f);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const bool inside = x >= c.changed.min.x && x < c.changed.max.x && y >= c.changed.min.y &&
                                        y < c.changed.max.y;
                    const Colour expected = inside ? sourceView.GetPixel({x - c.offset.x, y - c.offset.y}) : BLANK;
                    ASSERT_EQ(targetView.GetPixel({x, y}), expected) << x << ", " << y;
                }
        }
}

TEST(ImageOperations, PasteOverHalfOpacity) {
    Image target({2, 2}, FLOAT_RGBA), source({2, 2}, FLOAT_RGBA);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            target.SetPixel({x, y}, Colour(0.5f, 0.25f, 1.0f, 1.0f));
            source.SetPixel({x, y}, Colour(1.0f, 0.75f, 0.0f, 1.0f));
        }
    // Offset 1 covers only target column 1. With both alphas 1 and opacity 0.5 each channel moves
    // halfway to the source: red 0.5 + 0.25 = 0.75, green 0.25 + 0.25 = 0.5, blue 1 - 0.5 = 0.5,
    // alpha 1.
    target.Paste(source, {1, 0}, true, 0.5f);
    EXPECT_EQ(target.GetPixel({1, 1}), Colour(0.75f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(target.GetPixel({0, 1}), Colour(0.5f, 0.25f, 1.0f, 1.0f));
    // Over requires images of equal size.
    EXPECT_EQ(MessageOf([&] { target.Over(Image({1, 2}, FLOAT_RGBA), 1.0f); }),
              "Assert failed: Size()==over.Size()");
}

TEST(ImageOperations, ColourOperations) {
    Image image({2, 1}, FLOAT_RGBA);
    image.SetPixel({0, 0}, Colour(0.25f, 0.0625f, 1.0f, 0.25f));
    image.SetPixel({1, 0}, Colour(0.5f, 0.5f, 0.5f, 0.5f));
    Image flipped = image.FlippedHorizontally(true);
    // The gamma goes through a view, so image's own pixels change; a gamma of 2 takes the square
    // root here: 0.25 to 0.5, 0.0625 to 0.25, alpha 0.25 to 0.5.
    flipped.Gamma(Colour(2.0f, 2.0f, 2.0f, 2.0f));
    EXPECT_EQ(image.GetPixel({0, 0}), Colour(0.5f, 0.25f, 1.0f, 0.5f));
    image.Multiply(Colour(2.0f, 4.0f, 0.5f, 1.0f));
    image.Add(Colour(1.0f, 0.0f, 0.0f, 0.0f));
    // Red 0.5*2 + 1 = 2, green 0.25*4 = 1, blue 1*0.5 = 0.5, alpha unchanged.
    EXPECT_EQ(image.GetPixel({0, 0}), Colour(2.0f, 1.0f, 0.5f, 0.5f));
    Lut lut;
    lut.red = Curve{{0.0f, 1.0f}, {1.0f, 1.0f}};
    lut.green = Curve{{0.0f, 0.0f}, {4.0f, 2.0f}};
    lut.blue = Curve{{0.0f, 0.25f}};
    // Red is flat at 1; green maps 1 along (0,0)-(4,2) to 0.5; a one-point blue curve gives 0.25
    // everywhere; alpha has no curve and stays 0.5.
    image.Curves(lut);
    EXPECT_EQ(image.GetPixel({0, 0}), Colour(1.0f, 0.5f, 0.25f, 0.5f));
}

TEST(ImageOperations, DownsampledSizesAndValues) {
    const struct {
        Vector2<int> size;
        int d;
        Vector2<int> result;
    } cases[] = {{{5, 3}, 2, {2, 1}}, {{8, 8}, 4, {2, 2}}, {{3, 3}, 4, {0, 0}}, {{6, 4}, 1, {6, 4}}};
    for (const auto& c : cases) {
        Image image = Numbered(c.size, FLOAT_RGBA);
        image.Attributes().SetText("name", "x");
        image.SetPixelAspect(PixelAspectRatio(2.0f));
        // Attributes and pixel aspect are carried to the result.
        const Image result = image.Downsampled(IdentityFilterKernel(), c.d);
        EXPECT_EQ(result.Size(), c.result);
        EXPECT_EQ(result.GetPixelFormat(), FLOAT_RGBA);
        EXPECT_EQ(result.Attributes().Text("name"), "x");
        EXPECT_EQ(result.PixelAspect(), image.PixelAspect());
        // The identity kernel picks input pixel i * d.
        for (int y = 0; y < c.result.y; ++y)
            for (int x = 0; x < c.result.x; ++x)
                ASSERT_EQ(result.GetPixel({x, y}), image.GetPixel({x * c.d, y * c.d})) << x << ", " << y;
    }
    // A flat image stays flat under the cubic bell, through a flipped view.
    Image flat({8, 6}, FLOAT_GREY);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) flat.SetPixel({x, y}, Colour(0.5f, 0.5f, 0.5f, 1.0f));
    // 8x6 downsampled by 2 gives 4x3, read through a vertically flipped view.
    const Image small = flat.FlippedVertically(true).Downsampled(3.0f, 2);
    ASSERT_EQ(small.Size(), Vector2<int>(4, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_NEAR(small.GetPixel({x, y}).red, 0.5f, 1e-6f);
    // A factor of 0 is rejected with this message.
    EXPECT_EQ(MessageOf([&] { flat.Downsampled(1.0f, 0); }), "Downsampling factor below 1: 0");
}

TEST(ImageOperations, ResampledCopiesAxesThatKeepTheirLength) {
    Image image = Numbered({3, 2}, BYTE_RGBA);
    ResampleTable x, y;
    x.spans.resize(3);  // weights that would blank the picture
    y.spans.resize(2);
    // Each table has as many spans as its axis has pixels, so no axis changes length; the pixels
    // come out as a packed flipped copy and the empty spans are never applied.
    const Image result = image.FlippedVertically(true).Resampled(x, y);
    EXPECT_TRUE(SamePixels(result, image.FlippedVertically(false)));
    const Image same = image.Resized({3, 2}, 0.0f);
    EXPECT_EQ(same.Size(), Vector2<int>(3, 2));
    EXPECT_TRUE(SamePixels(same, image));
    const Image larger = image.Resized({6, 5}, 1.0f);
    EXPECT_EQ(larger.Size(), Vector2<int>(6, 5));
}

TEST(ImageOperations, ResizedErrors) {
    const Image image = Numbered({4, 4});
    ResizeFilter none;
    EXPECT_EQ(MessageOf([&] { image.Resized({2, 2}, none); }), "Tried to dereference NULL pointer");
    EXPECT_EQ(MessageOf([&] { image.Resized({0, 2}, 1.0f); }), "Resize to a size below 1: 0 x 2");
    // With both a bad size and an empty filter, the size message wins, so the size is checked
    // before the filter is used.
    EXPECT_EQ(MessageOf([&] { image.Resized({2, -1}, none); }), "Resize to a size below 1: 2 x -1");
}

TEST(ImageOperations, ParseBox) {
    const Box2i reference(10, 20, 650, 500);  // 640 x 480
    const struct {
        const char* text;
        Box2i box;
    } cases[] = {
        {"0, 0, -1, 50%", Box2i(0, 0, 639, 240)},
        {"10%,10%,90%,90%", Box2i(64, 48, 576, 432)},
        {"50% y, 0, 0, 0", Box2i(240, 0, 0, 0)},
        {"0, 50%x, 0, 0", Box2i(0, 320, 0, 0)},
        {"-10%, 0, 0, 0", Box2i(576, 0, 0, 0)},
        {"1,,2,3,4", Box2i(1, 2, 3, 4)},
        {"abc, %, 7x, 1e40%", Box2i(0, 0, 7, INT_MAX)},
        {"-99999999999999, nan%, 0, 0", Box2i(INT_MIN, 0, 0, 0)},
    };
    // Results depend on the reference's width and height, not on its corner at (10, 20): a plain
    // percentage uses width for x fields and height for y fields, a trailing x or y picks the
    // axis, negative values count back from the size (-1 gives 639), empty fields are skipped,
    // unreadable text reads as 0 and out-of-range values clamp to the int limits.
    for (const auto& c : cases) EXPECT_EQ(ParseBox(reference, c.text), c.box) << c.text;
    // -10% of 200 is 180; 66.6% of 300 is 199.8 and comes out as 199, so the value is truncated.
    EXPECT_EQ(ParseBoxCoordinate(Box2i(0, 0, 200, 10), "-10%", true), 180);
    EXPECT_EQ(ParseBoxCoordinate(Box2i(0, 0, 300, 10), "66.6%", true), 199);
    // Too few or too many fields fail with the whole text echoed; "%s%n,1" has only two fields.
    for (const char* text : {"1,2,3", "1,2,3,4,5", "%s%n,1"})
        EXPECT_EQ(MessageOf([&] { ParseBox(reference, text); }),
                  std::string("Expecting four coordinates for a box: ") + text);
}

TEST(ImageOperations, FitBox) {
    const struct {
        Box2i box;
        Vector2<int> size;
        float pixelAspect, boxPixelAspect;
        Vector2<int> alignment;
        Box2i result;
    } cases[] = {
        {Box2i(0, 0, 100, 100), {200, 100}, 1, 1, {1, 1}, Box2i(0, 25, 100, 75)},
        {Box2i(0, 0, 100, 100), {100, 200}, 1, 1, {1, 1}, Box2i(25, 0, 75, 100)},
        {Box2i(0, 0, 100, 100), {100, 200}, 1, 1, {0, 0}, Box2i(0, 0, 50, 100)},
        {Box2i(10, 0, 110, 100), {100, 200}, 1, 1, {2, 2}, Box2i(60, 0, 110, 100)},
        {Box2i(0, 0, 100, 100), {100, 100}, 2, 1, {1, 0}, Box2i(0, 0, 100, 50)},
        {Box2i(0, 0, 0, 100), {100, 200}, 1, 1, {1, 1}, Box2i(0, 0, 0, 100)},
        {Box2i(0, 0, 100, 100), {0, 200}, 1, 1, {1, 1}, Box2i(0, 0, 100, 100)},
    };
    // The size is scaled to fit the box keeping its shape: 200x100 in 100x100 becomes 100x50,
    // centred at y 25 to 75 by alignment 1, at the minimum by 0 and at the maximum by 2 (x from
    // 110 - 50 = 60). Pixel aspect 2 makes 100x100 as wide as 200x100; an empty box or a
    // zero-width size returns the box unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(FitBox(c.box, c.size, c.pixelAspect, c.boxPixelAspect, c.alignment), c.result)
            << c.size.x << " x " << c.size.y;
}

}  // namespace
}  // namespace Nelo
