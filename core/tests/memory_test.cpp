/*
 * Covers the Memory block: its "[N hex digits]" text form, bounds checks, resizing, alignment,
 * gzip compression, and reading and writing through files, descriptors and streams, along with
 * CopyFile. BlockOf, BytesOf and TextOf convert between std::string and blocks and render the text
 * form. File tests use a TemporaryDirectory. Some rely on sparse files, readable files under /sys,
 * or setfsuid to keep even root out of a mode-0 file.
 */
#include "core/memory.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include "core/errors.h"
#include "core/file_system.h"
#include "core/md5.h"
#include "core/memory_stream.h"
#include "core/system.h"
#include "core/tests/stream_test_support.h"

namespace Nelo {
namespace {
namespace memory_test {

using Testing::Hex;
using Testing::MessageOf;
using Testing::Unhex;

// Allocates exactly the string's length at the requested alignment and copies the bytes in.
Memory BlockOf(const std::string& bytes, int alignment = 1) {
    Memory block(static_cast<std::uint32_t>(bytes.size()), alignment);
    block.CopyFromAll(bytes.data());
    return block;
}

std::string BytesOf(const Memory& block) {
    return std::string(reinterpret_cast<const char*>(block.Data()), block.Size());
}

std::string TextOf(const Memory& block, const String& prefix = "", const String& suffix = "", bool wrap = true) {
    StringOutputStream out;
    block.WriteText(out, prefix, suffix, wrap);
    return out.String();
}

TEST(MemoryTest, HexTextForm) {
    EXPECT_EQ(TextOf(BlockOf(Unhex("007fff"))), "[3 hex 007fff]");
    EXPECT_EQ(TextOf(Memory()), "[0 hex ]");

    std::string bytes(64, '\0');
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<char>(i * 4);
    std::string digits = Hex(bytes);
    // With wrap, the 128 digits are split into two 64-digit lines. Each line ends with the suffix
    // and a newline, and the next line begins with the prefix. The closing bracket goes on its own
    // prefixed line.
    EXPECT_EQ(TextOf(BlockOf(bytes), "P", "S"),
              "[64 hex " + digits.substr(0, 64) + "S\nP" + digits.substr(64) + "S\nP]");
    EXPECT_EQ(TextOf(BlockOf(bytes), "P", "S", false), "[64 hex " + digits + "]");

    // Layout texts are never quoted, even on a quoted stream.
    StringOutputStream quoted;
    quoted.SetQuoted(true);
    // 32 bytes make 64 digits, which fit on one line. The bracket then follows a newline and the
    // prefix.
    BlockOf(std::string(32, 'a')).WriteText(quoted, "    ", "", true);
    EXPECT_EQ(quoted.String(), "[32 hex " + Hex(std::string(32, 'a')) + "\n    ]");
}

TEST(MemoryTest, HexTextReads) {
    struct Case {
        const char* text;
        const char* bytes;    // hex of the expected block, or null
        const char* message;  // expected failure
    };
    // Whitespace and digit case are free, and digits may span lines. A length at 2^32 is too large
    // for a block. A string stream's length is checked against the remaining text before reading.
    const Case cases[] = {
        {"[0 hex ]", "", nullptr},
        {"  [ 3 hex 00 7F ff ] ", "007fff", nullptr},
        {"[2 hex\n  ab\n  CD\n]", "abcd", nullptr},
        {"[2 bin 0000]", nullptr, "Unexpected format for memory block data (bin)"},
        {"[x hex 00]", nullptr, "Unexpected format for memory block data ()"},
        {"[1 hex 41", nullptr, "Expecting ] bracket at end of memory block"},
        {"[1 hex 41 42]", nullptr, "Expecting ] bracket at end of memory block"},
        {"3 hex 000000]", nullptr, "Expecting [ bracket at start of memory block"},
        {"", nullptr, "Expecting [ bracket at start of memory block"},
        {"[-1 hex ]", nullptr, "Negative length of memory block (-1)"},
        {"[4294967296 hex ]", nullptr, "Memory block too large (4294967296)"},
        {"[1000000000 hex 00]", nullptr,
         "Memory block text shorter than its length (1000000000 bytes): StringInputStream"},
    };
    for (const auto& row : cases) {
        StringInputStream in(row.text);
        // The block starts as "old", so a successful read must replace it completely.
        Memory block = BlockOf("old");
        std::string message = MessageOf([&] { in >> block; });
        if (row.bytes) {
            EXPECT_EQ(message, "(no exception)") << row.text;
            EXPECT_EQ(Hex(BytesOf(block)), row.bytes) << row.text;
        } else {
            EXPECT_EQ(message, row.message) << row.text;
        }
    }
}

TEST(MemoryTest, HexTextFromAStreamOfUnknownLength) {
    std::string bytes(100000, '\x5a');
    // A pipe has no known length, so the 200000 digits are read without checking them in advance.
    Testing::PipeInput in(TextOf(BlockOf(bytes)));
    Memory block;
    in >> block;
    EXPECT_EQ(BytesOf(block), bytes);

    // A damaged length on a pipe fails when the digits run out.
    Testing::PipeInput damaged("[4000000000 hex 0011]");
    // Unlike a string stream, the huge length is only caught when the digits run out.
    EXPECT_EQ(MessageOf([&] { damaged >> block; }), "Expecting ] bracket at end of memory block");
}

TEST(MemoryTest, TextFormNeedsATextStream) {
    StringOutputStream out;
    out.SetBinary(true);
    // The text form refuses binary streams in both directions.
    EXPECT_EQ(MessageOf([&] { out << BlockOf("a"); }), "Unimplemented");
    StringInputStream in("[0 hex ]");
    in.SetBinary(true);
    Memory block;
    EXPECT_EQ(MessageOf([&] { in >> block; }), "Unimplemented");
}

TEST(MemoryTest, BoundsChecksAndResizing) {
    Memory block(10);
    char bytes[4] = {};
    // A size of 4 at offset 8 passes the end of the 10-byte block. An offset at the top of the
    // 32-bit range is rejected too, while 4 at offset 6 fits exactly.
    EXPECT_EQ(MessageOf([&] { block.CopyFrom(bytes, 4, 8); }), "Assert failed: _size+offset<=size");
    EXPECT_EQ(MessageOf([&] { block.CopyTo(bytes, 4, 8); }), "Assert failed: _size+offset<=size");
    EXPECT_EQ(MessageOf([&] { block.CopyTo(bytes, 1, 0xffffffffu); }), "Assert failed: _size+offset<=size");
    EXPECT_EQ(MessageOf([&] { block.CopyFrom(bytes, 4, 6); }), "(no exception)");

    Memory grown = BlockOf("abcd");
    // Growing with both flags set keeps the old bytes and zero-fills the new ones. Shrinking keeps
    // the leading bytes, and size 0 leaves no data pointer.
    grown.Resize(8, true, true);
    EXPECT_EQ(BytesOf(grown), std::string("abcd\0\0\0\0", 8));
    grown.Resize(2, true, false);
    EXPECT_EQ(BytesOf(grown), "ab");
    grown.Resize(0, false, false);
    EXPECT_EQ(grown.Data(), nullptr);

    Memory cleared = BlockOf("xyz");
    // Clear zeroes the bytes but keeps the size.
    cleared.Clear();
    EXPECT_EQ(BytesOf(cleared), std::string(3, '\0'));
}

TEST(MemoryTest, Printable) {
    // Printable means non-empty with every byte from space through 0x7f. Tab, a high byte and NUL
    // all fail.
    const std::pair<std::string, bool> cases[] = {
        {"", false}, {"abc", true}, {"a\tb", false}, {"caf\xe9", false}, {" ~\x7f", true}, {std::string(1, '\0'), false},
    };
    for (const auto& [bytes, printable] : cases) EXPECT_EQ(BlockOf(bytes).IsPrintable(), printable) << Hex(bytes);
}

TEST(MemoryTest, AlignmentSurvivesCopiesResizesAndCompression) {
    // Alignment 64 must survive a copy, a resize and in-place compression.
    Memory block = BlockOf(std::string(1000, 'q'), 64);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.Data()) % 64, 0u);
    Memory copy = block;
    EXPECT_EQ(copy.Alignment(), 64);
    EXPECT_NO_THROW(CheckAlignment(copy.Data(), 64));
    copy.Resize(5000, true, false);
    EXPECT_NO_THROW(CheckAlignment(copy.Data(), 64));
    copy.Compress(6);
    EXPECT_EQ(copy.Alignment(), 64);
    EXPECT_NO_THROW(CheckAlignment(copy.Data(), 64));

