/*
 * Shows or hides the window held in the app state. Both do nothing to a missing window, but hiding
 * still waits the configured delay.
 */
#include "app/AppWindow.h"

#include "core/AppState.h"

#include <SDL.h>

void showHiddenWindow(bool onlyWhenRestored)
{
    SDL_Window* window = getAppState().window;
    if (!window)
        return;
    const Uint32 flags = SDL_GetWindowFlags(window);
    if (!(flags & SDL_WINDOW_HIDDEN))
        return;
    // A minimised hidden window stays hidden when onlyWhenRestored is set.
    if (onlyWhenRestored && (flags & SDL_WINDOW_MINIMIZED))
        return;
    SDL_ShowWindow(window);
}

void hideWindow()
{
    AppState& app = getAppState();
    if (app.window)
        SDL_HideWindow(app.window);
    SDL_Delay(app.hideDelayMs);
}
