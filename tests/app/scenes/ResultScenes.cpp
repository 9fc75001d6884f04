// Observer mode in the running program: the render after the main window
// came up stops at every GPU operation with its result window.

#include "SceneRunner.h"

#include "app/OperationResultWindow.h"
#include "core/AppState.h"

#include <imgui_internal.h>

#include <SDL.h>

#include <string>

namespace {

void pushSpace()
{
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = SDL_SCANCODE_SPACE;
        event.key.keysym.sym = SDLK_SPACE;
        SDL_PushEvent(&event);
    }
}

// Windows moved on with Space before the scene gives up on finding a compute
// operation.
constexpr int windowLimit = 400;

struct ResultTour {
    int windows = 0;
    bool textureShot = false;
    bool computeShot = false;
};

// Observer mode switched on as a user does (Ctrl+Shift+U) with the main
// window up; the render that follows shows a texture operation's window and,
// Space after Space, a compute operation's; the close icon's work is then
// done by switching observer mode off, and the render finishes without
// windows.
const scenes::Registration operationResults{{
    .name = "operation-results",
    .script =
        [](scenes::Stage& stage) {
            static ResultTour tour;
            AppState& app = getAppState();
            if (stage.screen() != "Main Window")
                return;
            if (stage.framesOnScreen() == 3) {
                stage.input().setModifiers(ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Shift);
                stage.input().keyDown(SDL_SCANCODE_U);
                setOperationResultFrameObserver([&stage](const OperationResultFrame& frame) {
                    if (frame.frame == 1)
                        ++tour.windows;
                    if (frame.frame != 3)
                        return;
                    const ImGuiWindow* window = uitest::windowDrawnLastFrame("Operation Result");
                    stage.check(window != nullptr, "the result window of " + frame.name + " is drawn");
                    if (!frame.compute && !tour.textureShot) {
                        tour.textureShot = true;
                        stage.check(uitest::childWindowDrawnLastFrame("##outputTexture") != nullptr,
                            "a texture operation shows its output");
                        stage.screenshot("texture-operation");
                    } else if (frame.compute && !tour.computeShot) {
                        tour.computeShot = true;
                        stage.screenshot("compute-operation");
                        getAppState().observerMode = false;
                        return;
                    }
                    if (tour.windows > windowLimit) {
                        stage.check(false, "a compute operation within " + std::to_string(windowLimit) + " windows");
                        getAppState().observerMode = false;
                        return;
                    }
                    pushSpace();
                });
            } else if (stage.framesOnScreen() == 4) {
                stage.input().keyUp(SDL_SCANCODE_U);
                stage.input().setModifiers(0);
            } else if (stage.framesOnScreen() == 5) {
                stage.check(app.observerMode, "Ctrl+Shift+U turned observer mode on");
                app.renderRequested = true;
            } else if (stage.framesOnScreen() == 10) {
                setOperationResultFrameObserver({});
                stage.check(tour.textureShot && tour.computeShot, "both result windows were shown");
                stage.check(!app.observerMode, "observer mode is off again");
                stage.screenshot("after");
                stage.finish();
            }
        },
}};

} // namespace
