/*
 * Checks that TypeName demangles names and, with its strip flag, drops the Nelo:: namespace. Also
 * checks the escape texts that mark dumped names and values, and the text layout of DumpMatrix.
 * CapturedOutput points an OutputStream at a string buffer, so a dump can be compared whole, marks
 * included. NAME, VALUE and END hold the same texts the DumpMarks test checks, and the expected
 * strings are built from them.
 */
#include "core/type_name.h"

#include <sstream>
#include <typeinfo>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/stream.h"
#include "core/tests/scratch_directory.h"
#include "core/vector.h"

namespace Nelo {
namespace Babel {
// Declared inside Nelo, so the strip flag has a Nelo:: prefix to remove in front of a nested
// namespace.
struct Block {};
}  // namespace Babel
template <typename T>
struct Holder {};

namespace {

// Built-in codes such as "i" come out as plain type names. With strip set, Nelo:: is removed even
// inside template arguments, as the last row shows, and the "> >" spacing is expected as written.
TEST(TypeNameTest, ReadableNames) {
    struct Case {
        const char* mangled;
        bool strip;
        const char* expected;
    } cases[] = {
        {"i", true, "int"},
        {"f", false, "float"},
        {"d", true, "double"},
        {typeid(Vector3<float>).name(), false, "Vector3<float>"},
        {typeid(Vector2<float>).name(), true, "Vector2<float>"},
        {typeid(Vector3<int>).name(), false, "Nelo::Vector3<int>"},
        {typeid(Babel::Block).name(), true, "Babel::Block"},
        {typeid(Babel::Block).name(), false, "Nelo::Babel::Block"},
        {typeid(Holder<Vector3<int>>).name(), true, "Holder<Vector3<int> >"},
    };
    for (const Case& c : cases) EXPECT_EQ(TypeName(c.mangled, c.strip), c.expected) << c.mangled;
}

TEST(TypeNameTest, InvalidNameRaises) {
    // A bare prefix, an empty string and an unfinished nested name each raise, with the input
    // quoted in the message.
    for (const char* bad : {"_Z", "", "N4Nelo"}) {
        try {
            TypeName(bad, true);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), String("Failed to demangle: ") + bad);
        }
    }
}

TEST(TypeNameTest, DumpMarks) {
    // The value and other start marks are the same text. The three end marks are one object, which
    // the address comparisons below check.
    EXPECT_EQ(DumpNameStart(), "\x1b[35m");
    EXPECT_EQ(DumpValueStart(), "\x1b[36m");
    EXPECT_EQ(DumpOtherStart(), "\x1b[36m");
    EXPECT_EQ(DumpNameEnd(), "\x1b[0m");
    EXPECT_EQ(&DumpValueEnd(), &DumpNameEnd());
    EXPECT_EQ(&DumpOtherEnd(), &DumpNameEnd());
}

// An output stream that keeps what is written.
class CapturedOutput : public OutputStream {
public:
    // rdbuf swaps the stream's buffer for buffer_, so everything written to this stream ends up in
    // Text().
    CapturedOutput() { rdbuf(&buffer_); }
    std::string Text() const { return buffer_.str(); }

private:
    std::stringbuf buffer_;
};

// The same texts as the dump marks, so expected output can be written out in full.
const std::string NAME = "\x1b[35m", VALUE = "\x1b[36m", END = "\x1b[0m";

TEST(DumpMatrixTest, IdentityWithLabel) {
    CapturedOutput out;
    EXPECT_EQ(&DumpMatrix(out, "m", IDENTITY_MATRIX), &out);
    // The name mark wraps the label. Later rows are indented by as many blanks as "m: " is long,
    // 3, and an extra line feed closes the matrix.
    EXPECT_EQ(out.Text(), NAME + "m: " + END + VALUE + "[  1  0  0  0  ]" + END + "\n" +  //
                              "   " + VALUE + "[  0  1  0  0  ]" + END + "\n" +          //
                              "   " + VALUE + "[  0  0  1  0  ]" + END + "\n" +          //
                              "   " + VALUE + "[  0  0  0  1  ]" + END + "\n\n");
}

TEST(DumpMatrixTest, PointsLineUpPerColumn) {
    Matrix m = ZERO_MATRIX;
    m[0][0] = 1.5f;
    m[1][0] = 10.25f;
    m[2][1] = -3;
    m[3][3] = 0.125f;
    CapturedOutput out;
    // An empty label prints no name and no indentation.
    DumpMatrix(out, "", m);
    // Column 0: integer width 2, fraction width 3 (shared with columns 1 and 2).
    // Columns 1 to 3 share integer width 2; column 3 keeps fraction width 4.
    EXPECT_EQ(out.Text(), VALUE + "[   1.5    0      0      0      ]" + END + "\n" +  //
                              VALUE + "[  10.25   0      0      0      ]" + END + "\n" +  //
                              VALUE + "[   0     -3      0      0      ]" + END + "\n" +  //
                              VALUE + "[   0      0      0      0.125  ]" + END + "\n\n");
}

// Numbers are cut at their decimal point whatever locale the process has
// selected: a German one prints "1,5" with printf.
TEST(DumpMatrixTest, NumbersAreTheSameInEveryLocale) {
    Matrix m = ZERO_MATRIX;
    m[0][0] = 1.5f;
    m[3][3] = -0.125f;
    auto dump = [&] {
        CapturedOutput out;
        DumpMatrix(out, "m", m);
        return out.Text();
    };
    const std::string plain = dump();
    // The plain dump is taken before switching, so the two runs differ only in locale.
    testing::ScopedLocale german(LC_ALL, "de_DE.UTF-8");
    if (!german.Active()) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
    EXPECT_EQ(dump(), plain);
}

TEST(DumpMatrixTest, BinaryStreamsGetNoLineFeeds) {
    CapturedOutput out;
    out.SetBinary(true);
    DumpMatrix(out, "", IDENTITY_MATRIX);
    // Neither the row ends nor the closing blank line appear in binary form.
    EXPECT_EQ(out.Text().find('\n'), std::string::npos);
    // Texts in the binary string form: a 32-bit length, then the bytes.
    EXPECT_NE(out.Text().find(std::string("\x02\0\0\0[ ", 6)), std::string::npos);
}

}  // namespace
}  // namespace Nelo
