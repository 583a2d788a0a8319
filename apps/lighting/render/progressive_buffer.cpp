/*
 * Keeps images of one view at several resolutions, each level cut into overlapping tiles that
 * carry dirty, requested, priority and stamp state. Level 0 is the coarsest; each following level
 * doubles the resolution, and up to three supersampled levels come last. Reset makes every
 * coarsest tile dirty. Work, OfferWork and NextTile offer dirty tiles that are not requested, by
 * priority. Insert pastes a reply, cleans and stamps the tiles it covers, and through MarkChildren
 * makes their children on the next level dirty, with priorities drawn from how much the parent's
 * pixels vary. Draw descends the quadtree from level 0 and shows each child whose stamp is newer
 * than its parent's. WorkSelection keeps only the most urgent items.
 */
#include "apps/lighting/render/progressive_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gl/primitives.h"

#include <GL/gl.h>

namespace Nelo {
namespace {

// Levels are stored as BYTE4; FLOAT4 is used only while downsampling.
const PixelFormat BYTE4(4, BYTE_COMPONENT);
const PixelFormat FLOAT4(4, FLOAT_COMPONENT);

// The priority of the coarsest tiles after a reset, above any child's.
constexpr float RESTART_PRIORITY = 1e30f;

// C++ division truncates toward zero, so one is subtracted when there is a remainder and the signs
// differ. -7 / 2 truncates to -3 and becomes -4. CeilDivide(7, 2) is -FloorDivide(-7, 2), which is
// 4.
int FloorDivide(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
int CeilDivide(int a, int b) { return -FloorDivide(-a, b); }

// Empty when either is empty or they do not overlap; otherwise each corner
// of the first clamped into the second.
Box2i Intersection(const Box2i& a, const Box2i& b) {
    // Boxes that only touch (a.max.x equal to b.min.x) pass this test and give a box of zero
    // width.
    if (a.IsEmpty() || b.IsEmpty() || a.max.x < b.min.x || b.max.x < a.min.x || a.max.y < b.min.y ||
        b.max.y < a.min.y)
        return Box2i();
    auto clamp = [&](const Vector2<int>& p) {
        return Vector2<int>(std::clamp(p.x, b.min.x, b.max.x), std::clamp(p.y, b.min.y, b.max.y));
    };
    return Box2i(clamp(a.min), clamp(a.max));
}

Box2i TileArrayBox(const MultiArray<Vector2<int>, ProgressiveBuffer::Tile>& tiles) {
    // Tile indices form a box from 0 to the tile counts, so Intersection can clip index ranges.
    return Box2i(Vector2<int>(0, 0), tiles.Extents());
}

// A channel of a byte[4] pixel as byte / 255.
float Channel(const unsigned char* pixel, int channel) { return float(pixel[channel]) / 255.0f; }

// Calls visit(index, tile) for every tile of the level, row by row.
template <typename Level, typename Visit>
void ForEachTile(Level& level, const Visit& visit) {
    const Vector2<int> n = level.tiles.Extents();
    for (int y = 0; y < n.y; ++y)
        for (int x = 0; x < n.x; ++x) visit(Vector2<int>(x, y), level.tiles[Vector2<int>(x, y)]);
}

unsigned char ToByte(float v) {
    // Rounding and clamping keep values outside 0..1 from wrapping: 1.02 scales to 260 and stores
    // 255.
    float scaled = std::round(v * 255.0f);
    return static_cast<unsigned char>(std::clamp(scaled, 0.0f, 255.0f));
}

}  // namespace

// The tile count comes from size - 1 because each tile overlaps the next. With size 513 and tile
// size 64 there are ceil(512 / 64) = 8 tiles, and the last spans 448..513. The image and texture
// hold size / factor samples.
ProgressiveBuffer::Level::Level(const Vector2<int>& size, int tile_size, int factor_, float scale_)
    : image(Vector2<int>(size.x / factor_, size.y / factor_), BYTE4),
      texture(Vector2<int>(size.x / factor_, size.y / factor_), GL_RGBA8, GL_TEXTURE_RECTANGLE_TARGET, true),
      tiles(Vector2<int>(CeilDivide(size.x - 1, tile_size), CeilDivide(size.y - 1, tile_size))),
      factor(factor_),
      scale(scale_) {
    const Vector2<int> image_size = image.Size();
    if (image.Data())
        std::memset(image.Data(), 0, std::size_t(image_size.x) * std::size_t(image_size.y) * 4);
    // The whole zeroed level is uploaded once, so the texture has defined contents before any tile
    // arrives.
    texture.Upload(image, Box2i(image_size), true);
}

Box2i ProgressiveBuffer::Level::Extent() const {
    const Vector2<int> size = image.Size();
    // The extent is in samples before shrinking. A factor-2 level with a 1024-wide image spans
    // 0..2048.
    return Box2i(0, 0, size.x * factor, size.y * factor);
}

Box2i ProgressiveBuffer::Level::TileBox(const Vector2<int>& index, int tile_size) const {
    // Each tile extends factor samples past its neighbour's start. With tile size 64 and factor 1,
    // index (1, 0) spans x 64..129 before clipping to the extent.
    Box2i box(index.x * tile_size, index.y * tile_size, (index.x + 1) * tile_size + factor,
              (index.y + 1) * tile_size + factor);
    return Intersection(box, Extent());
}

bool ProgressiveBuffer::Level::HasTile(const Vector2<int>& index) const {
    const Vector2<int>& n = tiles.Extents();
    return index.x >= 0 && index.y >= 0 && index.x < n.x && index.y < n.y;
}

ProgressiveBuffer::ProgressiveBuffer(const Vector2<int>& size, int levels, int tile_size, int extra_levels)
    : size_(size), tile_size_(tile_size) {
    // Coarser levels are inserted at the front. With size 1024x768 and 3 levels, this gives
    // 256x192 at scale 4, 512x384 at scale 2 and 1024x768 at scale 1.
    Vector2<int> level_size = size;
    for (int i = 0; i < levels; ++i) {
        levels_.insert(levels_.begin(), std::make_unique<Level>(level_size, tile_size, 1, std::ldexp(1.0f, i)));
        level_size = Vector2<int>(CeilDivide(level_size.x, 2), CeilDivide(level_size.y, 2));
    }
    // At most three extra levels follow, tiled at 2, 4 and 8 times the size. Their images keep the
    // view's size because the Level constructor divides by the factor, and their scale is 1 /
    // factor.
    for (int factor = 2, extra = 0; extra < std::min(extra_levels, 3); factor *= 2, ++extra)
        levels_.push_back(std::make_unique<Level>(Vector2<int>(size.x * factor, size.y * factor), tile_size, factor,
                                                  1.0f / float(factor)));
}

ProgressiveBuffer::~ProgressiveBuffer() = default;

std::vector<Trick::WorkItem> ProgressiveBuffer::Work() {
    std::vector<Trick::WorkItem> items;
    for (int l = 0; l < LevelCount(); ++l) {
        Level& level = GetLevel(l);
        ForEachTile(level, [&](const Vector2<int>& index, Tile& tile) {
            if (tile.dirty && !tile.requested)
                items.push_back({tile.priority, l, level.TileBox(index, tile_size_), &tile, index, this});
        });
    }
    // std::sort is not stable, so items of equal priority come out in an unspecified order.
    std::sort(items.begin(), items.end(),
              [](const Trick::WorkItem& a, const Trick::WorkItem& b) { return a.priority > b.priority; });
    return items;
}

void ProgressiveBuffer::OfferWork(Trick::WorkSelection& selection) {
    for (int l = 0; l < LevelCount(); ++l) {
        Level& level = GetLevel(l);
        ForEachTile(level, [&](const Vector2<int>& index, Tile& tile) {
            // This offers the same set as Work, but the selection keeps only its best count.
            if (tile.dirty && !tile.requested)
                selection.Offer({tile.priority, l, level.TileBox(index, tile_size_), &tile, index, this});
        });
    }
}

ProgressiveBuffer::Tile* ProgressiveBuffer::NextTile(int& level_out, Box2i& box_out) {
    Tile* best = nullptr;
    float best_priority = -1;
    for (int l = 0; l < LevelCount(); ++l) {
        Level& level = GetLevel(l);
        ForEachTile(level, [&](const Vector2<int>& index, Tile& tile) {
            // The strict > lets the first tile met win a tie: the coarsest level, then the lowest
            // row, then the lowest x. The outputs stay untouched when no tile qualifies.
            if (tile.dirty && !tile.requested && tile.priority > best_priority) {
                best = &tile;
                best_priority = tile.priority;
                level_out = l;
                box_out = level.TileBox(index, tile_size_);
            }
        });
    }
    return best;
}

Box2i ProgressiveBuffer::CoveredTiles(const Level& level, const Box2i& box) const {
    const int f = level.factor;
    // The overlap of f samples is taken off the end, so only tiles whose own part lies inside the
    // box count. With tile size 64 and f = 1, box 64..129 covers tile 1 alone.
    Box2i covered(FloorDivide(box.min.x, tile_size_), FloorDivide(box.min.y, tile_size_),
                  CeilDivide(box.max.x - f, tile_size_), CeilDivide(box.max.y - f, tile_size_));
    // The last row or column of a level cut short is narrower than the
    // overlap: it still covers its own tile.
    covered.max.x = std::max(covered.max.x, covered.min.x + 1);
    covered.max.y = std::max(covered.max.y, covered.min.y + 1);
    return Intersection(covered, TileArrayBox(level.tiles));
}

void ProgressiveBuffer::Insert(int l, const Box2i& box, const Image& tile_image) {
    Level& level = GetLevel(l);
    const int f = level.factor;
    // A supersampled reply is f times the level's resolution. It is widened to floats, shrunk by f
    // and pasted at box / f, so box 128..258 with f = 2 lands at 64..129.
    if (f < 2) {
        level.image.Paste(tile_image, box.min, false, 1.0f);
        level.texture.Upload(tile_image, box, true);
    } else {
        Image wide(tile_image.Size(), FLOAT4);
        wide.CopyFrom(tile_image);
        Image shrunk_wide = wide.Downsampled(float(f), f);
        Image shrunk(shrunk_wide.Size(), BYTE4);
        shrunk.CopyFrom(shrunk_wide);
        const Box2i target(box.min.x / f, box.min.y / f, box.max.x / f, box.max.y / f);
        level.image.Paste(shrunk, target.min, false, 1.0f);
        level.texture.Upload(shrunk, target, true);
    }

    const Box2i covered = CoveredTiles(level, box);
    // Every covered tile gets the same stamp, and the counter then advances, so each later insert
    // stamps higher. Draw relies on that order.
    for (int y = covered.min.y; y < covered.max.y; ++y)
        for (int x = covered.min.x; x < covered.max.x; ++x) {
            Tile& tile = level.tiles[Vector2<int>(x, y)];
            tile.dirty = false;
            tile.requested = false;
            tile.stamp = insertion_counter_;
        }
    // The finest level has no children to mark.
    if (l + 1 < LevelCount()) MarkChildren(l, covered);
    ++insertion_counter_;
}

void ProgressiveBuffer::MarkChildren(int l, const Box2i& covered) {
    const Level& parent = GetLevel(l);
    Level& next = GetLevel(l + 1);
    // Each covered tile's 2x2 children on the next level are marked, clipped to that level's tile
    // array.
    const Box2i children = Intersection(Box2i(covered.min.x * 2, covered.min.y * 2, covered.max.x * 2,
                                              covered.max.y * 2),
                                        TileArrayBox(next.tiles));
    // The weight halves with each level: 256 at level 0, 128 at level 1, down to 1 at level 8, and
    // 0 from level 9 on.
    const float weight = l < 9 ? float(256 >> l) : 0.0f;
    const int T = tile_size_;
    for (int cy = children.min.y; cy < children.max.y; ++cy)
        for (int cx = children.min.x; cx < children.max.x; ++cx) {
            // Child cx covers a half tile of the parent's image. With tile size 64 and parent
            // factor 1, child 3 covers parent pixels 96..128.
            const Box2i region = Intersection(
                Box2i(cx * T / 2 / parent.factor, cy * T / 2 / parent.factor, (cx + 1) * T / 2 / parent.factor,
                      (cy + 1) * T / 2 / parent.factor),
                Box2i(parent.image.Size()));
            Tile& child = next.tiles[Vector2<int>(cx, cy)];
            child.dirty = true;
            // A child that was already requested becomes requestable again, with a fresh priority.
            child.requested = false;
            child.priority = region.IsEmpty() ? 0.0f : Variation(parent.image.Cropped(region, true)) * weight;
        }
}

// Returns the largest difference, in 0..1, between a pixel and its right or upper neighbour over
// red, green and blue; alpha is ignored. A red channel jumping from 0 to 255 gives 1. An image
// with fewer than three rows or two columns gives 0.
float ProgressiveBuffer::Variation(const Image& image) {
    const Vector2<int> size = image.Size();
    float variation = 0;
    for (int y = 0; y < size.y - 2; ++y)
        for (int x = 0; x < size.x - 1; ++x) {
            const unsigned char* here = image.PixelAddress(Vector2<int>(x, y));
            const unsigned char* right = image.PixelAddress(Vector2<int>(x + 1, y));
            const unsigned char* above = image.PixelAddress(Vector2<int>(x, y + 1));
            for (int c = 0; c < 3; ++c) {
                variation = std::max(variation, std::fabs(Channel(here, c) - Channel(right, c)));
                variation = std::max(variation, std::fabs(Channel(here, c) - Channel(above, c)));
            }
        }
    return variation;
}

// Each source pixel except the last row and column writes a 2x2 block: a copy, the horizontal
// mean, the vertical mean, and the mean of all four. The destination must hold at least 2 x (size
// - 1) pixels each way. With a = u = 0 and b = v = 1, d10 and d11 both round 127.5 to 128.
float ProgressiveBuffer::Upsample(const Image& source, Image& destination) {
    const Vector2<int> size = source.Size();
    float largest = 0;
    for (int y = 0; y < size.y - 1; ++y)
        for (int x = 0; x < size.x - 1; ++x) {
            const unsigned char* s00 = source.PixelAddress(Vector2<int>(x, y));
            const unsigned char* s10 = source.PixelAddress(Vector2<int>(x + 1, y));
            const unsigned char* s01 = source.PixelAddress(Vector2<int>(x, y + 1));
            const unsigned char* s11 = source.PixelAddress(Vector2<int>(x + 1, y + 1));
            unsigned char* d00 = destination.PixelAddress(Vector2<int>(2 * x, 2 * y));
            unsigned char* d10 = destination.PixelAddress(Vector2<int>(2 * x + 1, 2 * y));
            unsigned char* d01 = destination.PixelAddress(Vector2<int>(2 * x, 2 * y + 1));
            unsigned char* d11 = destination.PixelAddress(Vector2<int>(2 * x + 1, 2 * y + 1));
            for (int c = 0; c < 4; ++c) {
                const float a = Channel(s00, c), b = Channel(s10, c), u = Channel(s01, c), v = Channel(s11, c);
                const float left = (a + u) * 0.5f;
                const float right = (b + v) * 0.5f;
                d00[c] = ToByte(a);
                d10[c] = ToByte((a + b) * 0.5f);
                d01[c] = ToByte(left);
                d11[c] = ToByte((left + right) * 0.5f);
            }
            // The result is the largest squared difference of channel 0 between each right-hand
            // pair s10 and s11.
            const float difference = Channel(s10, 0) - Channel(s11, 0);
            largest = std::max(largest, difference * difference);
        }
    return largest;
}

// Coarsest tiles get RESTART_PRIORITY, far above any child's priority, which is at most 256. Finer
// tiles turn clean but keep their pictures and stamps. Old pictures stay on screen until a coarse
// tile is refilled, and its new stamp then hides its older children.
void ProgressiveBuffer::Reset() {
    for (int l = 0; l < LevelCount(); ++l) {
        Level& level = GetLevel(l);
        for (std::size_t i = 0; i < level.tiles.Count(); ++i) {
            Tile& tile = level.tiles.Data()[i];
            if (l == 0) {
                tile.dirty = true;
                tile.requested = false;
                tile.priority = RESTART_PRIORITY;
            } else {
                tile.dirty = false;
            }
        }
    }
}

bool ProgressiveBuffer::FirstLevelDone() const {
    // With no levels this is true. Otherwise it is true once every coarsest tile has been filled.
    if (levels_.empty()) return true;
    const Level& level = GetLevel(0);
    for (std::size_t i = 0; i < level.tiles.Count(); ++i)
        if (level.tiles.Data()[i].dirty) return false;
    return true;
}

void ProgressiveBuffer::MarkOutstanding(int l, const Vector2<int>& index) {
    // A level or index out of range is ignored.
    if (l < 0 || l >= LevelCount() || !GetLevel(l).HasTile(index)) return;
    Tile& tile = GetLevel(l).tiles[index];
    tile.dirty = true;
    tile.requested = false;
}

void ProgressiveBuffer::ScanOrder() {
    for (int l = 0; l < LevelCount(); ++l) {
        const Vector2<int> size = GetLevel(l).image.Size();
        Image blank(size, BYTE4);
        if (blank.Data()) std::memset(blank.Data(), 0, std::size_t(size.x) * std::size_t(size.y) * 4);
        // Inserting a blank image on every level cleans it. Each insert marks the next level
        // dirty, and the next insert cleans that again, so no tile is dirty after the loop.
        Insert(l, Box2i(size), blank);
    }
    if (levels_.empty()) return;
    ForEachTile(*levels_.back(), [](const Vector2<int>& index, Tile& tile) {
        tile.dirty = true;
        tile.requested = false;
        // Rows of higher y come first, and x runs left to right within a row: (0, 0) gets 999, (1,
        // 0) gets 998 and (0, 1) gets 1999. This holds while a row has fewer than 1000 tiles.
        tile.priority = float(index.y * 1000 - index.x + 999);
    });
}

void ProgressiveBuffer::Draw() {
    if (levels_.empty()) return;
    // The quadtree of shown tiles, level by level: every coarsest tile, and
    // below a shown tile each child that is newer than it, on its quarter.
    // A tile whose four children all show is covered by them exactly and
    // is not drawn; the others of a level go in one batch under one enable
    // of its texture. Children always come after their parents, so the
    // pixels are those of drawing the tree tile by tile.
    struct Shown {
        Vector2<int> index;
        Box2f screen;
    };
    std::vector<Shown> shown, next;
    {
        const Level& level = GetLevel(0);
        // A level-0 tile spans scale x tile size view pixels: scale 8 with tile size 64 gives 512.
        const float side = level.scale * float(tile_size_);
        ForEachTile(level, [&](const Vector2<int>& i, const Tile&) {
            shown.push_back({i, Box2f(float(i.x) * side, float(i.y) * side, float(i.x + 1) * side, float(i.y + 1) * side)});
        });
    }
    std::vector<GlTexturedBox> drawn;
    for (int l = 0; l < LevelCount() && !shown.empty(); ++l) {
        Level& level = GetLevel(l);
        const Level* finer = l + 1 < LevelCount() ? &GetLevel(l + 1) : nullptr;
        // A tile spans tile_size / factor texels of the level's image. The added 0.5 puts the
        // coordinates on texel centres of the rectangle texture.
        const float q = float(tile_size_ / level.factor);
        next.clear();
        drawn.clear();
        for (const Shown& tile : shown) {
            int children = 0;
            if (finer) {
                const int stamp = level.tiles[tile.index].stamp;
                const Vector2<float> low = tile.screen.min;
                const Vector2<float> extent = tile.screen.Size();
                for (int cy = 0; cy < 2; ++cy)
                    for (int cx = 0; cx < 2; ++cx) {
                        const Vector2<int> child(2 * tile.index.x + cx, 2 * tile.index.y + cy);
                        // A child is shown only when it was filled by an insert after its parent's
                        // last one.
                        if (!finer->HasTile(child) || finer->tiles[child].stamp <= stamp) continue;
                        next.push_back({child, Box2f(low.x + extent.x * float(cx) / 2, low.y + extent.y * float(cy) / 2,
                                                     low.x + extent.x * float(cx + 1) / 2,
                                                     low.y + extent.y * float(cy + 1) / 2)});
                        ++children;
                    }
            }
            // A parent with fewer than four newer children is drawn whole, and its shown children
            // are painted over it at the next level.
            if (children < 4)
                drawn.push_back({tile.screen, Box2f(float(tile.index.x) * q + 0.5f, float(tile.index.y) * q + 0.5f,
                                                    float(tile.index.x + 1) * q + 0.5f,
                                                    float(tile.index.y + 1) * q + 0.5f)});
        }
        if (!drawn.empty()) {
            level.texture.Enable(true);
            GlDrawTexturedBoxes(drawn);
            level.texture.Disable();
        }
        // The next level works only on the children kept here, and the loop stops once there are
        // none.
        shown.swap(next);
    }
}

void ProgressiveBuffer::DrawOutline(int l, const Vector2<int>& index) {
    const float side = GetLevel(l).scale * float(tile_size_);
    // The outline's far edges are pulled in by one pixel, so the outlines of neighbouring tiles do
    // not share a line.
    GlDrawBox(Box2f(float(index.x) * side, float(index.y) * side, float(index.x + 1) * side - 1,
                    float(index.y + 1) * side - 1),
              true);
}

void ProgressiveBuffer::DrawRequested() {
    for (int l = 0; l < LevelCount(); ++l)
        ForEachTile(GetLevel(l), [&](const Vector2<int>& index, const Tile& tile) {
            // Only tiles that are in flight and still wanted are outlined.
            if (tile.requested && tile.dirty) DrawOutline(l, index);
        });
}

namespace Trick {
namespace {

// Sooner first: the heap's "largest" item is the least urgent.
bool Sooner(const WorkItem& a, const WorkItem& b) { return a.priority > b.priority; }

}  // namespace

void WorkSelection::Start(std::size_t count) {
    // A count of 0 makes Offer ignore every item.
    count_ = count;
    items_.clear();
    items_.reserve(count);
}

void WorkSelection::Offer(const WorkItem& item) {
    if (count_ == 0) return;
    // The heap keeps the least urgent item at its front. A full selection replaces that item only
    // with one of strictly higher priority: holding 5 and 3, an offer of 4 replaces the 3, while
    // an offer of 3 is dropped.
    if (items_.size() < count_) {
        items_.push_back(item);
        std::push_heap(items_.begin(), items_.end(), Sooner);
    } else if (Sooner(item, items_.front())) {
        std::pop_heap(items_.begin(), items_.end(), Sooner);
        items_.back() = item;
        std::push_heap(items_.begin(), items_.end(), Sooner);
    }
}

const std::vector<WorkItem>& WorkSelection::Sorted() {
    // With Sooner as the ordering, sort_heap leaves the items in decreasing priority. Resetting
    // count_ makes later Offers do nothing until the next Start.
    std::sort_heap(items_.begin(), items_.end(), Sooner);
    count_ = 0;
    return items_;
}

}  // namespace Trick
}  // namespace Nelo
