#include "plugins/gridstream/geo_stream.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/tests/scratch_directory.h"
#include "plugins/gridstream/tests/grid_stream_support.h"

namespace geo_stream_test {

using grid_stream_support::Bytes;
using grid_stream_support::Contents;
using Scratch = Nelo::testing::ScratchDirectory;
using namespace Vireo::GeoStream;

const float NAN_VALUE = std::nanf("");

struct GridsCase {
    std::vector<float> control;
    std::optional<std::vector<GridSize>> grids;
    const char* picture;  // standard error
};

TEST(Grids, CutsTheControlChannelOrShowsIt) {
    const GridsCase cases[] = {
        {{1, 1, 0, 0, 1, 1}, {{{3, 2}}}, ""},
        {{0, 0}, {{{1, 2}}}, ""},
        {{0, 5, 0}, {{{1, 3}}}, ""},
        {{}, std::vector<GridSize>{}, ""},
        // Two grids in one batch, in the order of their points.
        {{0, 0, 1, 0, 0, 1}, {{{1, 2}, {2, 2}}}, ""},
        // A 0.0 inside a row is passed over while the last row is looked for.
        {{1, 1, 0, 1, 0, 1, 0, 1, 1}, {{{3, 3}}}, ""},
        // -0.0 is 0.0; a NaN never is.
        {{-0.0f, 0}, {{{1, 2}}}, ""},
        {{NAN_VALUE, 0, 0, NAN_VALUE}, {{{2, 2}}}, ""},
        // Values left over: the picture of the whole channel.
        {{1, 0, 1}, std::nullopt, "X.X\n"},
        {{0}, std::nullopt, ".\n"},
        {{NAN_VALUE, NAN_VALUE}, std::nullopt, "XX\n"},
        {{0, 0, 1, 0}, std::nullopt, "..X.\n"},
    };
    for (const GridsCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.control));
        ::testing::internal::CaptureStderr();
        const auto grids = Grids(c.control);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.picture);
        ASSERT_EQ(grids.has_value(), c.grids.has_value());
        if (grids) {
            EXPECT_EQ(*grids, *c.grids);
        }
    }
}

struct ShortCase {
    const char* what;
    std::vector<std::pair<const char*, int>> channels;  // name and values, "+" marking a triple
    std::size_t points;
    const char* expected;  // the channel found short, or "" for none
};

TEST(ShortChannel, EveryChannelHoldsItsPointsAndPIsATriple) {
    const ShortCase cases[] = {
        {"exact", {{"+P", 6}, {"control", 2}}, 2, ""},
        {"longer channels are enough", {{"+P", 9}, {"control", 3}, {"s", 5}}, 2, ""},
        {"a single channel one short", {{"+P", 6}, {"control", 2}, {"s", 1}}, 2, "s"},
        {"a triple counts points, not floats", {{"+Cs", 5}, {"+P", 6}, {"control", 2}}, 2, "Cs"},
        {"P of one float a point", {{"P", 6}, {"control", 2}}, 2, "P"},
        {"the first in name order", {{"+P", 3}, {"control", 1}}, 2, "P"},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.what);
        ChannelSet set;
        for (const auto& [label, count] : c.channels) {
            const bool triple = label[0] == '+';
            set.FindChannel(label + (triple ? 1 : 0), triple).values.assign(count, 1.0f);
        }
        const Channel* found = ShortChannel(set, c.points);
        EXPECT_EQ(found ? found->name : "", c.expected);
    }
}

