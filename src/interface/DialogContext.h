#pragma once
// A second Dear ImGui context for frame loops that run inside an interface
// frame (the file dialog, the operation result windows): a NewFrame on the
// interface's own context would be invalid there. It shares the font atlas
// and the interface's renderer, so beginUiFrame and endUiFrame serve it
// unchanged and textures drawn in it take the same route; it has its own
// SDL back-end instance and a copy of the style.
//
// While it lives, AppState::frameCallback is null: a window move would
// otherwise run the interface's frame in the middle of one of its frames.
// When it goes, the interface's context is current again, with the keys
// that were released meanwhile let go and the callback restored.

#include "core/AppState.h"

struct ImGuiContext;
struct SDL_Window;

class DialogContext {
public:
    // Needs the interface's context to be current.
    explicit DialogContext(SDL_Window* window);
    ~DialogContext();
    DialogContext(const DialogContext&) = delete;
    DialogContext& operator=(const DialogContext&) = delete;

private:
    ImGuiContext* interface_;
    ImGuiContext* context_ = nullptr;
    FrameCallback savedCallback_;
    bool atlasLocked_ = false;
};
