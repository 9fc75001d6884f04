// The main window on the real window: both layouts, the padlock of a stage
// that is not run, the settings notice, the progress bar, the favourites,
// the preview that places the flare, and the layout sizes.

#include "AppTestSupport.h"

#include "app/InterfaceTour.h"
#include "app/MainWindow.h"
#include "core/AppState.h"
#include "core/Color.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/ScopedParameter.h"

#include "support/InterfaceHarness.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

class MainWindowTest : public uitest::InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        apptest::useRoot(apptest::makeTestRoot());
        uitest::drainEvents();
        savedExecuted = getAppState().executedStages;
        savedRender = getAppState().renderRequested;
        getAppState().executedStages = {StageBackground, StageFlareGeneration, StageComposite};
        undoStack.clear();
    }
    void TearDown() override
    {
        getAppState().executedStages = savedExecuted;
        getAppState().renderRequested = savedRender;
        undoStack.clear();
        InterfaceTest::TearDown();
    }

    void draw(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            ui.frame([] { drawMainWindow(); });
    }

    // The text of a child window drawn in the last frame, its own children's
    // included.
    static std::string textOf(const std::string& child)
    {
        if (!uitest::childWindowDrawnLastFrame(child))
            return "<not drawn>";
        std::string text;
        for (ImGuiWindow* window : GImGui->Windows) {
            if (window->Active && std::string(window->Name).find("/" + child + "_") != std::string::npos)
                text += uitest::drawnText(*window->DrawList);
        }
        return text;
    }

    // The centre of the k-th thumbnail of the column layout's strip.
    static ImVec2 columnThumbnail(int stage)
    {
        const ImGuiWindow* strip = uitest::childWindowDrawnLastFrame("Glimmerdrome Overview");
        const ImGuiStyle& style = ImGui::GetStyle();
        const float width = (strip->Size.x - 7.0f * style.ItemSpacing.x - 2.0f * style.WindowPadding.x) / 8.0f;
        const float r = aspectRatioToFloat(guiParameterManager->displayImageAspectRatio->value);
        return ImVec2(strip->Pos.x + style.WindowPadding.x + stage * (width + style.ItemSpacing.x) + 0.5f * width,
            strip->Pos.y + style.WindowPadding.y + 0.5f * width / r);
    }

    std::vector<int32_t> savedExecuted;
    bool savedRender = false;
    // The managers are made anew when the root is taken.
    GuiParameterManager& gui() { return *guiParameterManager; }
    PipelineParameterManager& project() { return *pipelineParameterManager; }
};

TEST_F(MainWindowTest, RowLayoutHasItsPanelsAndProgressBarAndVerticalModeStacksThem)
{
    ScopedParameter<bool> vertical(gui().verticalMode, false);
    getAppState().renderRequested = true;
    draw(2);
    for (const char* child : {"Glimmerdrome Overview", "Settings", "Preview", "Favorite Parameters", "Progress Bar"})
        EXPECT_NE(uitest::childWindowDrawnLastFrame(child), nullptr) << child;
    EXPECT_NE(textOf("Progress Bar").find("Rendering"), std::string::npos);
    // The settings take the left part of the table, the preview the right.
    EXPECT_LT(uitest::childWindowDrawnLastFrame("Settings")->Pos.x,
        uitest::childWindowDrawnLastFrame("Preview")->Pos.x);

    // Nothing to render: the bar keeps its height but says nothing.
    const float barHeight = uitest::childWindowDrawnLastFrame("Progress Bar")->Size.y;
    getAppState().renderRequested = false;
    draw();
    EXPECT_EQ(textOf("Progress Bar").find("Rendering"), std::string::npos);
    EXPECT_EQ(uitest::childWindowDrawnLastFrame("Progress Bar")->Size.y, barHeight);

    gui().verticalMode->setValueUnrecorded(true);
    draw(2);
    EXPECT_EQ(uitest::childWindowDrawnLastFrame("Progress Bar"), nullptr);
    const ImGuiWindow* preview = uitest::childWindowDrawnLastFrame("Preview");
    const ImGuiWindow* strip = uitest::childWindowDrawnLastFrame("Glimmerdrome Overview");
    const ImGuiWindow* settings = uitest::childWindowDrawnLastFrame("Settings");
    ASSERT_TRUE(preview && strip && settings);
    EXPECT_LT(preview->Pos.y, strip->Pos.y);
    EXPECT_LT(strip->Pos.y, settings->Pos.y);
}

