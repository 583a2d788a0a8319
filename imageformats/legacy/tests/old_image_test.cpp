/*
 * Tests OldImage, a grid of 32-bit RGBA words that either owns packed pixels or views someone
 * else's memory at a stride, together with its static filters and averaging. At and Set read and
 * write whole words, through the const word pointer and the byte pointer respectively. Numbered
 * writes each pixel's coordinates into red and green, so a result shows which source pixel it came
 * from. The tests cover construction, addressing, sub-image views, copy and move, clipped pasting,
 * downsampling row and column filters with clamping, and truncated averaging. They also check the
 * exceptions raised on mismatched sizes or factors below one.
 */
#include "imageformats/legacy/old_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "core/errors.h"
#include "imageformats/legacy/tests/legacy_testing.h"

namespace Nelo {
namespace {
namespace old_image_test {

using testing::Rgba;

// At dereferences ConstPixel's word pointer; Set goes through memcpy because Pixel yields a byte
// pointer, so all four bytes of the pixel are written.
std::uint32_t At(const OldImage& image, int x, int y) { return *image.ConstPixel(x, y); }
void Set(OldImage& image, int x, int y, std::uint32_t word) { std::memcpy(image.Pixel(x, y), &word, 4); }

// Every pixel tells where it came from: red x, green y.
OldImage Numbered(int width, int height, std::uint32_t blue = 0, std::uint32_t alpha = 255) {
    OldImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) Set(image, x, y, Rgba(x, y, blue, alpha));
    return image;
}

// With one word everywhere, any filter whose weights sum to one must give that word back.
OldImage Filled(int width, int height, std::uint32_t word) {
    OldImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) Set(image, x, y, word);
    return image;
}

TEST(OldImage, SizedImagesAreClearedOwnersWithTheirWidthAsStride) {
    const OldImage image(3, 2);
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(image.Height(), 2);
    // Owned pixels are packed, so the stride equals the width, 3, and all six words start at zero.
    EXPECT_EQ(image.Stride(), 3);
    EXPECT_EQ(image.PixelCount(), 6);
    EXPECT_EQ(image.Size(), Vector2<int>(3, 2));
    EXPECT_FALSE(image.IsView());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(image, x, y), 0u);
    // Building from a Vector2 gives the same layout: 4 x 5 is 20 pixels.
    EXPECT_EQ(OldImage(Vector2<int>(4, 5)).PixelCount(), 20);
}

TEST(OldImage, PixelAddressesFollowTheStride) {
    std::vector<std::uint32_t> memory(5 * 3);
    // A view 4 wide inside rows of 5 words; the vector must outlive the image.
    OldImage image(4, 3, memory.data(), 5);
    EXPECT_TRUE(image.IsView());
    // Pixel (1, 1) is word 1 x 5 + 1 = 6, which is 24 bytes from the start.
    EXPECT_EQ(image.Pixel(1, 1), reinterpret_cast<unsigned char*>(memory.data()) + 24);
    EXPECT_EQ(image.ConstPixel(1, 1), memory.data() + 6);
    // The bytes of a word are R, G, B, A in memory.
    Set(image, 2, 1, Rgba(1, 2, 3, 4));
    const unsigned char* bytes = image.Pixel(2, 1);
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::vector<int>{1, 2, 3, 4}));
}

TEST(OldImage, SubImagesViewThePixelsOfTheirBox) {
    OldImage image = Numbered(10, 10);
    // The box runs from (1, 1) up to but not including (3, 4), so it is 2 x 3, keeps the parent's
    // stride of 10, and view (1, 2) is parent (2, 3).
    OldImage view = image.SubImage(1, 1, 3, 4);
    EXPECT_EQ(view.Size(), Vector2<int>(2, 3));
    EXPECT_EQ(view.Stride(), 10);
    EXPECT_TRUE(view.IsView());
    EXPECT_EQ(At(view, 0, 0), Rgba(1, 1, 0, 255));
    EXPECT_EQ(At(view, 1, 2), Rgba(2, 3, 0, 255));
    // No pixels are copied, so writing through the view changes the parent.
    Set(view, 0, 0, 7);
    EXPECT_EQ(At(image, 1, 1), 7u);
}

