// Ghost editing in the whole program: the ghosts overview of the default
// project with a tile dragged, the "Selected Ghost" output, the settings tab
// strip with every tab, the preset browser in both modes and the two save
// panels. One process; the pipeline renders between steps.

// ImVec2 arithmetic from imgui_internal.h.
#define IMGUI_DEFINE_MATH_OPERATORS

#include "SceneRunner.h"

#include "core/AppState.h"
#include "core/Enumerations.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"

#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each step spans ten frames of the main window: runSteps calls set on frame 1 of the step, act on
// every frame and the reached check with its screenshot on frame 9, so the nine steps below end at
// frame 90.
constexpr int framesPerStep = 10;

// Dereferences pipelineParameterManager, so it is used only from prepare and the steps, which run
// after set-up.
PipelineParameterManager::Ghosts::General& general() { return *pipelineParameterManager->ghosts->general; }

// A point of tile i of the overview (three columns), by fractions of the tile.
ImVec2 tilePoint(int i, float x, float y)
{
    // Without last frame's overview child there is no tile to aim at, and the point falls back to
    // (1, 1), the same corner the steps park the pointer in.
    const ImGuiWindow* child = uitest::childWindowDrawnLastFrame("Ghosts Overview Selection");
    if (!child)
        return ImVec2(1.0f, 1.0f);
    const ImGuiStyle& style = ImGui::GetStyle();
    const int c = guiParameterManager->ghostSelectionColumns->value;
    // Tile width is the inner width, less the padding on both sides and the c - 1 gaps, shared by
    // c columns; a 620-wide child with padding 8, spacing 8 and three columns gives (620 - 16 -
    // 16) / 3 = 196.
    const float w = (child->Size.x - 2.0f * style.WindowPadding.x - static_cast<float>(c - 1) * style.ItemSpacing.x)
        / static_cast<float>(c);
    // Tile height follows from the width and the display aspect ratio: at a ratio of 2.0 a
    // 196-wide tile is 98 high.
    const float t = w / aspectRatioToFloat(guiParameterManager->displayImageAspectRatio->value);
    // Tile i sits in column i % c and row i / c: with three columns tile 2 is column 2, row 0, and
    // x = 0.97 lands just inside its right edge.
    return child->Pos + style.WindowPadding
        + ImVec2((w + style.ItemSpacing.x) * static_cast<float>(i % c) + x * w,
            (t + style.ItemSpacing.y) * static_cast<float>(i / c) + y * t);
}

// The ids in list order: comparing them before and after the drop is how the dropped step tells
// the ghosts were reordered.
std::vector<int> ghostIds()
{
    std::vector<int> ids;
    for (const auto& ghost : general().ghostsList->value.ghosts)
        ids.push_back(ghost->getId());
    return ids;
}

