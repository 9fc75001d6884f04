#pragma once
// The frame loop that shows the file dialog in the interface window.

#include "interface/FileDialog.h"
#include "interface/FileDialogView.h"

#include <functional>

// Runs the dialog until it is answered, cancelled, the window is closed or
// the timeout passes; true with result set when a file was chosen.
bool runFileDialogWindow(const FileDialogRequest& request, std::filesystem::path& result);

// Called after every presented dialog frame, for whoever drives or watches
// the dialog from outside (synthetic input in tests); empty to stop.
using FileDialogFrameObserver = std::function<void(const FileDialogView& view)>;
void setFileDialogFrameObserver(FileDialogFrameObserver observer);