TEST(OldImage, CopyFromCopiesEveryRowAtEachStride) {
    OldImage source = Numbered(6, 5);
    OldImage target(3, 2);
    // The 3 x 2 box from (2, 1) matches the target, so target (2, 1) takes source (4, 2); rows are
    // read at stride 6 and written at stride 3.
    target.CopyFrom(source.SubImage(2, 1, 5, 3));
    EXPECT_EQ(At(target, 0, 0), Rgba(2, 1, 0, 255));
    EXPECT_EQ(At(target, 2, 1), Rgba(4, 2, 0, 255));
    try {
        // A 6 x 5 source against a 3 x 2 target fails the size assertion and raises Exception with
        // that text.
        target.CopyFrom(source);
        FAIL() << "copied an image of another size";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Assert failed: width==source->width && height==source->height");
    }
}

TEST(OldImage, CopiesOfOwnersHaveTheirOwnPixelsAndCopiesOfViewsStayViews) {
    OldImage owner = Numbered(4, 3);
    const OldImage view = owner.SubImage(0, 0, 4, 3);
    // Copying an owner allocates new pixels with equal values; copying a view shares the viewed
    // memory.
    OldImage deep(owner);
    EXPECT_FALSE(deep.IsView());
    EXPECT_NE(deep.ConstPixel(0, 0), owner.ConstPixel(0, 0));
    EXPECT_EQ(At(deep, 3, 2), Rgba(3, 2, 0, 255));

    OldImage view_copy(view);
    EXPECT_TRUE(view_copy.IsView());
    EXPECT_EQ(view_copy.ConstPixel(0, 0), owner.ConstPixel(0, 0));

    OldImage assigned_view;
    // The view assigned next replaces this owned copy with a view into owner.
    assigned_view = owner;
    assigned_view = owner.SubImage(1, 1, 3, 3);
    EXPECT_TRUE(assigned_view.IsView());
    EXPECT_EQ(assigned_view.ConstPixel(0, 0), owner.ConstPixel(1, 1));
    OldImage reassigned = Numbered(2, 2);
    // An owner assigned over an owner takes the source's size and stride, 4, not the old 2 x 2
    // layout.
    reassigned = owner;
    EXPECT_FALSE(reassigned.IsView());
    EXPECT_EQ(reassigned.Stride(), 4);
    EXPECT_EQ(At(reassigned, 3, 2), Rgba(3, 2, 0, 255));

    const std::uint32_t* pixels = owner.ConstPixel(0, 0);
    // Moving hands over the pixel pointer and leaves the moved-from image 0 x 0.
    OldImage moved(std::move(owner));
    EXPECT_EQ(moved.ConstPixel(0, 0), pixels);
    EXPECT_EQ(owner.Size(), Vector2<int>(0, 0));
    OldImage assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.ConstPixel(0, 0), pixels);
    EXPECT_FALSE(assigned.IsView());
}

// One paste into a 3 x 3 target: where the source's top-left pixel lands, and the side of the
// square source.
struct PasteCase {
    Vector2<int> position;
    int source_size;
    // The destination pixels that change, each with the source pixel it holds.
    std::vector<std::pair<Vector2<int>, Vector2<int>>> copied;
};

