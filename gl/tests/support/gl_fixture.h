#pragma once
// The fixture of the GL tests: the display opened by name (the DISPLAY
// variable; the tests run under Xvfb) and a small pbuffer made current, with
// alpha 0 as the lighting application's own pbuffer has (on Xvfb a pbuffer
// configuration with alpha bits dies with BadMatch). Opened in SetUp, never
// before a test runs: listing the tests happens without an X server.

#include <memory>

#include <gtest/gtest.h>

#include "gl/gl_buffer.h"
#include "gl/gl_display.h"

namespace Nelo::testing {

inline constexpr int FIXTURE_BUFFER_SIZE = 64;

class GlFixture : public ::testing::Test {
protected:
    void SetUp() override;
    // Releases the current context, then destroys the pbuffer and the display.
    void TearDown() override;

    // A pbuffer on the fixture's display as the lighting application asks for
    // it (depth 24, red 8, alpha flag false), of the given size.
    std::unique_ptr<GlPbuffer> ApplicationPbuffer(int width, int height) const;

    std::unique_ptr<GlDisplay> display_;
    std::unique_ptr<GlPbuffer> buffer_;
};

// Releases whatever context is current on the thread.
void ReleaseCurrentContext();

}  // namespace Nelo::testing
