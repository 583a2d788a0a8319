/*
 * Builds the expected line by applying the per-pixel model to a copy of a seeded test line, then
 * runs the kernel over the line itself. Pixels and gap bytes are compared once for each of four
 * stride layouts. Pixels the model changes are counted over all layouts. Two non-positive counts
 * on a short packed line must then leave it untouched.
 */
#pragma once
// Checks an in-place line kernel of one format against a per-pixel reference:
// packed, wider, unaligned and negative strides, the bytes between pixels,
// and counts of 0 and below.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "image/kernels/tests/pixel_reference.h"

namespace Reference {

using InPlaceKernel = std::function<void(int count, void* row, int stride)>;
using PixelModel = std::function<void(const unsigned char* before, unsigned char* after)>;

inline void CheckInPlaceKernel(const Format& f, const InPlaceKernel& kernel, const PixelModel& model,
                               unsigned seed, int count = 200) {
    const char* where = "";
    SCOPED_TRACE(::testing::Message() << "format " << f.channels << "x" << f.component);
    int changed = 0;
    // Extra bytes 4 and 3 widen the stride, 3 leaving multi-byte components unaligned; -1 keeps
    // the packed stride but walks it from the last pixel backwards.
    for (int extra : {0, 4, 3, -1}) {
        const int size = f.PixelSize();
        const int stride = extra < 0 ? size : size + extra;
        std::vector<unsigned char> line = TestLine(f, count, stride, seed, 0xa5);
        std::vector<unsigned char> expected = line;
        for (int i = 0; i < count; ++i) {
            // The model reads the untouched pixel and writes into the copy, so bytes it does not
            // write keep their value from before.
            model(line.data() + std::size_t(i) * stride, expected.data() + std::size_t(i) * stride);
            if (!SamePixel(f, line.data() + std::size_t(i) * stride, expected.data() + std::size_t(i) * stride))
                ++changed;
        }
        if (extra < 0) {
            where = "negative stride";
            kernel(count, line.data() + std::size_t(count - 1) * stride, -stride);
        } else {
            where = extra == 0 ? "packed" : "strided";
            kernel(count, line.data(), stride);
        }
        for (int i = 0; i < count; ++i) {
            const unsigned char* a = line.data() + std::size_t(i) * stride;
            const unsigned char* b = expected.data() + std::size_t(i) * stride;
            ASSERT_TRUE(SamePixel(f, a, b)) << where << ", pixel " << i;
            // Gap bytes were filled with 0xa5 by TestLine and must survive the kernel unchanged.
            for (int g = size; g < stride; ++g) ASSERT_EQ(a[g], 0xa5) << where << ", gap after pixel " << i;
        }
    }
    // A kernel that did nothing would pass the above when nothing was to change.
    EXPECT_GT(changed, 0) << "the test line does not exercise the kernel";
    for (int empty : {0, -3}) {
        std::vector<unsigned char> line = TestLine(f, 4, f.PixelSize(), seed);
        const std::vector<unsigned char> before = line;
        kernel(empty, line.data(), f.PixelSize());
        EXPECT_EQ(line, before);
    }
}

}  // namespace Reference
