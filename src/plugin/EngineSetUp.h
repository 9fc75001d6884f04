#pragma once
// The application's set-up from the plug-in's root folder, in one place for
// the global set-up and for opening the window.

#include <filesystem>

// True when the application is ready; failures are reported by the set-up
// itself. The root goes to the set-up as its narrow text.
bool setUpEngine(const std::filesystem::path& root);
