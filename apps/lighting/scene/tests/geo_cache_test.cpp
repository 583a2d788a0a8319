/*
 * Tests loading geometry caches that the fixture script writes in named variants. A well-formed
 * cache is checked for its bucket and channel counts, its byte offsets and the data in its block,
 * and for its index read back through Resources and into a fresh cache. The other tests cover
 * bucket lists with unusual keys, damaged files refused with "Damaged cache file <path>: " and the
 * fault before any read outside the file, and paths that are no regular file. Each test needs
 * python3 to write its fixture.
 */
#include "apps/lighting/scene/geo_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "apps/lighting/scene/tests/cache_testing.h"
#include "base/resources.h"
#include "core/memory.h"

namespace Nelo::Kestrel {
namespace geo_cache_test {

using Nelo::testing::MessageOf;
using Nelo::testing::ScratchDirectory;
using testing::MakeCache;

class GeoCacheTest : public ::testing::Test {
protected:
    // The check is in SetUp, so GTEST_SKIP there skips the test body.
    void SetUp() override { NELO_REQUIRE_PYTHON(); }
    ScratchDirectory scratch_;
};

TEST_F(GeoCacheTest, AWrittenCacheLoadsAndItsIndexReadsBack) {
    const std::string path = MakeCache(scratch_, "good");
    ASSERT_FALSE(path.empty());
    GeoCache cache(path);
    ASSERT_EQ(cache.buckets.Number(), 1u);
    ASSERT_EQ(cache.channels.Number(), 5u);
    const GeoCache::Bucket& bucket = *cache.buckets[0];
    EXPECT_EQ(bucket.vertices, 3);
    EXPECT_EQ(bucket.elements, 3);
    EXPECT_EQ(bucket.element_type, 4);
    EXPECT_EQ(bucket.offset, 8);
    // Indices 12 bytes, positions 36, two byte colours 9 each, half 18, float 36.
    EXPECT_EQ(bucket.size, 12 + 36 + 9 + 9 + 18 + 36);
    // Each channel starts where the one before it ends: 12 after the indices, 48 = 12 + 36, 57 =
    // 48 + 9, 66 = 57 + 9, 84 = 66 + 18. The last channel runs to 84 + 36 = 120, the bucket size.
    EXPECT_EQ(bucket.channel_offset, (std::vector<std::int64_t>{12, 48, 57, 66, 84}));
    ASSERT_FALSE(bucket.block.IsNull());
    float second_x;
    // The second vertex's x lies after the 12 index bytes and the 12 bytes of the first position.
    std::memcpy(&second_x, bucket.block->Data() + 12 + 12, 4);
    EXPECT_EQ(second_x, 0.5f);
    EXPECT_EQ(cache.channels[3]->name, "Ch");
    EXPECT_EQ(cache.channels[3]->format.Text(), "half[3]");

    Resources index;
    cache.GetResources(index);
    EXPECT_EQ(index.Text("bucket->item[0]->bounding_box"), "0 0 0 1 1 1");
    EXPECT_EQ(index.Text("bucket->item[0]->vertices"), "3");
    EXPECT_EQ(index.Text("bucket->item[0]->elements"), "3");
    EXPECT_EQ(index.Text("bucket->item[0]->element_type"), "4");
    EXPECT_EQ(index.Text("bucket->item[0]->offset"), "8");
    EXPECT_EQ(index.Text("bucket->item[0]->size"), "120");
    // In the index text the offsets are led by their count, 5.
    EXPECT_EQ(index.Text("bucket->item[0]->channel_offset"), "5 12 48 57 66 84");
    EXPECT_EQ(index.Text("channel->item[1]->name"), "Cs");
    EXPECT_EQ(index.Text("channel->item[1]->format"), "byte[3]");

    // The index read back into a fresh cache gives the same index again.
    GeoCache copy;
    copy.SetResources(index);
    Resources again;
    copy.GetResources(again);
    EXPECT_EQ(again.ToString(), index.ToString());
}

TEST_F(GeoCacheTest, BucketListsLoadWhateverTheirKeys) {
    const struct {
        const char* variant;
        std::size_t buckets;
    } rows[] = {{"no_bucket", 0}, {"other_keys", 1}, {"two_buckets", 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.variant);
        const std::string path = MakeCache(scratch_, row.variant);
        ASSERT_FALSE(path.empty());
        GeoCache cache(path);
        EXPECT_EQ(cache.buckets.Number(), row.buckets);
        EXPECT_EQ(cache.channels.Number(), 5u);
    }
}

TEST_F(GeoCacheTest, DamagedFilesAreRefusedBeforeAnythingIsReadOutside) {
    const struct {
        const char* variant;
        const char* fault;
    } rows[] = {
        {"offset_past_end", "bucket 0's block (offset 1048576, size 120) lies outside the file"},
        {"huge_size", "bucket 0's block (offset 8, size 1099511627776) lies outside the file"},
        {"index_past_vertices", "bucket 0's index 3 is not below its 3 vertices"},
        {"channel_past_block", "bucket 0's channel 4 lies outside its block"},
        {"too_many_elements", "bucket 0's 120 indices do not fit in its block"},
        {"missing_key", "Cache bucket without \"vertices\""},
        {"index_offset_past_end", "index offset"},
        {"index_length_past_end", "index length"},
        {"truncated", "index offset"},
        {"bad_element_type", "bucket 0's element_type 99 is not a primitive mode (0 to 9)"},
        {"negative_element_type", "bucket 0's element_type -1 is not a primitive mode (0 to 9)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.variant);
        const std::string path = MakeCache(scratch_, row.variant);
        ASSERT_FALSE(path.empty());
        const std::string message = MessageOf([&] { GeoCache cache(path); });
        // The message must start with the prefix naming the path; the fault only has to appear
        // somewhere in it.
        EXPECT_EQ(message.rfind("Damaged cache file " + path + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(row.fault), std::string::npos) << message;
    }
}

TEST_F(GeoCacheTest, OnlyRegularFilesOpen) {
    const std::string missing = scratch_ / "missing.cache";
    EXPECT_EQ(MessageOf([&] { GeoCache cache(missing); }),
              "Could not open cache file: " + missing + ": No such file or directory");
    const std::string fifo = scratch_ / "fifo.cache";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO is refused as no regular file rather than waited on.
    EXPECT_EQ(MessageOf([&] { GeoCache cache(fifo); }), "Could not open cache file: " + fifo + ": not a regular file");
}

}  // namespace geo_cache_test
}  // namespace Nelo::Kestrel
