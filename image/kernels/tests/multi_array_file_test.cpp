/*
 * Tests the saved forms of ColourTable3d: the text layout written by Save and read by the String
 * constructor or FileInputStream's operator>>, and a binary form written through FileOutputStream
 * with optional byte swapping. The fixture gives each test its own temporary directory, and Write
 * and Read move whole files as strings. Further cases check exact round trips of random and
 * non-finite floats and which words the text reader accepts. They also check that bad or truncated
 * input throws with a message naming the path while leaving the target table as it was.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/file_stream.h"
#include "image/kernels/multi_array.h"

namespace Nelo {
namespace {
namespace multi_array_file_test {

using C3 = Colour3<float>;

// A fresh directory per test, removed afterwards.
class MultiArrayFile : public ::testing::Test {
protected:
    // mkdtemp replaces the trailing XXXXXX in the buffer in place, so directory_ gets the name
    // actually created; an empty TMPDIR counts as unset.
    void SetUp() override {
        const char* temp = getenv("TMPDIR");
        std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/nelo_lut_XXXXXX";
        // A failed ASSERT in SetUp stops the test before its body runs, since there is no
        // directory to use.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    std::string Path(const std::string& name) const { return directory_ + "/" + name; }
    std::string Write(const std::string& name, const std::string& content) const {
        // The unnamed stream is destroyed at the end of this statement, so the file is closed and
        // complete before its path is returned.
        std::ofstream(Path(name), std::ios::binary) << content;
        return Path(name);
    }
    static std::string Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string directory_;
};

ColourTable3d RandomTable(int sx, int sy, int sz, unsigned seed) {
    std::mt19937 random(seed);
    // Red spans −2..2, green is a thousandth of that, and blue is scaled by 2 to a power from −30
    // to 29. The text form must therefore keep every digit across very different magnitudes.
    std::uniform_real_distribution<float> value(-2, 2);
    ColourTable3d table(Vector3<int>(sx, sy, sz));
    for (std::size_t i = 0; i < table.Count(); ++i)
        table.Data()[i] = C3(value(random), value(random) * 1e-3f, std::ldexp(value(random), int(random() % 60) - 30));
    return table;
}

void ExpectSameTable(const ColourTable3d& a, const ColourTable3d& b) {
    ASSERT_EQ(a.Extents(), b.Extents());
    ASSERT_EQ(a.Count(), b.Count());
    // ASSERT inside a void helper returns from the helper only, so the report stops at the first
    // differing element.
    for (std::size_t i = 0; i < a.Count(); ++i) ASSERT_EQ(a.Data()[i], b.Data()[i]) << "element " << i;
}

TEST_F(MultiArrayFile, TextLayout) {
    ColourTable3d table(Vector3<int>(2, 2, 2));
    for (int i = 0; i < 8; ++i) table.Data()[i] = C3(float(i), 0.5f, i == 7 ? 0.1f : -1.0f);
    table.Save(Path("lut"));
    // Expected layout: the three extents, a blank line, then one line per y row holding x-fastest
    // triples, each value followed by a space, and a blank line after each z slice. 0.1f prints as
    // 0.100000001, nine significant digits, enough to read the same float back.
    EXPECT_EQ(Read(Path("lut")),
              "2 2 2\n\n"
              "0 0.5 -1 1 0.5 -1 \n2 0.5 -1 3 0.5 -1 \n\n"
              "4 0.5 -1 5 0.5 -1 \n6 0.5 -1 7 0.5 0.100000001 \n\n");
    // A default table writes zero extents and reads back as empty.
    ColourTable3d().Save(Path("empty"));
    EXPECT_EQ(Read(Path("empty")), "0 0 0\n\n");
    const ColourTable3d empty(String(Path("empty")));
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.Extents(), Vector3<int>(0, 0, 0));
}

TEST_F(MultiArrayFile, RoundTripsEveryFloat) {
    const ColourTable3d table = RandomTable(3, 4, 5, 1);
    table.Save(Path("lut"));
    // The comparison is exact, so any rounding in printing or parsing fails here.
    ExpectSameTable(ColourTable3d(String(Path("lut"))), table);
}

TEST_F(MultiArrayFile, ReadingReplacesAnEarlierTable) {
    const ColourTable3d small = RandomTable(2, 2, 2, 2);
    small.Save(Path("small"));
    ColourTable3d table = RandomTable(3, 3, 3, 3);
    FileInputStream stream(Path("small"));
    // operator>> must replace both the 3 by 3 by 3 contents and the extents with the 2 by 2 by 2
    // table from the file.
    stream >> table;
    ExpectSameTable(table, small);
}

TEST_F(MultiArrayFile, BinaryFormsRoundTrip) {
    const ColourTable3d table = RandomTable(2, 3, 2, 4);
    for (bool swap : {false, true}) {
        {
            // The enclosing block ends the writer's lifetime before the file is read.
            FileOutputStream out(Path("binary"), false);
            out.SetBinary(true);
            if (swap) out.SetSwap();
            out << table;
        }
        const std::string bytes = Read(Path("binary"));
        // 12 header bytes for three int extents, then 2 × 3 × 2 = 12 elements of three 4-byte
        // floats each.
        ASSERT_EQ(bytes.size(), 12u + 12u * 12u);
        const unsigned char* raw = reinterpret_cast<const unsigned char*>(bytes.data());
        // Unswapped, the low byte of the extent 2 comes first, as on a little-endian host;
        // swapped, it is the last of the four.
        EXPECT_EQ(swap ? raw[3] : raw[0], 2);  // the first extent, in the chosen byte order
        FileInputStream in(Path("binary"));
        in.SetBinary(true);
        // The reader needs the same binary and swap settings as the writer to get the table back.
        if (swap) in.SetSwap();
        ColourTable3d back;
        in >> back;
        ExpectSameTable(back, table);
    }
}

TEST_F(MultiArrayFile, BadFilesRaiseAndKeepTheTable) {
    struct Row {
        const char* content;
        const char* message;  // the start of it
    };
    // Each row holds file content and the prefix its error message must start with. The rows cover
    // a short, non-numeric or overflowing header, negative extents, extents below 2, and element
    // counts too large to allocate. They also cover data cut short or broken by a missing value, a
    // trailing word or a stray character.
    const Row rows[] = {
        {"2 2", "Could not read the array extents"},
        {"2 x 2", "Could not read the array extents"},
        {"99999999999 2 2", "Could not read the array extents"},
        {"-1 2 2\n\n", "Negative array extents (-1 2 2)"},
        {"2 -2 -2\n\n", "Negative array extents (2 -2 -2)"},
        {"1 2 2\n\n0 0 0 0 0 0 \n", "Array extents (1 2 2) below 2"},
        {"0 2 2\n\n", "Array extents (0 2 2) below 2"},
        {"2000 2000 2000\n\n", "Too many array elements (2000 2000 2000)"},
        {"65536 65536 2\n\n", "Too many array elements (65536 65536 2)"},
        {"1000 1000 1000\n\n1 2 3 ", "Truncated or corrupt array data"},
        {"2 2 2\n\n0 0 0 1 0 0 \n0 1 0 1 1 0 \n\n0 0 1 1 0 1 \n0 1 1 1 1 \n", "Truncated or corrupt array data"},
        {"2 2 2\n\n0 0 0 1 0 0 \n0 1 0 1 1 0 \n\n0 0 1 1 0 1 \n0 1 1 1 1 nan-ish\n", "Truncated or corrupt array data"},
        {"2 2 2\n\n0 0 0 1 0 0 \n0 ; 0 1 1 0 \n\n0 0 1 1 0 1 \n0 1 1 1 1 1\n", "Truncated or corrupt array data"},
    };
    const ColourTable3d original = RandomTable(2, 2, 2, 5);
    for (const Row& row : rows) {
        const std::string path = Write("bad", row.content);
        // Each row starts from a copy of the same table, which must come out of the failed read
        // unchanged.
        ColourTable3d table = original;
        try {
            FileInputStream stream(path);
            stream >> table;
            ADD_FAILURE() << "no failure for " << row.content;
        } catch (const Exception& exception) {
            // rfind at position 0 tests for a prefix; the message must also contain the file's
            // path.
            EXPECT_EQ(std::string(exception.what()).rfind(row.message, 0), 0u) << exception.what();
            EXPECT_NE(std::string(exception.what()).find(path), std::string::npos) << exception.what();
        }
        ExpectSameTable(table, original);
        // The String constructor must refuse the same file.
        EXPECT_THROW(ColourTable3d{String(path)}, Exception);
    }
    // A text stream with nothing in it is the empty table, as is 0 0 0.
    for (const char* content : {"", "  \n", "0 0 0\n\n"}) {
        // Empty and whitespace-only text read as an empty table, as do explicit zero extents.
        const ColourTable3d table{String(Write("empty", content))};
        EXPECT_TRUE(table.Empty()) << content;
    }
    EXPECT_THROW(ColourTable3d{String(Path("missing"))}, Exception);
}

// Infinite and not-a-number entries save and load back in both forms: the
// text form reads the words the writer prints for them.
TEST_F(MultiArrayFile, NonFiniteEntriesRoundTrip) {
    const float inf = std::numeric_limits<float>::infinity();
    // volatile keeps the compiler from folding 0 / 0, so the division happens at run time and
    // yields the processor's own not-a-number.
    volatile float zero = 0.0f;
    const float division_nan = zero / zero;  // "-nan" on most machines
    ColourTable3d table = RandomTable(2, 2, 2, 7);
    table.Data()[0] = C3(inf, -inf, std::numeric_limits<float>::quiet_NaN());
    table.Data()[5] = C3(division_nan, -std::numeric_limits<float>::quiet_NaN(), 1.0f);
    // Values are compared as bit patterns because a not-a-number never equals itself, and its sign
    // and payload must survive too.
    auto bits = [](float value) { return std::bit_cast<std::uint32_t>(value); };
    auto expect_same_bits = [&](const ColourTable3d& back, const char* form) {
        ASSERT_EQ(back.Extents(), table.Extents()) << form;
        for (std::size_t i = 0; i < table.Count(); ++i)
            for (auto member : {&C3::red, &C3::green, &C3::blue})
                EXPECT_EQ(bits(back.Data()[i].*member), bits(table.Data()[i].*member)) << form << " element " << i;
    };
    table.Save(Path("text"));
    // The writer prints infinity, negative infinity and not-a-number as these words.
    EXPECT_NE(Read(Path("text")).find("inf -inf nan "), std::string::npos);
    expect_same_bits(ColourTable3d(String(Path("text"))), "text");
    {
        FileOutputStream out(Path("binary"), false);
        out.SetBinary(true);
        out << table;
    }
    FileInputStream in(Path("binary"));
    in.SetBinary(true);
    ColourTable3d back;
    in >> back;
    expect_same_bits(back, "binary");

    // Each word read on its own, with the numbers around it.
    const ColourTable3d words{String(Write("words", "2 2 2\n\ninf -inf nan -nan +1.5 -2e3 .5 1 1 1 1 1 "
                                                     "1 1 1 1 1 1 1 1 1 1 1 1\n"))};
    // The 2 × 2 × 2 nodes need 24 values. Element 0 reads as (inf, −inf, nan), element 1 as (−nan,
    // 1.5, −2000), and element 2 starts with .5.
    EXPECT_EQ(words.Data()[0].red, inf);
    EXPECT_EQ(words.Data()[0].green, -inf);
    // The plain word gives a not-a-number with its sign bit clear, while −nan sets it.
    EXPECT_TRUE(std::isnan(words.Data()[0].blue) && !std::signbit(words.Data()[0].blue));
    EXPECT_TRUE(std::isnan(words.Data()[1].red) && std::signbit(words.Data()[1].red));
    EXPECT_EQ(words.Data()[1].green, 1.5f);
    EXPECT_EQ(words.Data()[1].blue, -2000.0f);
    EXPECT_EQ(words.Data()[2].red, 0.5f);
    // Words that only begin like one of them stay errors.
    for (const char* word : {"infinite", "nan-ish", "-infx", "+-1", "1.5x", "in", "-", "nan(1)"}) {
        // The word is followed by 23 zeros to make 24 values, so any failure comes from the word
        // itself.
        std::string content = "2 2 2\n\n" + std::string(word);
        for (int i = 1; i < 24; ++i) content += " 0";
        EXPECT_THROW(ColourTable3d{String(Write("bad", content))}, Exception) << word;
    }
}

TEST_F(MultiArrayFile, TruncatedBinaryRaises) {
    const ColourTable3d table = RandomTable(2, 2, 2, 6);
    {
        FileOutputStream out(Path("binary"), false);
        out.SetBinary(true);
        out << table;
    }
    const std::string bytes = Read(Path("binary"));
    // The lengths cover no bytes, part of the header, the header alone, and all but the last data
    // byte.
    for (std::size_t length : {std::size_t(0), std::size_t(8), std::size_t(12), bytes.size() - 1}) {
        const std::string path = Write("short", bytes.substr(0, length));
        FileInputStream in(path);
        in.SetBinary(true);
        ColourTable3d back;
        EXPECT_THROW(in >> back, Exception) << length;
        // A failed binary read must leave the empty target empty.
        EXPECT_TRUE(back.Empty());
    }
    // Extents that claim more than the file holds fail before allocating.
    const int huge[3] = {1000, 1000, 1000};
    // The header is three native ints claiming 1000³ elements, followed by only three bytes of
    // data.
    const std::string path = Write("huge", std::string(reinterpret_cast<const char*>(huge), 12) + "abc");
    FileInputStream in(path);
    in.SetBinary(true);
    ColourTable3d back;
    try {
        in >> back;
        ADD_FAILURE();
    } catch (const Exception& exception) {
        EXPECT_EQ(std::string(exception.what()).rfind("Truncated array data", 0), 0u) << exception.what();
    }
}

}  // namespace multi_array_file_test
}  // namespace
}  // namespace Nelo
