/*
 * Checks the clock. currentTimeTicks follows the system clock until setManualTime stops it; after
 * that it moves only through advanceManualTime, forwards or back, until useSystemTime resumes it.
 * Messages carry the active clock's time, whichever thread sends them. ManualClock restores the
 * system clock when it leaves scope, so a failed assertion cannot leave later tests on stopped
 * time.
 */
#include "CoreTestSupport.h"

#include "core/Time.h"

#include <chrono>
#include <thread>

namespace {

int64_t systemNow()
{
    using namespace std::chrono;
    // Reads the system clock in the same unit, ticksPerSecond ticks per second.
    return duration_cast<duration<int64_t, std::ratio<1, ticksPerSecond>>>(system_clock::now().time_since_epoch()).count();
}

// Gives the clock back to the system whatever the test does.
struct ManualClock {
    explicit ManualClock(int64_t ticks) { setManualTime(ticks); }
    ~ManualClock() { useSystemTime(); }
};

} // namespace

TEST(Clock, FollowsTheSystemUntilStopped)
{
    EXPECT_FALSE(isManualTime());
    int64_t before = systemNow();
    int64_t now = currentTimeTicks();
    EXPECT_GE(now, before);
    EXPECT_LE(now, systemNow());
}

TEST(Clock, AStoppedClockMovesOnlyWhenMoved)
{
    const int64_t start = 1'700'000'000LL * ticksPerSecond;
    {
        ManualClock clock(start);
        EXPECT_TRUE(isManualTime());
        EXPECT_EQ(currentTimeTicks(), start);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(currentTimeTicks(), start);
        advanceManualTime(secondsToTicks(1.5));
        // 1.5 seconds gives 15,000,000 ticks, ten million per second; going back 0.5 seconds
        // leaves 10,000,000.
        EXPECT_EQ(currentTimeTicks(), start + 15'000'000);
        advanceManualTime(-secondsToTicks(0.5));
        EXPECT_EQ(currentTimeTicks(), start + 10'000'000);
        EXPECT_DOUBLE_EQ(ticksToSeconds(currentTimeTicks() - start), 1.0);
    }
    EXPECT_FALSE(isManualTime());
    EXPECT_GT(currentTimeTicks(), start);
}

TEST(Clock, MessagesAreStampedWithTheStoppedTime)
{
    clearMessages();
    const int64_t start = 1'650'000'000LL * ticksPerSecond;
    ManualClock clock(start);
    sendMessage(Info, "Clock", "first");
    advanceManualTime(ticksPerSecond);
    // Another thread reads the same clock.
    std::thread([] { sendMessage(Info, "Clock", "second"); }).join();
    auto messages = getMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]->getTime(), start);
    // The stamp made on the other thread shows that it sees the advanced manual time.
    EXPECT_EQ(messages[1]->getTime(), start + ticksPerSecond);
    clearMessages();
}
