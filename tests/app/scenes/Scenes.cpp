// The scenes. Each is one process: keep the slow ones (those that render the
// default project) few.

#include "SceneRunner.h"

#include "app/FileDropOverlay.h"
#include "app/Letters.h"
#include "core/AppState.h"
#include "core/Enumerations.h"
#include "core/Time.h"
#include "parameters/ParameterManagers.h"

#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr const char* firstLetter =
    "Dear user,\n\nthank you for trying Glimmerdrome. This letter comes once: it is typed out while you read, and the "
    "window closes by itself when the countdown below runs out. If you want to tell us something, write it into the "
    "field below and press the button at the bottom right.\n\nThe Glimmerdrome team";

// The licence's "Accept" button spans the bottom of its window.
ImVec2 acceptButton()
{
    ImGuiWindow* eula = uitest::windowDrawnLastFrame("EULA-Accept");
    return ImVec2(eula->Pos.x + 0.5f * eula->Size.x,
        eula->Pos.y + eula->Size.y - ImGui::GetStyle().WindowPadding.y - 0.5f * ImGui::GetFrameHeight());
}

// The letter's continue button sits at the sheet's bottom right.
ImVec2 continueButton()
{
    ImGuiWindow* sheet = uitest::childWindowDrawnLastFrame("##LetterChild");
    const float r = 0.12f * sheet->Size.y;
    return ImVec2(sheet->Pos.x + sheet->Size.x - r, sheet->Pos.y + sheet->Size.y - r);
}

// The Lens Dirt panel's tab of that label, with its bar; null when not drawn.
struct FoundTab {
    ImGuiTabBar* bar = nullptr;
    const ImGuiTabItem* tab = nullptr;
};
FoundTab lensDirtTab(const char* label)
{
    ImGuiContext& g = *GImGui;
    for (int n = 0; n < g.TabBars.GetMapSize(); ++n) {
        ImGuiTabBar* bar = g.TabBars.TryGetMapData(n);
        if (!bar || bar->PrevFrameVisible < g.FrameCount - 1)
            continue;
        // A tab's id is its label hashed under its bar's.
        const ImGuiID id = ImHashStr(label, 0, bar->ID);
        for (const ImGuiTabItem& tab : bar->Tabs) {
            if (tab.ID == id)
                return {bar, &tab};
        }
    }
    return {};
}

// Files left the window this long ago: the overlay is fading out.
void pinFileDropFadeOut()
{
    AppState& state = getAppState();
    const int64_t now = currentTimeTicks();
    state.fileDragEnterTime = now - secondsToTicks(1.0);
    state.fileDragEndTime = now - secondsToTicks(0.05);
}

// The first start of a fresh installation with a letter waiting: the
// licence, the letter, the loading screen, and the main window with the
// default project's composite.
const scenes::Registration firstStart{{
    .name = "first-start",
    .root = {.eulaAccepted = false, .letter = firstLetter},
    .script =
        [](scenes::Stage& stage) {
            const std::string& screen = stage.screen();
            const int frames = stage.framesOnScreen();
            if (screen == "EULA-Accept" && frames == 3) {
                stage.screenshot("eula");
                stage.click(acceptButton());
            } else if (screen == "Letter" && stage.secondsOnScreen() > 2.0 && frames > 3) {
                // One click: a click anywhere else on the letter (or a second
                // press before the release) skips the typewriter instead.
                static bool clicked = false;
                if (clicked)
                    return;
                clicked = true;
                stage.screenshot("letter");
                stage.click(continueButton());
            } else if (screen == "Loading screen" && frames == 3) {
                stage.screenshot("loading");
            } else if (screen == "Main Window" && frames == 5) {
                stage.screenshot("main-window");
                stage.finish();
            }
        },
    .verify =
        [](scenes::Stage& stage, const std::filesystem::path& root) {
            const std::vector<int32_t>& stages = getAppState().executedStages;
            stage.check(std::find(stages.begin(), stages.end(), static_cast<int32_t>(StageComposite))
                    != stages.end(),
                "the composite was rendered");
            stage.check(std::filesystem::exists(root / "config" / "EULA_accepted.txt"), "the licence marker was written");
            stage.check(std::filesystem::exists(root / "letters" / letterMarkerName(firstLetter)), "the letter was marked read");
            stage.check(letterWindowState().remainingSeconds > 100, "the letter was ended by its button, not its countdown");
        },
}};

