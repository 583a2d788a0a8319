/*
 * Checks IndexList on a table of texts. Each row is parsed while stderr is captured, so warnings
 * can be compared, then its canonical text, count and first indices are checked, along with the
 * error for the first index past those listed. Further tests cover endless ranges, a range without
 * an in point, filling in missing points, and building a list from indices.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/tests/scratch_directory.h"
#include "movie/index_list.h"

namespace Nelo {
namespace {

using testing::MessageOf;

struct ListCase {
    const char* text;
    const char* canonical;
    // INT_MAX for a list with an endless range.
    int count;
    // The first indices in order.
    std::vector<int> first;
    // Index(first.size()) raises this, or nothing is asked when empty.
    const char* beyond;
    // Exact stderr text expected while parsing; empty means no warning.
    const char* warning;
};

// Out points are exclusive ("0-10" holds 10 indices) and a missing step is 1. A step on a single
// index is dropped ("5x3"), empty items and spaces go away, "3-1" holds nothing, "a-" reads as
// "0-", and "0-100x5,200" holds 0 to 95 plus 200, 21 in all.
const ListCase LIST_CASES[] = {
    {"0-", "0-", INT_MAX, {0, 1, 2, 3, 4}, "", ""},
    {"0-10", "0-10", 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "Invalid index (10) in index list: 0-10", ""},
    {"5", "5", 1, {5}, "Invalid index (1) in index list: 5", ""},
    {"5x3", "5", 1, {5}, "Invalid index (1) in index list: 5", ""},
    {"1-5x0", "1-5", 4, {1, 2, 3, 4}, "Invalid index (4) in index list: 1-5", "Warning: Step must not be 0 - using 1\n"},
    {"1,,3", "1,3", 2, {1, 3}, "Invalid index (2) in index list: 1,3", ""},
    {"", "", 0, {}, "Invalid index (0) in index list: ", ""},
    {"0-3", "0-3", 3, {0, 1, 2}, "Invalid index (3) in index list: 0-3", ""},
    {"0-,5", "0-,5", INT_MAX, {0, 1, 2, 3, 4, 5, 6}, "", ""},
    {"10-0x-3", "10-0x-3", 3, {10, 7, 4}, "Invalid index (3) in index list: 10-0x-3", ""},
    {"10-0x-2", "10-0x-2", 5, {10, 8, 6, 4, 2}, "Invalid index (5) in index list: 10-0x-2", ""},
    {"0-10x3", "0-10x3", 4, {0, 3, 6, 9}, "Invalid index (4) in index list: 0-10x3", ""},
    {"3-1", "3-1", 0, {}, "Invalid index (0) in index list: 3-1", ""},
    {"0-100x5,200", "0-100x5,200", 21, {0, 5, 10}, "", ""},
    {" 7 - 9 ", "7-9", 2, {7, 8}, "Invalid index (2) in index list: 7-9", ""},
    {"a-", "0-", INT_MAX, {0, 1}, "", ""},
    // Counts are summed in 64 bits and held at INT_MAX.
    {"0-2000000000,0-2000000000", "0-2000000000,0-2000000000", INT_MAX, {0, 1}, "", ""},
};

TEST(IndexListTest, TextsGiveTheirIndicesCountsAndTexts) {
    for (const ListCase& row : LIST_CASES) {
        SCOPED_TRACE(row.text);
        ::testing::internal::CaptureStderr();
        IndexList list(row.text);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.warning);
        EXPECT_EQ(list.Text(), row.canonical);
        EXPECT_EQ(list.Count(), row.count);
        for (std::size_t n = 0; n < row.first.size(); ++n) {
            EXPECT_EQ(list.Index(static_cast<int>(n)), row.first[n]);
        }
        // Rows with an empty beyond have no out-of-range index to ask for, either because the list
        // is endless or because it holds more than the indices listed.
        if (*row.beyond) {
            EXPECT_EQ(MessageOf([&] { list.Index(static_cast<int>(row.first.size())); }), row.beyond);
        }
    }
}

TEST(IndexListTest, EndlessRangesMapFarIndicesInTheFirstRange) {
    const IndexList open("0-,5");
    EXPECT_EQ(open.Index(123456), 123456);
    const IndexList sum("0-2000000000,0-2000000000");
    // The first range holds 2000000000 indices, so index 2000000005 lands 5 into the second range.
    EXPECT_EQ(sum.Index(2000000005), 5);
    EXPECT_EQ(MessageOf([] { IndexList("0-").Indices(); }), "Can not get indices of infinite list: 0-");
}

TEST(IndexListTest, RangeWithoutInPointCannotBeCounted) {
    // Text keeps "-5", but Count and Index raise, naming the range.
    const IndexList list("-5");
    EXPECT_EQ(list.Text(), "-5");
    EXPECT_FALSE(list.AllHaveInPoint());
    EXPECT_TRUE(list.AllHaveOutPoint());
    EXPECT_EQ(MessageOf([&] { list.Count(); }), "In point of range not valid: -5");
    EXPECT_EQ(MessageOf([&] { list.Index(0); }), "In point of range not valid: -5");
    EXPECT_EQ(MessageOf([] { FrameRange("-5x2").Index(0); }), "In point of range not valid: -5x2");
}

TEST(IndexListTest, MissingPointsAreFilledIn) {
    IndexList list("-5,3-,1-2");
    EXPECT_FALSE(list.AllBounded());
    // In points are set before out points. "-5" becomes "2-5", "3-" becomes "3-6", and "1-2",
    // which holds one index, is written "1".
    list.SetMissingInPoints(2);
    list.SetMissingOutPoints(6);
    EXPECT_TRUE(list.AllBounded());
    EXPECT_EQ(list.Text(), "2-5,3-6,1");
    EXPECT_EQ(list.Indices(), (std::vector<int>{2, 3, 4, 3, 4, 5, 1}));
    // An empty list counts as bounded.
    EXPECT_TRUE(IndexList("").AllBounded());
}

TEST(IndexListTest, FromIndicesKeepsEveryIndexInOrder) {
    const struct {
        std::vector<int> indices;
        const char* text;
    } cases[] = {
        {{1, 2, 3, 4}, "1-5"},
        {{0, 2, 4, 9}, "0-6x2,9"},
        {{7, 3}, "7,3"},
        {{}, ""},
        {{5, 5, 5}, "5,5,5"},
        {{1, 3, 3, 4}, "1,3,3,4"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        IndexList list;
        list.FromIndices(row.indices);
        EXPECT_EQ(list.Text(), row.text);
        EXPECT_EQ(list.Indices(), row.indices);
    }
}

}  // namespace
}  // namespace Nelo
