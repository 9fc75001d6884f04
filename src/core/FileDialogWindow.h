#pragma once
// The frame loop that shows the file dialog in the interface window.

#include "core/FileDialog.h"

// Runs the dialog until it is answered, cancelled, the window is closed or
// the timeout passes; true with result set when a file was chosen.
bool runFileDialogWindow(const FileDialogRequest& request, std::filesystem::path& result);
