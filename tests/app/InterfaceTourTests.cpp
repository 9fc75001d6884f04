// The interface tour on the real window with the test clock: step changes
// and their delay, the click skip, the buttons, the typewriter, the
// highlight's overlays and the info box's place, the rectangles the main
// window registers, and a step whose element is not there.

#include "AppTestSupport.h"

#include "app/InterfaceTour.h"
#include "app/MainWindow.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/ScopedParameter.h"

#include "support/InterfaceHarness.h"

#include <imgui_internal.h>

#include <cmath>
#include <set>
#include <string>

namespace {

class InterfaceTourTest : public uitest::InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        apptest::useRoot(apptest::makeTestRoot());
        uitest::drainEvents();
        resetTour();
        firstMessage = getMessages().size();
    }
    void TearDown() override
    {
        resetTour();
        InterfaceTest::TearDown();
    }

    void resetTour()
    {
        getTourState() = TourState();
        getTourState().stepTime = ui.now();
        getAppState().openPanels.clear();
    }

    // One frame of a window whose regions are the same rectangle for every
    // element but those left out, with the tour drawn over it.
    void draw(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            ui.frameInWindow([&] {
                clearTourElements();
                for (int element = GuiElementPipelineOverview; element <= GuiElementFeedback; ++element) {
                    if (!missing.count(element))
                        registerTourElement(element, rect.position, rect.size);
                }
                updateTour();
            });
        }
    }
    // Frames until the scheduled change is applied (0.5 s and one frame).
    void drawPastChange() { draw(static_cast<int>(0.5 / ui.frameSeconds) + 2); }

    ImVec2 buttonCentre(const char* child)
    {
        const ImGuiWindow* button = uitest::childWindowDrawnLastFrame(child);
        EXPECT_NE(button, nullptr) << child;
        return button ? button->Rect().GetCenter() : ImVec2();
    }
    void clickButton(const char* child)
    {
        ui.click(buttonCentre(child), [&] { draw(); });
    }

    std::vector<apptest::Sent> tourMessages() const { return apptest::messagesTitled(firstMessage, "Tour"); }

    TourRect rect{ImVec2(500.0f, 300.0f), ImVec2(200.0f, 150.0f)};
    std::set<int> missing;
    size_t firstMessage = 0;
};

TEST_F(InterfaceTourTest, StepChangeWaitsHalfASecondThenClosesEveryPanel)
{
    startTour();
    draw(2);
    EXPECT_EQ(getTourState().step, GuiElementPipelineOverview);
    EXPECT_NE(uitest::windowDrawnLastFrame("TourInfo##1"), nullptr);
    getAppState().openPanels[PanelMessages] = true;
    getAppState().openPanels[PanelSearchParameters] = true;

    scheduleTourStep(GuiElementStageSettings);
    draw(static_cast<int>(0.45 / ui.frameSeconds));
    EXPECT_EQ(getTourState().step, GuiElementPipelineOverview);
    EXPECT_TRUE(getAppState().openPanels[PanelMessages]);
    draw(6);
    EXPECT_EQ(getTourState().step, GuiElementStageSettings);
    EXPECT_FALSE(getTourState().stepChangePending);
    for (const auto& [panel, open] : getAppState().openPanels)
        EXPECT_FALSE(open) << panel;
    draw();
    EXPECT_NE(uitest::windowDrawnLastFrame("TourInfo##2"), nullptr);
    EXPECT_TRUE(tourMessages().empty());
}

TEST_F(InterfaceTourTest, ClickAnywhereSkipsHalfASecond)
{
    startTour();
    draw(2);
    scheduleTourStep(GuiElementOutputWindow);
    // On the element, away from the box: the press alone brings the change
    // forward.
    ui.click(ImVec2(rect.position.x + 10.0f, rect.position.y + 10.0f), [&] { draw(); });
    EXPECT_EQ(getTourState().step, GuiElementOutputWindow);

    // Without a pending change it only moves the animation on.
    const int64_t before = getTourState().stepTime;
    ui.click(ImVec2(rect.position.x + 10.0f, rect.position.y + 10.0f), [&] { draw(); });
    EXPECT_EQ(getTourState().stepTime, before - 5'000'000);
    EXPECT_EQ(getTourState().step, GuiElementOutputWindow);
}

