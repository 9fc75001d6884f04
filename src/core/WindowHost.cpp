#include "core/WindowHost.h"

#include "core/AppState.h"
#include "core/Messages.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace {

struct WindowServicesState {
    std::shared_ptr<WindowHost> host = std::make_shared<WindowHost>();
    bool titleBarDark = false;
};

WindowServicesState& windowServices()
{
    static WindowServicesState state;
    return state;
}

} // namespace

void WindowHost::setOwner(NativeWindowHandle, NativeWindowHandle) {}

void WindowHost::enableWindow(NativeWindowHandle, bool) {}

void WindowHost::setForegroundWindow(NativeWindowHandle window)
{
    if (window.sdlWindow)
        SDL_RaiseWindow(window.sdlWindow);
}

void WindowHost::setDarkTitleBar(NativeWindowHandle, bool) {}

void RecordingWindowHost::setOwner(NativeWindowHandle owner, NativeWindowHandle window)
{
    calls.push_back({WindowHostCallKind::SetOwner, window, owner, false});
}

void RecordingWindowHost::enableWindow(NativeWindowHandle window, bool enable)
{
    calls.push_back({WindowHostCallKind::EnableWindow, window, {}, enable});
}

void RecordingWindowHost::setForegroundWindow(NativeWindowHandle window)
{
    calls.push_back({WindowHostCallKind::SetForegroundWindow, window, {}, false});
}

void RecordingWindowHost::setDarkTitleBar(NativeWindowHandle window, bool dark)
{
    calls.push_back({WindowHostCallKind::SetDarkTitleBar, window, {}, dark});
}

void setWindowHost(std::shared_ptr<WindowHost> host)
{
    windowServices().host = host ? std::move(host) : std::make_shared<WindowHost>();
}

WindowHost& getWindowHost()
{
    return *windowServices().host;
}

NativeWindowHandle nativeWindowHandle()
{
    SDL_Window* window = getAppState().window;
    if (!window)
        return {};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) {
        sendMessage(ErrorPopup, "Debug", std::string("SDL_GetWindowWMInfo failed: ") + SDL_GetError());
        return {};
    }
    NativeWindowHandle handle{window, 0};
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11)
        handle.systemId = static_cast<uint64_t>(info.info.x11.window);
#endif
    return handle;
}

void setWindowOwner(NativeWindowHandle owner, NativeWindowHandle window)
{
    // SDL can only make one of its own windows the owner of another.
    if (owner.sdlWindow && window.sdlWindow) {
        if (SDL_SetWindowModalFor(window.sdlWindow, owner.sdlWindow) != 0)
            sendMessage(Warning, "Window Owner", std::string("Could not set the owner window: ") + SDL_GetError());
        return;
    }
    getWindowHost().setOwner(owner, window);
}

void enableWindow(NativeWindowHandle window, bool enable)
{
    getWindowHost().enableWindow(window, enable);
}

void setForegroundWindow(NativeWindowHandle window)
{
    getWindowHost().setForegroundWindow(window);
}

void setDarkTitleBar(bool light)
{
    NativeWindowHandle window = nativeWindowHandle();
    if (!window)
        return;
    windowServices().titleBarDark = !light;
    getWindowHost().setDarkTitleBar(window, !light);
}

bool isTitleBarDark()
{
    return windowServices().titleBarDark;
}