TEST_F(MainWindowTest, LockedStageIgnoresClicksAndItsSettingsShowTheNotice)
{
    ScopedParameter<bool> vertical(gui().verticalMode, true);
    ScopedParameter<GlimmerdromeStage> selected(gui().selectedStage, StageComposite);
    draw(3);
    EXPECT_EQ(textOf("Settings").find("Thisstageiscurrentlynotpartofthepipeline."), std::string::npos);

    ui.click(columnThumbnail(StageCamera), [&] { draw(); });
    EXPECT_EQ(gui().selectedStage->value, StageComposite);
    ui.click(columnThumbnail(StageFlareGeneration), [&] { draw(); });
    EXPECT_EQ(gui().selectedStage->value, StageFlareGeneration);
    EXPECT_EQ(undoStack.size(), 1u);

    // A selected stage that the output no longer runs: the notice with the
    // "Output Selection" widget in place of its panel (in the row layout,
    // where a window this short leaves the settings room).
    gui().verticalMode->setValueUnrecorded(false);
    gui().selectedStage->setValueUnrecorded(StageCamera);
    draw(2);
    EXPECT_NE(textOf("Settings").find("Thisstageiscurrentlynotpartofthepipeline."), std::string::npos);
    EXPECT_NE(textOf("Settings").find("OutputSelection"), std::string::npos);
    getAppState().executedStages.push_back(StageCamera);
    draw();
    EXPECT_EQ(textOf("Settings").find("Thisstageiscurrentlynotpartofthepipeline."), std::string::npos);
}

TEST_F(MainWindowTest, ShortThumbnailsLoseTheirLabels)
{
    ScopedParameter<bool> vertical(gui().verticalMode, false);
    // In a window 800 pixels high the thumbnails are too narrow for the
    // labels; the names are left to the tooltips.
    draw(2);
    EXPECT_EQ(textOf("Glimmerdrome Overview").find("FlareGeneration"), std::string::npos);
    EXPECT_NE(uitest::childWindowDrawnLastFrame("Glimmerdrome Overview"), nullptr);

    // Just below the threshold the labels go and the thumbnails take their room.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float r = aspectRatioToFloat(gui().displayImageAspectRatio->value);
    const float labelHeight = 2.0f * style.FramePadding.y + ImGui::CalcTextSize("Test").y;
    const float threshold = ImGui::CalcTextSize("Flare Generation").x + style.FramePadding.x;
    const float height = 8.0f * threshold / r + 7.0f * style.ItemSpacing.y + 8.0f * labelHeight
        + 4.0f * style.ItemSpacing.y;
    EXPECT_TRUE(overviewRowLayout(height + 1.0f).labels);
    const OverviewRowLayout shorter = overviewRowLayout(height - 1.0f);
    EXPECT_FALSE(shorter.labels);
    EXPECT_GT(shorter.thumbnailWidth, threshold);
}

