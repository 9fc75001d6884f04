#pragma once
// The one engine set-up: what rendering needs, without the interactive
// start-up screens. Tools, tests and benchmarks call it; the application's
// set-up sequence calls it too and adds its early screens on top.

#include "gpu/VulkanContext.h"

#include <filesystem>
#include <optional>

struct EngineBringUpOptions {
    // Turns "Enable Validation Layers" on after the preferences are read.
    bool enableValidationLayers = false;
    // Overrides "High Bit Depth" after the preferences are read.
    std::optional<bool> highBitDepth;
};

// Sets the paths under root and verifies them, makes the parameter
// catalogues, reads the preferences, brings up the window and the device
// with them, loads the ghost and ghost-group templates and marks set-up as
// done. Steps already done by an earlier call (or by a test fixture) are not
// repeated. False, with the failure reported, when the tree or the device is
// missing.
bool bringUpEngine(const std::filesystem::path& root, const EngineBringUpOptions& options = {});

// The three graphics preferences as the interface catalogue holds them now
// (the catalogues are made if they do not exist yet).
GraphicsPreferences readGraphicsPreferences();