// The main window of the default project through its stages, in one process
// (the pipeline renders between steps): the row layout, several stage
// panels, a stage the output does not run, and the column layout.
constexpr int framesPerStep = 8;

const scenes::Registration mainWindow{{
    .name = "main-window",
    .script =
        [](scenes::Stage& stage) {
            if (stage.screen() != "Main Window")
                return;
            // Each step sets its state, may act on the frames after, checks
            // the state reached and shows it some frames later.
            const auto select = [](GlimmerdromeStage selected) {
                return [selected] { guiParameterManager->selectedStage->setValue(selected); };
            };
            const auto selected = [](GlimmerdromeStage wanted) {
                return [wanted] { return guiParameterManager->selectedStage->value == wanted; };
            };
            static const std::vector<scenes::Step> steps = {
                {"row-composite", select(StageComposite), {}, selected(StageComposite)},
                {"background", select(StageBackground), {}, selected(StageBackground)},
                {"camera", select(StageCamera), {}, selected(StageCamera)},
                {"flare-generation", select(StageFlareGeneration), {}, selected(StageFlareGeneration)},
                {"flaremap", select(StageFlaremap), {}, selected(StageFlaremap)},
                {"glow", select(StageGlow), {}, selected(StageGlow)},
                {"lens-dirt", select(StageLensDirt), {}, selected(StageLensDirt)},
                {"lens-dirt-defocus", select(StageLensDirt),
                    [](scenes::Stage& stage, int frameInStep) {
                        const FoundTab found = lensDirtTab("Defocus");
                        if (frameInStep == 3 && found.tab)
                            stage.click(ImVec2(found.bar->BarRect.Min.x + found.tab->Offset + 0.5f * found.tab->Width,
                                found.bar->BarRect.GetCenter().y));
                        // Out of the way, or later steps show its tooltips.
                        if (frameInStep == 5)
                            stage.input().mouseMove(ImVec2(1.0f, 1.0f));
                    },
                    [] {
                        const FoundTab found = lensDirtTab("Defocus");
                        return found.tab && found.bar->SelectedTabId == found.tab->ID;
                    }},
                {"ghosts-off",
                    [] {
                        guiParameterManager->selectedStage->setValue(StageGhosts);
                        pipelineParameterManager->ghosts->generateGhosts->setValue(false);
                    },
                    {}, [] { return !pipelineParameterManager->ghosts->generateGhosts->value; }},
                {"ghosts-on", [] { pipelineParameterManager->ghosts->generateGhosts->setValue(true); }, {},
                    [] {
                        return guiParameterManager->selectedStage->value == StageGhosts
                            && pipelineParameterManager->ghosts->generateGhosts->value;
                    }},
                {"file-drop-mid-fade", select(StageComposite),
                    // Pinned on every frame but the shown one: the frames run on
                    // the real clock.
                    [](scenes::Stage&, int frameInStep) {
                        if (frameInStep < framesPerStep - 1)
                            pinFileDropFadeOut();
                    },
                    [] {
                        // The frame shown was drawn 0.05 s into the fade-out; the
                        // fade now depends on how long that frame took, so only
                        // the state it was drawn in is checked.
                        const AppState& state = getAppState();
                        return uitest::windowDrawnLastFrame("File Drop")
                            && state.fileDragEndTime > state.fileDragEnterTime;
                    }},
                {"not-run",
                    [] {
                        getAppState().fileDragEndTime = currentTimeTicks() - secondsToTicks(1.0);
                        pipelineParameterManager->outputSelection->setValue(OutputFlare);
                        guiParameterManager->selectedStage->setValue(StageComposite);
                    },
                    {}, [] { return !uitest::windowDrawnLastFrame("File Drop"); }},
                {"column",
                    [] {
                        pipelineParameterManager->outputSelection->setValue(OutputComposite);
                        guiParameterManager->verticalMode->setValue(true);
                    }},
            };
            scenes::runSteps(stage, steps, framesPerStep);
        },
    .verify =
        [](scenes::Stage& stage, const std::filesystem::path&) {
            stage.check(guiParameterManager->verticalMode->value, "the column layout was reached");
            stage.check(getAppState().executedStages.size() == 8u, "the composite runs all eight stages");
        },
}};

} // namespace
