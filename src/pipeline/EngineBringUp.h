#pragma once
// The one engine set-up: what rendering needs, without the interactive
// start-up screens. Tools, tests and benchmarks call bringUpEngine; the
// application's set-up sequence runs the same steps one by one, with its log
// file, early screens and asset loading between them.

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
// with them, opens the pipeline cache kept in the configuration folder, loads
// the ghost and ghost-group templates and marks set-up as done. Steps already
// done by an earlier call (or by a test fixture) are not repeated. False, with
// the failure reported, when the tree or the device is missing.
bool bringUpEngine(const std::filesystem::path& root, const EngineBringUpOptions& options = {});

// The steps of bringUpEngine, in its order.
//
// Sets the sixteen paths under root; false when a folder of the tree is
// missing (reported).
bool bringUpPaths(const std::filesystem::path& root);
// Makes the catalogues that do not exist yet and reads the preferences into
// the interface catalogue: on every call when always is set, otherwise only
// while no device exists (preferences read after the device was made would
// not describe it).
void bringUpParameters(bool alwaysReadPreferences);
// The window, the device and the kept pipeline cache from the graphics
// preferences, once per process, with the mesh files and the default input
// images read ahead; false (reported) when the window or the device could
// not be made.
bool bringUpGraphics();

// The orderly end of the engine before the process exits, the reverse of
// bring-up: helper threads write nothing more into the engine's state, the
// files read ahead are waited for, and the GPU floor ends (endGraphics: the
// shader warm-up stopped, the device idle, no Vulkan call from then on). The
// objects themselves stay until the process ends. exitStatus is the status
// the process ends with at once should a warm-up worker not finish within
// its bound. Nothing happens without a device or on a second call. Returns
// exitStatus: a program leaves with `return endEngine(status);`.
int endEngine(int exitStatus);

// The three graphics preferences as the interface catalogue holds them now
// (the catalogues are made if they do not exist yet).
GraphicsPreferences readGraphicsPreferences();
