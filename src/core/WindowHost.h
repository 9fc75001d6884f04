#pragma once
// The interface window among the other windows of the desktop: its owner,
// enabling and raising windows, and the title-bar colour. Windows are named
// by their window-system handles (nativeWindowHandle()). What SDL can do for
// windows of this process it does; everything else goes to the installed
// WindowHost, the program that hosts the interface window.

#include <cstdint>
#include <memory>
#include <vector>

struct SDL_Window;

// The default host does nothing but raise SDL windows; test hosts record.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    virtual void setOwner(uintptr_t owner, uintptr_t window);
    virtual void enableWindow(uintptr_t window, bool enable);
    virtual void setForegroundWindow(uintptr_t window);
    virtual void setDarkTitleBar(uintptr_t window, bool dark);
};

enum class WindowHostCallKind { SetOwner, EnableWindow, SetForegroundWindow, SetDarkTitleBar };

struct WindowHostCall {
    WindowHostCallKind kind;
    uintptr_t window = 0;
    uintptr_t owner = 0; // SetOwner only
    bool flag = false;   // enable for EnableWindow, dark for SetDarkTitleBar
};

class RecordingWindowHost : public WindowHost {
public:
    void setOwner(uintptr_t owner, uintptr_t window) override;
    void enableWindow(uintptr_t window, bool enable) override;
    void setForegroundWindow(uintptr_t window) override;
    void setDarkTitleBar(uintptr_t window, bool dark) override;

    std::vector<WindowHostCall> calls;
};

// Installs the host layer; an empty pointer brings back the default host.
void setWindowHost(std::shared_ptr<WindowHost> host);
WindowHost& getWindowHost();

// The SDL window of this process with that window-system handle, if any.
SDL_Window* sdlWindowFromHandle(uintptr_t handle);

// Makes owner the owner of window: window stays above its owner. 0 as owner
// removes the owner.
void setWindowOwner(uintptr_t owner, uintptr_t window);
void enableWindow(uintptr_t window, bool enable);
void setForegroundWindow(uintptr_t window);

// The title bar is dark exactly when light is false. This platform has no
// title-bar attribute to set, so the state is kept for whoever draws or asks
// about the frame (and handed to the host).
void setDarkTitleBar(bool light);
bool isTitleBarDark();
