#pragma once
// The interface window's place among the windows of the desktop: its native
// handle, its owner, enabling and raising windows, and the title-bar colour.
// What SDL can do for a window of this process it does; everything that
// concerns a window of a host program goes to the installed WindowHost.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

// A window of this process carries its SDL window; a host's window carries
// only the value the host gave us. systemId is the X11 id where there is one.
struct NativeWindowHandle {
    SDL_Window* sdlWindow = nullptr;
    uint64_t systemId = 0;

    explicit operator bool() const { return sdlWindow != nullptr || systemId != 0; }
    bool operator==(const NativeWindowHandle&) const = default;
};

// The program hosting the interface window. The default host does nothing
// for windows that are not SDL windows; test hosts record the calls.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual void setOwner(NativeWindowHandle owner, NativeWindowHandle window);
    virtual void enableWindow(NativeWindowHandle window, bool enable);
    virtual void setForegroundWindow(NativeWindowHandle window);
    virtual void setDarkTitleBar(NativeWindowHandle window, bool dark);
};

enum class WindowHostCallKind { SetOwner, EnableWindow, SetForegroundWindow, SetDarkTitleBar };

struct WindowHostCall {
    WindowHostCallKind kind;
    NativeWindowHandle window;
    NativeWindowHandle owner; // SetOwner only
    bool flag = false;        // enable for EnableWindow, dark for SetDarkTitleBar
};

class RecordingWindowHost : public WindowHost {
public:
    void setOwner(NativeWindowHandle owner, NativeWindowHandle window) override;
    void enableWindow(NativeWindowHandle window, bool enable) override;
    void setForegroundWindow(NativeWindowHandle window) override;
    void setDarkTitleBar(NativeWindowHandle window, bool dark) override;

    std::vector<WindowHostCall> calls;
};

// Installs the host layer; an empty pointer brings back the default host.
void setWindowHost(std::shared_ptr<WindowHost> host);
WindowHost& getWindowHost();

// The native handle of AppState::window; empty before the window exists or
// when SDL cannot describe it (reported).
NativeWindowHandle nativeWindowHandle();

// Makes owner the owner of window: window stays above its owner. An empty
// owner removes the owner.
void setWindowOwner(NativeWindowHandle owner, NativeWindowHandle window);
void enableWindow(NativeWindowHandle window, bool enable);
void setForegroundWindow(NativeWindowHandle window);

// The title bar is dark exactly when light is false. There is no title-bar
// attribute to set on this platform, so the state is kept for whoever draws
// or asks about the frame.
void setDarkTitleBar(bool light);
bool isTitleBarDark();
