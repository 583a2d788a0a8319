/*
 * Exercises the readers and writers of core/text_file.h on files written byte for byte into a
 * temporary directory per fixture. Write and Read use std::ofstream and std::ifstream in binary
 * mode rather than the code under test, so a check sees exactly the bytes on disk. Items and
 * ListOf convert between Strings and std::vector, so gtest can compare and print lists. The cases
 * hold every reader to one definition of a line, every error to an exact message, and clippings to
 * their marker rules.
 */
#include "core/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "core/errors.h"
#include "core/tests/stream_test_support.h"

namespace Nelo {
namespace {

using Testing::MessageOf;

// The list holds String pointers. Copying each line's text out lets EXPECT_EQ compare values and
// print them on failure.
std::vector<std::string> Items(const Strings& list) {
    std::vector<std::string> items;
    for (const String* line : list) items.push_back(*line);
    return items;
}

// Appends a copy of each item, keeping their order.
Strings ListOf(const std::vector<std::string>& items) {
    Strings list;
    for (const auto& item : items) list.AppendCopy(item);
    return list;
}

class TextFileTest : public ::testing::Test {
protected:
    // Binary mode keeps "\r\n" and NUL bytes as given. The temporary ofstream is flushed and
    // closed at the end of the statement, before the path is returned.
    String Write(const char* name, const std::string& bytes) {
        String path = dir_.PathOf(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string Read(const String& path) {
        std::ifstream in(path, std::ios::binary);
        // Reads up to the end of the file. A file that could not be opened reads as an empty
        // string, not an error.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    Testing::TemporaryDirectory dir_;
};

TEST_F(TextFileTest, LinesOfAFile) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A final line without a line feed still counts, and "\r" stays in its line. An empty file has
    // no lines, while "\n" has one empty line. Lines of 30000 and 40000 bytes need several of the
    // 20000-byte pieces LoadLinesInto reads. The 19999 'e' exactly fill one fgets read, which
    // takes at most 19999 bytes, so the line feed arrives alone in the next read.
    const Case cases[] = {
        {"a\nb\nc\n", {"a", "b", "c"}},
        {"a\nb\nc", {"a", "b", "c"}},
        {"", {}},
        {"\n", {""}},
        {"x\r\ny\r\n", {"x\r", "y\r"}},
        {"one\n\nthree\n", {"one", "", "three"}},
        {std::string(30000, 'L') + "\nshort\n", {std::string(30000, 'L'), "short"}},
        {std::string(19999, 'e') + "\n" + std::string(40000, 'f'), {std::string(19999, 'e'), std::string(40000, 'f')}},
    };
    for (const auto& row : cases) {
        // Each row rewrites the same file name, truncating what the row before it left.
        String path = Write("lines", row.bytes);
        EXPECT_EQ(Items(TextLines(path)), row.lines) << row.bytes.substr(0, 20);
        EXPECT_EQ(Items(LoadLines(path)), row.lines) << row.bytes.substr(0, 20);
        // Every reader agrees on what a line is.
        auto count = static_cast<int>(row.lines.size());
        // A range over all lines, {0, count}, must equal the whole-file readers, and LineOffsets
        // must give one entry per line.
        EXPECT_EQ(Items(TextLines(path, {0, count})), row.lines);
        EXPECT_EQ(LineOffsets(path).size(), row.lines.size());
    }
}

TEST_F(TextFileTest, LoadLinesIntoReplacesTheListAndReportsMissingFiles) {
    Strings list = ListOf({"old"});
    // "old" is dropped, not kept before "new".
    LoadLinesInto(list, Write("f", "new\n"));
    EXPECT_EQ(Items(list), std::vector<std::string>{"new"});
    String missing = dir_.PathOf("missing");
    // The list is cleared before the open fails, so a missing file leaves it empty rather than
    // unchanged.
    std::string message = MessageOf([&] { LoadLinesInto(list, missing); });
    EXPECT_EQ(message, "Could not load file (" + missing + "): No such file or directory");
    EXPECT_TRUE(list.Empty());
}

TEST_F(TextFileTest, RangesWithAndWithoutAnIndex) {
    String path = Write("range", "zero\none\ntwo\nthree\nfour");
    LineOffsetIndex offsets = LineOffsets(path);
    EXPECT_EQ(offsets, (LineOffsetIndex{0, 5, 9, 13, 19}));
    EXPECT_EQ(Items(TextLines(path, {1, 3})), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Items(TextLines(path, {1, 3}, offsets)), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Items(TextLines(path, {3, 5}, offsets)), (std::vector<std::string>{"three", "four"}));
    // An empty range at the very end, {5, 5}, is allowed and reads nothing.
    EXPECT_TRUE(TextLines(path, {5, 5}, offsets).Empty());

    String short_file = Write("short", "a\nb\nc\n");
    EXPECT_EQ(LineOffsets(short_file), (LineOffsetIndex{0, 2, 4}));
    EXPECT_EQ(MessageOf([&] { TextLines(short_file, {2, 5}); }), "Text file shorter than expected: 3 instead of 5");
    EXPECT_EQ(MessageOf([&] { TextLines(short_file, {2, 5}, LineOffsets(short_file)); }),
              "Text file shorter than expected: 3 instead of 5");
    // A range whose first line lies after its end is refused before the file is opened.
    EXPECT_EQ(MessageOf([&] { TextLines(short_file, {3, 1}); }), "Invalid line range: 3 to 1");
    EXPECT_EQ(MessageOf([&] { TextLines(dir_.PathOf("none"), {0, 1}); }),
              "Could not open input stream: " + dir_.PathOf("none"));

    // An index that no longer fits the file.
    LineOffsetIndex stale = {0, 2, 4, 100};
    // The stale index has four entries, so the size check passes. Reading at offset 100, past the
    // end of the 6-byte file, gives no line, so the count stays at its start, 3.
    EXPECT_EQ(MessageOf([&] { TextLines(short_file, {3, 4}, stale); }),
              "Text file shorter than expected: 3 instead of 4");
}

TEST_F(TextFileTest, WholeTextsInAndOut) {
    String path = dir_.PathOf("text");
    // SaveString writes all 7 bytes including the NUL. LoadString cuts at the first NUL and gives
    // "bin".
    SaveString(path, std::string("bin\0ary", 7));
    EXPECT_EQ(Read(path), std::string("bin\0ary", 7));
    EXPECT_EQ(LoadString(path), "bin");

    // SaveText stops at the NUL and writes "ab". The format characters in the next text come out
    // literally.
    SaveText(std::string("ab\0cd", 5), path);
    EXPECT_EQ(Read(path), "ab");
    SaveText("100% %s %d\n", path);
    EXPECT_EQ(LoadString(path), "100% %s %d\n");

    // Every line gets a line feed, the empty one too, so the file ends in one.
    SaveLines(ListOf({"x", "", "y z"}), path);
    EXPECT_EQ(Read(path), "x\n\ny z\n");

    // The directory "no" does not exist, so each writer and the string loader fail at open with
    // ENOENT in their own message.
    String bad = dir_.PathOf("no/such");
    EXPECT_EQ(MessageOf([&] { SaveText("t", bad); }), "Could not save file (" + bad + "): No such file or directory");
    EXPECT_EQ(MessageOf([&] { SaveLines(Strings(), bad); }),
              "Could not save file (" + bad + "): No such file or directory");
    EXPECT_EQ(MessageOf([&] { SaveString(bad, "t"); }),
              "Could not save string (" + bad + "): No such file or directory");
    EXPECT_EQ(MessageOf([&] { LoadString(bad); }), "Could not load string (" + bad + "): No such file or directory");
}

TEST_F(TextFileTest, LoadStringReadsPipes) {
    int fds[2];
    // A pipe gives no size, so LoadString must read it in pieces. Closing the write end first is
    // what lets that read reach end of file.
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "piped text", 10), 10);
    close(fds[1]);
    EXPECT_EQ(LoadString(Format("/dev/fd/%d", fds[0])), "piped text");
    close(fds[0]);
}

TEST_F(TextFileTest, SavesOnAFullDeviceFail) {
    // /dev/full accepts the open and fails the writes with ENOSPC. The failure must surface at the
    // latest when the file is closed.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full on this machine";
    EXPECT_EQ(MessageOf([] { SaveText(std::string(100000, 'x'), "/dev/full"); }),
              "Could not save file (/dev/full): No space left on device");
}

// A directory opens as a file but cannot be read, and reading process memory
// at address 0 fails: every reader raises its own error instead of giving
// an empty file.
TEST_F(TextFileTest, DirectoriesAndReadErrorsFail) {
    struct Source {
        String path;
        int error;
    };
    // Each source carries the errno whose text its messages must end with.
    std::vector<Source> sources = {{dir_.PathOf("folder"), EISDIR}};
    ASSERT_EQ(mkdir(sources[0].path.c_str(), 0755), 0);
    if (access("/proc/self/mem", R_OK) == 0) sources.push_back({"/proc/self/mem", EIO});
    for (const Source& source : sources) {
        const String& path = source.path;
        const String cause = String(": ") + std::strerror(source.error);
        const String load_file = "Could not load file (" + path + ")" + cause;
        // A directory is refused when the stream opens; other read errors
        // come from the stream.
        const String stream = source.error == EISDIR ? "Could not open input stream: " + path
                                                     : "Could not read input stream: " + path + cause;
        struct Case {
            std::function<void()> read;
            String message;
        } cases[] = {
            {[&] { LoadString(path); }, "Could not load string (" + path + ")" + cause},
            {[&] { Strings list = ListOf({"old"}); LoadLinesInto(list, path); }, load_file},
            {[&] { LoadLines(path); }, load_file},
            {[&] { TextLines lines(path); }, load_file},
            {[&] { ExtractClipping(path, "x", RETURN_NULL); }, load_file},
            {[&] { ExtractClipping(path + ":x", RETURN_NULL); }, load_file},
            {[&] { TextLines lines(path, LineRange{0, 1}); }, stream},
            {[&] { TextLines lines(path, LineRange{0, 1}, LineOffsetIndex{0}); }, stream},
            {[&] { LineOffsets(path); }, stream},
        };
        // The row index is printed, so a failure names which reader broke.
        for (std::size_t i = 0; i < std::size(cases); ++i)
            EXPECT_EQ(MessageOf(cases[i].read), cases[i].message) << path << " case " << i;
    }
}

TEST(TextLinesTest, TidyingBlankLinesAndTabs) {
    struct Case {
        void (*operation)(Strings&);
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    // First row: the common count of leading tabs is 1, so one tab goes from each line. Second
    // row: " c" starts with no tab, so nothing changes. Third row: blank lines are skipped when
    // finding the common 2, yet are cut by it too; "\t\t\t" becomes "\t" and " " becomes "".
    // Fourth row: when every line is blank, every line is emptied.
    const Case cases[] = {
        {RemoveCommonTabs, {"\t\ta", "\tb", ""}, {"\ta", "b", ""}},
        {RemoveCommonTabs, {"\t\ta", "\t\t", "\t\t\tb", " c"}, {"\t\ta", "\t\t", "\t\t\tb", " c"}},
        {RemoveCommonTabs, {"\t\ta", "\t\t\t", " ", "\t\tb"}, {"a", "\t", "", "b"}},
        {RemoveCommonTabs, {"\t ", "  \t"}, {"", ""}},
        {RemoveTrailingBlankLines, {"a", "", "\r", " \t"}, {"a"}},
        {RemoveTrailingBlankLines, {"", " "}, {}},
        {RemoveLeadingBlankLines, {"\r", "", "a", ""}, {"a", ""}},
    };
    for (const auto& row : cases) {
        Strings list = ListOf(row.before);
        row.operation(list);
        EXPECT_EQ(Items(list), row.after);
    }
}

TEST_F(TextFileTest, Clippings) {
    // A marker may follow "//" or "#", with blanks around the line including the trailing " \r".
    // Clipping y sits inside x, and its marker lines are removed from x. Clipping w begins with
    // "#" and ends with "//". The second BEGIN:x is never reached. Clipping "open" has no end
    // marker and runs to the end of the file.
    String path = Write("source.sl",
                        "head\n"
                        "  //NELO_CLIPPING_BEGIN:x \r\n"
                        "x1\n"
                        "#NELO_CLIPPING_BEGIN:y\n"
                        "  y1\n"
                        "#NELO_CLIPPING_END:y\n"
                        "x2\n"
                        "//NELO_CLIPPING_END:x\n"
                        "// NELO_CLIPPING_BEGIN:z\n"
                        "#NELO_CLIPPING_BEGIN:w\n"
                        "w1\n"
                        "//NELO_CLIPPING_END:w\n"
                        "#NELO_CLIPPING_BEGIN:x\n"
                        "ignored\n"
                        "//NELO_CLIPPING_BEGIN:open\n"
                        "o1\n");
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"x", {"x1", "  y1", "x2"}},
        {"y", {"  y1"}},
        {"w", {"w1"}},
        {"open", {"o1"}},
        {"", {"head", "x1", "  y1", "x2", "w1", "ignored", "o1"}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(Items(ExtractClipping(path, row.name, RAISE_ERROR)), row.lines) << row.name;
        // The "path:name" reference form must give the same lines as the path and name passed
        // apart.
        EXPECT_EQ(Items(ExtractClipping(path + ":" + row.name, RAISE_ERROR)), row.lines) << row.name;
    }
    // Without a colon the reference is a plain path and is taken whole, like the empty name.
    EXPECT_EQ(Items(ExtractClipping(path, RAISE_ERROR)), cases[4].lines);
    // A blank between the comment and the marker is no marker.
    EXPECT_EQ(MessageOf([&] { ExtractClipping(path, "z", RAISE_ERROR); }), "Clipping not found: z");
    // With RETURN_NULL or CREATE_IF_MISSING a missing clipping gives an empty list; only
    // RAISE_ERROR raises.
    EXPECT_TRUE(ExtractClipping(path, "missing", RETURN_NULL).Empty());
    EXPECT_TRUE(ExtractClipping(path + ":missing", CREATE_IF_MISSING).Empty());
}

}  // namespace
}  // namespace Nelo
