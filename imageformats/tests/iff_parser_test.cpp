// The IFF chunk walk: padding at each level, nested groups, handlers that
// read too much or nothing, and the sizes it refuses.

#include "imageformats/iff_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tests/scratch_directory.h"
#include "imageformats/tests/bytes_testing.h"

namespace Nelo {
namespace {

using testing::Bytes;
using testing::MessageOf;
using testing::ScratchDirectory;

// Every chunk the walk meets as "tag:size"; reads `greed` bytes of every
// chunk but the groups.
class RecordingParser : public IffParser {
public:
    // greed is how many bytes each non-group handler reads and discards.
    explicit RecordingParser(const std::string& path, int greed = 0) : IffParser(path), greed_(greed) {}
    std::vector<std::string> seen;

protected:
    // Records every chunk. FOR4 chunks are passed to the base handler so the walk descends into
    // groups; all other chunks just read greed_ bytes.
    void HandleChunk(const String& tag, std::int32_t size) override {
        seen.push_back(tag + ":" + std::to_string(size));
        if (tag == "FOR4") return IffParser::HandleChunk(tag, size);
        std::string scrap(static_cast<std::size_t>(greed_), '\0');
        Read(scrap.data(), greed_, false);
    }

private:
    int greed_;
};

// An explicit size replaces the length of data in the header, as the cases with sizes 1000 and 400
// show.
std::string Chunk(const std::string& tag, const std::string& data, int alignment, std::int64_t size = -1) {
    return testing::IffChunk(tag, data, alignment, size);
}

std::string Group(const std::string& type, const std::string& chunks, int alignment) {
    return testing::IffGroup(type, chunks, alignment);
}

// Parses the file once and returns the chunks in the order the walk met them.
std::vector<std::string> Walk(const std::string& path, int greed = 0) {
    RecordingParser parser(path, greed);
    parser.Parse();
    return parser.seen;
}

using Seen = std::vector<std::string>;

// The worked sizes are as follows. The padded group is 4 (type) + 8 + 5 + 3 + 8 + 8 + 8 + 1 + 3 =
// 48. In the nested case IN.. is 4 + 8 + 2 + 2 = 16, MID. is 4 + 8 + 16 + 8 = 36, and OUT. is 4 +
// 8 + 36 = 48. A tag is cut at its first zero byte.
TEST(IffParser, WalksChunksInFileOrder) {
    ScratchDirectory scratch;
    const struct {
        const char* name;
        std::string file;
        Seen expected;
    } cases[] = {
        {"empty file", "", {}},
        {"odd sizes pad to 2 at the top",
         Chunk("AAAA", "abc", 2) + Chunk("BBBB", "", 2) + Chunk("CCCC", "x", 2),
         {"AAAA:3", "BBBB:0", "CCCC:1"}},
        {"sizes pad to 4 inside groups",
         Group("TYPE", Chunk("FIVE", "12345", 4) + Chunk("EGHT", "12345678", 4) + Chunk("ONE.", "1", 4), 2),
         {"FOR4:48", "FIVE:5", "EGHT:8", "ONE.:1"}},
        {"a group of its type only", Group("TYPE", "", 2) + Chunk("NEXT", "", 2), {"FOR4:4", "NEXT:0"}},
        {"nested groups",
         Group("OUT.", Group("MID.", Group("IN..", Chunk("DEEP", "zz", 4), 4) + Chunk("MID2", "", 4), 4), 2) +
             Chunk("LAST", "", 2),
         {"FOR4:48", "FOR4:36", "FOR4:16", "DEEP:2", "MID2:0", "LAST:0"}},
        {"a tag with a zero byte", Chunk(std::string("A\0CD", 4), "", 2), {"A:0"}},
        {"a size past the end of the file ends the walk", Chunk("HUGE", "abcd", 2, 1000), {"HUGE:1000"}},
        {"a size past the end of its group ends the group",
         Group("TYPE", Chunk("WIDE", "ab", 4, 400), 2) + Chunk("NEXT", "", 2),
         {"FOR4:16", "WIDE:400", "NEXT:0"}},
    };
    // Each case overwrites the same scratch file before it is walked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Walk(scratch.Write("walk.iff", c.file)), c.expected);
    }
}

TEST(IffParser, HandlersThatReadTooMuchOrNothingDoNotMoveTheWalk) {
    ScratchDirectory scratch;
    // The group size is 4 + (8 + 2 + 2) + (8 + 8) = 32.
    const std::string path = scratch.Write(
        "greedy.iff", Group("TYPE", Chunk("AAAA", "ab", 4) + Chunk("BBBB", "abcdefgh", 4), 2) + Chunk("CCCC", "c", 2));
    // Reading 5 bytes runs into the next chunk, 100 past the end of the file.
    const Seen expected = {"FOR4:32", "AAAA:2", "BBBB:8", "CCCC:1"};
    // Whatever a handler reads, the walk moves on by each chunk's declared size, so the four
    // records stay the same.
    for (int greed : {0, 1, 5, 100}) EXPECT_EQ(Walk(path, greed), expected) << greed;
    // Walking twice gives the same chunks.
    RecordingParser twice(path);
    // A second Parse on the same parser starts again from the file's start and appends four more
    // records.
    twice.Parse();
    twice.Parse();
    EXPECT_EQ(twice.seen.size(), 8u);
}

TEST(IffParser, RefusedSizesAndDepths) {
    ScratchDirectory scratch;
    // 0xFFFFFFF8 read as a signed 32-bit size is -8.
    const std::string negative = scratch.Write("negative.iff", Chunk("NEG.", "", 2, 0xFFFFFFF8));
    EXPECT_EQ(MessageOf([&] { Walk(negative); }), "IFF chunk with invalid size (-8): " + negative);
    // The same size check applies inside a group, here with 0x80000000, the most negative 32-bit
    // value.
    const std::string nested_negative = scratch.Write("nested.iff", Group("TYPE", Chunk("NEG.", "", 4, 0x80000000), 2));
    EXPECT_EQ(MessageOf([&] { Walk(nested_negative); }),
              "IFF chunk with invalid size (-2147483648): " + nested_negative);

    std::string deep = Chunk("LEAF", "", 4);
    // A leaf wrapped in MAX_DEPTH groups is refused.
    for (int i = 0; i < IffParser::MAX_DEPTH; ++i) deep = Group("TYPE", deep, 4);
    const std::string too_deep = scratch.Write("deep.iff", deep);
    EXPECT_EQ(MessageOf([&] { Walk(too_deep); }), "IFF groups nested too deeply: " + too_deep);
    std::string deepest = Chunk("LEAF", "", 4);
    // One group fewer is still walked down to the leaf.
    for (int i = 0; i < IffParser::MAX_DEPTH - 1; ++i) deepest = Group("TYPE", deepest, 4);
    EXPECT_EQ(Walk(scratch.Write("deepest.iff", deepest)).back(), "LEAF:0");

    // A file that ends inside a size, or less than eight bytes after a chunk.
    const std::string cut = scratch.Write("cut.iff", std::string("TAG.\0\0", 6));
    EXPECT_EQ(MessageOf([&] { Walk(cut); }), "Failed to read enough bytes (4)");
    // Two bytes remain where the next chunk header starts, so the same four-byte read fails.
    const std::string tail = scratch.Write("tail.iff", Chunk("AAAA", "", 2) + "BB");
    EXPECT_EQ(MessageOf([&] { Walk(tail); }), "Failed to read enough bytes (4)");
}

}  // namespace
}  // namespace Nelo
