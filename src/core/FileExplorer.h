#pragma once
// Showing a folder in the desktop's file manager.

#include <filesystem>

// Starts the desktop's opener (xdg-open) on the folder and returns at once. A
// start that fails, and an opener that ends with an error, are reported.
void openFileExplorer(const std::filesystem::path& folder);
