// The parameter search on the real window: which parameters match a term,
// the group tree of the hits with its counted nodes, the panel around it,
// terms at the edge of what the field takes, and an edit made in the results.

#include "AppTestSupport.h"

#include "app/ParameterSearch.h"
#include "core/AppState.h"
#include "parameters/ParameterManagers.h"

#include "support/InterfaceHarness.h"

#include <imgui_internal.h>

#include <string>

namespace {

// A small tree in which each group shows one rule of the search.
struct SearchTree {
    std::shared_ptr<ParameterManager> root = std::make_shared<ParameterManager>("Root");
    ParameterPtr<float> glowRadius = root->addParameter(makeParameter("Glow Radius", 1.0f, 0.0f, 10.0f));
    std::shared_ptr<ParameterManager> camera = root->addSubManager(std::make_shared<ParameterManager>("Camera"));
    ParameterPtr<float> cameraGlow = camera->addParameter(makeParameter("Camera Glow", 0.5f, 0.0f, 1.0f));
    ParameterPtr<float> curvature = camera->addParameter(makeParameter("Lens Curvature", 0.0f, 0.0f, 1.0f));
    ParameterPtr<bool> internal = camera->addParameter(makeParameter("Glow Internal", false, ParameterFlags::Internal));
    std::shared_ptr<ParameterManager> effects = camera->addSubManager(std::make_shared<ParameterManager>("Effects"));
    ParameterPtr<bool> shake = effects->addParameter(makeParameter("Glow Shake", false));
    ParameterPtr<float> grain = effects->addParameter(makeParameter("Grain", 0.0f, 0.0f, 1.0f));
    std::shared_ptr<ParameterManager> hidden = root->addSubManager(std::make_shared<ParameterManager>("Hidden Group"));
    ParameterPtr<bool> glowList = hidden->addParameter(makeParameter("Glow List", false, ParameterFlags::Hidden));
    std::shared_ptr<ParameterManager> dust = root->addSubManager(std::make_shared<ParameterManager>("Dust"));
    ParameterPtr<float> amount = dust->addParameter(makeParameter("Dust Amount", 0.0f, 0.0f, 1.0f));
    ParameterPtr<bool> unsearched = dust->addParameter(makeParameter("Glow Unsearched", false, ParameterFlags::NotSearched));

    SearchTree()
    {
        glowRadius->setDescription("How far the glow spreads.");
        grain->setDescription("Noise of the film stock.");
    }
};

class ParameterSearchTest : public uitest::InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        apptest::useRoot(apptest::makeTestRoot());
        uitest::drainEvents();
        undoStack.clear();
        savedTerm = searchTerm();
        // The field takes the keyboard focus the first time the panel is drawn
        // in a process, and an active field keeps its own copy of the term:
        // spent here, so that no test depends on coming first or later.
        getAppState().openPanels[PanelSearchParameters] = true;
        for (int i = 0; i < 2; ++i)
            ui.frame([] { drawSearchPanel(); });
        ImGui::ClearActiveID();
        getAppState().openPanels[PanelSearchParameters] = false;
        ui.frame([] { drawSearchPanel(); });
    }
    void TearDown() override
    {
        setSearchTerm(savedTerm);
        getAppState().openPanels[PanelSearchParameters] = false;
        undoStack.clear();
        InterfaceTest::TearDown();
    }

    // The tree's hits for term, drawn in the test window; returns what the
    // window shows (without blanks).
    std::string searchTree(const std::string& term)
    {
        ui.frameInWindow([&] { searchParameters(tree.root, term); });
        return uitest::drawnText(*uitest::windowDrawnLastFrame(uitest::InterfaceHarness::testWindowName)->DrawList);
    }

    std::string panelText()
    {
        std::string text;
        for (ImGuiWindow* window : GImGui->Windows) {
            if (window->Active && std::string(window->Name).rfind("Search Parameters", 0) == 0)
                text += uitest::drawnText(*window->DrawList);
        }
        return text;
    }

    // Clicks into the panel's text field, the first item of its window.
    void clickSearchField()
    {
        const ImGuiWindow* panel = uitest::windowDrawnLastFrame("Search Parameters");
        ASSERT_NE(panel, nullptr);
        const ImVec2 field(panel->DC.CursorStartPos.x + 10.0f, panel->DC.CursorStartPos.y + 0.5f * ImGui::GetFrameHeight());
        ui.click(field, [&] { ui.frame([] { drawSearchPanel(); }); });
    }

    SearchTree tree;
    std::string savedTerm;
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(ParameterSearchTest, MatchesByNameOrDescriptionWithoutCaseAndNeverForExcludedFlags)
{
    struct Case {
        const Parameter<float>* parameter;
        const char* term;
        bool matches;
    };
    const Case cases[] = {
        {tree.glowRadius.get(), "glow", true},
        {tree.glowRadius.get(), "GLOW", true},
        {tree.glowRadius.get(), "gLoW rAdIuS", true},
        {tree.glowRadius.get(), "spreads", true},      // in the description only
        {tree.glowRadius.get(), "x", false},
        {tree.glowRadius.get(), "r", true},            // one letter found anywhere
        {tree.curvature.get(), "r", true},
        {tree.curvature.get(), "curvature", true},
        {tree.curvature.get(), "spreads", false},      // no description: by name only
        {tree.grain.get(), "FILM", true},
        {tree.grain.get(), "grian", false},            // 4 of 5 + 5 bytes: exactly 80
        {tree.grain.get(), "grainn", true},            // 5 of 5 + 5 in the window "grain"
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchesSearch(*c.parameter, c.term), c.matches) << c.parameter->name << " / " << c.term;
    EXPECT_NEAR(partialRatio("grian", "grain"), 80.0, 1e-9);

    for (const char* term : {"glow", "Glow Internal", "Glow Unsearched", "g"}) {
        EXPECT_FALSE(matchesSearch(*tree.internal, term)) << term;
        EXPECT_FALSE(matchesSearch(*tree.unsearched, term)) << term;
    }
    // The hidden parameter matches; it is counted, only not drawn.
    EXPECT_TRUE(matchesSearch(*tree.glowList, "glow"));
}

