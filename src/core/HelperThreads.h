#pragma once
// Detached helper threads (sending feedback or a letter response, waiting
// for the file explorer) may still run when the engine ends. They write
// into process-wide state (the application state, the messages) only
// through here, so that nothing they finish is written once the end has
// begun, and the end need not wait for a slow server.

#include <functional>

// Runs write unless the end has begun; false when it was skipped. The end
// waits for a write under way.
bool writeFromHelperThread(const std::function<void()>& write);

// From now on writeFromHelperThread runs nothing.
void endHelperThreadWrites();
