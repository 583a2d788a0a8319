#include "plugins/gridstream/shadeops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/scratch_directory.h"
#include "plugins/gridstream/tests/grid_stream_support.h"

namespace {

// The file name this program's RxOption answers with.
std::string option_file;

}  // namespace

extern "C" int RxOption(const char* name, void* result, int length, int* type, int* count) {
    if (std::strcmp(name, "user:vireo_stream_filename") != 0 || length < int(sizeof(char*))) return 1;
    *static_cast<const char**>(result) = option_file.c_str();
    *type = 2;
    *count = 1;
    return 0;
}

// The plug-in keeps one state per process, created on the first call and
// flushed at exit: every test below calls it in a child process of its own.
namespace shadeops_test {

using grid_stream_support::Contents;
using Scratch = Nelo::testing::ScratchDirectory;

float Call(int (*function)(void*, int, void**), const char* name, std::vector<float> value) {
    float result = -1;
    char* text = const_cast<char*>(name);
    void* argv[3] = {&result, &text, value.data()};
    if (function(nullptr, name ? 3 : 1, argv) != 0) std::exit(5);
    return result;
}

float Start() { return Call(kw_vireo_stream_start, nullptr, {}); }
float Single(const char* name, float value) { return Call(kw_vireo_stream_single, name, {value}); }
float Triple(const char* name, float x, float y, float z) { return Call(kw_vireo_stream_triple, name, {x, y, z}); }

TEST(ShadeopsDeathTest, ControlValuesLeftOverEndTheProcessAndAreDropped) {
    Scratch scratch;
    option_file = scratch / "grids";
    EXPECT_EXIT(
        {
            for (float control : {1.0f, 0.0f, 1.0f}) {
                Single("control", control);
                Triple("P", 1, 2, 3);
            }
            Start();
        },
        ::testing::ExitedWithCode(1), "^filename: " + option_file + "\nX\\.X\n$");
    // The exit flushed no batch, and the pair is complete without grids.
    EXPECT_EQ(Contents(option_file), "");
    EXPECT_EQ(Contents(option_file + ".index").size(), 40u);
}

// Four shading threads append to one channel at once: every value arrives,
// and each thread's values keep their order.
TEST(ShadeopsDeathTest, ThreadsTakeTurns) {
    constexpr int THREADS = 4, EACH = 1000, POINTS = THREADS * EACH;
    Scratch scratch;
    option_file = scratch / "threads";
    EXPECT_EXIT(
        {
            // One grid of 2 x 2000 points.
            for (int i = 0; i < POINTS; ++i) {
                Single("control", i == 1 || i == POINTS - 2 ? 0.0f : 1.0f);
                Triple("P", float(i), 0, 0);
            }
            std::vector<std::thread> threads;
            for (int t = 0; t < THREADS; ++t)
                threads.emplace_back([t] {
                    for (int i = 0; i < EACH; ++i) Single("x", float(t * 10000 + i));
                });
            for (std::thread& thread : threads) thread.join();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string data = Contents(option_file);
    // nu, nv, 3 channels; "P" (id 0, 3 floats a point), "control" (id 1), "x" (id 2).
    const std::size_t x = 12 + (4 + 12 * POINTS) + (4 + 4 * POINTS);
    ASSERT_EQ(data.size(), x + 4 + 4 * POINTS);
    std::vector<float> values(POINTS);
    std::memcpy(values.data(), data.data() + x + 4, 4 * POINTS);
    int next[THREADS] = {};
    for (float value : values) {
        const int t = int(value) / 10000;
        ASSERT_TRUE(t >= 0 && t < THREADS) << value;
        EXPECT_EQ(int(value) % 10000, next[t]++);
    }
    for (int count : next) EXPECT_EQ(count, EACH);
}

// Calls without their arguments end the process before anything is read.
void CallWithout(int (*function)(void*, int, void**), int argc, bool name, bool value) {
    float result = 0, number = 1;
    char* text = name ? const_cast<char*>("x") : nullptr;
    void* argv[3] = {&result, &text, value ? &number : nullptr};
    function(nullptr, argc, argc ? argv : nullptr);
    std::exit(0);
}

TEST(ShadeopsDeathTest, CallsWithoutTheirArgumentsAreRefused) {
    Scratch scratch;
    option_file = scratch / "arguments";
    struct Case {
        int (*function)(void*, int, void**);
        int argc;
        bool name, value;
        const char* line;
    };
    const Case cases[] = {
        {kw_vireo_stream_start, 0, false, false, "^bad arguments: kw_vireo_stream_start\n$"},
        {kw_vireo_stream_single, 2, true, true, "^bad arguments: kw_vireo_stream_single\n$"},
        {kw_vireo_stream_single, 3, false, true, "^bad arguments: kw_vireo_stream_single\n$"},
        {kw_vireo_stream_triple, 3, true, false, "^bad arguments: kw_vireo_stream_triple\n$"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(CallWithout(c.function, c.argc, c.name, c.value), ::testing::ExitedWithCode(1), c.line);
}

// drand48's largest values round up to 1 as floats; the result stays below.
TEST(ShadeopsDeathTest, ResultStaysBelowOne) {
    Scratch scratch;
    option_file = scratch / "result";
    // The seed whose next drand48 is 1 - 2^-48: X' = (a X + c) mod 2^48.
    const std::uint64_t a = 0x5DEECE66Dull, c = 0xB, mask = (std::uint64_t(1) << 48) - 1;
    std::uint64_t inverse = a;
    for (int i = 0; i < 6; ++i) inverse *= 2 - a * inverse;
    const std::uint64_t x = ((mask - c) * inverse) & mask;
    unsigned short seed[3] = {static_cast<unsigned short>(x), static_cast<unsigned short>(x >> 16),
                              static_cast<unsigned short>(x >> 32)};
    seed48(seed);
    ASSERT_EQ(drand48(), 1 - 0x1p-48);
    EXPECT_EXIT(
        {
            seed48(seed);
            const float result = Single("x", 1);
            std::exit(result >= 0 && result < 1 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace shadeops_test