TEST_F(ParameterSearchTest, HitsStandInTheirGroupTreeWithCountedNodes)
{
    const std::string shown = searchTree("glow");
    EXPECT_TRUE(contains(shown, "GlowRadius")) << shown;
    // Two hits in Camera at any depth (the internal one not counted), one of
    // them in the nested Effects group.
    EXPECT_TRUE(contains(shown, "Camera(2)")) << shown;
    EXPECT_TRUE(contains(shown, "CameraGlow")) << shown;
    EXPECT_TRUE(contains(shown, "Effects(1)")) << shown;
    EXPECT_TRUE(contains(shown, "GlowShake")) << shown;
    // Counted but not drawn.
    EXPECT_TRUE(contains(shown, "HiddenGroup(1)")) << shown;
    EXPECT_FALSE(contains(shown, "GlowList")) << shown;
    // No hits, no node.
    EXPECT_FALSE(contains(shown, "Dust")) << shown;
    EXPECT_FALSE(contains(shown, "LensCurvature")) << shown;
    EXPECT_FALSE(contains(shown, "GlowInternal")) << shown;
    // Hits come in item order: the root's own parameter before the groups.
    EXPECT_LT(shown.find("GlowRadius"), shown.find("Camera(2)"));
    EXPECT_EQ(searchTree("GLOW"), shown);
}

TEST_F(ParameterSearchTest, CollapsedNodeStaysClosedUntilItsCountChanges)
{
    searchTree("glow");
    const ImGuiWindow* window = uitest::windowDrawnLastFrame(uitest::InterfaceHarness::testWindowName);
    const ImVec2 node = uitest::drawnTextBounds(*window->DrawList, "Camera(2)").GetCenter();
    ui.click(node, [&] { searchTree("glow"); });
    std::string shown = searchTree("glow");
    EXPECT_TRUE(contains(shown, "Camera(2)")) << shown;
    EXPECT_FALSE(contains(shown, "CameraGlow")) << shown;
    EXPECT_FALSE(contains(shown, "GlowShake")) << shown;

    // "camera" finds one parameter in Camera: a node of a new label, opened.
    shown = searchTree("camera");
    EXPECT_TRUE(contains(shown, "Camera(1)")) << shown;
    EXPECT_TRUE(contains(shown, "CameraGlow")) << shown;
}

