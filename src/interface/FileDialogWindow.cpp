#include "interface/FileDialogWindow.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "interface/InterfaceWindow.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

FileDialogFrameObserver& frameObserver()
{
    static FileDialogFrameObserver observer;
    return observer;
}

// The dialog runs inside a frame of the interface: a NewFrame on the
// interface's own context would be invalid there. It gets a context of its
// own that shares the font atlas, its own platform back end instance, and the
// interface's renderer, so the window layer's frame calls serve it unchanged.
class DialogContext {
public:
    explicit DialogContext(SDL_Window* window)
        : interface_(ImGui::GetCurrentContext()), savedCallback_(getAppState().frameCallback)
    {
        ImGuiIO& interfaceIo = ImGui::GetIO();
        atlasLocked_ = interfaceIo.Fonts->Locked;
        ImGuiStyle style = ImGui::GetStyle();
        context_ = ImGui::CreateContext(interfaceIo.Fonts);
        ImGui::SetCurrentContext(context_);
        ImGui::GetStyle() = style;
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.FontDefault = interfaceIo.FontDefault;
        io.FontGlobalScale = interfaceIo.FontGlobalScale;
        io.BackendRendererName = interfaceIo.BackendRendererName;
        io.BackendRendererUserData = interfaceIo.BackendRendererUserData;
        io.BackendFlags |= interfaceIo.BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset;
        ImGui_ImplSDL2_InitForVulkan(window);
        // A window move would run the interface's frame in the middle of this one.
        getAppState().frameCallback = nullptr;
    }

    ~DialogContext()
    {
        ImGui_ImplSDL2_Shutdown();
        ImGuiIO& io = ImGui::GetIO();
        io.BackendRendererUserData = nullptr;
        io.BackendRendererName = nullptr;
        ImGui::DestroyContext(context_);
        ImGui::SetCurrentContext(interface_);

        ImGuiIO& interfaceIo = ImGui::GetIO();
        interfaceIo.Fonts->Locked = atlasLocked_;
        // Keys released while the dialog had them would stay down in the interface.
        std::memset(interfaceIo.KeysDown, 0, sizeof interfaceIo.KeysDown);
        SDL_Keymod mods = SDL_GetModState();
        interfaceIo.KeyCtrl = (mods & KMOD_CTRL) != 0;
        interfaceIo.KeyShift = (mods & KMOD_SHIFT) != 0;
        interfaceIo.KeyAlt = (mods & KMOD_ALT) != 0;
        interfaceIo.KeySuper = (mods & KMOD_GUI) != 0;
        getAppState().frameCallback = savedCallback_;
    }

    DialogContext(const DialogContext&) = delete;
    DialogContext& operator=(const DialogContext&) = delete;

private:
    ImGuiContext* interface_;
    ImGuiContext* context_ = nullptr;
    FrameCallback savedCallback_;
    bool atlasLocked_ = false;
};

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
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
            // The back end takes the modifiers SDL holds now, which fast input has
            // already moved past this event (Ctrl released before the A of Ctrl+A is seen).
            ImGuiIO& io = ImGui::GetIO();
            Uint16 mod = event.key.keysym.mod;
            io.KeyCtrl = (mod & KMOD_CTRL) != 0;
            io.KeyShift = (mod & KMOD_SHIFT) != 0;
            io.KeyAlt = (mod & KMOD_ALT) != 0;
            io.KeySuper = (mod & KMOD_GUI) != 0;
            break;
        }
        if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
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
