#pragma once
// Runtime roots for tests: a fresh folder with the whole tree the program
// verifies at start. The large read-only folders (resources, presets) are
// links to the build's root; the rest is the test's own: the licence text,
// and as asked the licence marker, a letter and the preferences.

#include <filesystem>
#include <optional>
#include <string>

namespace roottest {

struct RuntimeRootOptions {
    // A folder of the tree left out, to make set-up fail.
    std::string missingFolder{};
    // Writes config/EULA_accepted.txt.
    bool eulaAccepted = true;
    // Written into letters/letter.txt when set.
    std::optional<std::string> letter{};
    // Copied into config/preferences.json when set.
    std::optional<std::filesystem::path> preferences{};
};

// Makes the tree under root (a folder of that name is replaced first).
void makeRuntimeRoot(const std::filesystem::path& root, const RuntimeRootOptions& options = {});

// The root the build lays out.
std::filesystem::path buildRoot();

// Preferences with "Enable Validation Layers" on.
std::filesystem::path validationPreferences();

} // namespace roottest
