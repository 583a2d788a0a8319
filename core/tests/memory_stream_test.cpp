/*
 * Tests streams over Memory blocks and strings, and a stream that hands on whole lines. A
 * truncating MemoryOutputStream grows its block by doubling from 256 bytes and trims it to the
 * written length when destroyed, so most checks on the block come after the inner scope closes.
 * Input streams read the block in place and support seeking from the beginning, the current
 * position and the end.
 */
#include "core/memory_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/errors.h"
#include "core/tests/stream_test_support.h"

namespace Nelo {
namespace {
namespace memory_stream_test {

using Testing::MessageOf;

std::string BytesOf(const Memory& block) {
    return std::string(reinterpret_cast<const char*>(block.Data()), block.Size());
}

TEST(MemoryStreamTest, TruncatingOutputGrowsByDoublingThenTrims) {
    Memory block;
    {
        MemoryOutputStream out(&block, true);
        out << std::string(10, 'a').c_str();
        out.flush();
        // After a flush the block still holds its 256-byte allocation. It is trimmed to 10 bytes
        // only when the stream is destroyed.
        EXPECT_EQ(block.Size(), 256u);
    }
    EXPECT_EQ(BytesOf(block), std::string(10, 'a'));

    Memory grown;
    std::vector<std::uint32_t> sizes;
    {
        MemoryOutputStream out(&grown, true);
        for (int i = 0; i < 300; ++i) {
            out.put(static_cast<char>(i));
            // Records each distinct size. The 257th byte doubles the block from 256 to 512.
            if (sizes.empty() || sizes.back() != grown.Size()) sizes.push_back(grown.Size());
        }
    }
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{256, 512}));
    ASSERT_EQ(grown.Size(), 300u);
    // put takes a char, so 299 wraps to 299 % 256 = 43.
    EXPECT_EQ(grown.Data()[299], static_cast<unsigned char>(299 % 256));
}

// Without truncate, writing starts at byte 0, overwrites the first three bytes and keeps the
// block's length.
TEST(MemoryStreamTest, OutputWithoutTruncateKeepsOldBytes) {
    std::string old(100, '.');
    Memory overwritten(100);
    overwritten.CopyFromAll(old.data());
    { MemoryOutputStream(&overwritten, false) << "abc"; }
    // A C string written on a text stream is just its characters.
    EXPECT_EQ(BytesOf(overwritten), "abc" + old.substr(3));

    Memory appended(100);
    appended.CopyFromAll(old.data());
    {
        MemoryOutputStream out(&appended, false);
        // Seeking to the end and then writing appends, which grows the block past 100 bytes.
        out.seekp(0, std::ios_base::end);
        out << "xyz";
    }
    EXPECT_EQ(BytesOf(appended), old + "xyz");
}

TEST(MemoryStreamTest, SeekingBeyondTheEndFillsWithZeros) {
    Memory block;
    {
        MemoryOutputStream out(&block, true);
        // Seeking past the end is allowed, and the gap is filled with zeros. After the final trim
        // the block is 1001 bytes.
        out.seekp(1000);
        EXPECT_EQ(out.tellp(), 1000);
        out.put('!');
        EXPECT_EQ(block.Size(), 2000u);
    }
    EXPECT_EQ(BytesOf(block), std::string(1000, '\0') + "!");

    Memory rewritten;
    {
        MemoryOutputStream out(&rewritten, true);
        out << "0123456789";
        // "23" becomes "ab", then stepping back one onto 'b' replaces it with 'C', giving
        // "01aC456789".
        out.seekp(2);
        out << "ab";
        out.seekp(-1, std::ios_base::cur);
        out << "C";
        // A negative absolute seek fails and sets failbit without changing the content.
        out.seekp(-5, std::ios_base::beg);
        EXPECT_TRUE(out.fail());
    }
    EXPECT_EQ(BytesOf(rewritten), "01aC456789");
}

TEST(MemoryStreamTest, BinaryRecordsRoundTripThroughABlock) {
    Memory block;
    {
        MemoryOutputStream out(&block, true);
        out.SetBinary(true);
        out << 7 << ' ' << 2.5 << String("name") << 0x12345678L;
    }
    EXPECT_EQ(block.Size(), 4u + 8 + 8 + 4);
    MemoryInputStream in(&block);
    in.SetBinary(true);
    EXPECT_EQ(in.Name(), "MemoryInputStream");
    int i = 0;
    double d = 0;
    String name;
    long l = 0;
    in >> i >> d >> name >> l;
    EXPECT_EQ(i, 7);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(name, "name");
    EXPECT_EQ(l, 0x12345678L);
    char extra;
    // Once the block is used up, a read returns a count of 0.
    EXPECT_EQ(in.Read(&extra, 1, false), 0);
}

TEST(MemoryStreamTest, InputReadsInPlaceAndSeeks) {
    Memory block(5);
    block.CopyFromAll("hello");
    MemoryInputStream in(&block);
    EXPECT_EQ(in.Remaining(), 5);
    // The text has no newline, so ReadLine reads to the end and sets eof. clear is needed before
    // the stream can seek again.
    EXPECT_EQ(ReadLine(in), "hello");
    EXPECT_TRUE(in.eof());
    in.clear();
    // Two back from the end of "hello" is 3, where get returns 'l'. One more step forward reaches
    // the end, and get returns eof.
    in.seekg(-2, std::ios_base::end);
    EXPECT_EQ(in.tellg(), 3);
    EXPECT_EQ(in.get(), 'l');
    in.seekg(1, std::ios_base::cur);
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
    in.clear();
    // A seek past the 5-byte end fails and leaves the position at 5.
    in.seekg(6);
    EXPECT_TRUE(in.fail());
    in.clear();
    EXPECT_EQ(in.tellg(), 5);
    in.seekg(0);
    EXPECT_EQ(in.get(), 'h');
}

TEST(MemoryStreamTest, StringStreams) {
    StringOutputStream out;
    EXPECT_EQ(out.Name(), "StringOutputStream");
    out << 42 << "x";
    EXPECT_EQ(out.String(), "42x");
    out << ' ' << 1.5;
    EXPECT_EQ(out.String(), "42x 1.5");

    String text = "first second";
    StringInputStream in(text);
    // The stream took its own copy of the text, so this change is not seen.
    text = "changed";
    String word;
    in >> word;
    EXPECT_EQ(word, "first");
    EXPECT_EQ(in.Name(), "StringInputStream");
    // " second", which follows the word just read, is 7 characters.
    EXPECT_EQ(in.Remaining(), 7);
}

class Lines : public LineOutputStream {
public:
    // Collects each line the base stream hands to WriteLine.
    void WriteLine(const String& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

TEST(MemoryStreamTest, LineStreamHandsOnLines) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    // Only '\n' ends a line, and '\r' is kept inside it. Unterminated text is not handed on by
    // flush. An embedded NUL ends the line's text at that point.
    const Case cases[] = {
        {"ab\nc\rd\n", {"ab", "c\r", "d"}},
        {"\n\n", {"", ""}},
        {"partial", {}},
        {std::string("ze\0ro\n", 6), {"ze"}},
    };
    for (const auto& row : cases) {
        Lines lines;
        lines.write(row.input.data(), static_cast<std::streamsize>(row.input.size()));
        lines.flush();
        EXPECT_EQ(lines.lines, row.lines) << row.input;
    }
    Lines flushed;
    flushed << "tail";
    flushed.FlushLine();
    // A second FlushLine with nothing pending hands on nothing.
    flushed.FlushLine();
    EXPECT_EQ(flushed.lines, std::vector<std::string>{"tail"});
    EXPECT_EQ(flushed.Name(), "LineOutputStream");
}

TEST(MemoryStreamTest, LongLinesComeInPieces) {
    Lines lines;
    lines << std::string(5000, 'w') << '\n';
    ASSERT_EQ(lines.lines.size(), 3u);
    // Overlong lines come out in 2047-character pieces: 2047 + 2047 + 906 = 5000.
    EXPECT_EQ(lines.lines[0].size(), 2047u);
    EXPECT_EQ(lines.lines[1].size(), 2047u);
    EXPECT_EQ(lines.lines[2].size(), 906u);

    Lines progress;
    progress << std::string(2047, 'p') << '\r';
    ASSERT_EQ(progress.lines.size(), 1u);
    // The '\r' after 2047 characters fills the buffer and is handed on inside a 2048-character
    // piece.
    EXPECT_EQ(progress.lines[0].size(), 2048u);
}

}  // namespace memory_stream_test
}  // namespace
}  // namespace Nelo