    EXPECT_EQ(MessageOf([] { AlignedAllocate(16, 3); }), "Invalid aligned allocation: 16 at 3");
    // 0x1004 % 8 = 4, so this pointer is off by 4.
    EXPECT_EQ(MessageOf([] { CheckAlignment(reinterpret_cast<const void*>(0x1004), 8); }),
              "Alignment error: 0x1004 should be on 8");
}

TEST(MemoryTest, CompressGivesExactGzipBytes) {
    struct Case {
        std::string bytes;
        int level;
        const char* gzip;
    };
    const Case cases[] = {
        {"hello hello hello\n", 9, "1f8b0800000000000203cb48cdc9c957c840905c003b7c8adf12000000"},
        {"", 9, "1f8b080000000000020303000000000000000000"},
        {std::string(1000, '\0'), 1, "1f8b080000000000040363601805a321301a02c33d040080170b06e8030000"},
    };
    for (const auto& row : cases) {
        Memory block = BlockOf(row.bytes);
        // Compression replaces the block's content with gzip bytes, which must match the pinned
        // hex exactly.
        block.Compress(row.level);
        EXPECT_EQ(Hex(BytesOf(block)), row.gzip) << row.level;
    }
}

TEST(MemoryTest, CompressedZerosInflateBack) {
    Memory block = BlockOf(std::string(1000, '\0'));
    block.Compress(9);
    z_stream stream{};
    // 31 is zlib's window size of 15 plus 16 to expect a gzip wrapper. The 2000-byte output buffer
    // is large enough for one Z_FINISH call.
    ASSERT_EQ(inflateInit2(&stream, 31), Z_OK);
    std::string out(2000, 'x');
    stream.next_in = block.Data();
    stream.avail_in = block.Size();
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(stream.total_out, 1000u);
    inflateEnd(&stream);
    EXPECT_EQ(out.substr(0, 1000), std::string(1000, '\0'));
}

class MemoryFileTest : public ::testing::Test {
protected:
    Testing::TemporaryDirectory dir_;
};

TEST_F(MemoryFileTest, SaveLoadAndTheirFailures) {
    String path = dir_.PathOf("block");
    BlockOf(Unhex("00ff10")).Save(path);
    // The loading constructor takes an alignment, which the loaded block keeps.
    Memory loaded(path, 16);
    EXPECT_EQ(Hex(BytesOf(loaded)), "00ff10");
    EXPECT_EQ(loaded.Alignment(), 16);

    String missing = dir_.PathOf("missing");
    std::string message = MessageOf([&] { loaded.Load(missing); });
    // Only the prefix is pinned, because the system error text follows it.
    EXPECT_EQ(message.rfind("File length failed: " + missing + ": ", 0), 0u) << message;
    EXPECT_EQ(MessageOf([&] { BlockOf("x").Save(dir_.PathOf("no/such")); }), "Assert failed: f!=NULL");
}

TEST_F(MemoryFileTest, LoadRefusesFilesLargerThanABlock) {
    String path = dir_.PathOf("huge");
    { std::ofstream touch(path); }
    // 5 << 30 = 5368709120 bytes exceeds a 32-bit block size. The load is refused before anything
    // is read, and the block keeps "keep".
    ASSERT_EQ(truncate(path.c_str(), 5LL << 30), 0);  // sparse: takes no disk space
    Memory block = BlockOf("keep");
    EXPECT_EQ(MessageOf([&] { block.Load(path); }),
              "File too large for a memory block (5368709120 bytes): " + path);
    EXPECT_EQ(BytesOf(block), "keep");
}

TEST_F(MemoryFileTest, DescriptorsFilesAndStreamsMoveWholeBlocks) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    BlockOf("abcdef").WriteDescriptor(fds[1]);
    close(fds[1]);
    Memory part(4);
    // A descriptor read fills exactly the block's size. Only two bytes remain for the second read,
    // so it fails.
    part.ReadDescriptor(fds[0]);
    EXPECT_EQ(BytesOf(part), "abcd");
    EXPECT_EQ(MessageOf([&] { part.ReadDescriptor(fds[0]); }), "Could not read all data");
    close(fds[0]);

