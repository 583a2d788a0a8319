// Views are start addresses and strides over the source's memory; with the
// view flag false the same pixels arrive as an owned packed copy.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "image/image.h"
#include "image/tests/image_testing.h"

namespace Nelo {
namespace {

using testing::BYTE_RGBA;
using testing::MessageOf;
using testing::Numbered;
using testing::SamePixels;

// A stride as a multiple of the source's line stride plus one of its pixel stride.
struct Stride {
    // Counts of the source's strides to combine, so one row can state a view's stride for any
    // source layout.
    int lines, pixels;
    // On a 3 x 2 RGBA byte source (line stride 12, pixel stride 4), {0, -1} gives 0 * 12 - 1 * 4 =
    // -4 and {1, 0} gives 12.
    int Of(const Image& source) const { return lines * source.LineStride() + pixels * source.PixelStride(); }
};

// One way of deriving an image from a source, with the layout a view of it must have. Each test
// builds the same rows both ways.
struct ViewRow {
    const char* name;
    // The flag chooses a view (true) or an owned packed copy (false).
    std::function<Image(const Image&, bool)> make;
    Vector2<int> size;
    Vector2<int> start;  // the source pixel at the view's (0, 0)
    // The component whose address the view's Data must equal; probes use it too, so channel views
    // are checked at their first kept component.
    int channel;         // of the start pixel
    Stride line, pixel;
    // Components in the view's format; the component type stays byte.
    int channels;
    // Checks both strides at once. For the rotation row, view (1, 2) lies at 2 * -4 + 1 * 12 = 4
    // bytes past the start at source (2, 0), offset 8, giving offset 12: source (0, 1).
    Vector2<int> probe, probed;  // view pixel probe lies at source pixel probed
};

// On a 3 x 2 RGBA byte image: pixel stride 4, line stride 12.
const ViewRow VIEW_ROWS[] = {
    {"crop", [](const Image& i, bool v) { return i.Cropped(Box2i(1, 0, 3, 2), v); }, {2, 2}, {1, 0}, 0, {1, 0},
     {0, 1}, 4, {1, 1}, {2, 1}},
    {"row", [](const Image& i, bool v) { return i.Row(1, v); }, {3, 1}, {0, 1}, 0, {1, 0}, {0, 1}, 4, {2, 0}, {2, 1}},
    {"channels", [](const Image& i, bool v) { return i.Channels(1, 2, v); }, {3, 2}, {0, 0}, 1, {1, 0}, {0, 1}, 2,
     {2, 1}, {2, 1}},
    {"alpha", [](const Image& i, bool v) { return i.Channels(3, 1, v); }, {3, 2}, {0, 0}, 3, {1, 0}, {0, 1}, 1,
     {1, 0}, {1, 0}},
    {"subsample", [](const Image& i, bool v) { return i.Subsampled({2, 1}, v); }, {1, 2}, {0, 0}, 0, {1, 0}, {0, 2},
     4, {0, 1}, {0, 1}},
    {"vertical flip", [](const Image& i, bool v) { return i.FlippedVertically(v); }, {3, 2}, {0, 1}, 0, {-1, 0},
     {0, 1}, 4, {2, 1}, {2, 0}},
    {"horizontal flip", [](const Image& i, bool v) { return i.FlippedHorizontally(v); }, {3, 2}, {2, 0}, 0, {1, 0},
     {0, -1}, 4, {0, 1}, {2, 1}},
    {"rotation", [](const Image& i, bool v) { return i.Rotated(v); }, {2, 3}, {2, 0}, 0, {0, -1}, {1, 0}, 4, {1, 2},
     {0, 1}},
    {"flipped twice", [](const Image& i, bool v) { return i.FlippedVertically(true).FlippedVertically(v); }, {3, 2},
     {0, 0}, 0, {1, 0}, {0, 1}, 4, {1, 1}, {1, 1}},
    {"rotated four times",
     [](const Image& i, bool v) { return i.Rotated(true).Rotated(true).Rotated(true).Rotated(v); }, {3, 2}, {0, 0}, 0,
     {1, 0}, {0, 1}, 4, {2, 1}, {2, 1}},
    {"whole", [](const Image& i, bool v) { return v ? i.View() : i.Copy(); }, {3, 2}, {0, 0}, 0, {1, 0}, {0, 1}, 4,
     {2, 1}, {2, 1}},
};

// Each view must point into the source's memory rather than copy it, and must carry the source's
// attributes and pixel aspect.
TEST(ImageViews, AddressesAndStrides) {
    Image source = Numbered({3, 2});
    // Set before any view is made, so each view can be checked to inherit them.
    source.Attributes().SetText("note", "kept");
    source.SetPixelAspect(1.5f);
    for (const ViewRow& row : VIEW_ROWS) {
        SCOPED_TRACE(row.name);
        const Image view = row.make(source, true);
        EXPECT_TRUE(view.IsExternal());
        EXPECT_EQ(view.Size(), row.size);
        // Rotation starts at source (2, 0) and horizontal flip at (2, 0); vertical flip starts at
        // (0, 1), the last line, since its line stride is negative.
        EXPECT_EQ(view.Data(), source.ComponentAddress(row.start, row.channel));
        EXPECT_EQ(view.LineStride(), row.line.Of(source));
        EXPECT_EQ(view.PixelStride(), row.pixel.Of(source));
        EXPECT_EQ(view.GetPixelFormat(), PixelFormat(row.channels, BYTE_COMPONENT));
        // A wrong stride sign or a swapped line and pixel stride moves the probed address, even
        // when Data is right.
        EXPECT_EQ(view.PixelAddress(row.probe), source.ComponentAddress(row.probed, row.channel));
        EXPECT_EQ(view.Attributes().Text("note", RETURN_NULL), "kept");
        EXPECT_EQ(view.PixelAspect().Value(), 1.5f);
    }
}

// Copies keep the view's size and pixels but get their own tightly packed memory.
TEST(ImageViews, CopiesAreOwnedPackedAndIndependent) {
    Image source = Numbered({3, 2});
    source.Attributes().SetText("note", "kept");
    for (const ViewRow& row : VIEW_ROWS) {
        SCOPED_TRACE(row.name);
        const Image copy = row.make(source, false);
        EXPECT_FALSE(copy.IsExternal());
        EXPECT_TRUE(copy.IsContiguous());
        // Byte components are one byte each, so a packed pixel stride equals the channel count: 2
        // for the channels row, 1 for alpha.
        EXPECT_EQ(copy.PixelStride(), row.channels);
        // For example the crop row is 2 wide with 4 channels, so 8 bytes a line.
        EXPECT_EQ(copy.LineStride(), row.channels * row.size.x);
        // Comparing with a fresh view of the source shows the copy read the right pixels in the
        // right order.
        EXPECT_TRUE(SamePixels(copy, row.make(source, true)));
        EXPECT_EQ(copy.Attributes().Text("note", RETURN_NULL), "kept");
        // Views never share attributes either.
        Image view = row.make(source, true);
        // Changing the view's attributes must not reach the source, as checked after the loop.
        view.Attributes().SetText("note", "changed");
    }
    EXPECT_EQ(source.Attributes().Text("note", RETURN_NULL), "kept");
    // Neither copying nor making views may alter the source's pixels.
    EXPECT_TRUE(SamePixels(source, Numbered({3, 2})));
}

// Writes through a view must land in the source's memory at the mapped position.
TEST(ImageViews, ViewsWriteThroughToTheSource) {
    Image source = Numbered({3, 2});
    // Rotated view pixel (1, 2) is source pixel (0, 1), as in the rotation row's probe.
    source.Rotated(true).SetPixel({1, 2}, Colour(1, 1, 1, 1));
    EXPECT_EQ(source.GetPixel({0, 1}), Colour(1, 1, 1, 1));
    // A one-channel alpha view: only alpha is written, so the source's red stays its numbered
    // value.
    source.Channels(3, 1, true).SetPixel({2, 0}, Colour(0, 0, 0, 0));
    EXPECT_EQ(source.GetPixel({2, 0}).alpha, 0.0f);
    EXPECT_EQ(source.GetPixel({2, 0}).red, testing::NumberedColour({2, 0}).red);
}

// Boxes here use max as an exclusive bound; a max below min gives a zero extent, not a negative
// one.
TEST(ImageViews, EmptyAndPartialBoxes) {
    const Image source = Numbered({5, 5});
    const struct {
        Box2i box;
        Vector2<int> size;
    } rows[] = {
        {Box2i(3, 3, 1, 1), {0, 0}}, {Box2i(1, 1, 4, 0), {0, 0}}, {Box2i(2, 0, 2, 5), {0, 5}},
        {Box2i(0, 2, 5, 2), {5, 0}}, {Box2i(1, 2, 4, 5), {3, 3}},
    };
    for (const auto& row : rows) {
        // Box2i(3, 3, 1, 1) has max below min on both axes, hence 0 x 0; Box2i(1, 2, 4, 5) gives 3
        // x 3.
        EXPECT_EQ(source.Cropped(row.box, true).Size(), row.size);
        EXPECT_EQ(source.Cropped(row.box, false).Size(), row.size);
    }
    // Sizes round down: 5 / 2 gives 2, so view pixel p is source pixel 2p and source row and
    // column 4 are left out.
    const Image sub = source.Subsampled({2, 2}, true);
    EXPECT_EQ(sub.Size(), Vector2<int>(2, 2));
    for (const Vector2<int> p : {Vector2<int>(0, 0), Vector2<int>(1, 0), Vector2<int>(0, 1), Vector2<int>(1, 1)})
        EXPECT_EQ(sub.GetPixel(p), source.GetPixel({2 * p.x, 2 * p.y}));
    // Whole-image views and copies of an image without pixels.
    const Image empty;
    // Every whole-image operation on an image without pixels gives 0 x 0, whether a view or a
    // copy.
    for (const Image& view : {empty.View(), empty.Copy(), empty.FlippedVertically(false),
                              empty.FlippedHorizontally(true), empty.Rotated(false), empty.Contiguous()})
        EXPECT_EQ(view.Size(), Vector2<int>(0, 0));
    // A view of no pixels has no address.
    EXPECT_EQ(empty.Rotated(true).Data(), nullptr);
}

// Boxes reaching past the image are clipped to it: views and copies hold only
// the pixels inside, and nothing written through them lands outside.
TEST(ImageViews, BoxesOutsideTheImageAreClipped) {
    // Rows pair a requested box with the part of it inside the 8 x 8 image.
    const Image source = Numbered({8, 8});
    const struct {
        Box2i box;
        Box2i inside;
    } rows[] = {
        {Box2i(4, 4, 12, 12), Box2i(4, 4, 8, 8)},
        {Box2i(-3, 2, 5, 20), Box2i(0, 2, 5, 8)},
        {Box2i(9, 0, 12, 8), Box2i(8, 0, 8, 8)},
        {Box2i(-2147483647, -5, 2147483647, 3), Box2i(0, 0, 8, 3)},
    };
    // The last row's width, max minus min, does not fit in an int, yet the expected size is still
    // 8 x 3.
    for (const auto& row : rows)
        for (bool view : {true, false}) {
            SCOPED_TRACE(std::to_string(row.box.min.x) + " " + std::to_string(row.box.max.x) + (view ? " view" : ""));
            const Image crop = source.Cropped(row.box, view);
            // ASSERT stops here on a wrong size, so SamePixels below only compares images of equal
            // size.
            ASSERT_EQ(crop.Size(), BoxSize(row.inside));
            EXPECT_TRUE(SamePixels(crop, source.Cropped(row.inside, false)));
            // GetImage clips as Cropped does.
            EXPECT_EQ(source.GetImage(row.box)->Size(), BoxSize(row.inside));
        }
    // Row 8 is past the last row and row -1 is before the first, so both give an 8 wide image of
    // no lines.
    EXPECT_EQ(source.Row(8, true).Size(), Vector2<int>(8, 0));
    EXPECT_EQ(source.Row(-1, false).Size(), Vector2<int>(8, 0));

    // Writing through a view that reaches past a smaller image.
    Image target = Numbered({8, 8});
    // The box reaches 8 pixels past (4, 4) but only 4 x 4 of it lies inside the target.
    Image view = target.Cropped(Box2i(4, 4, 12, 12), true);
    // The loop covers 8 x 8 positions on a 4 x 4 view; the check at (3, 3) below shows none of
    // these writes reached the target outside the view.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) view.SetPixel({x, y}, Colour(1, 1, 1, 1));
    view.Paste(Numbered({8, 8}), {0, 0}, false, 1.0f);
    // Target (7, 7) is view (3, 3), which the paste filled from Numbered's (3, 3).
    EXPECT_EQ(target.GetPixel({7, 7}), testing::NumberedColour({3, 3}));
    EXPECT_EQ(target.GetPixel({3, 3}), testing::NumberedColour({3, 3}));

    // Get and Set move only the overlap; the rest of the other image stays.
    Image got({4, 4}, BYTE_RGBA);
    // 4 x 4 pixels of 4 bytes: zeroes every byte, so untouched pixels read as (0, 0, 0, 0).
    std::memset(got.Data(), 0, 64);
    // got covers source x 6 to 9 and y -1 to 2; only x 6 to 7, y 0 to 2 lie inside, landing at got
    // x 0 to 1, y 1 to 3.
    source.Get({6, -1}, got);
    EXPECT_EQ(got.GetPixel({0, 1}), source.GetPixel({6, 0}));
    EXPECT_EQ(got.GetPixel({1, 3}), source.GetPixel({7, 2}));
    EXPECT_EQ(got.GetPixel({2, 1}), Colour(0, 0, 0, 0));
    // got (0, 0) maps to source row -1, outside, so it keeps its zero.
    EXPECT_EQ(got.GetPixel({0, 0}), Colour(0, 0, 0, 0));
    Image copy = source.Copy();
    // The 4 x 4 image covers copy x -2 to 1 and y 6 to 9; only its x 2 to 3, y 0 to 1 land, at
    // copy x 0 to 1, y 6 to 7.
    copy.Set({-2, 6}, Numbered({4, 4}));
    EXPECT_EQ(copy.GetPixel({0, 6}), testing::NumberedColour({2, 0}));
    EXPECT_EQ(copy.GetPixel({1, 7}), testing::NumberedColour({3, 1}));
    EXPECT_EQ(copy.GetPixel({2, 6}), source.GetPixel({2, 6}));
    // No overlap at all, so nothing changes.
    copy.Set({100, 100}, Numbered({4, 4}));
    // This box leaves out the columns and rows the first Set touched, so the rest must still match
    // the source.
    EXPECT_TRUE(SamePixels(copy.Cropped(Box2i(2, 0, 8, 6), false), source.Cropped(Box2i(2, 0, 8, 6), false)));
}

// The width of 110% reaches past the 10 pixel width and is clipped to what the image has.
TEST(ImageViews, ParsedBoxesBeyondTheImageCropWhatIsThere) {
    const Image source = Numbered({10, 6});
    const Box2i box = ParseBox(Box2i(source.Size()), "0,0,110%,100%");
    EXPECT_EQ(source.Cropped(box, false).Size(), Vector2<int>(10, 6));
}

// Channel ranges must lie within the format's 4 components; each row names which bound it breaks.
TEST(ImageViews, ChannelsOutsideTheFormatFail) {
    const Image source = Numbered({2, 2});
    const char* const first = "Assert failed: between(offset,0,pixel_format.Components()-1)";
    const char* const last = "Assert failed: between(offset+number-1,0,pixel_format.Components()-1)";
    const struct {
        int offset, number;
        const char* message;
    } rows[] = {
        {-1, 2, first}, {4, 1, first}, {3, 2, last}, {0, 5, last}, {2, -3, last},
    };
    for (const auto& row : rows)
        EXPECT_EQ(MessageOf([&] { source.Channels(row.offset, row.number, true); }), row.message)
            << row.offset << " " << row.number;
    // A valid range after the failures still gives a view with the source's pixel stride.
    EXPECT_EQ(source.Channels(1, 2, true).PixelStride(), 4);
}

TEST(ImageViews, ConvertedPackedAndContiguous) {
    Image source = Numbered({4, 3});
    source.Attributes().SetText("note", "kept");
    source.SetPixelAspect(1.25f);

    // Converting to the format the image already has gives a view of the same memory, not a copy.
    const Image same = source.Converted(BYTE_RGBA);
    EXPECT_TRUE(same.IsExternal());
    EXPECT_EQ(same.Data(), source.Data());

    const PixelFormat short_rgb(3, SHORT_COMPONENT);
    for (const Image& converted : {source.Converted(short_rgb), *source.NewConverted(short_rgb)}) {
        EXPECT_FALSE(converted.IsExternal());
        EXPECT_EQ(converted.GetPixelFormat(), short_rgb);
        EXPECT_EQ(converted.Attributes().Text("note", RETURN_NULL), "kept");
        EXPECT_EQ(converted.PixelAspect().Value(), 1.25f);
        // Bytes become shorts exactly (v * 257); alpha is dropped.
        const Colour c = converted.GetPixel({3, 2}), s = source.GetPixel({3, 2});
        // The byte code is recovered by rounding s.red * 255, widened by 257 to a short code and
        // scaled back to float, so exact equality holds.
        EXPECT_EQ(c.red, float(int(s.red * 255.0f + 0.5f) * 257) * 0.000015259022f);
        EXPECT_EQ(c.alpha, 1.0f);
    }

    // Already packed and contiguous, so both return views of the source's memory.
    EXPECT_EQ(source.Packed().Data(), source.Data());
    EXPECT_EQ(source.Contiguous().Data(), source.Data());
    const Image flipped = source.FlippedVertically(true);
    // A vertical flip has a negative line stride but still packed pixels, so Packed makes no copy.
    EXPECT_EQ(flipped.Packed().Data(), flipped.Data());
    // Contiguous does copy it, since its lines run backwards in memory.
    const Image contiguous = flipped.Contiguous();
    EXPECT_FALSE(contiguous.IsExternal());
    EXPECT_TRUE(contiguous.IsContiguous());
    EXPECT_TRUE(SamePixels(contiguous, flipped));
    EXPECT_EQ(contiguous.Attributes().Text("note", RETURN_NULL), "kept");
    // Three channels inside four-byte pixels are not packed, so Packed copies them down to stride
    // 3.
    const Image rgb = source.Channels(0, 3, true);
    const Image packed = rgb.Packed();
    EXPECT_FALSE(packed.IsExternal());
    EXPECT_EQ(packed.PixelStride(), 3);
    EXPECT_TRUE(SamePixels(packed, rgb));

    // NewView gives the same view as View on the heap.
    const auto view = source.NewView();
    EXPECT_TRUE(view->IsExternal());
    EXPECT_EQ(view->Data(), source.Data());
    EXPECT_EQ(view->Attributes().Text("note", RETURN_NULL), "kept");
}

}  // namespace
}  // namespace Nelo
