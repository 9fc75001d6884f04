// The stage panels on the real window: which sub-groups and parameters a
// group shows for the values that decide it, the tone curve, the Generate
// Ghosts box and its save button, a background image setting the working
// size, and "Save All" refusing names that are not plain file names.

#include "support/InterfaceHarness.h"
#include "support/PatternTexture.h"
#include "pipeline/ScopedParameter.h"
#include "window/TestEnvironment.h"

#include "core/AppState.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "gpu/TextureVK.h"
#include "interface/FileDialog.h"
#include "interface/GhostPreviews.h"
#include "interface/StagePanels.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/TextureFolder.h"
#include "pipeline/TextureRegistries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace uitest;
namespace fs = std::filesystem;

namespace {

// What a frame of the test window shows, blanks left out.
std::string shownText()
{
    // Reads only windows marked active, so a window not submitted in the last frame adds nothing;
    // the text of the rest is joined in the order GImGui lists them.
    std::string text;
    for (ImGuiWindow* window : GImGui->Windows) {
        if (window->Active)
            text += drawnText(*window->DrawList);
    }
    return text;
}

bool shows(const std::string& text, const std::string& name)
{
    // The name loses its spaces to match text gathered without blanks, so "Flare Gamma" is
    // searched as "FlareGamma". This is a plain substring match, so a name also counts as shown
    // when it sits inside a longer shown name.
    std::string packed = name;
    packed.erase(std::remove(packed.begin(), packed.end(), ' '), packed.end());
    return text.find(packed) != std::string::npos;
}

class StagePanelsTest : public InterfaceTest {
protected:
    // Draws the group for one frame inside the harness window and returns only that frame's text,
    // which the shown and hidden lists are checked against.
    std::string drawGroup(const std::shared_ptr<ParameterManager>& group)
    {
        ui.frameInWindow([&] { drawParameterGroup(group, false); });
        return shownText();
    }

