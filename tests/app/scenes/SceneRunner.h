#pragma once
// Scenes: the whole program on a temporary runtime root under Xvfb, driven
// frame by frame. A scene chooses its root (licence marker, letter), sets
// parameters, AppState flags and open panels once set-up is done, and runs a
// script before every frame (those of set-up's screens included) that clicks,
// types, pushes window events, saves screenshots and ends the scene. The
// runner fails the scene on a failed check or any validation message.
//
// Adding a scene takes a few lines in Scenes.cpp:
//
//   const scenes::Registration vertical{{
//       .name = "vertical-layout",
//       .prepare = [] { guiParameterManager->verticalMode->value = true; },
//       .script = [](scenes::Stage& stage) {
//           if (stage.screen() == "Main Window" && stage.framesOnScreen() == 5) {
//               stage.screenshot("main");
//               stage.finish();
//           }
//       },
//   }};
//
// Run one: xvfb-run -a -s "-screen 0 1280x800x24" glimmerdrome_scenes <name>
// [--out <folder>]; --list names them all.

#include "support/RuntimeRoot.h"
#include "support/ScriptedInput.h"

#include <SDL.h>
#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

namespace scenes {

class Stage {
public:
    // The screen the last frame showed: "EULA-Accept", "Letter", "Loading
    // screen", "Main Window", or empty before the first frame.
    const std::string& screen() const { return screen_; }
    // Frames of that screen so far, the last one included, and the seconds
    // since its first frame.
    int framesOnScreen() const { return framesOnScreen_; }
    double secondsOnScreen() const;
    // Frames begun so far.
    int frame() const { return frame_; }

    // Pointer, keys and text for this frame on (held until changed).
    uitest::ScriptedInput& input() { return *input_; }
    // Moves the pointer there, presses the left button in this frame and
    // lets it go in the next.
    void click(ImVec2 position);
    void pushEvent(SDL_Event event);
    // Saves the display, which shows the last frame presented, as
    // <out>/<scene>-<name>.png.
    void screenshot(const std::string& name);
    // Closes the window as its close button does; the scene then ends.
    void finish();
    void check(bool ok, const std::string& what);

    // Used by the runner.
    void beforeFrame();
    bool finished() const { return finished_; }
    bool failed() const { return failed_; }

    std::string scene;
    std::string out;
    uitest::ScriptedInput* input_ = nullptr;

private:
    std::string screen_;
    int framesOnScreen_ = 0;
    int frame_ = 0;
    uint64_t screenStart_ = 0;
    int clickStage_ = 0;
    bool finished_ = false;
    bool failed_ = false;
};

struct Scene {
    std::string name{};
    roottest::RuntimeRootOptions root{};
    // Set-up is expected to fail (the window closed on a screen, say).
    bool setupFails = false;
    // After set-up, before the first pipeline run.
    std::function<void()> prepare{};
    // Before every frame.
    std::function<void(Stage&)> script{};
    // After the window was closed: checks on what the scene left.
    std::function<void(Stage&, const std::filesystem::path& root)> verify{};
};

// One step of a scene that walks the main window through states: it sets
// its state on its second frame, may act on every frame, checks the state
// reached on its last frame and saves a screenshot named after it then.
struct Step {
    const char* name;
    std::function<void()> set;
    std::function<void(Stage&, int frameInStep)> act{};
    std::function<bool()> reached{};
};

// Runs the steps one after another, framesPerStep frames each, from the
// first frame of the main window; ends the scene after the last.
void runSteps(Stage& stage, const std::vector<Step>& steps, int framesPerStep);

struct Registration {
    explicit Registration(Scene scene);
};

} // namespace scenes
