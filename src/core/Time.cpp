/*
 * Serves the single clock as 100-nanosecond ticks since the epoch, either from system_clock or
 * from an atomic stopped value that a test sets and moves.
 */
#include "core/Time.h"

#include <atomic>
#include <chrono>

namespace {

// The message list stamps messages from detached threads too.
std::atomic<bool> manual{false};
std::atomic<int64_t> manualTicks{0};

int64_t systemTicks()
{
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::ratio<1, ticksPerSecond>>>(system_clock::now().time_since_epoch())
        .count();
}

} // namespace

int64_t currentTimeTicks()
{
    if (manual.load(std::memory_order_acquire))
        return manualTicks.load(std::memory_order_acquire);
    return systemTicks();
}

void setManualTime(int64_t ticks)
{
    manualTicks.store(ticks, std::memory_order_release);
    // The ticks are stored before the flag with release order, so a reader that sees the flag set
    // also sees the new ticks.
    manual.store(true, std::memory_order_release);
}

void advanceManualTime(int64_t ticks)
{
    manualTicks.fetch_add(ticks, std::memory_order_acq_rel);
}

void useSystemTime()
{
    manual.store(false, std::memory_order_release);
}

bool isManualTime()
{
    return manual.load(std::memory_order_acquire);
}
