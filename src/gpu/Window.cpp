/*
 * Creates the process's one SDL window on the first call and records its owning thread in an
 * atomic id, which claim and release overwrite and onWindowThread compares with the caller's.
 */
#include "gpu/Window.h"

#include "core/AppState.h"
#include "core/Messages.h"

#include <SDL.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

constexpr const char* windowTitle = "Glimmerdrome 1.1.0";

// Read by operations on any thread.
std::atomic<std::thread::id> windowThread;

} // namespace

bool createWindow()
{
    AppState& app = getAppState();
    if (app.window)
        return true;
    // An SDL_Init failure is only reported; window creation is still tried, and only its own
    // failure returns false.
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        sendMessage(ErrorPopup, "Debug", std::string("SDL could not be initialized, Error: ") + SDL_GetError());

    Uint32 flags = SDL_WINDOW_VULKAN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    app.window = SDL_CreateWindow(
        windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth, windowHeight, flags);
    if (!app.window) {
        sendMessage(ErrorPopup, "SDL", std::string("Could not create window. Error: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(app.window, minimumWindowWidth, minimumWindowHeight);
    claimWindowThread();
    return true;
}

void claimWindowThread()
{
    windowThread = std::this_thread::get_id();
}

void releaseWindowThread()
{
    windowThread = std::thread::id();
}

bool onWindowThread()
{
    return windowThread.load() == std::this_thread::get_id();
}
