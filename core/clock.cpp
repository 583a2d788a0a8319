/*
 * Program time is wall-clock time minus an offset; freezing pins Now to a stored value that
 * AdvanceClock steps, and the last unfreeze rebases the offset so time continues from there.
 */
#include "core/clock.h"

#include <sys/time.h>

#include "core/errors.h"

namespace Nelo {

namespace {

// Touched only from the main thread.
double clock_offset = 0.0;
double frozen_time = 0.0;
int freeze_count = 0;

double WallClock() {
    timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) * 1e-6;
}

}  // namespace

double Time::Now() { return freeze_count > 0 ? frozen_time : WallClock() - clock_offset; }

void FreezeClock() {
    if (freeze_count == 0) frozen_time = WallClock() - clock_offset;
    ++freeze_count;
}

void UnfreezeClock() {
    Assert(freeze_count > 0, "Assert failed: freeze_count>0");
    // Example: frozen at 100 and advanced by 0.5, the clock reads 100.5 right after unfreezing.
    if (--freeze_count == 0) clock_offset = WallClock() - frozen_time;
}

void AdvanceClock(double seconds) { frozen_time += seconds; }

}  // namespace Nelo
