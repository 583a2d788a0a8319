// Draws into a pbuffer on the display and exits. With the argument "leak" it
// also loses a block of its own, which LeakSanitizer must report although
// the suppressions file silences the leaks of Mesa and D-Bus.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <GL/gl.h>

#include "core/errors.h"
#include "gl/gl_buffer.h"
#include "gl/gl_display.h"
#include "gl/tests/support/pin_libraries.h"

namespace {

char* volatile leaked_block;

}  // namespace

int main(int argc, char** argv) {
    try {
        Nelo::GlDisplay display(std::getenv("DISPLAY"));
        Nelo::GlPbuffer buffer(&display, Nelo::Vector2<int>(16, 16), true, false, 8, 24, 8, false);
        buffer.MakeCurrent();
        glClearColor(0.25f, 0.5f, 0.75f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned char pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        std::printf("%d %d %d %d\n", pixel[0], pixel[1], pixel[2], pixel[3]);
        Nelo::testing::PinLoadedLibraries();
    } catch (const Nelo::Exception& e) {
        Nelo::ReportFatalException(e);
        return 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "leak") == 0) {
        leaked_block = new char[64];
        leaked_block = nullptr;
    }
    return 0;
}
