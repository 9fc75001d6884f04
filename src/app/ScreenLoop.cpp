/*
 * Runs a screen of its own from AppState's frame callback until finished() holds or a quit event
 * arrives.
 */
#include "app/ScreenLoop.h"

#include "app/AppWindow.h"
#include "core/AppState.h"
#include "interface/InterfaceWindow.h"

#include <SDL.h>

bool runScreenLoop(const std::function<bool()>& finished)
{
    AppState& app = getAppState();
    while (!finished()) {
        // With no callback installed, events are still polled, so the window can still be closed.
        if (app.frameCallback)
            app.frameCallback();
        SDL_Event event;
        if (pollEvent(event).type == SDL_QUIT) {
            hideWindow();
            return false;
        }
    }
    return true;
}