    String path = dir_.PathOf("f");
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    BlockOf("12345").WriteFile(file);
    std::rewind(file);
    Memory three(3);
    // A FILE read also takes exactly the block's size, and the leftover two bytes are too few for
    // another.
    three.ReadFile(file);
    EXPECT_EQ(BytesOf(three), "123");
    EXPECT_EQ(MessageOf([&] { three.ReadFile(file); }), "Could not read all data");
    std::fclose(file);

    StringInputStream in("xy");
    // Two characters cannot fill the three-byte block.
    EXPECT_EQ(MessageOf([&] { three.ReadBinary(in); }), "Failed to read enough bytes (3)");
}

TEST_F(MemoryFileTest, CopyFileInChunks) {
    String source = dir_.PathOf("source");
    String target = dir_.PathOf("target");
    std::string bytes(1048577, 'c');
    // The file is one byte past a mebibyte, and the final 'z' shows the last short chunk was
    // copied.
    bytes.back() = 'z';
    std::ofstream(source) << bytes;
    CopyFile(source, target);
    EXPECT_EQ(BytesOf(Memory(target)), bytes);

    String empty = dir_.PathOf("empty");
    { std::ofstream touch(empty); }
    // Copying an empty file truncates the existing target to zero.
    CopyFile(empty, target);
    EXPECT_EQ(Memory(target).Size(), 0u);

    EXPECT_EQ(MessageOf([&] { CopyFile(source, dir_.PathOf("no/such")); }),
              "Could not open output stream: " + dir_.PathOf("no/such"));
}

