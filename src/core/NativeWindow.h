#pragma once
// Window-system handles of SDL windows (an X11 window id or a Wayland surface
// address): the names by which message boxes, dialogs and the host layer
// refer to windows.

#include <cstdint>
#include <optional>

struct SDL_Window;

// The handle of an SDL window; empty when SDL cannot describe the window
// (SDL_GetError says why), 0 for a window system without handles we know.
std::optional<uintptr_t> windowSystemHandle(SDL_Window* window);

// The handle of the interface window, 0 when there is no window or it cannot
// be had (reported). Message boxes and dialogs are owned by this window.
uintptr_t nativeWindowHandle();
