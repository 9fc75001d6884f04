#include "core/HelperThreads.h"

#include <mutex>

namespace {

struct Gate {
    std::mutex mutex;
    bool ended = false;
};

// Never destroyed: a helper thread may reach it while the process exits.
Gate& gate()
{
    static Gate* state = new Gate;
    return *state;
}

} // namespace

bool writeFromHelperThread(const std::function<void()>& write)
{
    Gate& g = gate();
    std::lock_guard lock(g.mutex);
    if (g.ended)
        return false;
    write();
    return true;
}

void endHelperThreadWrites()
{
    Gate& g = gate();
    std::lock_guard lock(g.mutex);
    g.ended = true;
}
