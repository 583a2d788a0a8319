/*
 * Tests the file input and output streams: failed opens, read errors and failing buffers turned
 * into the core's exceptions, truncate and append, flushing on destruction and on Close, binary
 * seek-and-rewrite, damaged length prefixes, pipes, and the regular-files-only mode together with
 * LoadLines. The fixture gives each test a fresh temporary directory, and PathOf builds paths
 * inside it. Error checks compare MessageOf, called on a lambda, with the exact expected text.
 */
#include "core/file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include "core/errors.h"
#include "core/tests/stream_test_support.h"
#include "core/text_file.h"

namespace Nelo {
namespace {

using Testing::MessageOf;

class FileStreamTest : public ::testing::Test {
protected:
    String PathOf(const char* name) const { return dir_.PathOf(name); }
    // Put and Get use plain std::ofstream and std::ifstream, so the file contents are set and
    // checked without the streams under test; Put truncates.
    static void Put(const String& path, const std::string& bytes) { std::ofstream(path) << bytes; }
    static std::string Get(const String& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    Testing::TemporaryDirectory dir_;
};

TEST_F(FileStreamTest, OpenFailuresNameThePathAsPassed) {
    // The expected message keeps the "missing/../" part, so the stream reports the path as it was
    // given, not a resolved one.
    String missing = PathOf("missing/../none.txt");
    try {
        FileInputStream in(missing);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not open input stream: " + missing);
    }
    String bad = PathOf("no_such_dir/out.txt");
    try {
        FileOutputStream out(bad);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not open output stream: " + bad);
    }
}

// A stream over a file buffer opened without the directory check, as any
// stream buffer of a directory would be.
class UncheckedFileInput : public InputStream {
public:
    // Installs the member buffer as the stream's buffer and names the stream after the path, which
    // is the name the read-failure messages quote.
    explicit UncheckedFileInput(const String& path) {
        buffer_.open(path, std::ios_base::in);
        rdbuf(&buffer_);
        SetName(path);
    }

private:
    std::filebuf buffer_;
};

// A buffer that fails on its first read with the given exception.
template <typename Failure>
class FailingBuffer : public std::streambuf {
public:
    explicit FailingBuffer(Failure failure) : failure_(std::move(failure)) {}

protected:
    // Throws on the first attempt to refill the empty buffer, so any read raises failure_.
    int_type underflow() override { throw failure_; }

private:
    Failure failure_;
};

template <typename Failure>
class FailingInput : public InputStream {
public:
    // buffer_ is built in the initializer list, before the body hands it to the stream through
    // rdbuf.
    explicit FailingInput(Failure failure) : buffer_(std::move(failure)) {
        rdbuf(&buffer_);
        SetName("failing");
    }

private:
    FailingBuffer<Failure> buffer_;
};

// A directory opens like a file here, and some files fail on their first
// read: the failures are the core's errors, never the standard library's.
TEST_F(FileStreamTest, DirectoriesAndReadErrorsRaiseNeloExceptions) {
    const String directory = PathOf("folder");
    ASSERT_TRUE(std::filesystem::create_directory(directory.c_str()));
    // FileInputStream refuses a directory when it opens, before any read.
    EXPECT_EQ(MessageOf([&] { FileInputStream in(directory); }), "Could not open input stream: " + directory);

    // The expected text is the stream name followed by the system text for EISDIR; every reader
    // below must produce exactly this.
    const String read_failure = "Could not read input stream: " + directory + ": " + std::strerror(EISDIR);
    char bytes[8];
    // Read gives the same error whether it must read all 8 bytes or may return fewer.
    for (bool must_read_all : {true, false}) {
        UncheckedFileInput in(directory);
        EXPECT_EQ(MessageOf([&] { in.Read(bytes, 8, must_read_all); }), read_failure) << must_read_all;
    }
    const std::function<void(std::istream&)> text_readers[] = {
        [](std::istream& in) { ReadLine(in); },
        [](std::istream& in) { ReadUntil(in, ","); },
        [](std::istream& in) { ReadWhile(in, "abc"); },
    };
    for (const auto& reader : text_readers) {
        // A fresh stream for each reader, so an error state left by one reader cannot hide the
        // next reader's failure.
        UncheckedFileInput in(directory);
        EXPECT_EQ(MessageOf([&] { reader(in); }), read_failure);
    }

    // Reading process memory at address 0 fails with an input/output error.
    if (std::filesystem::exists("/proc/self/mem")) {
        FileInputStream memory("/proc/self/mem");
        EXPECT_EQ(MessageOf([&] { memory.Read(bytes, 8, false); }),
                  "Could not read input stream: /proc/self/mem: " + std::string(std::strerror(EIO)));
    }

    // Failures that carry no system cause are short reads; the core's own
    // errors from a buffer go on unchanged.
    FailingInput<std::runtime_error> broken(std::runtime_error("broken"));
    // A std::runtime_error has no system cause, so it becomes the short-read message with the
    // count requested: 8 for Read, 1 for ReadLine.
    EXPECT_EQ(MessageOf([&] { broken.Read(bytes, 8, false); }), "Failed to read enough bytes (8)");
    EXPECT_EQ(MessageOf([&] { ReadLine(broken); }), "Failed to read enough bytes (1)");
    FailingInput<Exception> own(Exception("own failure"));
    // An Exception thrown by the buffer keeps its own message, even when all bytes were required.
    EXPECT_EQ(MessageOf([&] { own.Read(bytes, 8, true); }), "own failure");
}

TEST_F(FileStreamTest, TruncateOrAppend) {
    String truncated = PathOf("t");
    String appended = PathOf("a");
    Put(truncated, std::string(100, '.'));
    Put(appended, std::string(100, '.'));
    {
        // Without the second argument the stream truncates the 100 dots; with true it writes after
        // them. Both streams are closed at the end of the block, before Get reads the files.
        FileOutputStream out(truncated);
        out << "abc";
        FileOutputStream more(appended, true);
        more << "abc";
    }
    EXPECT_EQ(Get(truncated), "abc");
    EXPECT_EQ(Get(appended), std::string(100, '.') + "abc");
}

TEST_F(FileStreamTest, NamesAndDestructionFlushes) {
    String path = PathOf("b.res");
    {
        FileOutputStream out(path);
        // Output stream names wrap the path in "FileOutputStream(...)", while the input stream's
        // name below is the bare path.
        EXPECT_EQ(out.Name(), "FileOutputStream(" + path + ")");
        // Nothing is flushed explicitly; destroying the stream at the end of the block is what
        // writes "value 42\n".
        out << "value " << 42 << '\n';
    }
    EXPECT_EQ(Get(path), "value 42\n");
    FileInputStream in(path);
    EXPECT_EQ(in.Name(), path);
    EXPECT_EQ(ReadLine(in), "value 42");
}

TEST_F(FileStreamTest, CloseReportsBytesThatDidNotArrive) {
    String path = PathOf("closed");
    FileOutputStream out(path);
    out << "kept";
    // Close flushes, so the file already holds "kept" while out is still alive.
    out.Close();
    EXPECT_EQ(Get(path), "kept");
    // Small writes stay in the stream's buffer until the close.
    FileOutputStream full("/dev/full");
    full << "lost";
    // Writes to /dev/full fail for lack of space, so the buffered bytes fail only when Close
    // flushes them; Close raises and leaves the stream not good.
    EXPECT_EQ(MessageOf([&] { full.Close(); }), "Could not write all data: /dev/full");
    EXPECT_FALSE(full.good());
}

TEST_F(FileStreamTest, SeekBackAndRewriteABinaryHeader) {
    String path = PathOf("movie");
    {
        FileOutputStream out(path);
        out.SetBinary(true);
        out.SetSwap();
        // Writes a placeholder int and then the string in swapped binary form; tellp then gives
        // the total size, and the seek back overwrites the placeholder with that size.
        out << 0 << String("payload");
        auto end = out.tellp();
        out.seekp(0);
        out << static_cast<int>(end);
    }
    FileInputStream in(path);
    in.SetBinary(true);
    in.SetSwap();
    // 15 bytes: 4 for the int and 11 for the string, that is a 4-byte length and the 7 characters
    // of "payload".
    EXPECT_EQ(in.Remaining(), 15);
    int size = 0;
    String payload;
    in >> size >> payload;
    EXPECT_EQ(size, 15);
    EXPECT_EQ(payload, "payload");
    EXPECT_EQ(in.Remaining(), 0);
}

TEST_F(FileStreamTest, DamagedStringLengthInAFileRaisesWithoutAllocating) {
    String path = PathOf("damaged");
    // The four leading bytes form a length prefix far larger than the five bytes that follow; the
    // read must fail with the short-read message naming that length, rather than first reserving
    // room for it.
    Put(path, std::string("\xff\xff\xff\x7f", 4) + "short");
    FileInputStream in(path);
    in.SetBinary(true);
    String text;
    try {
        in >> text;
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Failed to read enough bytes (2147483647)");
    }
}

TEST_F(FileStreamTest, PipesDeliverLongStringsInPieces) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // 300000 bytes are more than a pipe holds at once, so the writer blocks and the reader
    // receives the string in several reads.
    std::string long_text(300000, 'p');
    std::thread writer([&] {
        // The length goes out in native byte order, which unswapped binary input reads back
        // unchanged.
        std::int32_t length = static_cast<std::int32_t>(long_text.size());
        std::string bytes(reinterpret_cast<const char*>(&length), 4);
        bytes += long_text;
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
            // Stops on an error or a zero-byte write so the loop cannot spin; closing the write
            // end then gives the reader end-of-file.
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(fds[1]);
    });
    {
        // Opens the read end by its /dev/fd path; fds[0] itself stays open until after the writer
        // has been joined.
        FileInputStream in(Format("/dev/fd/%d", fds[0]));
        in.SetBinary(true);
        String text;
        in >> text;
        EXPECT_EQ(text.size(), long_text.size());
        EXPECT_EQ(text, long_text);
    }
    writer.join();
    close(fds[0]);
}

// Only regular files are read in that mode, and nothing waits for a FIFO's
// writer: the refusal comes at once, for the stream and for whole lines.
TEST_F(FileStreamTest, RegularFilesOnlyRefuseTheRestWithoutWaiting) {
    const String fifo = PathOf("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const String folder = PathOf("folder");
    ASSERT_TRUE(std::filesystem::create_directory(folder.c_str()));
    const String file = PathOf("file.txt");
    Put(file, "one\ntwo\n");
    const String link = PathOf("link");
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    const String missing = PathOf("missing");

    // Each row refers to one of the local paths above and holds two expectations: the first line
    // or message from FileInputStream, and the first two lines joined or message from LoadLines. A
    // missing file gives different messages for the two.
    const struct {
        const String& path;
        std::string stream, lines;
    } rows[] = {
        {fifo, fifo + " is not a regular file", fifo + " is not a regular file"},
        {folder, folder + " is not a regular file", folder + " is not a regular file"},
        {file, "one", "one two"},
        {link, "one", "one two"},
        {missing, "Could not open input stream: " + missing,
         "Could not load file (" + missing + "): " + std::strerror(ENOENT)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        std::string got;
        try {
            // IrregularFileException is caught before Exception, so the test can also check that
            // it carries the refused path.
            FileInputStream in(row.path, FileKinds::REGULAR_ONLY);
            got = ReadLine(in);
        } catch (const IrregularFileException& e) {
            EXPECT_EQ(e.Path(), row.path);
            got = e.Message();
        } catch (const Exception& e) {
            got = e.Message();
        }
        EXPECT_EQ(got, row.stream);
        try {
            const TextLines lines = LoadLines(row.path, FileKinds::REGULAR_ONLY);
            got = *lines[0] + " " + *lines[1];
        } catch (const Exception& e) {
            got = e.Message();
        }
        EXPECT_EQ(got, row.lines);
    }
    // The caller's own wording replaces the refusal, and only the refusal.
    EXPECT_EQ(MessageOf([&] { RefusingIrregularFileAs("mine", [&] { return OpenRegularFile(fifo); }); }), "mine");
    // A missing file fails at open, which is not a refusal, so its message passes through
    // unchanged.
    EXPECT_EQ(MessageOf([&] { RefusingIrregularFileAs("mine", [&] { return FileInputStream(missing, FileKinds::REGULAR_ONLY); }); }),
              "Could not open input stream: " + missing);
    // On success the wrapper returns the callable's result, here a descriptor that the test must
    // close.
    const int descriptor = RefusingIrregularFileAs("mine", [&] { return OpenRegularFile(file); });
    ASSERT_GE(descriptor, 0);
    close(descriptor);
}

}  // namespace
}  // namespace Nelo
