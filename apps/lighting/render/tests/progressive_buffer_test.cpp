// The progressive buffer against the Python reference of its pyramid, tiles
// and measures, and drawn into a pbuffer.

#include "apps/lighting/render/progressive_buffer.h"

#include <cstring>
#include <functional>
#include <string>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <gtest/gtest.h>

#include "apps/lighting/render/tests/link_fixture.h"
#include "gl/primitives.h"
#include "gl/tests/support/gl_fixture.h"

// After GoogleTest, which has names that Xlib's macros would replace.
#include <GL/gl.h>

namespace Nelo {
namespace {
namespace progressive_buffer_test {

using testing::Reference;

// Four byte components per pixel, the layout of every image these tests build or compare.
const PixelFormat BYTE4(4, BYTE_COMPONENT);

// An opaque image of one colour, for tiles whose content only has to be told apart by colour.
Image Uniform(const Vector2<int>& size, unsigned char r, unsigned char g, unsigned char b) {
    Image image(size, BYTE4);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            unsigned char* p = image.PixelAddress(Vector2<int>(x, y));
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        }
    return image;
}

// The reference's test image: rows of pixels of four bytes.
Image ReferenceImage(int width, int height, int seed) {
    const QJsonArray rows =
        Reference({"image", std::to_string(width), std::to_string(height), std::to_string(seed)}).array();
    Image image(Vector2<int>(width, height), BYTE4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                image.PixelAddress(Vector2<int>(x, y))[c] =
                    static_cast<unsigned char>(rows[y].toArray()[x].toArray()[c].toInt());
    return image;
}

// A reference box is four integers in Box2i's order: min x, min y, max x, max y. For example {576,
// 0, 641, 65} is the last tile of a level-4 row.
Box2i BoxOf(const QJsonValue& value) {
    const QJsonArray a = value.toArray();
    return Box2i(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
}

class ProgressiveBufferTest : public testing::GlFixture {
protected:
    // The default view's buffer: 640 x 480 pixels.
    ProgressiveBuffer View() { return ProgressiveBuffer(Vector2<int>(641, 481), 5, 64, 3); }
};

TEST_F(ProgressiveBufferTest, PyramidMatchesTheReference) {
    // The same five, 64 and three go to the reference, so both sides build the eight levels this
    // test expects.
    ProgressiveBuffer buffer(Vector2<int>(641, 481), 5, 64, 3);
    const QJsonArray levels = Reference({"pyramid", "641", "481", "5", "64", "3"}).array();
    ASSERT_EQ(buffer.LevelCount(), 8);
    ASSERT_EQ(levels.size(), 8);
    for (int l = 0; l < 8; ++l) {
        SCOPED_TRACE(l);
        const QJsonObject want = levels[l].toObject();
        const ProgressiveBuffer::Level& level = buffer.GetLevel(l);
        EXPECT_EQ(level.image.Size(), Vector2<int>(want["image"][0].toInt(), want["image"][1].toInt()));
        EXPECT_EQ(level.texture.Size(), level.image.Size());
        EXPECT_EQ(level.Extent().Size(), Vector2<int>(want["samples"][0].toInt(), want["samples"][1].toInt()));
        EXPECT_EQ(level.factor, want["factor"].toInt());
        EXPECT_EQ(level.scale, float(want["scale"].toDouble()));
        const Vector2<int> n = level.tiles.Extents();
        EXPECT_EQ(n, Vector2<int>(want["tiles"][0].toInt(), want["tiles"][1].toInt()));
        const QJsonArray boxes = want["boxes"].toArray();
        // The reference lists boxes row by row with x running fastest, which i follows. The ASSERT
        // stops a level at its first differing box, not at all of them.
        for (int y = 0, i = 0; y < n.y; ++y)
            for (int x = 0; x < n.x; ++x, ++i) ASSERT_EQ(level.TileBox(Vector2<int>(x, y), 64), BoxOf(boxes[i]));
    }
}

TEST_F(ProgressiveBufferTest, TileBoxes) {
    ProgressiveBuffer buffer = View();
    struct Case {
        int level;
        Vector2<int> tile;
        Box2i box;
    };
    const Case cases[] = {
        {4, {0, 0}, {0, 0, 65, 65}},        // an ordinary full tile
        {4, {9, 0}, {576, 0, 641, 65}},     // a row's end at the last sample
        {4, {9, 7}, {576, 448, 641, 481}},  // the last tile
        {5, {0, 0}, {0, 0, 66, 66}},        // factor 2 overlaps by 2
        {5, {20, 15}, {1280, 960, 1282, 962}},
        {0, {0, 0}, {0, 0, 41, 31}},
    };
    // Tiles are 64 samples apart. A box reaches past its tile by the level's overlap and is cut
    // off at the level's last sample.
    for (const Case& c : cases) EXPECT_EQ(buffer.GetLevel(c.level).TileBox(c.tile, 64), c.box) << c.level;
}

TEST_F(ProgressiveBufferTest, SupersampledTileIsShrunkOnArrival) {
    ProgressiveBuffer buffer = View();
    // The 66 x 66 samples at factor 2 become 33 x 33 level pixels, indices 0 to 32. Pixel 32 takes
    // the colour, while pixel 33 in either direction keeps the image's zero.
    buffer.Insert(5, Box2i(0, 0, 66, 66), Uniform(Vector2<int>(66, 66), 200, 100, 50));
    const Image& image = buffer.GetLevel(5).image;
    const unsigned char* inside = image.PixelAddress(Vector2<int>(32, 32));
    EXPECT_EQ(inside[0], 200);
    EXPECT_EQ(inside[1], 100);
    EXPECT_EQ(inside[2], 50);
    EXPECT_EQ(image.PixelAddress(Vector2<int>(33, 0))[0], 0);
    EXPECT_EQ(image.PixelAddress(Vector2<int>(0, 33))[0], 0);
    EXPECT_FALSE(buffer.GetLevel(5).tiles[Vector2<int>(0, 0)].dirty);
}

TEST_F(ProgressiveBufferTest, ResetWorkAndFirstLevel) {
    ProgressiveBuffer buffer = View();
    // A new buffer has nothing dirty, so it has no work, and its first level counts as done.
    EXPECT_TRUE(buffer.Work().empty());
    EXPECT_TRUE(buffer.FirstLevelDone());
    buffer.Reset();
    std::vector<Trick::WorkItem> work = buffer.Work();
    ASSERT_EQ(work.size(), 1u);
    // Reset makes the whole coarsest level one item. Its priority of 1e30 puts it ahead of any
    // tile ranked by variation.
    EXPECT_EQ(work[0].priority, 1e30f);
    EXPECT_EQ(work[0].level, 0);
    EXPECT_EQ(work[0].box, Box2i(0, 0, 41, 31));
    EXPECT_EQ(work[0].buffer, &buffer);
    EXPECT_FALSE(buffer.FirstLevelDone());

    // A parent that varies only over its right half: the right child first.
    Image parent = Uniform(Vector2<int>(41, 31), 0, 0, 0);
    // Green alternates between columns 35 and 36 down the rows. All of that change lies in the
    // right half, so only the right child's quarter varies.
    for (int y = 0; y < 31; ++y) parent.PixelAddress(Vector2<int>(35 + (y % 2), y))[1] = 255;
    buffer.Insert(0, Box2i(0, 0, 41, 31), parent);
    EXPECT_TRUE(buffer.FirstLevelDone());
    work = buffer.Work();
    // Level 1 here has two tiles side by side, and the one parent marks both of them.
    ASSERT_EQ(work.size(), 2u);
    EXPECT_EQ(work[0].level, 1);
    EXPECT_EQ(work[0].index, Vector2<int>(1, 0));
    EXPECT_EQ(work[0].priority, 256.0f);
    EXPECT_EQ(work[1].index, Vector2<int>(0, 0));
    EXPECT_EQ(work[1].priority, 0.0f);  // uniform, still rendered, last

    // A requested tile leaves the work list; a reset leaves the finer levels.
    work[0].tile->requested = true;
    EXPECT_EQ(buffer.Work().size(), 1u);
    // After this Reset, only the coarsest level is in the work list again. The level-1 tile keeps
    // its requested flag but is no longer dirty.
    buffer.Reset();
    work = buffer.Work();
    ASSERT_EQ(work.size(), 1u);
    EXPECT_EQ(work[0].level, 0);
    EXPECT_TRUE(buffer.GetLevel(1).tiles[Vector2<int>(1, 0)].requested);
    EXPECT_FALSE(buffer.GetLevel(1).tiles[Vector2<int>(1, 0)].dirty);
}

TEST_F(ProgressiveBufferTest, LastRowOfACutShortLevelIsCovered) {
    // The factor-2 level's last row is 2 samples high, less than its overlap.
    ProgressiveBuffer buffer = View();
    ProgressiveBuffer::Level& level = buffer.GetLevel(5);
    level.tiles[Vector2<int>(3, 15)].dirty = true;
    level.tiles[Vector2<int>(3, 15)].requested = true;
    // Tile (3, 15) starts at 3 x 64 = 192 and 15 x 64 = 960. It spans 66 samples across but only 2
    // down, because 962 is the level's last sample.
    const Box2i box = level.TileBox(Vector2<int>(3, 15), 64);
    ASSERT_EQ(box, Box2i(192, 960, 258, 962));
    buffer.Insert(5, box, Uniform(box.Size(), 9, 9, 9));
    EXPECT_FALSE(level.tiles[Vector2<int>(3, 15)].dirty);
    EXPECT_FALSE(level.tiles[Vector2<int>(3, 15)].requested);
    // The tile takes the insertion counter's value before the increment: 0 for the first
    // insertion, after which the counter reads 1.
    EXPECT_EQ(level.tiles[Vector2<int>(3, 15)].stamp, 0);
    EXPECT_EQ(buffer.InsertionCounter(), 1);
    // Its children in the last row of the factor-4 level.
    EXPECT_TRUE(buffer.GetLevel(6).tiles[Vector2<int>(6, 30)].dirty);
    EXPECT_TRUE(buffer.GetLevel(6).tiles[Vector2<int>(7, 30)].dirty);
    EXPECT_FALSE(buffer.GetLevel(6).tiles[Vector2<int>(8, 30)].dirty);
}

TEST_F(ProgressiveBufferTest, ChildrenOfTheFinestLevels) {
    ProgressiveBuffer buffer = View();
    // Every full-resolution tile arrives: the factor-2 column 20 has no parent.
    ProgressiveBuffer::Level& full = buffer.GetLevel(4);
    // Level 4 has 10 x 8 tiles. Each marks its four children at level 5, in columns 0 to 19 and
    // rows 0 to 15.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const Box2i box = full.TileBox(Vector2<int>(x, y), 64);
            buffer.Insert(4, box, Uniform(box.Size(), 1, 2, 3));
        }
    const ProgressiveBuffer::Level& next = buffer.GetLevel(5);
    int dirty = 0;
    for (int y = 0; y < 16; ++y) {
        EXPECT_FALSE(next.tiles[Vector2<int>(20, y)].dirty) << y;
        for (int x = 0; x < 21; ++x) dirty += next.tiles[Vector2<int>(x, y)].dirty;
    }
    // 80 parents with 4 children each make 320 dirty tiles, exactly the 20 x 16 block.
    EXPECT_EQ(dirty, 320);
    // The last level marks no children.
    const int before = int(buffer.Work().size());
    // Level 7 is the last of the eight, so inserting one of its tiles adds no dirty tile and no
    // work.
    buffer.Insert(7, Box2i(0, 0, 72, 72), Uniform(Vector2<int>(72, 72), 5, 5, 5));
    EXPECT_EQ(int(buffer.Work().size()), before);
}

TEST_F(ProgressiveBufferTest, VariationAndUpsampleMatchTheReference) {
    struct Case {
        int width, height, seed;
    };
    // The sizes include a single pixel and two-by-two images, the smallest cases for pairing
    // neighbours and for doubling.
    for (const Case& c : {Case{7, 5, 1}, Case{3, 4, 2}, Case{1, 1, 3}, Case{2, 2, 4}, Case{9, 3, 5}}) {
        SCOPED_TRACE(c.seed);
        const std::vector<std::string> arguments{std::to_string(c.width), std::to_string(c.height),
                                                 std::to_string(c.seed)};
        const Image image = ReferenceImage(c.width, c.height, c.seed);
        std::vector<std::string> variation{"variation"};
        variation.insert(variation.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(ProgressiveBuffer::Variation(image), float(Reference(variation).object()["v"].toDouble()));
        std::vector<std::string> upsample{"upsample"};
        upsample.insert(upsample.end(), arguments.begin(), arguments.end());
        const QJsonObject want = Reference(upsample).object();
        // The doubled image starts as a uniform 7, so pixels that Upsample does not write keep a
        // known value.
        Image doubled = Uniform(Vector2<int>(2 * c.width, 2 * c.height), 7, 7, 7);
        EXPECT_EQ(ProgressiveBuffer::Upsample(image, doubled), float(want["largest"].toDouble()));
        const QJsonArray rows = want["image"].toArray();
        for (int y = 0; y < 2 * c.height; ++y)
            for (int x = 0; x < 2 * c.width; ++x) {
                const QJsonValue pixel = rows[y].toArray()[x];
                // A null pixel in the reference is one it does not fix, and the test does not
                // compare it.
                if (pixel.isNull()) continue;
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(doubled.PixelAddress(Vector2<int>(x, y))[k], pixel.toArray()[k].toInt())
                        << x << " " << y << " " << k;
            }
    }
}

TEST_F(ProgressiveBufferTest, VariationOfAViewSkipsTheLastRowPair) {
    Image image = ReferenceImage(7, 5, 1);
    // Through a view of the whole image the strides are the image's own.
    EXPECT_EQ(ProgressiveBuffer::Variation(image.Cropped(Box2i(0, 0, 7, 5), true)),
              ProgressiveBuffer::Variation(image));
    // Only the top row differs: its pair with the row below is not compared.
    Image flat = Uniform(Vector2<int>(4, 4), 10, 10, 10);
    // A change confined to row 3, the last row, leaves the variation at 0, so the pair of rows 2
    // and 3 is never compared.
    flat.PixelAddress(Vector2<int>(1, 3))[0] = 255;
    EXPECT_EQ(ProgressiveBuffer::Variation(flat), 0.0f);
    // Raising blue by 51 in row 2 is measured, giving 51 of 255.
    flat.PixelAddress(Vector2<int>(1, 2))[2] = 10 + 51;
    EXPECT_EQ(ProgressiveBuffer::Variation(flat), 51.0f / 255.0f);
}

// The colour drawn at a pixel of the fixture's pbuffer.
std::array<int, 3> PixelAt(int x, int y) {
    unsigned char rgba[4] = {};
    // glReadPixels counts y from the bottom of the pbuffer. Alpha is read but not returned, so the
    // comparisons look only at colour.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

TEST_F(ProgressiveBufferTest, AParentArrivingAfterItsChildrenHidesThem) {
    // A 64 x 64 view: a 33 x 33 coarse level of one tile over a full level of 2 x 2.
    ProgressiveBuffer buffer(Vector2<int>(65, 65), 2, 32, 0);
    // These calls map one unit to one pixel, so pixel (16, 16) lies in tile (0, 0)'s quarter and
    // pixel (48, 48) in tile (1, 1)'s.
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    auto draw = [&] {
        glClear(GL_COLOR_BUFFER_BIT);
        buffer.Draw();
        glFinish();
    };
    using Colour3 = std::array<int, 3>;
    buffer.Insert(0, Box2i(0, 0, 33, 33), Uniform(Vector2<int>(33, 33), 255, 0, 0));
    draw();
    EXPECT_EQ(PixelAt(16, 16), (Colour3{255, 0, 0}));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            buffer.Insert(1, buffer.GetLevel(1).TileBox(Vector2<int>(x, y), 32), Uniform(Vector2<int>(33, 33), 0, 255, 0));
    draw();
    EXPECT_EQ(PixelAt(16, 16), (Colour3{0, 255, 0}));
    EXPECT_EQ(PixelAt(48, 48), (Colour3{0, 255, 0}));
    // The blue parent is newer than all four green children, so it covers them everywhere.
    buffer.Insert(0, Box2i(0, 0, 33, 33), Uniform(Vector2<int>(33, 33), 0, 0, 255));
    draw();
    EXPECT_EQ(PixelAt(16, 16), (Colour3{0, 0, 255}));
    EXPECT_EQ(PixelAt(48, 48), (Colour3{0, 0, 255}));
    // Only child (0, 0) is newer than the blue parent, so yellow shows on its quarter alone and
    // (48, 48) stays blue.
    buffer.Insert(1, Box2i(0, 0, 33, 33), Uniform(Vector2<int>(33, 33), 255, 255, 0));
    draw();
    EXPECT_EQ(PixelAt(16, 16), (Colour3{255, 255, 0}));
    EXPECT_EQ(PixelAt(48, 48), (Colour3{0, 0, 255}));
}

// The picture drawn tile by tile down the quadtree: every coarsest tile,
// then over it each child newer than it on its quarter, and so on.
void DrawTreeTileByTile(ProgressiveBuffer& buffer, int l, const Vector2<int>& index, const Box2f& screen) {
    ProgressiveBuffer::Level& level = buffer.GetLevel(l);
    // q is a tile's width in this level's texels: the tile size divided by the level's factor, for
    // example 32 at the factor-2 level.
    const float q = float(buffer.TileSize() / level.factor);
    level.texture.Enable(true);
    // The half-texel offset puts the tile's edge samples at texel centres. Samples lie on pixel
    // corners, one more of them than pixels.
    GlDrawTexturedBox(screen, Box2f(float(index.x) * q + 0.5f, float(index.y) * q + 0.5f,
                                    float(index.x + 1) * q + 0.5f, float(index.y + 1) * q + 0.5f));
    level.texture.Disable();
    if (l + 1 >= buffer.LevelCount()) return;
    const ProgressiveBuffer::Level& next = buffer.GetLevel(l + 1);
    const Vector2<float> low = screen.min, extent = screen.Size();
    for (int cy = 0; cy < 2; ++cy)
        for (int cx = 0; cx < 2; ++cx) {
            const Vector2<int> child(2 * index.x + cx, 2 * index.y + cy);
            // A child is drawn over its quarter only if it exists at the level's edge and has a
            // stamp newer than its parent's. Otherwise the parent's texture stays visible there.
            if (!next.HasTile(child) || next.tiles[child].stamp <= level.tiles[index].stamp) continue;
            DrawTreeTileByTile(buffer, l + 1, child,
                               Box2f(low.x + extent.x * float(cx) / 2, low.y + extent.y * float(cy) / 2,
                                     low.x + extent.x * float(cx + 1) / 2, low.y + extent.y * float(cy + 1) / 2));
        }
}

void DrawTreeTileByTile(ProgressiveBuffer& buffer) {
    const ProgressiveBuffer::Level& level = buffer.GetLevel(0);
    // side is the screen size of one coarsest tile: the level's scale times the tile size.
    const float side = level.scale * float(buffer.TileSize());
    const Vector2<int> n = level.tiles.Extents();
    for (int y = 0; y < n.y; ++y)
        for (int x = 0; x < n.x; ++x)
            DrawTreeTileByTile(buffer, 0, Vector2<int>(x, y),
                               Box2f(float(x) * side, float(y) * side, float(x + 1) * side, float(y + 1) * side));
}

// A tile of its own colours: a gradient that differs from tile to tile.
Image Patterned(const Vector2<int>& size, int seed) {
    Image image(size, BYTE4);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            unsigned char* p = image.PixelAddress(Vector2<int>(x, y));
            // Each channel mixes the seed with a coordinate. Tiles differ from one another, and a
            // misplaced texel shows up as a different colour.
            p[0] = static_cast<unsigned char>(seed * 37 + x * 3);
            p[1] = static_cast<unsigned char>(seed * 11 + y * 5);
            p[2] = static_cast<unsigned char>(seed * 73 + x + y);
            p[3] = 255;
        }
    return image;
}

TEST_F(ProgressiveBufferTest, DrawingShowsTheSamePixelsAsTheTreeTileByTile) {
    const Vector2<int> view(320, 240);
    // The test draws into its own pbuffer of the view's size rather than into the fixture's.
    auto pbuffer = ApplicationPbuffer(view.x, view.y);
    pbuffer->MakeCurrent();
    {
        // The buffer has one sample more than the view's pixels in each direction, matching the
        // 641 x 481 of the 640 x 480 default view.
        ProgressiveBuffer buffer(Vector2<int>(view.x + 1, view.y + 1), 4, 64, 3);
        glViewport(0, 0, view.x, view.y);
        pbuffer->Ortho2D();
        glDisable(GL_DEPTH_TEST);
        glColor4f(1, 1, 1, 1);
        auto pixels = [&](const std::function<void()>& draw) {
            // Every drawing starts from the same clear colour, so pixels that neither drawing
            // covers still match.
            glClearColor(0.2f, 0.3f, 0.4f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            draw();
            glFinish();
            std::vector<unsigned char> rgba(std::size_t(view.x) * std::size_t(view.y) * 4);
            glReadPixels(0, 0, view.x, view.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            return rgba;
        };
        auto compare = [&](const char* state) {
            SCOPED_TRACE(state);
            const auto expected = pixels([&] { DrawTreeTileByTile(buffer); });
            const auto drawn = pixels([&] { buffer.Draw(); });
            std::size_t differing = 0;
            for (std::size_t i = 0; i < drawn.size(); i += 4)
                differing += std::memcmp(&drawn[i], &expected[i], 3) != 0;
            EXPECT_EQ(differing, 0u);
        };
        int seed = 0;
        auto arrive = [&](int l, const Vector2<int>& index) {
            const ProgressiveBuffer::Level& level = buffer.GetLevel(l);
            const Box2i box = level.TileBox(index, 64);
            // Each arrival gets a new seed, so a tile drawn from the wrong level or at the wrong
            // stamp shows a different pattern.
            buffer.Insert(l, box, Patterned(box.Size(), ++seed));
        };
        // Every tile of every level, coarsest first: the refined picture.
        for (int l = 0; l < buffer.LevelCount(); ++l) {
            const Vector2<int> n = buffer.GetLevel(l).tiles.Extents();
            for (int y = 0; y < n.y; ++y)
                for (int x = 0; x < n.x; ++x) arrive(l, Vector2<int>(x, y));
        }
        compare("refined");
        // A restart under way: the coarsest tiles anew, then some of the
        // next levels, so that old children show beside hidden ones.
        buffer.Reset();
        // After Reset, every level-0 tile arrives again. At levels 1 and 2, tiles where (x + 2y +
        // l) is divisible by 3 are skipped, so old children and hidden ones sit side by side.
        for (int l = 0; l < 3; ++l) {
            const Vector2<int> n = buffer.GetLevel(l).tiles.Extents();
            for (int y = 0; y < n.y; ++y)
                for (int x = 0; x < n.x; ++x)
                    if (l == 0 || (x + 2 * y + l) % 3 != 0) arrive(l, Vector2<int>(x, y));
        }
        compare("restarting");
    }
    // The inner block has already ended the progressive buffer while the test's pbuffer was
    // current. The fixture's own pbuffer is then made current again for the rest of the fixture's
    // work.
    buffer_->MakeCurrent();
}

}  // namespace progressive_buffer_test
}  // namespace
}  // namespace Nelo
