#pragma once
// The program clock: wall-clock seconds that the program can freeze and step,
// so that recorded frames advance by a fixed period however long they take.

namespace Nelo {

// A point on the program clock, in seconds.
class Time {
public:
    // The clock's current value.
    Time() : seconds_(Now()) {}
    explicit Time(double seconds) : seconds_(seconds) {}

    static double Now();
    void SetNow() { seconds_ = Now(); }
    // Seconds from this time to now.
    double Elapsed() const { return Now() - seconds_; }
    double Seconds() const { return seconds_; }

private:
    double seconds_;
};

// Freezes nest: the clock runs again after the matching last unfreeze, from
// the value it had when frozen plus whatever was advanced meanwhile.
void FreezeClock();
// Raises "Assert failed: freeze_count>0" without a matching freeze.
void UnfreezeClock();
// Steps the frozen clock; has no effect while the clock runs.
void AdvanceClock(double seconds);

}  // namespace Nelo
