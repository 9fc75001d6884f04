#pragma once
// What the application's tests share: runtime roots named after the test,
// the engine pointed at a root without the set-up sequence, the messages a
// step sent, and the window's quit event.

#include "support/RuntimeRoot.h"

#include <filesystem>
#include <string>
#include <vector>

namespace apptest {

// A runtime root under the test output folder, named after the running test.
std::filesystem::path makeTestRoot(const roottest::RuntimeRootOptions& options = {});

// Points the engine at root as set-up would, without its screens: the paths,
// the catalogues, the preferences, the interface on the window and its style.
void useRoot(const std::filesystem::path& root);

struct Sent {
    int level = 0;
    std::string title;
    std::string text;
    bool operator==(const Sent&) const = default;
};
// The messages stored from index first on, oldest first.
std::vector<Sent> messagesSince(size_t first);
// Those of them with the title.
std::vector<Sent> messagesTitled(size_t first, const std::string& title);

// Empties the six override-name parameters, without records: saving a
// project names the textures other tests replaced.
void clearOverrideNames();

// Queues the window's quit event, as its close button does.
void pushQuitEvent();

} // namespace apptest
