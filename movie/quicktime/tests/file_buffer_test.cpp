/*
 * Tests FileBuffer, which collects appended bytes in memory and moves them all into a temporary
 * file once the total would pass 50,000,000 bytes. Append returns the offset at which its bytes
 * begin, which is the size before the call. CopyTo writes every stored byte to an output stream.
 * The fixture points TMPDIR at a scratch folder, so the tests can list the files a buffer makes,
 * check their name and permissions, and see them removed. Pattern fills the data so that a byte
 * copied to the wrong place changes the result.
 */
#include "movie/quicktime/file_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file_system.h"
#include "core/memory_stream.h"
#include "core/tests/scratch_directory.h"

namespace Nelo {
namespace {

using testing::ScopedEnvironment;
using testing::ScratchDirectory;

// Bytes whose values follow their position, so that any misplaced piece
// shows.
std::vector<unsigned char> Pattern(std::size_t size, unsigned seed) {
    // The first period bytes are (i × 7 + seed) mod 251, e.g. seed 1 gives 1, 8, 15; since 7 and
    // 251 share no factor, one period holds 251 different values.
    std::vector<unsigned char> bytes(size);
    std::size_t period = std::min<std::size_t>(size, 251);
    for (std::size_t i = 0; i < period; ++i) bytes[i] = static_cast<unsigned char>((i * 7 + seed) % 251);
    // The pattern repeats every 251 bytes: copy what is there in doubling runs.
    for (std::size_t done = period; done < size;) {
        // Before each full run, done is a whole number of periods, so each run copies whole
        // periods from the start and byte j ends up equal to byte j mod 251. For size 1000 the
        // runs are 251, 251, then 498 capped by what is left. A run never passes done, so source
        // and destination do not overlap.
        std::size_t run = std::min(done - done % period, size - done);
        std::memcpy(bytes.data() + done, bytes.data(), run);
        done += run;
    }
    return bytes;
}

// A file buffer whose temporary files land in a scratch folder.
class FileBufferTest : public ::testing::Test {
protected:
    // Names of every entry in the scratch folder, where TMPDIR sends the buffer's temporary files.
    std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // Everything CopyTo writes.
    static std::string Copied(FileBuffer& buffer) {
        // The stream lives in its own block, so the memory is read only after the stream writing
        // into it is gone.
        Memory block;
        {
            MemoryOutputStream out(&block, true);
            buffer.CopyTo(out);
        }
        return std::string(reinterpret_cast<const char*>(block.Data()), block.Size());
    }

    static std::string Text(const std::vector<unsigned char>& bytes) {
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    ScratchDirectory scratch_;
    // Declared after scratch_, so the folder exists when its path is put into TMPDIR.
    ScopedEnvironment tmpdir_{"TMPDIR", scratch_.Path().c_str()};
};

// Append of a null pointer with length zero adds nothing and returns the current size, 9216.
TEST_F(FileBufferTest, SmallAppendsStayInMemory) {
    FileBuffer buffer;
    auto first = Pattern(9216, 1), second = Pattern(100, 2);
    EXPECT_EQ(buffer.Append(first.data(), first.size()), 0u);
    EXPECT_EQ(buffer.Append(nullptr, 0), 9216u);
    EXPECT_EQ(buffer.Append(second.data(), second.size()), 9216u);
    EXPECT_EQ(buffer.Size(), 9316u);
    EXPECT_TRUE(buffer.InMemory());
    EXPECT_TRUE(TemporaryFiles().empty());
    EXPECT_EQ(Copied(buffer), Text(first) + Text(second));
}

// The limit is inclusive: two halves of 25,000,000 reach 50,000,000 and stay in memory.
TEST_F(FileBufferTest, ExactlyTheLimitStaysInMemory) {
    FileBuffer buffer;
    auto half = Pattern(25000000, 3);
    buffer.Append(half.data(), half.size());
    buffer.Append(half.data(), half.size());
    EXPECT_EQ(buffer.Size(), 50000000u);
    EXPECT_TRUE(buffer.InMemory());
    EXPECT_TRUE(TemporaryFiles().empty());
    // One byte more moves everything out.
    EXPECT_EQ(buffer.Append("x", 1), 50000000u);
    EXPECT_FALSE(buffer.InMemory());
    EXPECT_EQ(Copied(buffer), Text(half) + Text(half) + "x");
}

// 30,000,000 bytes fit in memory, and the second append takes the total to 60,000,000. That moves
// everything to one file named "FileBuffer-" plus 12 characters, readable and writable by its
// owner only. The file is gone once the buffer is destroyed at the end of the block.
TEST_F(FileBufferTest, PassingTheLimitMovesToATemporaryFile) {
    std::string file;
    {
        FileBuffer buffer;
        auto first = Pattern(30000000, 4), second = Pattern(30000000, 5);
        EXPECT_EQ(buffer.Append(first.data(), first.size()), 0u);
        EXPECT_TRUE(buffer.InMemory());
        EXPECT_EQ(buffer.Append(second.data(), second.size()), 30000000u);
        EXPECT_EQ(buffer.Size(), 60000000u);
        EXPECT_FALSE(buffer.InMemory());

        auto files = TemporaryFiles();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].rfind("FileBuffer-", 0), 0u);
        EXPECT_EQ(files[0].size(), std::string("FileBuffer-").size() + 12);
        file = buffer.FileName();
        EXPECT_EQ(file, scratch_ / files[0]);
        EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

