// The parameter search and the interface tour over the default project.

#include "SceneRunner.h"

#include "app/InterfaceTour.h"
#include "app/ParameterSearch.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Time.h"
#include "parameters/ParameterManagers.h"

#include <imgui_internal.h>

#include <string>

namespace {

constexpr int framesPerStep = 8;

// A tour step shown fully typed out: its animation started long ago.
void showTourStep(int step)
{
    TourState& tour = getTourState();
    tour.step = step;
    tour.stepChangePending = false;
    tour.stepTime = currentTimeTicks() - secondsToTicks(30.0);
}

const scenes::Registration searchTour{{
    .name = "search-tour",
    .prepare =
        [] {
            guiParameterManager->verticalMode->value = false;
            setSearchTerm("glow");
            getAppState().openPanels[PanelSearchParameters] = true;
        },
    .script =
        [](scenes::Stage& stage) {
            if (stage.screen() != "Main Window")
                return;
            // The search panel first, then four steps of the tour.
            static const int steps[] = {0, 1, 3, 6, 9};
            const int frames = stage.framesOnScreen();
            const int index = frames / framesPerStep;
            if (index >= static_cast<int>(std::size(steps))) {
                stage.finish();
                return;
            }
            const int step = steps[index];
            const int frameInStep = frames % framesPerStep;
            if (frameInStep == 1 && step != 0) {
                getAppState().openPanels[PanelSearchParameters] = false;
                showTourStep(step);
            }
            // Out of the way of tooltips.
            if (frameInStep == 2)
                stage.input().mouseMove(ImVec2(1.0f, 1.0f));
            if (frameInStep != framesPerStep - 1)
                return;
            if (step == 0) {
                stage.check(uitest::windowDrawnLastFrame("Search Parameters") != nullptr, "the search panel is shown");
                stage.check(uitest::childWindowDrawnLastFrame("Search Parameters Child") != nullptr,
                    "the search results are shown");
                stage.screenshot("search");
            } else {
                // A step whose element the window does not register shows
                // nothing and waits (the menu bar's elements come with it).
                const std::string box = "TourInfo##" + std::to_string(step);
                const bool registered = getTourState().elementRects.count(step) > 0;
                stage.check((uitest::windowDrawnLastFrame(box.c_str()) != nullptr) == registered,
                    "the info box of step " + std::to_string(step) + (registered ? " is shown" : " is left out"));
                stage.screenshot("tour-step-" + std::to_string(step));
            }
        },
    .verify =
        [](scenes::Stage& stage, const std::filesystem::path&) {
            // Two messages at most for each step that found no element.
            int reported = 0;
            for (const auto& message : getMessages())
                reported += message->getTitle() == "Tour" ? 1 : 0;
            stage.check(reported <= 4, "a missing element is reported once, not in every frame");
        },
}};

} // namespace
