// The secondary panels over the main window, one at a time: Messages,
// Parameter Changes, Preferences, About, Rendering Devices, Full
// Statistics, Texture Inspector and Profiling.

#include "SceneRunner.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "parameters/ParameterChange.h"
#include "parameters/ParameterManagers.h"

#include <imgui_internal.h>

#include <string>
#include <vector>

namespace {

// With eight panels and ten frames each, the scene finishes at frame 80 of the main window.
constexpr int framesPerPanel = 10;

// One row per panel: the name used for the screenshot, the flag that opens it and the window title
// the check looks for.
struct PanelStep {
    const char* name;
    PanelId panel;
    const char* window;
    // Ctrl and Alt held: the developer items show.
    bool developer = false;
};

// Something to list: reports of every kind, one cut for length, and a
// history with one change undone.
void fillPanels()
{
    sendMessage(Info, "Scene", "An everyday note.");
    sendMessage(Success, "Scene", "Something went right.");
    sendMessage(Warning, "Scene",
        "A warning whose text is long enough that the panel cuts it and shows the rest in a tooltip.");
    sendMessage(Error, "Scene", "Something went wrong.");
    // Three changes and an undo leave the history with two applied entries and one undone.
    guiParameterManager->imageMagnifierSize->setValue(0.7f);
    guiParameterManager->ghostSelectionColumns->setValue(4);
    guiParameterManager->showLetters->setValue(false);
    undo();
}

const scenes::Registration panels{{
    .name = "panels",
    .script =
        [](scenes::Stage& stage) {
            if (stage.screen() != "Main Window")
                return;
            static const std::vector<PanelStep> steps = {
                {"messages", PanelMessages, "Messages", true},
                {"parameter-changes", PanelParameterChanges, "Parameter Changes"},
                {"preferences", PanelPreferences, "Preferences", true},
                {"about", PanelAbout, "About"},
                {"rendering-devices", PanelRenderingDevices, "Rendering Devices"},
                {"full-statistics", PanelFullStatistics, "Full Statistics"},
                {"texture-inspector", PanelTextureInspector, "Texture Inspector", true},
                {"profiling", PanelProfiler, "Profiling"},
            };
            const int frames = stage.framesOnScreen();
            const int step = frames / framesPerPanel;
            // Frame 1 is also frame 1 of the first step, so the messages and history exist before
            // the first panel opens.
            if (frames == 1)
                fillPanels();
            if (step >= static_cast<int>(steps.size())) {
                stage.finish();
                return;
            }
            const PanelStep& current = steps[step];
            const int frameInStep = frames % framesPerPanel;
            AppState& app = getAppState();
            if (frameInStep == 1) {
                // Clearing every flag first closes the previous step's panel, so only one panel is
                // shown at a time.
                app.openPanels.clear();
                app.openPanels[current.panel] = true;
                stage.input().mouseMove(ImVec2(1.0f, 1.0f));
                // Modifiers are set on every step, 0 included, so Ctrl and Alt held for a
                // developer panel do not carry over into the next.
                stage.input().setModifiers(current.developer ? ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Alt : 0);
            }
            // Frame 9 is the last of the step, after eight frames for the panel to appear and
            // settle.
            if (frameInStep == framesPerPanel - 1) {
                stage.check(uitest::windowDrawnLastFrame(current.window) != nullptr,
                    std::string("the ") + current.window + " panel is shown");
                stage.screenshot(current.name);
            }
        },
    .verify =
        [](scenes::Stage& stage, const std::filesystem::path&) {
            // Runs after the frame loop, so the bound holds across every frame the scene drew.
            stage.check(getAppState().frameDurations.size() <= 100u, "the statistics keep at most 100 durations");
        },
}};

} // namespace