TEST(OldImage, PasteCopiesThePartInsideTheImage) {
    // Source coordinates are target minus position: at (-2, 1) a 4 x 4 source covers x -2..1 and y
    // 1..4, so target (0, 1) holds source (2, 0) and rows below 2 are cut. (5, 5) and (-4, 0) fall
    // wholly outside and change nothing, while (-1, -1) with side 5 is clipped on all four sides.
    const PasteCase cases[] = {
        {{-2, 1}, 4, {{{0, 1}, {2, 0}}, {{1, 1}, {3, 0}}, {{0, 2}, {2, 1}}, {{1, 2}, {3, 1}}}},
        {{5, 5}, 4, {}},
        {{-4, 0}, 4, {}},
        {{2, 2}, 1, {{{2, 2}, {0, 0}}}},
        {{-1, -1}, 5, {{{0, 0}, {1, 1}}, {{1, 0}, {2, 1}}, {{2, 0}, {3, 1}}, {{0, 1}, {1, 2}}, {{1, 1}, {2, 2}},
                       {{2, 1}, {3, 2}}, {{0, 2}, {1, 3}}, {{1, 2}, {2, 3}}, {{2, 2}, {3, 3}}}},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at " << c.position.x << "," << c.position.y);
        OldImage target = Filled(3, 3, 0x11111111);
        // Alpha 0 in the source: pasting copies, it does not blend.
        target.Paste(Numbered(c.source_size, c.source_size, 9, 0), c.position);
        std::vector<std::uint32_t> expected(9, 0x11111111);
        // Each listed pixel is rebuilt from its source coordinates with blue 9 and alpha 0; every
        // other pixel keeps the fill.
        for (const auto& [to, from] : c.copied) expected[to.x + 3 * to.y] = Rgba(from.x, from.y, 9, 0);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(At(target, x, y), expected[x + 3 * y]) << x << "," << y;
    }
}

TEST(OldImage, FilterRowsKeepsEveryFactorthResult) {
    const float kernel[] = {0.25f, 0.5f, 0.25f};
    // Without the whole-row flag the width is (width - taps + 1) / factor, here (5 - 3 + 1) / 1 =
    // 3, and the result is packed.
    const auto same = OldImage::FilterRows(Filled(5, 2, Rgba(200, 100, 4, 255)), kernel, 1, false);
    ASSERT_EQ(same->Size(), Vector2<int>(3, 2));
    EXPECT_EQ(same->Stride(), 3);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(*same, x, 1), Rgba(200, 100, 4, 255));

    // The taps start at the output position times the factor: output i sees
    // pixels 3i and 3i + 1.
    const OldImage ramp = Numbered(9, 1);
    const float pick_second[] = {0.0f, 1.0f};
    const auto picked = OldImage::FilterRows(ramp, pick_second, 3, false);
    // The division truncates: 8 / 3 gives 2 outputs.
    ASSERT_EQ(picked->Width(), (9 - 2 + 1) / 3);
    EXPECT_EQ(At(*picked, 0, 0), Rgba(1, 0, 0, 255));
    EXPECT_EQ(At(*picked, 1, 0), Rgba(4, 0, 0, 255));

    // No rounding: 0.3 of 10 is 2.99998 in fixed point and comes out as 2.
    const float third[] = {0.3f};
    EXPECT_EQ(At(*OldImage::FilterRows(Filled(1, 1, 10), third, 1, false), 0, 0), 2u);
}

TEST(OldImage, FilterRowsOverTheWholeRowRepeatsItsLastPixel) {
    const float kernel[] = {0.5f, 0.5f};
    // With the whole-row flag a 4-wide source keeps 4 outputs at factor 1, and a 5-wide one gives
    // 2 at factor 2.
    const auto result = OldImage::FilterRows(Numbered(4, 2, 0, 0), kernel, 1, true);
    ASSERT_EQ(result->Size(), Vector2<int>(4, 2));
    // Red (x + x + 1) / 2, the last tap of the last output repeating x = 3.
    const std::uint32_t expected_red[] = {0, 1, 2, 3};
    // Green holds the row number 1 and alpha stays 0; red truncates, so output 1 is (1 + 2) / 2 =
    // 1.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(*result, x, 1), expected_red[x] | 1u << 8) << x;
    EXPECT_EQ(OldImage::FilterRows(Numbered(5, 1), kernel, 2, true)->Width(), 2);
}

TEST(OldImage, FilterColumnsTakesTheRowsFromOutputRowTimesFactor) {
    const float kernel[] = {0.25f, 0.5f, 0.25f};
    const OldImage ramp = Numbered(2, 9);
    // There are (9 - 3 + 1) / 2 = 3 output rows; the green of row r is 0.25 x 2r + 0.5 x (2r + 1)
    // + 0.25 x (2r + 2) = 2r + 1, with nothing to truncate.
    const auto result = OldImage::FilterColumns(ramp, kernel, 2);
    ASSERT_EQ(result->Size(), Vector2<int>(2, 3));
    // Rows 2r .. 2r + 2: green is the middle row's number.
    for (int r = 0; r < 3; ++r) EXPECT_EQ(At(*result, 1, r), Rgba(1, 2 * r + 1, 0, 255)) << r;
    EXPECT_EQ(OldImage::FilterColumns(ramp, kernel, 1)->Height(), 7);
}