// The preview as the column layout draws it below the menu bar: in a narrow
// window the whole image fits with room to spare below; in a wide one it
// would not, and the preview ends four frame heights with spacing above the
// bottom of the window, its registered width following the aspect ratio.
TEST_F(MainWindowTest, PreviewHeightIsCutToLeaveFourFrameHeightsBelow)
{
    ScopedParameter<bool> vertical(gui().verticalMode, true);
    const struct {
        const char* window;
        int width;
        int height;
        bool cut;
    } cases[] = {
        {"narrow", 500, 800, false},
        {"wide", 1280, 800, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        ui.resizeWindow(c.width, c.height);
        draw(2);
        const ImGuiWindow* main = uitest::windowDrawnLastFrame("Main Window");
        const ImGuiWindow* preview = uitest::childWindowDrawnLastFrame("Preview");
        ASSERT_TRUE(main && preview);
        const float withSpacing = ImGui::GetFrameHeightWithSpacing();
        const float r = aspectRatioToFloat(gui().displayImageAspectRatio->value);
        const float below = main->ContentRegionRect.Max.y - (preview->Pos.y + preview->Size.y);
        const TourRect registered = getTourState().elementRects.at(GuiElementOutputWindow);
        EXPECT_EQ(registered.size.y, preview->Size.y);
        if (c.cut) {
            EXPECT_NEAR(below, 4.0f * withSpacing, 1.0f);
            EXPECT_NEAR(registered.size.x, r * preview->Size.y, 1.0f);
            EXPECT_LT(registered.size.x, preview->Size.x) << "the width follows the cut height";
        } else {
            EXPECT_GT(below, 4.0f * withSpacing + 100.0f);
            // The whole width, and the image at that width with the selection
            // above it.
            EXPECT_NEAR(registered.size.x, preview->Size.x, ImGui::GetStyle().ItemSpacing.x + 1.0f);
            EXPECT_GT(preview->Size.y, registered.size.x / r + ImGui::GetFrameHeight());
        }
    }
}

TEST_F(MainWindowTest, FavouritesListTheMarkedParametersOrSayThereAreNone)
{
    ScopedParameter<bool> vertical(gui().verticalMode, false);
    const std::vector<ParameterVariant> saved = favoriteParameters;
    ASSERT_FALSE(saved.empty());
    draw(2);
    const std::string listed = textOf("Favorite Parameters");
    EXPECT_NE(listed.find("FavoriteParameters"), std::string::npos);
    EXPECT_EQ(listed.find("Nofavoriteparameters."), std::string::npos);

    favoriteParameters.clear();
    draw();
    EXPECT_NE(textOf("Favorite Parameters").find("Nofavoriteparameters."), std::string::npos);
    favoriteParameters = saved;
}

// In the settings column of a 1280-pixel-wide window every label of a stage
// stands whole beside its control: the column is scrolled through and what it
// shows is read back.
TEST_F(MainWindowTest, LabelsOfTheSelectedStageStandWholeInTheSettingsColumn)
{
    ScopedParameter<bool> vertical(gui().verticalMode, false);
    ScopedParameter<bool> mask(project().flareGeneration->processing->applyFlareMask, true);
    ScopedParameter<bool> overrideFlare(project().flareGeneration->overrideFlare, false);
    ScopedParameter<GlimmerdromeStage> selected(gui().selectedStage, StageCamera);
    getAppState().executedStages = {StageBackground, StageCamera, StageFlareGeneration, StageFlaremap, StageGlow,
        StageLensDirt, StageGhosts, StageComposite};
    struct Case {
        GlimmerdromeStage stage;
        std::shared_ptr<ParameterManager> group;
    };
    // Stages whose controls are all sliders and colour bars (rows of
    // enumeration buttons keep the width their names need); the Lens Dirt
    // panel opens on its Generator tab.
    const Case cases[] = {{StageCamera, project().camera}, {StageFlareGeneration, project().flareGeneration},
        {StageLensDirt, project().lensDirt->generator}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group->name);
        gui().selectedStage->setValueUnrecorded(c.stage);
        draw();
        // The column keeps its scroll from the stage shown before.
        ImGui::SetScrollY(uitest::childWindowDrawnLastFrame("Settings"), 0.0f);
        draw(2);
        std::string shown;
        for (int page = 0; page < 20; ++page) {
            ImGuiWindow* settings = uitest::childWindowDrawnLastFrame("Settings");
            ASSERT_NE(settings, nullptr);
            // Wider than the column's share of the window would be a column that fits anything.
            ASSERT_LT(settings->Size.x, 500.0f);
            shown += textOf("Settings");
            if (settings->Scroll.y >= settings->ScrollMax.y)
                break;
            ImGui::SetScrollY(settings, settings->Scroll.y + 0.5f * settings->Size.y);
            draw();
        }
        for (const ParameterVariant& parameter : c.group->collectParameters()) {
            std::string name = getParameterName(parameter);
            // Switches and the lens texture row carry no label beside a control.
            if (std::holds_alternative<ParameterPtr<bool>>(parameter) || name == "Lens Texture Preset"
                || (getParameterFlags(parameter) & (ParameterFlags::Hidden | ParameterFlags::Internal)))
                continue;
            name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
            EXPECT_NE(shown.find(name), std::string::npos) << name;
        }
    }
    undoStack.clear();
}

