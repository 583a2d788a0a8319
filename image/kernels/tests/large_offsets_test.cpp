// Lines whose pixels lie INT_MAX bytes apart, as in a column pass over a very
// large image: pixel 2 lies 4 GB on, so no kernel may form its offsets in int.

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <climits>
#include <cstddef>
#include <functional>
#include <vector>

#include "image/kernels/convolve_line.h"
#include "image/kernels/decimate_line.h"
#include "image/kernels/over_line.h"
#include "image/kernels/point_operations.h"
#include "image/kernels/resample_line.h"
#include "image/kernels/resample_table.h"

namespace Nelo {
namespace {

// A reservation of a little over 4 GB of which only three pages are touched:
// the ByteGrey pixels at 0, INT_MAX and 2 INT_MAX. Each case starts from the
// far line (40, 50, 60) and the near, packed line (10, 20, 30).
class LargeOffsets : public ::testing::Test {
protected:
    // 2 INT_MAX is 4294967294, beyond what an int holds; SPAN leaves 64 bytes past that far pixel.
    static constexpr std::size_t FAR = 2 * std::size_t(INT_MAX);
    static constexpr std::size_t SPAN = FAR + 64;

    void SetUp() override {
        // Anonymous private pages with MAP_NORESERVE take real memory only where written, so just
        // the three touched pages cost anything.
        memory_ = mmap(nullptr, SPAN, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (memory_ == MAP_FAILED) GTEST_SKIP() << "cannot reserve 4 GB of address space";
        line_ = static_cast<unsigned char*>(memory_);
    }
    void TearDown() override {
        // memory_ stays MAP_FAILED when the reservation failed and the test was skipped, so
        // nothing is unmapped then.
        if (memory_ != MAP_FAILED) munmap(memory_, SPAN);
    }
    std::vector<unsigned char> Pixels() const { return {line_[0], line_[INT_MAX], line_[FAR]}; }
    void SetPixels(unsigned char a, unsigned char b, unsigned char c) {
        line_[0] = a;
        line_[INT_MAX] = b;
        line_[FAR] = c;
    }

    void* memory_ = MAP_FAILED;
    unsigned char* line_ = nullptr;
};

TEST_F(LargeOffsets, FilteringKernelsReadAndWriteFarPixels) {
    ResampleTable reversed;
    // Output i takes the single source pixel 2 - i at weight 1, so resampling reverses the line,
    // as the expected values show.
    reversed.spans = {{2, 1}, {1, 1}, {0, 1}};
    reversed.weights = {1.0f, 1.0f, 1.0f};
    struct Case {
        const char* what;
        std::function<void(unsigned char* line, unsigned char* near)> run;
        std::vector<unsigned char> line, near;  // expected afterwards
    };
    const Case cases[] = {
        {"decimation reads a far column",
         [](unsigned char* line, unsigned char* near) {
             // Kernel {1} at factor 1 copies each far pixel into the packed line.
             DecimateLine(3, line, 1, 0, INT_MAX, near, 1, 0, 1, {1.0f}, 1);
         },
         {40, 50, 60}, {40, 50, 60}},
        {"decimation writes a far column backwards",
         [](unsigned char* line, unsigned char* near) {
             // The destination starts at the far pixel and steps back INT_MAX, so output 0 lands
             // at FAR. The even two-tap kernel averages near pixels i - 1 and i, clamped to the
             // line. That gives 10, 15 and 25 at FAR, INT_MAX and 0.
             DecimateLine(3, near, 1, 0, 1, line + FAR, 1, 0, -INT_MAX, {0.5f, 0.5f}, 1);
         },
         {25, 15, 10}, {10, 20, 30}},
        {"convolution reads a far column",
         [](unsigned char* line, unsigned char* near) {
             ConvolveLine(3, line, 1, 0, INT_MAX, near, 1, 0, 1, {1.0f});
         },
         {40, 50, 60}, {40, 50, 60}},
        {"convolution writes a far column backwards",
         [](unsigned char* line, unsigned char* near) {
             // The same kernel through convolution gives the same three values as decimation by 1.
             ConvolveLine(3, near, 1, 0, 1, line + FAR, 1, 0, -INT_MAX, {0.5f, 0.5f});
         },
         {25, 15, 10}, {10, 20, 30}},
        {"resampling reads a far column",
         [&reversed](unsigned char* line, unsigned char* near) {
             ResampleLine(line, 1, 0, INT_MAX, near, 1, 0, 1, reversed);
         },
         {40, 50, 60}, {60, 50, 40}},
        {"resampling writes a far column",
         [&reversed](unsigned char* line, unsigned char* near) {
             // The reversed table writes the near pixels 30, 20 and 10 to far pixels 0, INT_MAX
             // and FAR.
             ResampleLine(near, 1, 0, 1, line, 1, 0, INT_MAX, reversed);
         },
         {30, 20, 10}, {10, 20, 30}},
        {"a point operation changes a far column in place",
         [](unsigned char* line, unsigned char*) { MultiplyLine(3, line, 1, 0, INT_MAX, Colour(0.5f, 0.5f, 0.5f, 1)); },
         {20, 25, 30}, {10, 20, 30}},
        {"over composites onto a far column",
         [](unsigned char* line, unsigned char* near) { OverLine(3, near, 1, 0, 1, line, 1, 0, INT_MAX, 1.0f); },
         {10, 20, 30}, {10, 20, 30}},
    };
    // Both lines are reset before every case, since each run changes one of them; the multiply
    // halves 40, 50, 60, and over leaves the far pixels equal to the near ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPixels(40, 50, 60);
        std::vector<unsigned char> near = {10, 20, 30};
        c.run(line_, near.data());
        EXPECT_EQ(Pixels(), c.line);
        EXPECT_EQ(near, c.near);
    }
}

}  // namespace
}  // namespace Nelo
