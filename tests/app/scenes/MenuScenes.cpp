// The menu bar's scenes in one process: the "Info" menu opened with Ctrl and
// Alt held (its developer items shown, the main window darkened), the toast
// of an undo, and the notice of a project save.

#include "SceneRunner.h"

#include "app/ProjectFiles.h"
#include "core/AppState.h"
#include "core/Time.h"
#include "parameters/ParameterChange.h"
#include "parameters/ParameterManagers.h"

#include <imgui_internal.h>

#include <filesystem>

namespace {

// A menu of the main window's bar by its label: menus are items of the bar's
// own id scope.
ImGuiID menuId(const char* label)
{
    ImGuiWindow* main = uitest::windowDrawnLastFrame("Main Window");
    return main ? ImHashStr(label, 0, ImHashStr("##menubar", 0, main->ID)) : 0;
}

std::filesystem::path sceneProjectFolder;

const scenes::Registration menus{{
    .name = "menus",
    .script =
        [](scenes::Stage& stage) {
            if (stage.screen() != "Main Window" || stage.framesOnScreen() < 5)
                return;
            // The pointer walks along the bar until it rests on "Info", which
            // it then clicks with Ctrl and Alt held.
            static int phase = 0;
            static int phaseFrame = 0;
            static float walk = 0.0f;
            ++phaseFrame;
            AppState& state = getAppState();
            auto next = [] {
                ++phase;
                phaseFrame = 0;
            };
            switch (phase) {
            case 0: {
                ImGuiWindow* main = uitest::windowDrawnLastFrame("Main Window");
                const ImRect bar = main->MenuBarRect();
                if (GImGui->HoveredId != 0 && GImGui->HoveredId == menuId("Info")) {
                    stage.input().setModifiers(ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Alt);
                    stage.click(ImVec2(bar.Min.x + walk, bar.GetCenter().y));
                    next();
                    return;
                }
                walk += 6.0f;
                stage.check(walk < 0.5f * bar.GetWidth(), "\"Info\" is found on the menu bar");
                if (walk >= 0.5f * bar.GetWidth()) {
                    stage.finish();
                    return;
                }
                stage.input().mouseMove(ImVec2(bar.Min.x + walk, bar.GetCenter().y));
                return;
            }
            case 1:
                if (phaseFrame == 6) {
                    stage.check(uitest::windowDrawnLastFrame("##Menu_00") != nullptr, "the Info menu is open");
                    stage.check(state.developerOptions, "Ctrl and Alt show the developer items");
                    stage.check(state.darkenMainWindow, "the open menu darkens the main window");
                    stage.screenshot("info-menu");
                    stage.input().setModifiers(0);
                    stage.input().keyDown(SDL_SCANCODE_ESCAPE);
                } else if (phaseFrame == 7) {
                    stage.input().keyUp(SDL_SCANCODE_ESCAPE);
                    stage.input().mouseMove(ImVec2(1.0f, 300.0f));
                    next();
                }
                return;
            case 2:
                if (phaseFrame == 1) {
                    const ParameterPtr<bool>& tiling = pipelineParameterManager->preventTiling;
                    tiling->setValue(!tiling->value);
                    undo();
                }
                // The frames run on the real clock, and a render may take
                // longer than the toast lasts: it is kept fresh.
                state.lastUndoRedoTime = currentTimeTicks() - secondsToTicks(0.5);
                if (phaseFrame == 8) {
                    stage.check(uitest::windowDrawnLastFrame("Last Undo/Redo Change") != nullptr, "the toast shows");
                    stage.check(!state.darkenMainWindow, "the menu closed");
                    stage.screenshot("toast");
                    state.lastUndoRedoTime -= secondsToTicks(10.0);
                    next();
                }
                return;
            case 3:
                if (phaseFrame == 1) {
                    sceneProjectFolder = std::filesystem::path(stage.out) / "menus-project";
                    std::filesystem::create_directories(sceneProjectFolder);
                    state.projectDirectory = sceneProjectFolder;
                    state.projectName = "SceneFlare.json";
                    saveProjectFiles();
                }
                state.lastFileOperationTime = currentTimeTicks() - secondsToTicks(0.3);
                if (phaseFrame == 6) {
                    stage.check(uitest::windowDrawnLastFrame("Last Undo/Redo Change") == nullptr, "the toast went");
                    stage.check(uitest::windowDrawnLastFrame("Serialization Info") != nullptr, "the notice shows");
                    stage.check(state.lastFileOperation == FileSaved, "the save succeeded");
                    stage.screenshot("notice");
                    stage.finish();
                }
                return;
            default:
                return;
            }
        },
    .verify =
        [](scenes::Stage& stage, const std::filesystem::path&) {
            stage.check(std::filesystem::exists(sceneProjectFolder / "SceneFlare.json"), "the project file was written");
        },
}};

} // namespace
