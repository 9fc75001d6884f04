#pragma once
// The plug-in's one lock. The engine keeps its state in process-wide objects
// and uses one device: every host render, and the whole time the interface
// window is open, runs under it. Not recursive: no path takes it twice.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

class RenderMutex {
public:
    void lock();
    bool try_lock();
    // For the end: a lock that is not let go within the bound is left held.
    bool tryLockFor(std::chrono::steady_clock::duration bound);
    void unlock();
    // The end on the holder's thread cannot wait for the lock: it would wait
    // for itself.
    bool heldByThisThread() const { return holder_.load() == std::this_thread::get_id(); }

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> holder_{};
};

RenderMutex& renderMutex();