TEST(ChannelSet, KeepsTheFirstKindAndNameOrder) {
    ChannelSet set;
    set.FindChannel("c", false).values.push_back(1);
    Channel& again = set.FindChannel("c", true);
    EXPECT_FALSE(again.triple);
    again.values.push_back(2);
    set.FindChannel("P", true);
    set.FindChannel("Cs", true);
    set.FindChannel("control", false);
    set.FindChannel("ab", false);
    std::vector<std::string> names;
    for (const auto& [name, channel] : set.Channels()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Cs", "P", "ab", "c", "control"}));
    EXPECT_EQ(set.Find("c")->values, (std::vector<float>{1, 2}));
}

// A batch with the given control values, P of point i = (i, 2i, -i) + shift
// (point 0 all +0.0 without a shift), and further single channels of 0.5.
ChannelSet Batch(const std::vector<float>& control, float shift = 0, std::vector<const char*> singles = {}) {
    ChannelSet set;
    set.FindChannel("control", false).values = control;
    std::vector<float>& p = set.FindChannel("P", true).values;
    for (std::size_t i = 0; i < control.size(); ++i) {
        const float f = float(i);
        p.insert(p.end(), {f + shift, 2 * f + shift, -f + shift});
    }
    for (const char* name : singles) set.FindChannel(name, false).values.assign(control.size(), 0.5f);
    return set;
}

TEST(File, WritesGridsWithIdsKeptAcrossBatches) {
    Scratch scratch;
    const std::string name = scratch / "grids";
    {
        File file(name);
        ASSERT_TRUE(file.Open());
        // Batch 1: "P" and "control" take ids 0 and 1, in name order.
        EXPECT_TRUE(file.OutputGrid(Batch({0, 0}), {1, 2}, 0));
        // Batch 2: "Cs" comes first in name order and takes the next id, 2;
        // a grid at point offset 2 of its batch.
        ChannelSet second = Batch({7, 7, 0, 0}, 10, {"Cs"});
        second.FindChannel("Cs", false).values = {9, 9, 3, 4};
        EXPECT_TRUE(file.OutputGrid(second, {1, 2}, 2));
        EXPECT_TRUE(file.Close());
    }
    const Bytes data = Bytes()
        .I32(1).I32(2).I32(2)
        .I32(0).Floats({0, 0, 0, 1, 2, -1})
        .I32(1).Floats({0, 0})
        .I32(1).I32(2).I32(3)
        .I32(2).Floats({3, 4})
        .I32(0).Floats({12, 14, 8, 13, 16, 7})
        .I32(1).Floats({0, 0});
    EXPECT_EQ(Contents(name), data.Str());
    const Bytes index = Bytes()
        .I64(0).Floats({0.5f, 1, -0.5f})
        .I64(52).Floats({12.5f, 15, 7.5f})
        .U32(3).Floats({0.5f, 1, -0.5f}).Floats({12.5f, 15, 7.5f})
        .U32(1).Text("P").I32(1)
        .U32(7).Text("control").I32(0)
        .U32(2).Text("Cs").I32(0)
        .I64(40).I32(0);
    EXPECT_EQ(Contents(name + ".index"), index.Str());
    // Nothing of ours is left beside the pair.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()), {}), 2);
}

TEST(File, WithoutGridsHoldsOnlyTheEmptyTrailer) {
    Scratch scratch;
    const std::string name = scratch / "empty";
    { File file(name); }
    EXPECT_EQ(Contents(name), "");
    const Bytes trailer = Bytes()
        .U32(0).Floats({FLT_MAX, FLT_MAX, FLT_MAX}).Floats({-FLT_MAX, -FLT_MAX, -FLT_MAX})
        .I64(0).I32(0);
    EXPECT_EQ(Contents(name + ".index"), trailer.Str());
}

TEST(File, BoxOfNegativeCentresAndCentresAtHigherPrecision) {
    Scratch scratch;
    const std::string name = scratch / "box";
    {
        File file(name);
        // P (i, 2i, -i) - 100: the centre of the 3 x 2 grid is (-97.5, -95, -102.5).
        EXPECT_TRUE(file.OutputGrid(Batch({1, 1, 0, 0, 1, 1}, -100), {3, 2}, 0));
        // Corner x 1e8, -3, -1e8, -3: summed as floats, 1e8 - 3 would round
        // back to 1e8 and the centre come out as -0.75.
        ChannelSet fine = Batch({1, 0, 0, 1});
        fine.FindChannel("P", true).values = {1e8f, -1, -1, -3, -1, -1, -1e8f, -1, -1, -3, -1, -1};
        EXPECT_TRUE(file.OutputGrid(fine, {2, 2}, 0));
    }
    const std::string index = Contents(name + ".index");
    ASSERT_EQ(index.size(), 2 * 20 + 4 + 24 + 2 * 4 + 1 + 7 + 2 * 4 + 12);
    EXPECT_EQ(index.substr(28, 12), Bytes().Floats({-1.5f, -1, -1}).Str());
    const Bytes box = Bytes().Floats({-97.5f, -95, -102.5f}).Floats({-1.5f, -1, -1});
    EXPECT_EQ(index.substr(44, 24), box.Str());
}

TEST(File, RefusesWhatIsNotAFileAndReplacesLinks) {
    Scratch scratch;
    std::filesystem::create_directory(scratch / "folder");
    for (const std::string& name : {scratch / "folder", scratch / "missing/grids", std::string()}) {
        ::testing::internal::CaptureStderr();
        File file(name);
        EXPECT_FALSE(file.Open());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "bad file: " + name + "\n");
    }
    // A link at the target is replaced; the file it pointed to stays as it was.
    const std::string kept = scratch / "kept";
    std::ofstream(kept) << "kept";
    std::filesystem::create_symlink(kept, scratch / "linked");
    std::filesystem::create_symlink(kept, scratch / "linked.index");
    { File file(scratch / "linked"); }
    EXPECT_EQ(Contents(kept), "kept");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(scratch / "linked")));
    EXPECT_EQ(Contents(scratch / "linked.index").size(), 40u);
}

// With room for 100 bytes, the 116-byte record of a 3 x 2 grid goes out in
// part, then not at all: the write fails, the close too, and neither file is
// put in place. Ends the process with 3 when all of that holds.
void FillFile(const std::string& name) {
    const rlimit limit{100, 100};
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    bool failed = false;
    {
        File file(name);
        // Buffered until the flush.
        const bool buffered = file.OutputGrid(Batch({1, 1, 0, 0, 1, 1}), {3, 2}, 0);
        failed = buffered && !file.Flush() && !file.Close();
    }
    std::exit(failed ? 3 : 2);
}

TEST(FileDeathTest, AFailedWriteIsReportedAndKeepsThePairOutOfPlace) {
    Scratch scratch;
    const std::string name = scratch / "full";
    EXPECT_EXIT(FillFile(name), ::testing::ExitedWithCode(3), "^write failed: " + name + ": File too large\n$");
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Path()));
}

TEST(Printable, EscapesWhatWouldBreakTheLine) {
    EXPECT_EQ(Printable("Cs"), "Cs");
    EXPECT_EQ(Printable(std::string("a\nb\x7f\x01\xc3\xa9", 7)), "a\\x0ab\\x7f\\x01\xc3\xa9");
}

}  // namespace geo_stream_test