// A favourite taken out of the list by its own middle click, while the list
// is being drawn: that frame still shows every other favourite exactly once,
// whichever place the removed one had, and the list keeps the others in order.
TEST_F(MainWindowTest, FavouriteRemovedWhileTheListIsDrawnLeavesNoRowOutOrTwice)
{
    const std::vector<ParameterVariant> saved = favoriteParameters;
    const std::vector<ParameterPtr<float>> marked = {project().flareGeneration->processing->flareGamma,
        project().glow->glowBrightness, project().camera->aperture->apertureRotation};
    std::vector<bool> wasFavourite;
    for (const ParameterPtr<float>& parameter : marked)
        wasFavourite.push_back(parameter->favorited);
    const auto packed = [](std::string name) {
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        return name;
    };
    const auto times = [](const std::string& text, const std::string& word) {
        int count = 0;
        for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
            ++count;
        return count;
    };
    const auto draw = [&] { ui.frameInWindow([] { drawFavoriteParameters(false); }); };

    for (std::size_t removed = 0; removed < marked.size(); ++removed) {
        SCOPED_TRACE("removing favourite " + std::to_string(removed));
        favoriteParameters.clear();
        for (const ParameterPtr<float>& parameter : marked) {
            parameter->setFavoriteUnrecorded(false);
            parameter->setFavoriteUnrecorded(true);
        }
        ASSERT_EQ(favoriteParameters.size(), marked.size());
        draw();
        draw();
        const ImGuiWindow* panel = uitest::childWindowDrawnLastFrame("Favorite Parameters");
        ASSERT_NE(panel, nullptr);
        const ImRect label = uitest::drawnTextBounds(*panel->DrawList, packed(marked[removed]->name));
        ASSERT_GT(label.GetWidth(), 0.0f);

        ui.mouseMove(label.GetCenter());
        draw();
        ui.mouseDown(ImGuiMouseButton_Middle);
        draw();
        const std::string text = uitest::drawnText(*uitest::childWindowDrawnLastFrame("Favorite Parameters")->DrawList);
        ui.mouseUp(ImGuiMouseButton_Middle);
        draw();

        for (const ParameterPtr<float>& parameter : marked)
            EXPECT_EQ(times(text, packed(parameter->name)), 1) << parameter->name;
        EXPECT_FALSE(marked[removed]->favorited);
        std::vector<ParameterVariant> rest;
        for (std::size_t i = 0; i < marked.size(); ++i) {
            if (i != removed)
                rest.emplace_back(marked[i]);
        }
        EXPECT_EQ(favoriteParameters, rest);
    }

    favoriteParameters.clear();
    for (std::size_t i = 0; i < marked.size(); ++i)
        marked[i]->setFavoriteUnrecorded(false);
    favoriteParameters = saved;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        // Flags only: the saved list already holds the entries.
        if (wasFavourite[i])
            marked[i]->favorited = true;
    }
    undoStack.clear();
}

TEST_F(MainWindowTest, ClickOnThePreviewCentrePlacesTheFlareThere)
{
    ScopedParameter<bool> vertical(gui().verticalMode, false);
    ScopedParameter<FlaremapGenerationMode> mode(project().flaremap->flaremapGenerationMode,
        FlaremapGenerateFromBackground);
    ScopedParameter<LinkedPair<float>> position(project().flaremap->custom->flaremapPosition, LinkedPair<float>(0.5f, 0.5f));
    draw(2);
    const ImGuiWindow* preview = uitest::childWindowDrawnLastFrame("Preview");
    ASSERT_NE(preview, nullptr);
    const float r = aspectRatioToFloat(gui().displayImageAspectRatio->value);
    const float width = preview->ContentRegionRect.GetWidth();
    const ImVec2 centre(preview->ContentRegionRect.GetCenter().x,
        preview->DC.CursorStartPos.y + ImGui::GetFrameHeightWithSpacing() + 0.5f * width / r);
    ui.click(centre, [&] { draw(); });
    EXPECT_EQ(project().flaremap->flaremapGenerationMode->value, FlaremapCustom);
    EXPECT_NEAR(project().flaremap->custom->flaremapPosition->value.first, 0.0f, 0.02f);
    EXPECT_NEAR(project().flaremap->custom->flaremapPosition->value.second, 0.0f, 0.02f);
}

} // namespace