// Constructed during static initialisation, which puts the scene into the runner's registry under
// its name.
const scenes::Registration ghosts{{
    .name = "ghosts",
    .prepare =
        [] {
            // Prepare runs once, after set-up and before the first pipeline run, so the ghosts
            // stage is already open and generated, with ghost 1 selected, when the main window
            // first shows.
            guiParameterManager->selectedStage->value = StageGhosts;
            pipelineParameterManager->ghosts->generateGhosts->value = true;
            general().currentlySelectedGhost->value = 1;
        },
    .script =
        [](scenes::Stage& stage) {
            // The script is called every frame, set-up's screens included; the steps count only
            // frames of the main window.
            if (stage.screen() != "Main Window")
                return;
            // Static so that the drag step's set can store the order that the dropped step's check
            // reads two steps later.
            static std::vector<int> idsBeforeDrag;
            static const std::vector<scenes::Step> steps = {
                {"overview", [] {}, {}, [] { return general().ghostsList->value.size() >= 3; }},
                // Tile 0 is held over the right edge of tile 2: its cell is
                // empty, the drop strips show and the ghost follows the pointer.
                {"drag-in-progress", [] { idsBeforeDrag = ghostIds(); },
                    [](scenes::Stage& stage, int frameInStep) {
                        // Frame 2 moves onto tile 0's centre and frame 3 presses, so the press
                        // starts on the tile rather than on a move.
                        if (frameInStep == 2)
                            stage.input().mouseMove(tilePoint(0, 0.5f, 0.5f));
                        if (frameInStep == 3)
                            stage.input().mouseDown(ImGuiMouseButton_Left);
                        if (frameInStep >= 4) {
                            // f goes 0, 0.2 … 1 over frames 4 to 9; the clamp holds it at 1, so on
                            // frame 9, when the check runs, the pointer rests on tile 2's right
                            // edge.
                            const float f = static_cast<float>(frameInStep - 4) / 5.0f;
                            const ImVec2 from = tilePoint(0, 0.5f, 0.5f);
                            const ImVec2 to = tilePoint(2, 0.97f, 0.5f);
                            stage.input().mouseMove(from + (to - from) * std::min(f, 1.0f));
                        }
                    },
                    [] {
                        // Both the live payload and the floating "GhostDragDrop" window are
                        // needed: the button must still be held when the check runs on frame 9.
                        return ImGui::GetDragDropPayload() != nullptr
                            && uitest::windowDrawnLastFrame("GhostDragDrop") != nullptr;
                    }},
                {"dropped",
                    [] {},
                    [](scenes::Stage& stage, int frameInStep) {
                        // Releasing on frame 1 of the next step ends the drag; frame 3 moves the
                        // pointer away so no tile is hovered in the screenshot.
                        if (frameInStep == 1)
                            stage.input().mouseUp(ImGuiMouseButton_Left);
                        if (frameInStep == 3)
                            stage.input().mouseMove(ImVec2(1.0f, 1.0f));
                    },
                    [] {
                        const std::vector<int> now = ghostIds();
                        // Dropping tile 0 to the right of tile 2 moves the first ghost behind the
                        // next two: ids [a, b, c] become [b, c, a], so now[2] is a and now[0] is
                        // b, and the count is unchanged.
                        return now.size() == idsBeforeDrag.size() && now[2] == idsBeforeDrag[0]
                            && now[0] == idsBeforeDrag[1];
                    }},
                {"selected-ghost-output",
                    [] { pipelineParameterManager->outputSelection->setValue(OutputSelectedGhost); }, {},
                    [] { return getAppState().executedStages.back() == StageGhosts; }},
                {"every-tab",
                    [] {
                        // Output goes back to the composite that the previous step replaced with
                        // the selected ghost.
                        pipelineParameterManager->outputSelection->setValue(OutputComposite);
                        const auto ghost = general().ghostsList->value.ghosts[1];
                        ghost->multiplicityType->setValue(Multiple);
                        // Every one of these options is switched on together with Multiple so that
                        // the settings strip shows every tab at once.
                        for (auto* on : {&ghost->outsideMask, &ghost->dynamicMask, &ghost->insideMask,
                                 &ghost->applyBlackHoleDistortion, &ghost->centerLines, &ghost->polar,
                                 &ghost->applyGradient, &ghost->dispersion})
                            (*on)->setValue(true);
                        ghost->selectedTab->setValue(TabGradient);
                    },
                    {},
                    [] {
                        return general().ghostsList->value.ghosts[1]->selectedTab->value == TabGradient
                            && uitest::childWindowDrawnLastFrame("GhostSettingsTabs");
                    }},
                {"presets-single",
                    [] {
                        // The preset browser is opened directly through the panel flags and a
                        // render is requested.
                        getAppState().openPanels[PanelGhostPresets] = true;
                        guiParameterManager->presetBrowserMode->setValue(SingleGhosts);
                        getAppState().renderRequested = true;
                    },
                    {}, [] { return uitest::childWindowDrawnLastFrame("Ghost Presets Child") != nullptr; }},
                {"presets-groups", [] { guiParameterManager->presetBrowserMode->setValue(GhostGroups); }, {},
                    [] { return uitest::childWindowDrawnLastFrame("Ghost Group Presets Child") != nullptr; }},
                {"save-ghost",
                    [] {
                        AppState& state = getAppState();
                        state.openPanels[PanelGhostPresets] = false;
                        // The ghost to save is set before the panel is opened.
                        state.ghostToSave = general().ghostsList->value.ghosts[0];
                        state.openPanels[PanelSaveGhostAsPreset] = true;
                    },
                    [](scenes::Stage& stage, int frameInStep) {
                        if (frameInStep == 1)
                            stage.input().mouseMove(ImVec2(700.0f, 120.0f));
                    },
                    [] { return uitest::windowDrawnLastFrame("Save Ghost as Preset") != nullptr; }},
                {"save-group",
                    [] {
                        AppState& state = getAppState();
                        state.openPanels[PanelSaveGhostAsPreset] = false;
                        state.openPanels[PanelSaveGhostGroupAsPreset] = true;
                    },
                    [](scenes::Stage& stage, int frameInStep) {
                        if (frameInStep == 1)
                            stage.input().mouseMove(ImVec2(640.0f, 120.0f));
                    },
                    [] { return uitest::windowDrawnLastFrame("Save GhostGroup as Preset") != nullptr; }},
            };
            // runSteps picks the step from the frame count on the main window and calls finish
            // once all nine have run.
            scenes::runSteps(stage, steps, framesPerStep);
        },
}};

} // namespace
