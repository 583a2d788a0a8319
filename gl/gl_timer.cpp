/*
 * Forces GL to finish its queued work with a one-pixel read before each clock start, restart and
 * reading.
 */
#include "gl/gl_timer.h"

#include <GL/gl.h>

namespace Nelo {

void GlFinish() {
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

GlTimer::GlTimer() {
    GlFinish();
    start_.SetNow();
}

void GlTimer::Restart() {
    GlFinish();
    start_.SetNow();
}

double GlTimer::Elapsed() {
    GlFinish();
    return start_.Elapsed();
}

}  // namespace Nelo
