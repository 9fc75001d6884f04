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
    if (!mutex_.try_lock_for(bound))
        return false;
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