        EXPECT_EQ(Copied(buffer), Text(first) + Text(second));
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

// One append of 50,000,001 bytes is already over the limit, so even the first bytes go to the
// file.
TEST_F(FileBufferTest, ALargeFirstAppendGoesStraightToTheFile) {
    FileBuffer buffer;
    auto bytes = Pattern(50000001, 6);
    EXPECT_EQ(buffer.Append(bytes.data(), bytes.size()), 0u);
    EXPECT_FALSE(buffer.InMemory());
    EXPECT_EQ(Copied(buffer), Text(bytes));
    EXPECT_EQ(FileLength(buffer.FileName()), 50000001u);
}

TEST_F(FileBufferTest, CopyingOutInPiecesLeavesNoByteBehind) {
    // 50 pieces of 1 MiB and a last one of 71,200 bytes.
    FileBuffer buffer;
    auto bytes = Pattern(52500000, 7);
    buffer.Append(bytes.data(), bytes.size());
    EXPECT_EQ(Copied(buffer), Text(bytes));
    // A second copy reads the closed file again.
    EXPECT_EQ(Copied(buffer), Text(bytes));
}

// After a copy, further appends still return offsets past the earlier bytes and come out after
// them.
TEST_F(FileBufferTest, AppendsAfterACopyGoToTheEndOfTheFile) {
    FileBuffer buffer;
    auto first = Pattern(50000001, 8), more = Pattern(1000, 9);
    buffer.Append(first.data(), first.size());
    EXPECT_EQ(Copied(buffer).size(), first.size());
    EXPECT_EQ(buffer.Append(more.data(), more.size()), 50000001u);
    EXPECT_EQ(buffer.Append(nullptr, 0), 50001001u);
    EXPECT_EQ(Copied(buffer), Text(first) + Text(more));
}

// After one copy the file on disk is cut to 1000 bytes while the buffer still counts 50,000,001.
// The next copy therefore fails on its first 1 MiB read, the 1048576 in the message.
TEST_F(FileBufferTest, AFileShorterThanTheStoreFailsTheCopy) {
    FileBuffer buffer;
    auto bytes = Pattern(50000001, 10);
    buffer.Append(bytes.data(), bytes.size());
    Copied(buffer);
    std::filesystem::resize_file(std::string(buffer.FileName()), 1000);
    EXPECT_EQ(testing::MessageOf([&] { Copied(buffer); }), "Failed to read enough bytes (1048576)");
}

// TMPDIR names a folder that does not exist, so making the file fails on the append that would
// take the 1000 stored bytes past the limit.
TEST_F(FileBufferTest, AMissingTemporaryFolderFailsTheMove) {
    ScopedEnvironment missing("TMPDIR", (scratch_ / "missing").c_str());
    FileBuffer buffer;
    auto bytes = Pattern(1000, 11);
    buffer.Append(bytes.data(), bytes.size());
    std::string big(50000000, 'b');
    EXPECT_EQ(testing::MessageOf([&] { buffer.Append(big.data(), big.size()); }).rfind(
                  "Failed to create temporary filename: ", 0),
              0u);
    // Nothing was lost: the bytes are still in memory.
    EXPECT_TRUE(buffer.InMemory());
    EXPECT_EQ(buffer.Size(), 1000u);
    EXPECT_EQ(Copied(buffer), Text(bytes));
}

}  // namespace
}  // namespace Nelo