    PipelineParameterManager& project = *pipelineParameterManager;
};

TEST_F(StagePanelsTest, ValuesDecideWhichParametersAndSubGroupsShow)
{
    // One row per case: group is read after set has run; shown names must appear in the frame's
    // text and hidden ones must not, and an empty list checks nothing.
    struct Case {
        const char* what;
        std::function<std::shared_ptr<ParameterManager>()> group;
        std::function<void()> set;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    auto& flare = *project.flareGeneration;
    auto& flaremap = *project.flaremap;
    auto& camera = *project.camera;
    const std::vector<Case> cases = {
        {"flare override off", [&] { return project.flareGeneration; }, [&] {},
            {"Processing", "Coloring", "Flare Gamma", "Flare Mask Smoothness"}, {}},
        {"flare override on", [&] { return project.flareGeneration; },
            [&] { flare.overrideFlare->setValueUnrecorded(true); }, {},
            {"Processing", "Coloring", "Flare Gamma"}},
        {"flare mask off", [&] { return project.flareGeneration; },
            [&] { flare.processing->applyFlareMask->setValueUnrecorded(false); }, {"Flare Gamma"},
            {"Flare Mask Smoothness"}},
        {"flaremap custom", [&] { return project.flaremap; }, [&] {},
            {"Flaremap Generation Mode", "Flaremap Position"}, {"Flaremap Threshold"}},
        {"flaremap from background", [&] { return project.flaremap; },
            [&] { flaremap.flaremapGenerationMode->setValueUnrecorded(FlaremapGenerateFromBackground); },
            {"Flaremap Threshold"}, {"Flaremap Position"}},
        {"flaremap override", [&] { return project.flaremap; },
            [&] { flaremap.overrideFlaremap->setValueUnrecorded(true); }, {},
            {"Flaremap Generation Mode", "Flaremap Position", "Flaremap Threshold"}},
        {"lens override keeps the camera sub-groups", [&] { return project.camera; },
            [&] { camera.overrideLensTexture->setValueUnrecorded(true); }, {"Aperture Blades"}, {}},
        {"ghosts off", [&] { return project.ghosts; },
            [&] { project.ghosts->generateGhosts->setValueUnrecorded(false); }, {"Generate Ghosts"},
            {"Ghosts Precision", "Ghost Texture Ringing"}},
        {"ghosts on hide their texture group", [&] { return project.ghosts; },
            [&] { project.ghosts->generateGhosts->setValueUnrecorded(true); }, {"Ghosts Precision"},
            {"Ghost Texture Ringing"}},
    };
    // Every iteration builds the six guards anew with the same starting values: no overrides, mask
    // on, custom flaremap mode and ghosts generated. Each case therefore changes one thing from
    // that baseline, whatever the previous case set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedParameter<bool> overrideFlare(flare.overrideFlare, false);
        ScopedParameter<bool> mask(flare.processing->applyFlareMask, true);
        ScopedParameter<bool> overrideFlaremap(flaremap.overrideFlaremap, false);
        ScopedParameter<FlaremapGenerationMode> mode(flaremap.flaremapGenerationMode, FlaremapCustom);
        ScopedParameter<bool> overrideLens(camera.overrideLensTexture, false);
        ScopedParameter<bool> generate(project.ghosts->generateGhosts, true);
        c.set();
        const std::string text = drawGroup(c.group());
        // Each failure streams the name it was looking for, and SCOPED_TRACE adds the case, so a
        // report gives both.
        for (const std::string& name : c.shown)
            EXPECT_TRUE(shows(text, name)) << name;
        for (const std::string& name : c.hidden)
            EXPECT_FALSE(shows(text, name)) << name;
    }
}

// The lens texture row of the Camera panel takes clicks only while the lens
// texture is not overridden; the sub-groups below it stay either way.
TEST_F(StagePanelsTest, LensTextureRowIsDisabledWhileTheLensIsOverridden)
{
    auto& camera = *project.camera;
    // The click below aims at the second tile, so at least two lens textures must exist.
    ASSERT_GE(getLensTextures().size(), 2u);
    // With the scale pinned to 1, a tile is taken as 200 px wide and the click offsets below are
    // unscaled.
    ScopedParameter<float> scale(guiParameterManager->interfaceScale, 1.0f);
    ScopedParameter<int> preset(camera.lensTexturePreset, 0);
    const auto draw = [&] { ui.frameInWindow([&] { drawParameterGroup(project.camera, false); }); };
    for (const bool overridden : {true, false}) {
        SCOPED_TRACE(overridden ? "overridden" : "not overridden");
        ScopedParameter<bool> overrideLens(camera.overrideLensTexture, overridden);
        // The preset is reset to 0 and the undo history emptied, so the click's effect reads as
        // plain counts: 0 to 1 for the preset and for the undo stack, or no change at all.
        camera.lensTexturePreset->setValueUnrecorded(0);
        undoStack.clear();
        // Two frames are drawn before the row is read, so the TextureSelectionBox child has been
        // laid out once when its start position is taken.
        draw();
        draw();
        const ImGuiWindow* row = childWindowDrawnLastFrame("TextureSelectionBox");
        ASSERT_NE(row, nullptr);
        const float tile = 200.0f;
        // Centre of the second tile: row start plus one 200 px tile, the item spacing and half a
        // tile. With a spacing of 8 that is start.x + 308, and the point is 40 px down from the
        // row's top.
        const ImVec2 second(row->DC.CursorStartPos.x + tile + ImGui::GetStyle().ItemSpacing.x + 0.5f * tile,
            row->DC.CursorStartPos.y + 40.0f);
        ui.click(second, draw);
        // While overridden, the click must change nothing and record nothing; otherwise it selects
        // preset 1 with exactly one undo entry. Aperture Blades shows in both cases.
        EXPECT_EQ(camera.lensTexturePreset->value, overridden ? 0 : 1);
        EXPECT_EQ(undoStack.size(), overridden ? 0u : 1u);
        EXPECT_TRUE(shows(shownText(), "Aperture Blades"));
    }
    // Drops undo entries left by the last iteration so they do not carry into later tests.
    undoStack.clear();
}

TEST_F(StagePanelsTest, ToneCurveHasOneHundredAndOnePointsAtTheDefaultMaximumAndNoneAtZero)
{
    const auto& t = *project.composite->tonemapping;
    // The five ACES coefficients stay at their defaults; only the maximum varies between calls.
    const auto curve = [&](float maximum) {
        return tonemappingCurve(t.acesA->defaultValue, t.acesB->defaultValue, t.acesC->defaultValue,
            t.acesD->defaultValue, t.acesE->defaultValue, maximum);
    };
    const std::vector<float> standard = curve(guiParameterManager->tonemappingMaximum->defaultValue);
    // At the default maximum the curve has 101 samples, starts at exactly 0 and never decreases; a
    // maximum of 0 or below yields no samples.
    ASSERT_EQ(standard.size(), 101u);
    EXPECT_EQ(standard.front(), 0.0f);
    EXPECT_TRUE(std::is_sorted(standard.begin(), standard.end()));
    EXPECT_TRUE(curve(0.0f).empty());
    EXPECT_TRUE(curve(-1.0f).empty());

    // The plot is drawn beside the five parameters, with the maximum under it.
    ui.frameInWindow([&] { drawParameterGroup(project.composite, false); });
    // Dear ImGui names a child window after its parent followed by a slash, so a name containing
    // "/AcesPlot_" means the plot's child window exists.
    bool plot = false;
    for (ImGuiWindow* window : GImGui->Windows)
        plot = plot || std::string(window->Name).find("/AcesPlot_") != std::string::npos;
    EXPECT_TRUE(plot);
}

class GenerateGhostsBoxTest : public StagePanelsTest {
protected:
    // Panels and developer options are reset before and after each test, so the save button's
    // effect on openPanels is measured from a closed state and does not leak out.
    void SetUp() override
    {
        StagePanelsTest::SetUp();
        getAppState().openPanels.clear();
        getAppState().developerOptions = false;
    }
    void TearDown() override
    {
        getAppState().openPanels.clear();
        getAppState().developerOptions = false;
        StagePanelsTest::TearDown();
    }

