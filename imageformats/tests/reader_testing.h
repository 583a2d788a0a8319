#pragma once
// Helpers for the tests of the read-only formats: reading fixtures against
// the tool's pixels, and expected messages that end with the file's path.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "imageformats/tests/bytes_testing.h"
#include "imageformats/tests/format_testing.h"
#include "imageformats/tests/high_range_testing.h"

namespace Nelo::testing {

struct ToolFixture {
    const char* file;
    PixelFormat format;
    // Straight alpha in the file: the tool's colours times its alpha, within
    // the rounding of the image's components (in 1/65535).
    bool straight = false;
    int tolerance = 0;
};

// Reads each fixture with Format: its pixel format, and its pixels equal to
// the tool's; check looks at anything else.
template <typename Format>
void ExpectToolPixels(std::initializer_list<ToolFixture> fixtures,
                      const std::function<void(const Image&)>& check = nullptr) {
    for (const ToolFixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.file);
        const Image image = ReadWith<Format>(DataPath(fixture.file));
        EXPECT_EQ(image.GetPixelFormat(), fixture.format);
        EXPECT_TRUE(MatchesTool(image, fixture.file, fixture.tolerance, false, fixture.straight));
        if (check) check(image);
    }
}

// The message, followed by the path when it ends in ": ".
inline std::string WithPath(std::string message, const std::string& path) {
    if (message.ends_with(": ")) message += path;
    return message;
}

}  // namespace Nelo::testing