TEST_F(InterfaceTourTest, ButtonsMoveEndAndWaitForAPendingChange)
{
    startTour();
    draw(2);
    clickButton("RightButtonChild");
    EXPECT_TRUE(getTourState().stepChangePending);
    EXPECT_EQ(getTourState().nextStep, GuiElementStageSettings);
    drawPastChange();
    EXPECT_EQ(getTourState().step, GuiElementStageSettings);

    // A change still pending when a button is released: the button does
    // nothing.
    clickButton("LeftButtonChild");
    ASSERT_TRUE(getTourState().stepChangePending);
    getTourState().stepTime += 10 * ticksPerSecond;
    clickButton("XButtonChild");
    EXPECT_EQ(getTourState().nextStep, GuiElementPipelineOverview);
    getTourState().stepTime = ui.now();
    drawPastChange();
    EXPECT_EQ(getTourState().step, GuiElementPipelineOverview);

    // "Previous" on the first step and "next" on the last end the tour; the
    // box stays until the change is applied.
    clickButton("LeftButtonChild");
    EXPECT_EQ(getTourState().nextStep, GuiElementNone);
    EXPECT_NE(uitest::windowDrawnLastFrame("TourInfo##1"), nullptr);
    drawPastChange();
    EXPECT_EQ(getTourState().step, GuiElementNone);
    EXPECT_EQ(uitest::windowDrawnLastFrame("TourInfo##1"), nullptr);

    // Step 9's box stands below and right of its element: keep it on the
    // display.
    rect = TourRect{ImVec2(40.0f, 40.0f), ImVec2(100.0f, 30.0f)};
    startTour();
    getTourState().step = GuiElementFeedback;
    draw(2);
    clickButton("RightButtonChild");
    EXPECT_EQ(getTourState().nextStep, GuiElementNone);
    drawPastChange();
    EXPECT_EQ(getTourState().step, GuiElementNone);
    EXPECT_EQ(uitest::windowDrawnLastFrame("TopOverlay"), nullptr);

    // Starting again while the tour runs goes back to the first step.
    startTour();
    draw();
    getTourState().step = GuiElementMenuBar;
    startTour();
    EXPECT_EQ(getTourState().step, GuiElementPipelineOverview);
    EXPECT_EQ(getTourState().stepTime, ui.now());
}

TEST_F(InterfaceTourTest, TypewriterTypesForwardAndBackFromItsStart)
{
    const int64_t start = ui.now();
    struct Case {
        double seconds;
        float speed;
        size_t length;
    };
    const Case cases[] = {
        {0.0, 50.0f, 0},
        {0.1, 50.0f, 5},     // 20 ms a character
        {-0.1, 50.0f, 5},    // before a change: the text un-types
        {0.05, 100.0f, 5},
        {0.0199, 50.0f, 0},  // whole characters only
        {60.0, 50.0f, 8},    // never beyond the text
    };
    for (const Case& c : cases)
        EXPECT_EQ(typewriterText("Feedback", start - secondsToTicks(c.seconds), c.speed).size(), c.length)
            << c.seconds << " s at " << c.speed;
    EXPECT_EQ(typewriterText("Feedback", start - secondsToTicks(0.1), 50.0f), "Feedb");

    // The title box opens over 0.4 s: half its width after 0.2 s.
    startTour();
    draw();
    // Each frame moves the clock on by one frame first.
    ui.advance(0.2 - 2.0 * ui.frameSeconds);
    draw();
    const ImGuiWindow* content = uitest::childWindowDrawnLastFrame("ContentChild");
    const ImGuiWindow* title = uitest::childWindowDrawnLastFrame("TitleChild");
    ASSERT_TRUE(content && title);
    EXPECT_NEAR(title->Size.x, 0.5f * content->ContentRegionRect.GetWidth(), 2.0f);
}