TEST(OldImage, FiltersClampSumsOutsideTheByteRange) {
    // Bright pixels under weights above 1 stay white, negative sums black,
    // huge and non-finite weights neither overflow nor wrap.
    struct Case {
        float weight;
        std::uint32_t channel;
    };
    // Two taps on 200 sum to 400 times the weight: 2.0 gives 800 and clamps to 255, -1 gives -400
    // and clamps to 0, 0.5 gives back 200, and NaN comes out 0.
    const Case cases[] = {{2.0f, 255}, {1.5f, 255}, {-1.0f, 0}, {1e30f, 255}, {-1e30f, 0}, {0.5f, 100},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        const float kernel[] = {c.weight, c.weight};
        const OldImage source = Filled(3, 3, Rgba(200, 200, 200, 200));
        const auto rows = OldImage::FilterRows(source, kernel, 1, false);
        const auto columns = OldImage::FilterColumns(source, kernel, 1);
        // Multiplying by 0x01010101 repeats the expected byte in all four channels.
        const std::uint32_t want = c.channel * 0x01010101u;
        // The row result is 2 x 3 and the column result 3 x 2, so (1, 2) and (2, 1) are their last
        // pixels.
        EXPECT_EQ(At(*rows, 1, 2), c.weight == 0.5f ? Rgba(200, 200, 200, 200) : want);
        EXPECT_EQ(At(*columns, 2, 1), c.weight == 0.5f ? Rgba(200, 200, 200, 200) : want);
    }
}

TEST(OldImage, FiltersOfTooShortSourcesAreEmptyAndFactorsBelowOneRaise) {
    const float kernel[] = {0.25f, 0.25f, 0.25f, 0.25f};
    // Four taps over two pixels leave no full window, which gives an empty result rather than an
    // exception; a factor of 0 raises even with the whole-row flag.
    EXPECT_EQ(OldImage::FilterRows(Numbered(2, 2), kernel, 1, false)->Width(), 0);
    EXPECT_EQ(OldImage::FilterColumns(Numbered(2, 2), kernel, 1)->Height(), 0);
    EXPECT_THROW(OldImage::FilterRows(Numbered(2, 2), kernel, 0, true), Exception);
    EXPECT_THROW(OldImage::FilterColumns(Numbered(2, 2), kernel, 0), Exception);
}

TEST(OldImage, AverageTakesTheTruncatedMeanOverTheFirstImagesSize) {
    const OldImage a = Filled(2, 2, Rgba(1, 10, 255, 0));
    const OldImage b = Filled(3, 2, Rgba(2, 20, 255, 3));
    const OldImage* images[] = {&a, &b};
    // The mean takes the first image's 2 x 2 size and ignores b's third column; each channel
    // truncates, so (10 + 20) / 2 = 15 and (0 + 3) / 2 = 1.
    const auto mean = OldImage::Average(images);
    ASSERT_EQ(mean->Size(), Vector2<int>(2, 2));
    EXPECT_EQ(At(*mean, 1, 1), Rgba(1, 15, 255, 1));

    const OldImage* alone[] = {&b};
    // A single image averages to itself, at its own 3 x 2 size.
    EXPECT_EQ(At(*OldImage::Average(alone), 2, 1), Rgba(2, 20, 255, 3));

    const OldImage* smaller[] = {&b, &a};
    try {
        // Each later image must be at least as large as the first, so b followed by a raises, and
        // so does an empty list.
        OldImage::Average(smaller);
        FAIL() << "averaged a smaller image";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Assert failed: image->width>=width && image->height>=height");
    }
    EXPECT_THROW(OldImage::Average({}), Exception);
}

}  // namespace old_image_test
}  // namespace
}  // namespace Nelo
