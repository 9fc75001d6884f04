#include "interface/FileDialogWindow.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "interface/DialogContext.h"
#include "interface/InterfaceWindow.h"

#include <SDL.h>
#include <imgui.h>

#include <chrono>
#include <string>

namespace {

FileDialogFrameObserver& frameObserver()
{
    static auto& observer = *new FileDialogFrameObserver;
    return observer;
}

// Takes the pending events, but stops after a key or button: Dear ImGui reads
// key state per frame, so a press and its release need frames of their own.
bool pollDialogEvents(bool& closeRequested)
{
    bool any = false;
    SDL_Event event;
    while (pollEvent(event).type != 0) {
        any = true;
        if (event.type == SDL_QUIT)
            closeRequested = true;
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_MOUSEBUTTONDOWN ||
            event.type == SDL_MOUSEBUTTONUP)
            break;
    }
    return any;
}

} // namespace

void setFileDialogFrameObserver(FileDialogFrameObserver observer)
{
    frameObserver() = std::move(observer);
}

bool runFileDialogWindow(const FileDialogRequest& request, std::filesystem::path& result)
{
    SDL_Window* window = getAppState().window;
    if (!window || !ImGui::GetCurrentContext() || !ImGui::GetIO().BackendRendererUserData) {
        sendMessage(Error, "File Dialog", "There is no window to show the file dialog in.");
        return false;
    }

    // A dialog nobody can see would never be answered.
    bool wasHidden = (SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) != 0;
    if (wasHidden)
        SDL_ShowWindow(window);

    FileDialogView view(request);
    bool closeRequested = false;
    bool timedOut = false;
    {
        DialogContext context(window);
        double timeout = fileDialogTimeout();
        auto start = std::chrono::steady_clock::now();
        while (view.state() == FileDialogView::State::Open) {
            if (!pollDialogEvents(closeRequested)) {
                // Idle: no need to redraw at full speed. What the wait brings in is
                // taken before drawing: the back end reads SDL's button state, which
                // already holds a click whose events are not yet taken, and would see
                // it twice.
                SDL_WaitEventTimeout(nullptr, 10);
                pollDialogEvents(closeRequested);
            }
            if (closeRequested)
                break;
            beginUiFrame();
            view.drawFrame();
            endUiFrame();
            if (const FileDialogFrameObserver& observer = frameObserver())
                observer(view);
            std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
            if (timeout > 0.0 && waited.count() > timeout) {
                timedOut = true;
                break;
            }
        }
    }

    if (wasHidden)
        SDL_HideWindow(window);
    if (closeRequested) {
        // The window was closed while the dialog had the events: the interface loop must still see it.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        return false;
    }
    if (timedOut) {
        sendMessage(Warning, "File Dialog",
                    "The file dialog was closed after " + std::to_string(static_cast<int>(fileDialogTimeout())) +
                        " seconds without an answer.");
        return false;
    }
    if (view.state() != FileDialogView::State::Accepted)
        return false;
    result = view.result();
    return true;
}
