// Kept apart from the message code: the window-system headers pulled in here
// define macros (Success, None) that clash with our own names.
#include "core/NativeWindow.h"

#include "core/AppState.h"
#include "core/Messages.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

std::optional<uintptr_t> windowSystemHandle(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info))
        return std::nullopt;
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11: return static_cast<uintptr_t>(info.info.x11.window);
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    case SDL_SYSWM_WAYLAND: return reinterpret_cast<uintptr_t>(info.info.wl.surface);
#endif
    default: return 0;
    }
}

uintptr_t nativeWindowHandle()
{
    SDL_Window* window = getAppState().window;
    if (!window)
        return 0;
    const std::optional<uintptr_t> handle = windowSystemHandle(window);
    if (!handle) {
        sendMessage(ErrorPopup, "Debug", std::string("SDL_GetWindowWMInfo failed: ") + SDL_GetError());
        return 0;
    }
    return *handle;
}
