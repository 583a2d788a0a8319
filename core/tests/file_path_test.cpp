/*
 * Tests the path text helpers, joining, and FilePath search lists. The fixture makes folders p and
 * q in a scratch directory, puts x.sl only in q, and searches them in that order.
 */
#include "core/file_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"
#include "core/tests/scratch_directory.h"

namespace Nelo {
namespace {

struct PathCase {
    const char* path;
    const char* base;
    const char* directory;
    const char* extension;
    const char* stem;
    const char* without_extension;
};

// The extension runs from the last dot of the base name, dot included, so ".profile" is all
// extension with an empty stem, and a dot in a folder name does not count. DirName drops only the
// last slash, and "/" gives an empty folder. For every case, WithoutExtension and Extension join
// back into the path.
TEST(FilePathTest, PathTexts) {
    const PathCase cases[] = {
        {"a/b/c.txt", "c.txt", "a/b", ".txt", "c", "a/b/c"},
        {"c.txt", "c.txt", "", ".txt", "c", "c"},
        {"a/b/", "", "a/b", "", "", "a/b/"},
        {"/", "", "", "", "", "/"},
        {"/c.txt", "c.txt", "", ".txt", "c", "/c"},
        {"a/b.tar.gz", "b.tar.gz", "a", ".gz", "b.tar", "a/b.tar"},
        {"x.d/file", "file", "x.d", "", "file", "x.d/file"},
        {".profile", ".profile", "", ".profile", "", ""},
        {"a/.profile", ".profile", "a", ".profile", "", "a/"},
        {"b.", "b.", "", ".", "b", "b"},
        {"a//b.txt", "b.txt", "a/", ".txt", "b", "a//b"},
        {"", "", "", "", "", ""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(BaseName(c.path), c.base) << c.path;
        EXPECT_EQ(DirName(c.path), c.directory) << c.path;
        EXPECT_EQ(Extension(c.path), c.extension) << c.path;
        EXPECT_EQ(Stem(c.path), c.stem) << c.path;
        EXPECT_EQ(WithoutExtension(c.path), c.without_extension) << c.path;
        EXPECT_EQ(WithoutExtension(c.path) + Extension(c.path), c.path);
    }
    // ReplaceExtension adds an extension where there was none and removes it when given "".
    EXPECT_EQ(ReplaceExtension("a/b.txt", ".png"), "a/b.png");
    EXPECT_EQ(ReplaceExtension("a/b", ".png"), "a/b.png");
    EXPECT_EQ(ReplaceExtension("/b.txt", ".png"), "/b.png");
    EXPECT_EQ(ReplaceExtension("b.txt", ""), "b");
}

// An absolute second part replaces the first, empty parts add nothing, and slashes are never
// merged: "a/" and "b" give "a//b".
TEST(FilePathTest, Joins) {
    const struct {
        const char *a, *b, *joined;
    } cases[] = {
        {"", "", ""}, {"a", "", "a"}, {"", "b", "b"}, {"a", "/b", "/b"}, {"a/", "b", "a//b"}, {"a", "b", "a/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinPath(c.a, c.b), c.joined) << c.a << " + " << c.b;
    EXPECT_EQ(JoinedPath("a", "b"), "a/b");
    EXPECT_EQ(JoinedPath("a", "b", "c"), "a/b/c");
    EXPECT_EQ(JoinedPath("a", "/b", "c", ""), "/b/c");
    EXPECT_EQ(JoinedPath("", "", "c", "d"), "c/d");
}

TEST(FilePathTest, FromTextAndCopies) {
    // Colons separate the directories, and empty entries are dropped.
    FilePath path = FilePath::FromText("/usr/a::/usr/b:");
    ASSERT_EQ(path.Directories().Number(), 2u);
    EXPECT_EQ(*path.Directories()[0], "/usr/a");
    EXPECT_EQ(*path.Directories()[1], "/usr/b");
    EXPECT_EQ(FilePath::FromText("").Directories().Number(), 0u);

    FilePath copy(path);
    copy.Add("/usr/c");
    EXPECT_EQ(path.Directories().Number(), 2u);
    EXPECT_EQ(copy.Directories().Number(), 3u);
    path = copy;
    EXPECT_EQ(path.Directories().Number(), 3u);
    EXPECT_NE(path.Directories()[0], copy.Directories()[0]);  // each holds its own texts
    EXPECT_EQ(FilePath(std::vector<String>{"p", "q"}).Directories().Number(), 2u);
}

class SearchPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.Valid());
        p = scratch / "p";
        q = scratch / "q";
        ASSERT_EQ(mkdir(p.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(q.c_str(), 0755), 0);
        scratch.Write("q/x.sl", "");
        path = FilePath(std::vector<String>{p, q});
    }
    testing::ScratchDirectory scratch;
    String p, q;
    FilePath path;
};

// A file added later to an earlier directory wins. A directory's trailing slash stays in the
// result, and folders and dot names are found like files.
TEST_F(SearchPathTest, FindTakesTheFirstDirectoryThatHoldsTheName) {
    EXPECT_EQ(path.Find("x.sl"), q + "/x.sl");
    scratch.Write("p/x.sl", "");
    EXPECT_EQ(path.Find("x.sl", RETURN_NULL), p + "/x.sl");
    EXPECT_TRUE(path.Contains("x.sl"));

    FilePath slashed(std::vector<String>{p + "/"});
    EXPECT_EQ(slashed.Find("x.sl"), p + "//x.sl");

    ASSERT_EQ(mkdir((q + "/shaders").c_str(), 0755), 0);
    EXPECT_EQ(path.Find("shaders"), q + "/shaders");
    scratch.Write("q/.hidden", "");
    EXPECT_EQ(path.Find(".hidden"), q + "/.hidden");
}

TEST_F(SearchPathTest, MissingNames) {
    // Absolute names and these dot names come back as given, without a search, even when nothing
    // is there. For a miss the other policies give "", and only the default raises.
    for (const char* name : {"./x.sl", "/nowhere/x.sl", "."}) EXPECT_EQ(path.Find(name), name);
    EXPECT_EQ(path.Find("y.sl", RETURN_NULL), "");
    EXPECT_EQ(path.Find("y.sl", CREATE_IF_MISSING), "");
    EXPECT_FALSE(path.Contains("y.sl"));
    FilePath empty;
    EXPECT_EQ(empty.Find("x.sl", RETURN_NULL), "");
    try {
        empty.Find("x.sl");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "File not found in path: x.sl");
    }
}

// From p, Contains looks up a name starting with a dot in the current directory, so .hidden in q
// is not found, while "../q/x.sl" and "." are; Find still searches along the path for "../q/x.sl".
TEST_F(SearchPathTest, ContainsLooksForDotNamesInTheCurrentDirectoryOnly) {
    testing::CurrentDirectoryChange here(p);
    ASSERT_TRUE(here.Changed());
    FilePath only_q(std::vector<String>{q});
    scratch.Write("q/.hidden", "");
    EXPECT_FALSE(only_q.Contains(".hidden"));
    EXPECT_TRUE(only_q.Contains("../q/x.sl"));
    EXPECT_TRUE(only_q.Contains("."));
    EXPECT_FALSE(only_q.Contains("../x.sl"));
    EXPECT_TRUE(only_q.Contains(q + "/x.sl"));
    EXPECT_EQ(only_q.Find("../q/x.sl"), q + "/../q/x.sl");  // searched along the path
    EXPECT_EQ(only_q.Find("../x.sl", RETURN_NULL), "");
}

}  // namespace
}  // namespace Nelo
