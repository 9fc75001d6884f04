// The scenes. Each is one process: keep the slow ones (those that render the
// default project) few.

#include "SceneRunner.h"

#include "app/Letters.h"
#include "core/AppState.h"
#include "core/Enumerations.h"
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
const scenes::Registration mainWindow{{
    .name = "main-window",
    .script =
        [](scenes::Stage& stage) {
            if (stage.screen() != "Main Window")
                return;
            // Each step sets its state, then shows it some frames later.
            struct Step {
                const char* name;
                std::function<void()> set;
            };
            static const std::vector<Step> steps = {
                {"row-composite", [] { guiParameterManager->selectedStage->setValue(StageComposite); }},
                {"flare-generation", [] { guiParameterManager->selectedStage->setValue(StageFlareGeneration); }},
                {"lens-dirt", [] { guiParameterManager->selectedStage->setValue(StageLensDirt); }},
                {"ghosts-off",
                    [] {
                        guiParameterManager->selectedStage->setValue(StageGhosts);
                        pipelineParameterManager->ghosts->generateGhosts->setValue(false);
                    }},
                {"not-run",
                    [] {
                        pipelineParameterManager->ghosts->generateGhosts->setValue(true);
                        pipelineParameterManager->outputSelection->setValue(OutputFlare);
                        guiParameterManager->selectedStage->setValue(StageComposite);
                    }},
                {"column",
                    [] {
                        pipelineParameterManager->outputSelection->setValue(OutputComposite);
                        guiParameterManager->verticalMode->setValue(true);
                    }},
            };
            constexpr int framesPerStep = 8;
            const int frames = stage.framesOnScreen();
            const int step = frames / framesPerStep;
            if (step >= static_cast<int>(steps.size())) {
                stage.finish();
                return;
            }
            if (frames % framesPerStep == 1)
                steps[step].set();
            else if (frames % framesPerStep == framesPerStep - 1)
                stage.screenshot(steps[step].name);
        },
    .verify =
        [](scenes::Stage& stage, const std::filesystem::path&) {
            stage.check(guiParameterManager->verticalMode->value, "the column layout was reached");
            stage.check(getAppState().executedStages.size() == 8u, "the composite runs all eight stages");
        },
}};

} // namespace
