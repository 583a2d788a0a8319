/*
 * Each GL test waits for the display, opens it, makes a pbuffer of FIXTURE_BUFFER_SIZE square
 * current and pins the loaded libraries; TearDown undoes these steps in reverse.
 */
#include "gl/tests/support/gl_fixture.h"

#include <cstdlib>

#include <GL/glx.h>

#include "gl/tests/support/await_display.h"
#include "gl/tests/support/pin_libraries.h"

namespace Nelo::testing {

void ReleaseCurrentContext() {
    if (Display* display = glXGetCurrentDisplay()) glXMakeContextCurrent(display, None, None, nullptr);
}

std::unique_ptr<GlPbuffer> GlFixture::ApplicationPbuffer(int width, int height) const {
    return std::make_unique<GlPbuffer>(display_.get(), Vector2<int>(width, height), true, false, 8, 24, 8, false);
}

void GlFixture::SetUp() {
    AwaitDisplay();
    display_ = std::make_unique<GlDisplay>(std::getenv("DISPLAY"));
    buffer_ = ApplicationPbuffer(FIXTURE_BUFFER_SIZE, FIXTURE_BUFFER_SIZE);
    buffer_->MakeCurrent();
    PinLoadedLibraries();
}

void GlFixture::TearDown() {
    // Released first, so that no context stays current on a pbuffer or display that is about to be
    // destroyed.
    ReleaseCurrentContext();
    buffer_.reset();
    display_.reset();
    GlDisplay::SetCurrent(nullptr);
}

}  // namespace Nelo::testing