TEST_F(MemoryFileTest, CopyOntoItselfKeepsTheFile) {
    String source = dir_.PathOf("source");
    std::ofstream(source) << "precious";
    String link = dir_.PathOf("link"), hard = dir_.PathOf("hard");
    ASSERT_EQ(symlink(source.c_str(), link.c_str()), 0);
    ASSERT_EQ(::link(source.c_str(), hard.c_str()), 0);
    // The same file under its own name, a spelling with "./", a symbolic and a hard link.
    for (const String& to : {source, dir_.PathOf("./source"), link, hard}) {
        EXPECT_EQ(MessageOf([&] { CopyFile(source, to); }), "Cannot copy a file onto itself: " + source + " to " + to);
        EXPECT_EQ(BytesOf(Memory(source)), "precious") << to;
    }
    std::vector<std::uint32_t> chunks;
    // The callback sees each chunk copied; an 8-byte file arrives as one chunk of 8.
    CopyFile(source, dir_.PathOf("copy"), [&](const unsigned char*, std::uint32_t length) { chunks.push_back(length); });
    EXPECT_EQ(chunks, std::vector<std::uint32_t>{8});
    EXPECT_EQ(BytesOf(Memory(dir_.PathOf("copy"))), "precious");
}

// Switches the file-system user of this thread for a scope, so that a file
// of mode 0 cannot be opened even when the tests run as root.
class FileSystemUser {
public:
    // setfsuid returns the previous file-system uid, which the destructor restores. Copying is
    // deleted so that the restore happens only once.
    explicit FileSystemUser(uid_t user) : previous_(static_cast<uid_t>(setfsuid(user))) {}
    ~FileSystemUser() { setfsuid(previous_); }
    FileSystemUser(const FileSystemUser&) = delete;
    FileSystemUser& operator=(const FileSystemUser&) = delete;

private:
    uid_t previous_;
};