    void drawBox()
    {
        ui.frameInWindow([&] {
            drawGenerateGhostsBox();
            // The last item after drawGenerateGhostsBox is taken as the whole box; its rectangle
            // locates the save button.
            box = GImGui->LastItemData.Rect;
        });
    }

    // The save button at the right end of the box's line.
    void clickSave()
    {
        drawBox();
        drawBox();
        const float frame = ImGui::GetFrameHeight();
        // Aims at the centre of a square one frame high, inset by the window padding from the
        // box's top-right corner. With frame height 20 and padding 8, that is 18 px left of Max.x
        // and 18 px below Min.y.
        const ImVec2 at(box.Max.x - ImGui::GetStyle().WindowPadding.x - 0.5f * frame,
            box.Min.y + ImGui::GetStyle().WindowPadding.y + 0.5f * frame);
        ui.click(at, [&] { drawBox(); });
    }

    ImRect box;
};

TEST_F(GenerateGhostsBoxTest, SaveButtonOpensThePresetPanelOnlyForAGroupWithGhosts)
{
    // Both groups start as copies of the current list, so their other settings match; they differ
    // only in holding one ghost or none.
    GhostGroup withGhost = project.ghosts->general->ghostsList->value;
    withGhost.clearGhosts();
    withGhost.addGhost(std::make_shared<Ghost>("One"));
    GhostGroup empty = withGhost;
    empty.clearGhosts();
    ScopedParameter<bool> generate(project.ghosts->generateGhosts, true);
    {
        ScopedParameter<GhostGroup> list(project.ghosts->general->ghostsList, empty);
        clickSave();
        EXPECT_FALSE(getAppState().openPanels[PanelSaveGhostGroupAsPreset]);
    }
    {
        ScopedParameter<GhostGroup> list(project.ghosts->general->ghostsList, withGhost);
        clickSave();
        EXPECT_TRUE(getAppState().openPanels[PanelSaveGhostGroupAsPreset]);
    }
}

TEST_F(GenerateGhostsBoxTest, SaveAllRefusesNamesThatAreNotPlainFileNamesAndSavesTheOthers)
{
    ScratchFolder scratch;
    const fs::path ghosts = scratch.path() / "presets" / "ghosts";
    const fs::path groups = scratch.path() / "presets" / "ghostGroups";
    fs::create_directories(ghosts);
    fs::create_directories(groups);
    // Both preset folders point into the scratch folder during the save and are put back straight
    // after the call, before any expectation runs.
    const fs::path savedGhosts = ghostsPresetsDirectory;
    const fs::path savedGroups = ghostGroupsPresetsDirectory;
    ghostsPresetsDirectory = ghosts;
    ghostGroupsPresetsDirectory = groups;

    GhostGroup group = project.ghosts->general->ghostsList->value;
    group.clearGhosts();
    group.setName("Mixed");
    // Joined to the ghosts folder, "../x" would resolve one level up as presets/x.json and
    // presets/x.jpg; those two paths are checked absent below.
    group.addGhost(std::make_shared<Ghost>("../x"));
    group.addGhost(std::make_shared<Ghost>("Kept"));
    ScopedParameter<GhostGroup> list(project.ghosts->general->ghostsList, group);
    clearMessages();
    saveAllGhostsAsPresets();
    ghostsPresetsDirectory = savedGhosts;
    ghostGroupsPresetsDirectory = savedGroups;

    EXPECT_TRUE(fs::exists(ghosts / "Kept.json"));
    EXPECT_TRUE(fs::exists(ghosts / "Kept.jpg"));
    EXPECT_TRUE(fs::exists(groups / "Mixed.json"));
    EXPECT_TRUE(fs::exists(groups / "Mixed.jpg"));
    EXPECT_FALSE(fs::exists(scratch.path() / "presets" / "x.json"));
    EXPECT_FALSE(fs::exists(scratch.path() / "presets" / "x.jpg"));
    // Counts every regular file anywhere under the scratch folder. There must be exactly four, the
    // json and jpg for Kept and for Mixed, so nothing was written under any other name or place.
    std::size_t written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path()))
        written += entry.is_regular_file();
    EXPECT_EQ(written, 4u);
    const auto messages = getMessages();
    // Exactly one Error message names the refused ghost.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                  [](const auto& m) { return m->getLevel() == Error && m->getText().find("../x") != std::string::npos; }),
        1);
}

