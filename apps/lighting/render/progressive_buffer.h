#pragma once
// The picture of one renderer view as a pyramid of levels, from a few
// coarse samples up to the view's resolution and up to three supersampled
// levels beyond it. Each level is cut into square tiles; a tile becomes
// outstanding when its parent has arrived, with a priority that grows with
// the colour variation the parent shows over it. Every level lives both as
// an image and as a rectangle texture, and drawing walks the levels as a
// quadtree in which a finer tile covers its quarter once it is newer.
//
// Coordinates are the view's pixel corners: a view of W x H pixels has
// (W + 1) x (H + 1) samples, and sample i of a level of scale s sits at view
// pixel i x s. Row 0 is the bottom row, y grows upward.

#include <memory>
#include <vector>

#include "core/box.h"
#include "core/vector.h"
#include "gl/gl_texture.h"
#include "image/image.h"
#include "image/kernels/multi_array.h"

namespace Nelo {

class ProgressiveBuffer;

namespace Trick {
struct WorkItem;
class WorkSelection;
}

class ProgressiveBuffer {
public:
    class Level {
    public:
        struct Tile {
            int stamp = 0;           // the insertion counter at the last arrival
            bool dirty = false;      // outstanding
            bool requested = false;  // given to a host
            float priority = 0;      // higher is sooner
        };

        // size in samples; factor 1 for an ordinary level, 2, 4 or 8 for a
        // supersampled one, whose image has size / factor pixels.
        Level(const Vector2<int>& size, int tile_size, int factor, float scale);

        // The tile's samples: one tile side plus the factor, so that
        // neighbours overlap by the factor, cut at the level's extent.
        Box2i TileBox(const Vector2<int>& index, int tile_size) const;
        // The level's samples, (0, 0) to the image size times the factor.
        Box2i Extent() const;
        bool HasTile(const Vector2<int>& index) const;

        Image image;
        GlTexture texture;
        MultiArray<Vector2<int>, Tile> tiles;
        int factor;
        float scale;
    };
    using Tile = Level::Tile;

    // size in samples of the full-resolution level; levels ordinary levels
    // down to the coarsest, extra_levels supersampled ones (at most three).
    ProgressiveBuffer(const Vector2<int>& size, int levels, int tile_size, int extra_levels);
    virtual ~ProgressiveBuffer();
    ProgressiveBuffer(const ProgressiveBuffer&) = delete;
    ProgressiveBuffer& operator=(const ProgressiveBuffer&) = delete;

    // Every outstanding tile not yet requested, highest priority first.
    std::vector<Trick::WorkItem> Work();
    // Offers the same tiles to a selection of the most urgent ones.
    void OfferWork(Trick::WorkSelection& selection);
    // The single best such tile (the first found wins a tie; the priority
    // must exceed -1); null when there is none.
    Tile* NextTile(int& level, Box2i& box);
    // One rendered tile of the box's size, byte[4].
    void Insert(int level, const Box2i& box, const Image& tile);
    // Refinement from the coarsest level again; the old picture stays.
    void Reset();
    bool FirstLevelDone() const;
    // A tile that was given away and lost becomes outstanding again.
    void MarkOutstanding(int level, const Vector2<int>& index);
    // The finest level directly, row by row from the top.
    void ScanOrder();

    // In view pixels, in the current GL transform.
    void Draw();
    void DrawOutline(int level, const Vector2<int>& index);
    // Outlines every tile both requested and outstanding.
    void DrawRequested();

    // The largest absolute difference of red, green or blue between
    // neighbouring pixels (the last row pair is not compared); byte[4].
    static float Variation(const Image& image);
    // Bilinear doubling of a byte[4] source into a destination twice its
    // size; the largest squared difference of red between vertical
    // neighbours of the column x + 1.
    static float Upsample(const Image& source, Image& destination);

    int LevelCount() const { return int(levels_.size()); }
    Level& GetLevel(int level) { return *levels_[std::size_t(level)]; }
    const Level& GetLevel(int level) const { return *levels_[std::size_t(level)]; }
    int InsertionCounter() const { return insertion_counter_; }
    Vector2<int> Size() const { return size_; }
    int TileSize() const { return tile_size_; }

private:
    // The tiles a box covers, at least one on each axis, within the array.
    Box2i CoveredTiles(const Level& level, const Box2i& box) const;
    void MarkChildren(int level, const Box2i& covered);

    std::vector<std::unique_ptr<Level>> levels_;  // coarsest first
    int insertion_counter_ = 0;
    Vector2<int> size_;
    int tile_size_;
};

namespace Trick {

// One outstanding tile, the unit of scheduling.
struct WorkItem {
    float priority = 0;
    int level = 0;
    Box2i box;  // in the level's sample coordinates
    ProgressiveBuffer::Tile* tile = nullptr;
    Vector2<int> index;
    ProgressiveBuffer* buffer = nullptr;
};

// The few most urgent work items offered, of any number of buffers: a
// partial selection, so that choosing one tile for each idle host neither
// sorts every outstanding tile nor allocates for them. The storage is kept
// from one selection to the next.
class WorkSelection {
public:
    // A new selection of at most count items.
    void Start(std::size_t count);
    void Offer(const WorkItem& item);
    // The chosen items, highest priority first; offers end here.
    const std::vector<WorkItem>& Sorted();

private:
    std::size_t count_ = 0;
    std::vector<WorkItem> items_;  // a heap, the least urgent on top, until sorted
};

}  // namespace Trick
}  // namespace Nelo
