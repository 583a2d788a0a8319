#pragma once
// A geometry cache: surfaces of the scene as buckets of indexed vertices
// with named per-vertex channels, read completely from one file made
// outside the system, and drawn as client-side vertex arrays, one indexed
// draw per bucket.
//
// File layout, native byte order: the buckets' data blocks; at the index
// offset X an int32 length L and L bytes of index text (a resource tree:
// "bucket" and "channel" lists); in the last 8 bytes the int64 X. A block
// starts with the bucket's uint32 indices, followed, at each channel's
// offset, by that channel's values, tightly packed.

#include <Cg/cg.h>

#include <array>
#include <cstdint>
#include <map>

#include "base/resourced.h"
#include "core/owned.h"
#include "core/string.h"
#include "image/kernels/pixel_format.h"

namespace Nelo {

class Memory;
class Resources;

namespace Kestrel {

class GeoCache : public Resourced {
public:
    struct Bucket {
        Bucket();
        ~Bucket();
        Bucket(const Bucket&) = delete;
        Bucket& operator=(const Bucket&) = delete;

        // lx, ly, lz, hx, hy, hz; empty at first.
        std::array<float, 6> bounding_box;
        std::int32_t vertices = 0;
        std::int32_t elements = 0;
        // The GL primitive mode of the indices (4: triangles); a read cache
        // holds one of GL_POINTS to GL_POLYGON (0 to 9).
        std::int32_t element_type = 0;
        std::int64_t offset = 0;
        std::int64_t size = 0;
        // Per channel, in channel order, the byte offset of its values in the block.
        std::vector<std::int64_t> channel_offset;
        OwnedPointer<Memory> block;
    };

    struct Channel {
        // The name the surface shader reads the channel by.
        String name;
        PixelFormat format;
    };

    // No buckets, no channels.
    GeoCache();
    // Reads the whole file and closes it. "Could not open cache file: " +
    // path and the system's reason when it cannot be opened; a file whose
    // index or blocks do not hold together raises "Damaged cache file " +
    // path + ": " and the fault. Nothing is kept from a failed read.
    explicit GeoCache(const String& path);
    ~GeoCache() override;

    // The index tree: "bucket" and "channel", one "item[n]" entry each.
    void GetResources(Resources& out) const override;
    // Replaces buckets and channels from whichever list the tree has.
    void SetResources(const Resources& in) override;

    static void ReadBucket(Bucket& bucket, const Resources& tree);
    static void ReadChannel(Channel& channel, const Resources& tree);
    static void WriteBucket(const Bucket& bucket, Resources& tree);
    static void WriteChannel(const Channel& channel, Resources& tree);

    // Every bucket, with the vertex arrays of the given channel inputs
    // (channel index to the vertex program's parameter) enabled around them.
    void Draw(const std::map<int, CGparameter>& channel_parameters) const;
    void DrawBucket(const std::map<int, CGparameter>& channel_parameters, const Bucket& bucket) const;

    OwnedVector<Bucket> buckets;
    OwnedVector<Channel> channels;

private:
    // Raises the damage error unless the index and the blocks hold
    // together in a file of that size.
    void CheckIndex(const String& path, std::int64_t file_size) const;
    void CheckIndices(const String& path) const;
};

}  // namespace Kestrel
}  // namespace Nelo
