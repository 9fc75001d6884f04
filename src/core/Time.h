#pragma once
// Time stamps are signed 64-bit counts of 100-nanosecond ticks since
// 1970-01-01 00:00 UTC throughout the system.

#include <chrono>
#include <cstdint>

inline int64_t currentTimeTicks()
{
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::ratio<1, 10'000'000>>>(system_clock::now().time_since_epoch())
        .count();
}

constexpr int64_t ticksPerSecond = 10'000'000;
