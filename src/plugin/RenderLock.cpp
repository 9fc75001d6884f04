#include "plugin/RenderLock.h"

void RenderMutex::lock()
{
    mutex_.lock();
    holder_ = std::this_thread::get_id();
}

bool RenderMutex::try_lock()
{
    if (!mutex_.try_lock())
        return false;
    holder_ = std::this_thread::get_id();
    return true;
}

bool RenderMutex::tryLockFor(std::chrono::steady_clock::duration bound)
{
    // Polled rather than a timed wait on the steady clock: that wait is
    // pthread_mutex_clocklock, which GCC 12's ThreadSanitizer does not see,
    // so it would report our unlock after it as one of a lock never taken.
    // The end waits this way once, at exit.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!mutex_.try_lock()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    holder_ = std::this_thread::get_id();
    return true;
}

void RenderMutex::unlock()
{
    holder_ = std::thread::id();
    mutex_.unlock();
}

// Never destroyed: the end may still wait for it after static destructors.
RenderMutex& renderMutex()
{
    static auto* mutex = new RenderMutex;
    return *mutex;
}
