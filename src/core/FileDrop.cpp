/*
 * Collects files dropped on the interface window from SDL drop events and passes them to one
 * process-wide callback. setFilePreDropCallback stores the window and callback in a function-local
 * static target and enables the drop events. The event loop then passes each event to
 * handleFileDropEvent. That call buffers names between a begin and a complete, then delivers them
 * as an Enter carrying the list, followed by a Drop.
 */
#include "core/FileDrop.h"

#include "core/Messages.h"

#include <SDL.h>

#include <string>
#include <utility>

namespace {

struct FileDropState {
    FileDropTarget target;
    bool registered = false;
};

FileDropState& fileDropState()
{
    // Created on first use, with no window or callback until registration. Drop events handled
    // before that are still consumed, but deliver finds no callback and hands nothing on.
    static FileDropState state;
    return state;
}

} // namespace

FileDropTarget::FileDropTarget(SDL_Window* window, FileDropCallback callback)
    : window(window), callback(std::move(callback))
{
}

bool FileDropTarget::handleEvent(SDL_Event& event)
{
    switch (event.type) {
    case SDL_DROPBEGIN:
        collecting = true;
        // Clearing here discards any names left over from a drop that never completed.
        files.clear();
        return true;
    case SDL_DROPFILE:
        if (event.drop.file) {
            // The whole name, however long: no fixed buffer in between.
            files.emplace_back(std::string(event.drop.file));
            SDL_free(event.drop.file);
            event.drop.file = nullptr;
        }
        // A file without a begin comes from a source that sends no complete either.
        if (!collecting)
            deliver();
        return true;
    case SDL_DROPTEXT:
        SDL_free(event.drop.file);
        event.drop.file = nullptr;
        return true;
    case SDL_DROPCOMPLETE:
        collecting = false;
        deliver();
        return true;
    default:
        return false;
    }
}

void FileDropTarget::deliver()
{
    // Moving the list out leaves files empty before the callback runs, so a drop the callback
    // causes starts from nothing. The clear makes that empty state certain.
    std::vector<std::filesystem::path> dropped = std::move(files);
    files.clear();
    if (dropped.empty() || !callback)
        return;
    int globalX = 0;
    int globalY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    int windowX = 0;
    int windowY = 0;
    if (window)
        SDL_GetWindowPosition(window, &windowX, &windowY);
    // Screen position minus window position gives client coordinates. For example, a cursor at
    // 500,300 with the window at 100,50 yields 400,250.
    int32_t x = globalX - windowX;
    int32_t y = globalY - windowY;
    callback(window, PreDropAction::Enter, x, y, std::move(dropped));
    // The paths already went out with Enter, so Drop carries an empty list.
    callback(window, PreDropAction::Drop, x, y, {});
}

void setFilePreDropCallback(SDL_Window* window, FileDropCallback callback)
{
    FileDropState& state = fileDropState();
    if (!window) {
        sendMessage(ErrorPopup, "Drag and Drop", "Failed to register drop target: no window");
        return;
    }
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        sendMessage(ErrorPopup, "Drag and Drop", "Failed to register drop target: SDL events are not initialized");
        return;
    }
    // Later calls keep the first window and callback but still re-enable the events below.
    if (!state.registered) {
        state.target = FileDropTarget(window, std::move(callback));
        state.registered = true;
    }
    SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
    // Dropped text is not a file; SDL then never allocates it.
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
}

bool handleFileDropEvent(SDL_Event& event)
{
    return fileDropState().target.handleEvent(event);
}
