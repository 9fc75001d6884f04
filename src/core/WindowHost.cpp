/*
 * Routes window-management calls for window-system handles either to SDL, when a handle belongs to
 * one of this process's SDL windows, or to the installed WindowHost, which starts as a default
 * instance and can be swapped for a recording one. The host pointer and the title-bar state live
 * in one process-wide state object.
 */
#include "core/WindowHost.h"

#include "core/Messages.h"
#include "core/NativeWindow.h"

#include <SDL.h>

#include <string>

namespace {

struct WindowServicesState {
    std::shared_ptr<WindowHost> host = std::make_shared<WindowHost>();
    bool titleBarDark = false;
};

WindowServicesState& windowServices()
{
    // Allocated once and never destroyed, so it stays usable during static destruction.
    static auto& state = *new WindowServicesState;
    return state;
}

} // namespace

void WindowHost::setOwner(uintptr_t, uintptr_t) {}

void WindowHost::enableWindow(uintptr_t, bool) {}

void WindowHost::setForegroundWindow(uintptr_t window)
{
    if (SDL_Window* sdlWindow = sdlWindowFromHandle(window))
        SDL_RaiseWindow(sdlWindow);
}

void WindowHost::setDarkTitleBar(uintptr_t, bool) {}

void RecordingWindowHost::setOwner(uintptr_t owner, uintptr_t window)
{
    // The record's field order is window then owner, the reverse of the parameters.
    calls.push_back({WindowHostCallKind::SetOwner, window, owner, false});
}

void RecordingWindowHost::enableWindow(uintptr_t window, bool enable)
{
    calls.push_back({WindowHostCallKind::EnableWindow, window, 0, enable});
}

void RecordingWindowHost::setForegroundWindow(uintptr_t window)
{
    calls.push_back({WindowHostCallKind::SetForegroundWindow, window, 0, false});
}

void RecordingWindowHost::setDarkTitleBar(uintptr_t window, bool dark)
{
    calls.push_back({WindowHostCallKind::SetDarkTitleBar, window, 0, dark});
}

void setWindowHost(std::shared_ptr<WindowHost> host)
{
    // An empty pointer installs a fresh default host rather than leaving none, so getWindowHost
    // can always dereference.
    windowServices().host = host ? std::move(host) : std::make_shared<WindowHost>();
}

WindowHost& getWindowHost()
{
    return *windowServices().host;
}

SDL_Window* sdlWindowFromHandle(uintptr_t handle)
{
    if (handle == 0 || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return nullptr;
    // SDL numbers its windows from 1 upwards and keeps no list to walk.
    constexpr Uint32 idLimit = 4096;
    // Linear scan of ids 1 to 4096, so a window with a higher id is never found; each id costs one
    // SDL lookup.
    for (Uint32 id = 1; id <= idLimit; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        // Without a report: a window SDL cannot describe simply does not match.
        if (window && windowSystemHandle(window) == handle)
            return window;
    }
    return nullptr;
}

void setWindowOwner(uintptr_t owner, uintptr_t window)
{
    SDL_Window* sdlOwner = sdlWindowFromHandle(owner);
    SDL_Window* sdlWindow = sdlWindowFromHandle(window);
    // SDL can only make one of its own windows the owner of another.
    if (sdlOwner && sdlWindow) {
        if (SDL_SetWindowModalFor(sdlWindow, sdlOwner) != 0)
            sendMessage(Warning, "Window Owner", std::string("Could not set the owner window: ") + SDL_GetError());
        return;
    }
    getWindowHost().setOwner(owner, window);
}

void enableWindow(uintptr_t window, bool enable)
{
    getWindowHost().enableWindow(window, enable);
}

void setForegroundWindow(uintptr_t window)
{
    getWindowHost().setForegroundWindow(window);
}

void setDarkTitleBar(bool light)
{
    uintptr_t window = nativeWindowHandle();
    // Without a native window nothing is stored, so isTitleBarDark keeps its previous answer.
    if (window == 0)
        return;
    windowServices().titleBarDark = !light;
    getWindowHost().setDarkTitleBar(window, !light);
}

bool isTitleBarDark()
{
    return windowServices().titleBarDark;
}
