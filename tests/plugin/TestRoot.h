#pragma once
// Runtime roots for the plug-in under test: a fresh folder with its own copy
// of the plug-in file in bin/ (so that every root loads a plug-in instance of
// its own), the licence marker, and preferences that turn the validation
// layer on. The large read-only folders are links to the build's root.

#include <filesystem>
#include <string>

namespace testhost {

struct TestRootOptions {
    // A folder of the tree left out, to make set-up fail.
    std::string missingFolder{};
    // Only bin/ and the plug-in: for tests that never set the engine up.
    bool pluginOnly = false;
    // Writes the licence marker.
    bool eulaAccepted = true;
    // Puts a folder where the licence marker goes.
    bool markerIsFolder = false;
};

// Made under the test output folder; a folder of that name is replaced.
std::filesystem::path makeTestRoot(const std::string& name, const TestRootOptions& options = {});

std::filesystem::path buildRoot();

} // namespace testhost