TEST_F(InterfaceTourTest, OverlaysDarkenAllButTheElementAndThinOnesAreLeftOut)
{
    startTour();
    draw(2);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    for (const char* overlay : {"TopOverlay", "BelowOverlay", "LeftOverlay", "RightOverlay"})
        EXPECT_NE(uitest::windowDrawnLastFrame(overlay), nullptr) << overlay;
    const ImGuiWindow* below = uitest::windowDrawnLastFrame("BelowOverlay");
    EXPECT_EQ(below->Pos.y, rect.position.y + rect.size.y);
    EXPECT_EQ(below->Size.x, viewport->Size.x);
    EXPECT_EQ(below->Size.y, viewport->Size.y - (rect.position.y + rect.size.y));
    const ImGuiWindow* left = uitest::windowDrawnLastFrame("LeftOverlay");
    EXPECT_EQ(left->Size.x, rect.position.x);
    EXPECT_EQ(left->Size.y, rect.size.y);

    // Touching the top edge, 10 pixels from the left: no top or left overlay.
    rect = TourRect{ImVec2(10.0f, 0.0f), ImVec2(300.0f, 40.0f)};
    draw(2);
    EXPECT_EQ(uitest::windowDrawnLastFrame("TopOverlay"), nullptr);
    EXPECT_EQ(uitest::windowDrawnLastFrame("LeftOverlay"), nullptr);
    EXPECT_NE(uitest::windowDrawnLastFrame("BelowOverlay"), nullptr);
    EXPECT_NE(uitest::windowDrawnLastFrame("RightOverlay"), nullptr);

    // Reaching past the viewport: clamped, so nothing is left below it.
    rect = TourRect{ImVec2(100.0f, 200.0f), ImVec2(300.0f, 5000.0f)};
    draw(2);
    EXPECT_EQ(uitest::windowDrawnLastFrame("BelowOverlay"), nullptr);
    EXPECT_EQ(uitest::windowDrawnLastFrame("LeftOverlay")->Size.y, viewport->Size.y - 200.0f);
}

TEST_F(InterfaceTourTest, InfoBoxStandsBesideItsElementAsPlaced)
{
    const float bw = ImGui::GetIO().DisplaySize.x / 2.5f;
    const float bh = ImGui::GetIO().DisplaySize.x * 0.25f;
    const ImVec2 p = rect.position;
    const ImVec2 s = rect.size;
    const ImVec2 expected[guiElementCount] = {
        {},
        {p.x + s.x, p.y + s.y / 2 - bh / 2}, // right
        {p.x + s.x, p.y + s.y / 2 - bh / 2}, // right
        {p.x - bw, p.y + s.y / 2 - bh / 2},  // left
        {p.x - bw, p.y - bh},                // above-left
        {p.x - bw, p.y - bh},                // above-left
        {p.x + s.x, p.y + s.y},              // below-right
        {p.x - bw, p.y + s.y},               // below-left
        {p.x + s.x, p.y + s.y},              // below-right
        {p.x + s.x, p.y + s.y},              // below-right
    };
    startTour();
    for (int step = GuiElementPipelineOverview; step <= GuiElementFeedback; ++step) {
        getTourState().step = step;
        draw(2);
        const std::string name = "TourInfo##" + std::to_string(step);
        const ImGuiWindow* box = uitest::windowDrawnLastFrame(name.c_str());
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(box->Pos.x, std::floor(expected[step].x)) << name;
        EXPECT_EQ(box->Pos.y, std::floor(expected[step].y)) << name;
        EXPECT_EQ(box->Size.x, std::floor(bw)) << name;
    }
    EXPECT_TRUE(tourMessages().empty());
}

TEST_F(InterfaceTourTest, MissingElementIsReportedOnceUntilItReturnsOrTheStepChanges)
{
    missing = {GuiElementRenderingBar, GuiElementPipelineOverview};
    startTour();
    draw(120);
    const std::vector<apptest::Sent> expected = {
        {Error, "Tour", "Can't highlight gui element (1) because it is not in the map"},
        {Error, "Tour", "Can't highlight gui element (1) because there is no info for it"},
    };
    EXPECT_EQ(tourMessages(), expected);
    EXPECT_EQ(uitest::windowDrawnLastFrame("TourInfo##1"), nullptr);
    EXPECT_EQ(uitest::windowDrawnLastFrame("TopOverlay"), nullptr);
    EXPECT_EQ(getTourState().step, GuiElementPipelineOverview);

    // Back for a frame, then gone again: reported again.
    missing.clear();
    draw();
    EXPECT_NE(uitest::windowDrawnLastFrame("TourInfo##1"), nullptr);
    missing = {GuiElementRenderingBar, GuiElementPipelineOverview};
    draw(10);
    EXPECT_EQ(tourMessages().size(), 4u);

    // Another step that is missing too: reported for that step.
    scheduleTourStep(GuiElementRenderingBar);
    drawPastChange();
    draw(60);
    const std::vector<apptest::Sent> all = tourMessages();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[4].text, "Can't highlight gui element (5) because it is not in the map");
}