TEST_F(ParameterSearchTest, EditInTheResultsIsTheParametersOwnAndCanBeUndone)
{
    ImRect toggle;
    const auto draw = [&] {
        ui.frameInWindow([&] {
            searchParameters(tree.root, "shake");
            toggle = uitest::lastItemRect();
        });
    };
    draw();
    draw();
    ASSERT_FALSE(tree.shake->value);
    ui.click(ImVec2(toggle.Min.x + 0.5f * ImGui::GetFrameHeight(), toggle.GetCenter().y), draw);
    EXPECT_TRUE(tree.shake->value);
    ASSERT_EQ(undoStack.size(), 1u);
    undo();
    EXPECT_FALSE(tree.shake->value);
}

TEST_F(ParameterSearchTest, PanelShowsTheHintForAnEmptyTermAndBothCataloguesForAnother)
{
    getAppState().openPanels[PanelSearchParameters] = true;
    setSearchTerm("");
    for (int i = 0; i < 3; ++i)
        ui.frame([] { drawSearchPanel(); });
    std::string shown = panelText();
    EXPECT_TRUE(contains(shown, "Enterasearchtermtofindparameters")) << shown;
    EXPECT_FALSE(contains(shown, "ProjectParameters")) << shown;

    // A term with few hits, so that both parts fit in the panel.
    clickSearchField();
    ui.typeText("vertical mode");
    ui.frame([] { drawSearchPanel(); });
    ui.frame([] { drawSearchPanel(); });
    EXPECT_EQ(searchTerm(), "vertical mode");
    shown = panelText();
    EXPECT_TRUE(contains(shown, "ProjectParameters")) << shown;
    EXPECT_TRUE(contains(shown, "InterfaceParameters")) << shown;
    EXPECT_TRUE(contains(shown, "VerticalMode")) << shown;
    EXPECT_FALSE(contains(shown, "Enterasearchterm")) << shown;

    // The close button clears the panel's flag; the term stays for the run.
    getAppState().openPanels[PanelSearchParameters] = false;
    ui.frame([] { drawSearchPanel(); });
    EXPECT_EQ(uitest::windowDrawnLastFrame("Search Parameters"), nullptr);
    EXPECT_EQ(searchTerm(), "vertical mode");
}

TEST_F(ParameterSearchTest, OddTermsAreSearchedAsTheyStandAndAFullFieldIsReported)
{
    getAppState().openPanels[PanelSearchParameters] = true;
    const size_t first = getMessages().size();
    // Bytes that are no ASCII letters are compared as they are; a term of
    // spaces matches texts with as many spaces in a row.
    struct Case {
        std::string term;
        bool anyMatch;
    };
    const Case cases[] = {
        {"\xC3\x84\xC3\x96\xFF\xFE", false},
        {"    ", false},
        {std::string(255, 'q'), false},
        {std::string(254, 'g') + "l", false},
    };
    for (const Case& c : cases) {
        setSearchTerm(c.term);
        int hits = 0;
        for (const auto& manager : {std::shared_ptr<ParameterManager>(pipelineParameterManager),
                 std::shared_ptr<ParameterManager>(guiParameterManager)})
            for (const ParameterVariant& parameter : manager->collectParameters())
                countMatches(searchTerm(), parameter, hits);
        EXPECT_EQ(hits > 0, c.anyMatch) << c.term.size();
        ui.frame([] { drawSearchPanel(); });
        ui.frame([] { drawSearchPanel(); });
        EXPECT_NE(uitest::windowDrawnLastFrame("Search Parameters"), nullptr);
    }
    EXPECT_TRUE(apptest::messagesSince(first).empty());

    // Typing past the 255 bytes the field holds: said once, the term kept.
    setSearchTerm(std::string(250, 'q'));
    ui.frame([] { drawSearchPanel(); });
    clickSearchField();
    ui.typeText("0123456789");
    ui.frame([] { drawSearchPanel(); });
    ui.typeText("abc");
    ui.frame([] { drawSearchPanel(); });
    ui.frame([] { drawSearchPanel(); });
    const std::string kept = searchTerm();
    EXPECT_EQ(kept.size(), 255u);
    EXPECT_TRUE(contains(kept, "01234")) << kept;
    EXPECT_FALSE(contains(kept, "5")) << kept;
    const auto reported = apptest::messagesTitled(first, "Search Parameters");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].level, Warning);
}

} // namespace
