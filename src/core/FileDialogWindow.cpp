/*
 * Returns false in every case, leaving result unset; when the application state has no window it
 * reports an error first.
 */
#include "core/FileDialogWindow.h"

#include "core/AppState.h"
#include "core/Messages.h"

bool runFileDialogWindow(const FileDialogRequest&, std::filesystem::path&)
{
    if (!getAppState().window) {
        sendMessage(Error, "File Dialog", "There is no window to show the file dialog in.");
        return false;
    }
    return false;
}