// The real main window: the rectangles its panels register, and the
// "Vertical Mode" layout that has neither overview strip nor progress bar.
class MainWindowTourTest : public InterfaceTourTest {
protected:
    void drawMain(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            ui.frame([] { drawMainWindow(); });
    }
};

TEST_F(MainWindowTourTest, PanelsRegisterTheRectanglesTheyAreDrawnIn)
{
    ScopedParameter<bool> vertical(guiParameterManager->verticalMode, false);
    drawMain(2);
    const auto& rects = getTourState().elementRects;
    struct Case {
        int element;
        const char* child;
        bool sameWidth;
    };
    for (const Case& c : {Case{GuiElementPipelineOverview, "Glimmerdrome Overview", true},
             Case{GuiElementStageSettings, "Settings", true}, Case{GuiElementOutputWindow, "Preview", false},
             Case{GuiElementFavoriteParameters, "Favorite Parameters", true},
             Case{GuiElementRenderingBar, "Progress Bar", true}}) {
        const ImGuiWindow* child = uitest::childWindowDrawnLastFrame(c.child);
        ASSERT_NE(child, nullptr) << c.child;
        ASSERT_TRUE(rects.count(c.element)) << c.child;
        const TourRect& rect = rects.at(c.element);
        EXPECT_NEAR(rect.position.x, child->Pos.x, 1.0f) << c.child;
        EXPECT_NEAR(rect.position.y, child->Pos.y, 1.0f) << c.child;
        EXPECT_NEAR(rect.size.y, child->Size.y, 1.0f) << c.child;
        if (c.sameWidth) {
            EXPECT_NEAR(rect.size.x, child->Size.x, 1.0f) << c.child;
        }
    }
    // The preview registers the width its image takes, not the child's.
    EXPECT_LE(rects.at(GuiElementOutputWindow).size.x, uitest::childWindowDrawnLastFrame("Preview")->Size.x + 4.0f);

    startTour();
    drawMain(3);
    EXPECT_NE(uitest::windowDrawnLastFrame("TourInfo##1"), nullptr);
    EXPECT_TRUE(tourMessages().empty());
}

TEST_F(MainWindowTourTest, VerticalModeStepsWithoutRegionReportOnceAndLeaveTheWindowUsable)
{
    ScopedParameter<bool> vertical(guiParameterManager->verticalMode, true);
    startTour();
    drawMain(60);
    EXPECT_EQ(tourMessages().size(), 2u);
    for (const char* window : {"TourInfo##1", "TopOverlay", "BelowOverlay", "LeftOverlay", "RightOverlay"})
        EXPECT_EQ(uitest::windowDrawnLastFrame(window), nullptr) << window;
    EXPECT_EQ(getTourState().step, GuiElementPipelineOverview);

    // Nothing covers the window: the pointer over the settings reaches it.
    const ImGuiWindow* settings = uitest::childWindowDrawnLastFrame("Settings");
    ASSERT_NE(settings, nullptr);
    ui.mouseMove(settings->Rect().GetCenter());
    drawMain(2);
    ASSERT_NE(GImGui->HoveredWindow, nullptr);
    EXPECT_EQ(std::string(GImGui->HoveredWindow->RootWindow->Name), "Main Window");

    scheduleTourStep(GuiElementRenderingBar);
    drawMain(40);
    EXPECT_EQ(getTourState().step, GuiElementRenderingBar);
    const std::vector<apptest::Sent> reported = tourMessages();
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_EQ(reported[3].text, "Can't highlight gui element (5) because there is no info for it");

    // Back to the row layout: the step finds its region, nothing more is said.
    guiParameterManager->verticalMode->setValueUnrecorded(false);
    drawMain(3);
    EXPECT_NE(uitest::windowDrawnLastFrame("TourInfo##5"), nullptr);
    EXPECT_EQ(tourMessages().size(), 4u);
}

} // namespace
