#pragma once
// Helpers for the tests of the high-range readers: fixture paths and a read
// straight through a format object.

#include <string>

#include "image/image.h"

namespace Nelo::testing {

inline std::string Fixture(const char* name) { return std::string(NELO_TEST_DATA) + "/" + name; }

template <typename Format>
Image ReadWith(const std::string& path, const Resources& options = Resources()) {
    Format format;
    Image image;
    format.Read(path, &image, options, nullptr);
    return image;
}

}  // namespace Nelo::testing
