#pragma once
// The engine's set-up from the plug-in's root folder, in one place for the
// global set-up and for opening the window.

#include <filesystem>

// True when the engine is ready; failures are reported by the set-up itself.
bool setUpEngine(const std::filesystem::path& root);
