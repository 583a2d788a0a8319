/*
 * Polls the display named by DISPLAY up to 120 times, 250 ms apart (30 seconds), closes each
 * successful probe at once, and returns silently even if it never connects.
 */
#include "gl/tests/support/await_display.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <X11/Xlib.h>

namespace Nelo::testing {

void AwaitDisplay() {
    for (int attempt = 0; attempt < 120; ++attempt) {
        if (Display* display = XOpenDisplay(std::getenv("DISPLAY"))) {
            XCloseDisplay(display);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

}  // namespace Nelo::testing