// A file whose length is known but whose bytes do not all arrive: the block
// sized for it is freed (LeakSanitizer watches the sanitizer build), and a
// block that was loaded before keeps its bytes.
TEST_F(MemoryFileTest, FailedLoadsLeakNothing) {
    const String folder = dir_.PathOf("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const String unreadable = folder + "/unreadable";
    { std::ofstream touch(unreadable); }
    // 50 << 20 gives a 50 MiB length with mode 0. The folder case opens but cannot be read.
    ASSERT_EQ(truncate(unreadable.c_str(), 50 << 20), 0);  // sparse: takes no disk space
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
    // The parent directory is opened up so that uid 65534 can reach the folder.
    ASSERT_EQ(chmod(dir_.PathOf("").c_str(), 0755), 0);

    struct Case {
        String path;
        const char* message;
    };
    std::vector<Case> cases = {{unreadable, "Assert failed: f!=NULL"}, {folder, "Could not read all data"}};
    // Files under /sys tell a length of a page and hold a few bytes.
    const String short_file = "/sys/devices/system/cpu/online";
    // The /sys case is used only when it is readable and reports more than 64 bytes.
    if (access(short_file.c_str(), R_OK) == 0 && FileLength(short_file) > 64) cases.push_back({short_file, "Could not read all data"});

    FileSystemUser nobody(65534);
    if (FILE* file = std::fopen(unreadable.c_str(), "rb")) {
        std::fclose(file);
        cases.erase(cases.begin());  // neither root could be set aside nor the mode keeps us out
    }
    // Each case fails 20 times through both the constructor and Load. A leak of the sized block
    // would far exceed the 1 MiB growth allowed.
    std::uint64_t before = MemoryInUse();
    for (const Case& c : cases) {
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(MessageOf([&] { Memory block(c.path); }), c.message) << c.path;
            Memory block = BlockOf("kept");
            EXPECT_EQ(MessageOf([&] { block.Load(c.path); }), c.message) << c.path;
            EXPECT_EQ(BytesOf(block), "kept") << c.path;
        }
    }
    EXPECT_LT(MemoryInUse(), before + (1 << 20));
}

// A source that cannot be read is refused before the destination is opened.
TEST_F(MemoryFileTest, CopyFromAnUnreadableSourceKeepsTheDestination) {
    const String folder = dir_.PathOf("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    struct Case {
        String from;
        String message;
    };
    std::vector<Case> cases = {{folder, "Could not open input stream: " + folder}};
    const String short_file = "/sys/devices/system/cpu/online";
    if (access(short_file.c_str(), R_OK) == 0 && FileLength(short_file) > 64)
        cases.push_back({short_file, Format("Failed to read enough bytes (%d)", static_cast<int>(FileLength(short_file)))});
    // Both CopyFile and CopyFileWithMd5 must refuse the source.
    const std::function<void(const String&, const String&)> copiers[] = {
        [](const String& from, const String& to) { CopyFile(from, to); },
        [](const String& from, const String& to) { CopyFileWithMd5(from, to); },
    };
    for (const Case& c : cases) {
        for (const auto& copy : copiers) {
            const String target = dir_.PathOf("target");
            // An existing target must keep "precious", and a fresh target must never be created.
            std::ofstream(target) << "precious";
            EXPECT_EQ(MessageOf([&] { copy(c.from, target); }), c.message);
            EXPECT_EQ(BytesOf(Memory(target)), "precious") << c.from;
            const String fresh = dir_.PathOf("fresh");
            EXPECT_EQ(MessageOf([&] { copy(c.from, fresh); }), c.message);
            EXPECT_FALSE(Exists(fresh)) << c.from;
        }
    }
}

}  // namespace memory_test
}  // namespace
}  // namespace Nelo