TEST(PresetPictureScale, WritesAboutAQuarterMillionPixels)
{
    for (auto [w, h] : {std::pair{1920u, 1080u}, {512u, 512u}, {4096u, 1024u}}) {
        // The scale makes w·s by h·s cover about 250000 pixels, so s = sqrt(250000 / (w·h)). 1920
        // x 1080 gives s ≈ 0.347, about 667 x 375; 4096 x 1024 gives 1000 x 250.
        const float scale = presetPreviewScale(w, h);
        EXPECT_NEAR(w * scale * h * scale, 250000.0, 1.0) << w << " x " << h;
    }
}

TEST_F(StagePanelsTest, BackgroundImageSetsProjectResolutionAndItsDefault)
{
    ScratchFolder scratch;
    const fs::path picture = scratch.path() / "background.png";
    // A 96 x 64 pattern written as a PNG; the test stops if it cannot be written.
    ASSERT_TRUE(makePatternTexture(96, 64)->writeToFile(picture));
    // The background, the resolution value and its default are kept to be put back at the end,
    // since the click changes all three.
    const std::shared_ptr<TextureVK> savedBackground = getInputTextures().background;
    const auto resolution = project.projectResolution;
    const LinkedPair<int> savedValue = resolution->value;
    const LinkedPair<int> savedDefault = resolution->defaultValue;

    ScriptedFileDialog dialog;
    dialog.type(picture.string());
    ImRect button;
    auto body = [&] {
        ImGui::BeginChild("holder", ImVec2(0.0f, 200.0f));
        drawBackgroundSettings();
        ImGui::EndChild();
    };
    ui.frameInWindow(body);
    ui.frameInWindow(body);
    ImGuiWindow* box = childWindowDrawnLastFrame("Override");
    ASSERT_NE(box, nullptr);
    // Clicks 4 px inside the right edge of the Override child's content and 4 px below its first
    // line.
    ui.click(ImVec2(box->ContentRegionRect.Max.x - 4.0f, box->DC.CursorStartPos.y + 4.0f),
        [&] { ui.frameInWindow(body); });

    EXPECT_EQ(getInputTextures().background->getWidth(), 96u);
    EXPECT_EQ(resolution->value.first, 96);
    EXPECT_EQ(resolution->value.second, 64);
    // The new size is 96 x 64 with the pair unlinked, and it also becomes the default.
    EXPECT_FALSE(resolution->value.connected);
    EXPECT_EQ(resolution->defaultValue, resolution->value);

    // Restores the saved background, value and default, then clears the undo entries the click
    // left.
    getInputTextures().background = savedBackground;
    resolution->setValueUnrecorded(savedValue);
    resolution->defaultValue = savedDefault;
    undoStack.clear();
}

} // namespace
