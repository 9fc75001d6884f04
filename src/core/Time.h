#pragma once
// Time stamps are signed 64-bit counts of 100-nanosecond ticks since
// 1970-01-01 00:00 UTC throughout the system.
//
// There is one clock. It follows the system clock until a test stops it at a
// time of its choosing; from then on every reader (message times, file and
// undo time stamps, the interface's delays, fades and countdowns) sees the
// time the test sets, so that what compares two stamps stays consistent.

#include <cstdint>

constexpr int64_t ticksPerSecond = 10'000'000;

// Now, from the system clock or from the stopped clock.
int64_t currentTimeTicks();

// Stops the clock at ticks; later calls move it.
void setManualTime(int64_t ticks);
// Moves the stopped clock on (or back, for a negative count).
void advanceManualTime(int64_t ticks);
// Hands the clock back to the system.
void useSystemTime();
bool isManualTime();

inline double ticksToSeconds(int64_t ticks)
{
    return static_cast<double>(ticks) / static_cast<double>(ticksPerSecond);
}

inline int64_t secondsToTicks(double seconds)
{
    return static_cast<int64_t>(seconds * static_cast<double>(ticksPerSecond));
}
