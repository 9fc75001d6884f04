// The styled frame under the whole main interface: every window and child
// the main window and the secondary panels draw, in each layout, with each
// stage, each panel, the file-drop overlay and the tour, is listed with what
// lies under it, and none keeps Dear ImGui's plain background.

#include "AppTestSupport.h"

#include "app/InterfaceTour.h"
#include "app/MainWindow.h"
#include "app/PanelDispatcher.h"
#include "core/AppState.h"
#include "core/Enumerations.h"
#include "core/Time.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"

#include "support/InterfaceHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The fixture marks all eight stages as executed and fills the ghost list with three ghosts with
// generation on, so the stage views and ghost panels have content to draw. TearDown restores the
// saved app fields, closes the panels, resets the tour and resets the interface parameters.
class MainInterfaceFrames : public uitest::InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        apptest::useRoot(apptest::makeTestRoot());
        uitest::drainEvents();
        const AppState& app = getAppState();
        saved = {app.executedStages, app.renderRequested, app.fileDragEnterTime, app.fileDragEndTime,
            app.fileDropAppliedTime};
        getAppState().executedStages = {StageBackground, StageCamera, StageFlareGeneration, StageFlaremap, StageGlow,
            StageLensDirt, StageGhosts, StageComposite};
        // The group is copied, changed, and set back unrecorded, so no undo entry is left behind.
        GhostGroup group = pipelineParameterManager->ghosts->general->ghostsList->value;
        group.clearGhosts();
        for (const char* name : {"First", "Second", "Third"})
            group.addGhost(std::make_shared<Ghost>(name));
        pipelineParameterManager->ghosts->general->ghostsList->setValueUnrecorded(group);
        pipelineParameterManager->ghosts->generateGhosts->setValueUnrecorded(true);
    }
    void TearDown() override
    {
        AppState& app = getAppState();
        app.openPanels.clear();
        app.executedStages = saved.executedStages;
        app.renderRequested = saved.renderRequested;
        app.fileDragEnterTime = saved.fileDragEnterTime;
        app.fileDragEndTime = saved.fileDragEndTime;
        app.fileDropAppliedTime = saved.fileDropAppliedTime;
        app.ghostToSave = nullptr;
        getTourState() = TourState();
        guiParameterManager->resetToDefault();
        InterfaceTest::TearDown();
    }

    struct Saved {
        std::vector<int32_t> executedStages;
        bool renderRequested = false;
        int64_t fileDragEnterTime = 0;
        int64_t fileDragEndTime = 0;
        int64_t fileDropAppliedTime = 0;
    } saved;
};

TEST_F(MainInterfaceFrames, EveryWindowAndChildStandsOnTheStyledFrame)
{
    struct Case {
        std::string name;
        std::function<void()> set;
    };
    std::vector<Case> cases;
    const std::vector<std::string> stageNames = enumerationNames(GlimmerdromeStage{});
    // One case per stage value from Background to Composite. stageNames is indexed by the stage
    // value itself.
    for (int stage = StageBackground; stage <= StageComposite; ++stage)
        cases.push_back({"row layout, " + stageNames[static_cast<size_t>(stage)],
            [stage] { guiParameterManager->selectedStage->setValueUnrecorded(static_cast<GlimmerdromeStage>(stage)); }});
    cases.push_back({"stage not run", [] {
                         // Glow is selected but left out of the executed list, so the view for a
                         // stage that was not run is drawn.
                         getAppState().executedStages = {StageBackground, StageFlareGeneration, StageComposite};
                         guiParameterManager->selectedStage->setValueUnrecorded(StageGlow);
                     }});
    cases.push_back({"vertical mode", [] { guiParameterManager->verticalMode->setValueUnrecorded(true); }});
    // Indexed by the PanelId value, so the names must follow the enum from PanelRenderingDevices
    // to PanelProfiler.
    const std::vector<std::string> panelNames = {"Rendering Devices", "Parameter Changes", "Messages",
        "Full Statistics", "Ghost Presets", "Save Ghost as Preset", "Save GhostGroup as Preset", "Preferences",
        "Feedback", "About", "Texture Inspector", "Search Parameters", "Profiler"};
    for (int panel = PanelRenderingDevices; panel <= PanelProfiler; ++panel)
        cases.push_back({"panel " + panelNames[static_cast<size_t>(panel)], [panel] {
                             getAppState().openPanels[static_cast<PanelId>(panel)] = true;
                             // A ghost to save is set so the "Save Ghost as Preset" panel has
                             // something to show.
                             getAppState().ghostToSave = pipelineParameterManager->ghosts->general->ghostsList->value.ghosts[0];
                         }});
    cases.push_back({"ghost group presets", [] {
                         getAppState().openPanels[PanelGhostPresets] = true;
                         guiParameterManager->presetBrowserMode->setValueUnrecorded(GhostGroups);
                     }});
    cases.push_back({"file drop", [this] {
                         getAppState().fileDragEnterTime = ui.now();
                         // Entered now and ended a second earlier, so the drag is still under way.
                         getAppState().fileDragEndTime = ui.now() - secondsToTicks(1.0);
                     }});
    for (int step : {GuiElementPipelineOverview, GuiElementFavoriteParameters})
        cases.push_back({"tour step " + std::to_string(step), [this, step] {
                             getTourState() = TourState();
                             getTourState().step = step;
                             // Two seconds into the step, well past the 0.6 s it takes the tour's
                             // boxes to open.
                             getTourState().stepTime = ui.now() - secondsToTicks(2.0);
                         }});

    std::ostringstream listing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        // The file drop fades in over 0.3 s, the tour's boxes open over 0.6 s.
        ui.advance(1.0);
        // Three frames are drawn; the backgrounds are read from the last one only.
        for (int frame = 0; frame < 3; ++frame)
            ui.frame([] {
                drawPanels();
                drawMainWindow();
            });
        listing << c.name << ":\n";
        for (const uitest::DrawnWindowBackground& drawn : uitest::windowBackgroundsDrawnLastFrame()) {
            listing << "  " << drawn.name << ": " << uitest::windowBackgroundName(drawn.background) << "\n";
            // The feedback text is written in a field with Dear ImGui's own
            // frame (its inner child), kept so on purpose.
            if (drawn.name.rfind("Feedback/Enter Feedback_", 0) == 0)
                continue;
            EXPECT_TRUE(drawn.background != uitest::WindowBackground::Plain) << drawn.name << " keeps Dear ImGui's plain background";
        }
        // Everything the cases change is set back to the fixture's baseline, so each case starts
        // from the same state.
        getAppState().openPanels.clear();
        getAppState().executedStages = {StageBackground, StageCamera, StageFlareGeneration, StageFlaremap, StageGlow,
            StageLensDirt, StageGhosts, StageComposite};
        // Both drag times are set equal to the time saved before the test.
        getAppState().fileDragEndTime = getAppState().fileDragEnterTime = saved.fileDragEnterTime;
        getTourState() = TourState();
        guiParameterManager->verticalMode->setValueUnrecorded(false);
        guiParameterManager->presetBrowserMode->setValueUnrecorded(SingleGhosts);
    }
    // The full listing is printed so the test output shows what lies under every window.
    std::cout << listing.str();
}

} // namespace
