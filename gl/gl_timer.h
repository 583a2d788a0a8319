#pragma once
// Timing of GL work. GL queues commands and returns at once, so the timer
// drains the pipeline before every reading of the clock.

#include "core/clock.h"

namespace Nelo {

// Returns once GL has executed every earlier command, by reading one pixel.
// It stalls the pipeline: for timing only, never inside normal drawing.
void GlFinish();

// All operations need a current GL context.
class GlTimer {
public:
    // Starts once GL is idle.
    GlTimer();
    void Restart();
    // Seconds since the start, including the time GL needs for the work queued so far.
    double Elapsed();

private:
    Time start_;
};

}  // namespace Nelo
