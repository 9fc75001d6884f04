// Ghost editing on the real window: the ghosts overview (selection, drags
// between tiles and from the preset browser, the context menu, deletion, the
// output overlay), the selected ghost's tabs, the preset browser and the two
// panels that save presets. Every group edit is checked against the undo
// stack it leaves.

// ImVec2 arithmetic from imgui_internal.h.
#define IMGUI_DEFINE_MATH_OPERATORS

#include "AppTestSupport.h"

#include "app/GhostPresetsPanel.h"
#include "app/Panels.h"
#include "core/AppState.h"
#include "core/Color.h"
#include "core/Paths.h"
#include "gpu/TextureVK.h"
#include "interface/GhostPayload.h"
#include "interface/GhostPresetFiles.h"
#include "interface/GhostsOverview.h"
#include "interface/InterfaceElements.h"
#include "interface/SelectedGhostSettings.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterChange.h"
#include "parameters/ParameterManagers.h"
#include "persistence/GhostJson.h"
#include "persistence/Templates.h"
#include "pipeline/ScopedParameter.h"
#include "pipeline/TextureRegistries.h"

#include "support/InterfaceHarness.h"
#include "support/PatternTexture.h"

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using GhostList = std::vector<std::shared_ptr<Ghost>>;

namespace {

// Fixture: the ghosts A, B and C form the group, with A selected, three tile columns, a widescreen
// display ratio and composite output. The preset folders and template lists are swapped for the
// test's own, and TearDown restores them.
class GhostEditingTest : public uitest::InterfaceTest {
protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        root = apptest::makeTestRoot();
        apptest::useRoot(root);
        uitest::drainEvents();
        // The presets of the runtime root are shared with the build: saves go
        // to folders of the test's own.
        savedGhostsFolder = ghostsPresetsDirectory;
        savedGroupsFolder = ghostGroupsPresetsDirectory;
        // Saves land under the test root. The folders are created up front so that presetExists
        // and the save panels find them.
        ghostsPresetsDirectory = root / "own-presets" / "ghosts";
        ghostGroupsPresetsDirectory = root / "own-presets" / "ghostGroups";
        fs::create_directories(ghostsPresetsDirectory);
        fs::create_directories(ghostGroupsPresetsDirectory);
        savedTemplates = ghostTemplates;
        savedGroupTemplates = ghostGroupTemplates;
        // Cleared so the preset browsers show only the templates a test puts in; the saved copies
        // are restored in TearDown.
        ghostTemplates.clear();
        ghostGroupTemplates.clear();
        for (const char* name : {"A", "B", "C"})
            ghosts.push_back(std::make_shared<Ghost>(name));
        setGroup(ghosts);
        general().currentlySelectedGhost->setValueUnrecorded(0);
        guiParameterManager->ghostSelectionColumns->setValueUnrecorded(3);
        guiParameterManager->displayImageAspectRatio->setValueUnrecorded(Widescreen);
        pipelineParameterManager->outputSelection->setValueUnrecorded(OutputComposite);
        // setGroup and the selection are set unrecorded and the stacks are cleared after, so every
        // test starts with no undo or redo entries.
        undoStack.clear();
        redoStack.clear();
    }
    void TearDown() override
    {
        ghostsPresetsDirectory = savedGhostsFolder;
        ghostGroupsPresetsDirectory = savedGroupsFolder;
        ghostTemplates = savedTemplates;
        ghostGroupTemplates = savedGroupTemplates;
        AppState& state = getAppState();
        // A pending delete or save and any open panel would otherwise carry into the next test.
        state.ghostToDelete.reset();
        state.ghostToSave.reset();
        state.openPanels.clear();
        undoStack.clear();
        redoStack.clear();
        InterfaceTest::TearDown();
    }

    static PipelineParameterManager::Ghosts::General& general() { return *pipelineParameterManager->ghosts->general; }
    // A fresh group named "Test Group" holding the very shared pointers passed in, set unrecorded.
    // Because tests compare the group against ghosts by pointer, no copy may be made here.
    static void setGroup(const GhostList& list)
    {
        GhostGroup group("Test Group");
        group.ghosts = list;
        general().ghostsList->setValueUnrecorded(group);
    }
    static const GhostList& current() { return general().ghostsList->value.ghosts; }
    static int selected() { return general().currentlySelectedGhost->value; }

    // Each frame draws the overview and the selected ghost's settings inside the harness window.
    // Deletions and clamping of the selection happen during these draws.
    void draw(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            ui.frameInWindow([] {
                drawGhostsOverview();
                drawSelectedGhostSettings();
            });
    }

    // Tile geometry read back from the overview: corner(i) is column i % 3 and row i / 3, one item
    // spacing apart. For example, i = 4 gives column 1, row 1.
    struct Grid {
        ImVec2 origin;
        float w = 0.0f;
        float t = 0.0f;
        ImVec2 corner(int i) const
        {
            const ImGuiStyle& style = ImGui::GetStyle();
            return origin + ImVec2((w + style.ItemSpacing.x) * static_cast<float>(i % 3),
                (t + style.ItemSpacing.y) * static_cast<float>(i / 3));
        }
        ImVec2 centre(int i) const { return corner(i) + ImVec2(w / 2.0f, t / 2.0f); }
        // These points sit an eighth of the tile height inside the left or right edge, at mid
        // height, to hit the zones that insert before or after a tile; centre hits neither.
        ImVec2 before(int i) const { return corner(i) + ImVec2(t / 8.0f, t / 2.0f); }
        ImVec2 after(int i) const { return corner(i) + ImVec2(w - t / 8.0f, t / 2.0f); }
    };
    // The tiles as the overview lays them out with three columns.
    static Grid grid()
    {
        const ImGuiWindow* child = uitest::childWindowDrawnLastFrame("Ghosts Overview Selection");
        EXPECT_NE(child, nullptr);
        // A zero grid lets the EXPECT above report the failure instead of dereferencing null.
        if (!child)
            return {};
        const ImGuiStyle& style = ImGui::GetStyle();
        Grid g;
        g.origin = child->Pos + style.WindowPadding;
        // The child's inner width, less padding on both sides and two gaps, split three ways. If
        // that came to 300, w would be 100 and t would be 100 over the widescreen ratio, which
        // SetUp fixed.
        g.w = (child->Size.x - 2.0f * style.WindowPadding.x - 2.0f * style.ItemSpacing.x) / 3.0f;
        g.t = g.w / aspectRatioToFloat(Widescreen);
        return g;
    }

    // Presses at from, moves past the drag threshold and on to to, and lets
    // go there; during() runs in the middle of the drag.
    void drag(ImVec2 from, ImVec2 to, const std::function<void()>& drawFrame,
        const std::function<void()>& during = {})
    {
        ui.mouseMove(from);
        drawFrame();
        ui.mouseDown();
        drawFrame();
        // Moving 20 by 5 pixels from the press passes the drag threshold, so a drag source starts
        // before the pointer heads for its target.
        ui.mouseMove(from + ImVec2(20.0f, 5.0f));
        drawFrame();
        drawFrame();
        // Runs while the payload is held, so the callback can change the group or the templates
        // between the pick-up and the drop.
        if (during)
            during();
        ui.mouseMove(to);
        // Two frames over the target before the release, so the target is hovered when the mouse
        // button comes up.
        drawFrame();
        drawFrame();
        ui.mouseUp();
        drawFrame();
        drawFrame();
    }
    void dragTile(int from, ImVec2 to, const std::function<void()>& during = {})
    {
        // A frame first, so grid() reads the layout of the current group and not a stale one.
        draw();
        drag(grid().centre(from), to, [&] { draw(); }, during);
    }

    // The text a window drew in the last frame, blanks left out.
    static std::string textOf(const char* name)
    {
        const ImGuiWindow* window = uitest::windowDrawnLastFrame(name);
        // "<not drawn>" keeps failure messages readable and matches no expected text.
        return window ? uitest::drawnText(*window->DrawList) : std::string("<not drawn>");
    }
    static bool shows(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    static bool endsWith(const std::string& text, const std::string& end)
    {
        // The size check comes first, because compare with an offset past the end throws.
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }
    // Where a window drew the last glyphs of its text: its last button.
    static ImVec2 lastGlyphs(const char* window, size_t count)
    {
        const ImGuiWindow* found = uitest::windowDrawnLastFrame(window);
        if (!found)
            return ImVec2(-1.0f, -1.0f);
        const std::vector<uitest::DrawnGlyph> glyphs = uitest::drawnGlyphs(*found->DrawList);
        if (glyphs.size() < count)
            return ImVec2(-1.0f, -1.0f);
        // The union of the bounds of the last count glyphs; the text ends with the last button's
        // label. Callers pass 9 for "Overwrite" and 4 for "Save".
        ImRect bounds = glyphs[glyphs.size() - count].bounds;
        for (size_t i = glyphs.size() - count; i < glyphs.size(); ++i)
            bounds.Add(glyphs[i].bounds);
        return bounds.GetCenter();
    }
    // The centre of the n-th drawing of icon in a window or child drawn last
    // frame; (-1, -1) when there is none.
    static ImVec2 iconCentre(const std::string& window, const std::shared_ptr<TextureVK>& icon, int n = 0)
    {
        // A child window is searched first, then a top-level window of that name.
        const ImGuiWindow* found = uitest::childWindowDrawnLastFrame(window);
        if (!found)
            found = uitest::windowDrawnLastFrame(window.c_str());
        if (!found)
            return ImVec2(-1.0f, -1.0f);
        for (const uitest::DrawnShape& shape : uitest::drawnShapes(*found->DrawList)) {
            // n-- == 0 compares before decrementing, so n = 2 returns the third drawing of the
            // icon; (-1, -1) means none, which callers test by a negative x.
            if (shape.texture == icon->getImGuiTextureId() && n-- == 0)
                return shape.bounds.GetCenter();
        }
        return ImVec2(-1.0f, -1.0f);
    }

    fs::path root;
    // The test's own ordering of the shared ghosts, against which the group is compared by
    // pointer.
    GhostList ghosts;
    fs::path savedGhostsFolder;
    fs::path savedGroupsFolder;
    GhostList savedTemplates;
    std::vector<std::shared_ptr<GhostGroup>> savedGroupTemplates;
};

TEST_F(GhostEditingTest, DropZonesPutTheDraggedGhostBeforeOrAfterATile)
{
    struct Case {
        const char* what;
        int from;
        int tile;
        bool after;
        std::vector<const char*> order;
    };
    // From, target tile and side. A before its right neighbour, or B after its left neighbour,
    // leaves A, B, C as they were. A before C gives B, A, C, because A leaves slot 0.
    const Case cases[] = {
        {"A after B", 0, 1, true, {"B", "A", "C"}},
        {"C before A", 2, 0, false, {"C", "A", "B"}},
        {"A before C", 0, 2, false, {"B", "A", "C"}},
        {"A on the left of its right neighbour", 0, 1, false, {"A", "B", "C"}},
        {"B on the right of its left neighbour", 1, 0, true, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        // The group and the stack are reset in each case, so every drag starts from A, B, C with
        // no entries.
        setGroup(ghosts);
        undoStack.clear();
        draw();
        const Grid g = grid();
        dragTile(c.from, c.after ? g.after(c.tile) : g.before(c.tile));
        std::vector<std::string> order;
        for (const auto& ghost : current())
            order.push_back(ghost->getName());
        EXPECT_EQ(order, std::vector<std::string>(c.order.begin(), c.order.end())) << c.what;
        // An order that stays the same is no change.
        const bool unchanged = order == std::vector<std::string>{"A", "B", "C"};
        // A reorder that yields the same order must record nothing; any real move records exactly
        // one entry.
        EXPECT_EQ(undoStack.size(), unchanged ? 0u : 1u) << c.what;
    }
}

TEST_F(GhostEditingTest, TwoDropsInARowAreOneUndoAndADuplicationTwo)
{
    draw();
    const Grid g = grid();
    // A after B gives B, A, C; then tile 2, which now holds C, before tile 0 gives C, B, A.
    dragTile(0, g.after(1));
    dragTile(2, g.before(0));
    EXPECT_EQ(current(), (GhostList{ghosts[2], ghosts[1], ghosts[0]}));
    // Two consecutive reorders merge into one entry, and one undo brings back the original
    // pointers.
    ASSERT_EQ(undoStack.size(), 1u);
    undo();
    EXPECT_EQ(current(), ghosts);

    // Right click on B, then the first button of its menu.
    undoStack.clear();
    ui.click(g.centre(1), [&] { draw(); }, ImGuiMouseButton_Right);
    // One more frame, so the popup exists when the window list is searched.
    draw();
    const ImGuiWindow* popup = nullptr;
    // The last active popup in ImGui's window list is taken as the context menu.
    for (ImGuiWindow* window : GImGui->Windows) {
        if (window->Active && (window->Flags & ImGuiWindowFlags_Popup))
            popup = window;
    }
    ASSERT_NE(popup, nullptr);
    const float h = ImGui::GetFrameHeight();
    // Half a frame height in from the popup's padded corner is the centre of its first item, which
    // duplicates B.
    ui.click(popup->Pos + ImGui::GetStyle().WindowPadding + ImVec2(h / 2.0f, h / 2.0f), [&] { draw(); });
    ASSERT_EQ(current().size(), 4u);
    EXPECT_NE(current()[3], ghosts[1]);
    // The copy is appended as a new object with a new id and the same name, and it becomes the
    // selection.
    EXPECT_NE(current()[3]->getId(), ghosts[1]->getId());
    EXPECT_EQ(current()[3]->getName(), "B");
    EXPECT_EQ(selected(), 3);
    ASSERT_EQ(undoStack.size(), 2u);
    // The selection change is the newer entry: the first undo restores selection 0 with the copy
    // still there, and the second removes the copy.
    undo();
    EXPECT_EQ(current().size(), 4u);
    EXPECT_EQ(selected(), 0);
    undo();
    EXPECT_EQ(current(), ghosts);
}

TEST_F(GhostEditingTest, PresetDroppedAtTheFrontIsACopyAndTheSelectionKeepsItsNumber)
{
    auto preset = std::make_shared<Ghost>("Preset");
    ghostTemplates = {preset};
    // The presets panel must be open for drawGhostPresetsPanel to show its tiles.
    getAppState().openPanels[PanelGhostPresets] = true;
    general().currentlySelectedGhost->setValueUnrecorded(1);
    auto frame = [&] {
        ui.frameInWindow([] {
            drawGhostsOverview();
            drawGhostPresetsPanel();
        });
    };
    frame();
    frame();
    const ImGuiWindow* presets = uitest::childWindowDrawnLastFrame("Ghost Presets Child");
    ASSERT_NE(presets, nullptr);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The presets child's tile width, floored, with the same three-column split as grid(). The
    // start point is two spacings in from the child's corner, half a tile across, and half a
    // tile's height plus 10 pixels down.
    const float f = std::floor((presets->Size.x - 2.0f * style.WindowPadding.x - 2.0f * style.ItemSpacing.x) / 3.0f);
    const ImVec2 presetTile = presets->Pos + ImVec2(2.0f * style.ItemSpacing.x, 2.0f * style.ItemSpacing.y)
        + ImVec2(f / 2.0f, f / aspectRatioToFloat(Widescreen) / 2.0f + 10.0f);
    // frame draws both the overview and the presets panel, so the drag runs from one to the other.
    drag(presetTile, grid().before(0), frame);
    ASSERT_EQ(current().size(), 4u);
    EXPECT_NE(current()[0], preset);
    EXPECT_EQ(current()[0]->getName(), "Preset");
    // The template list keeps its one original pointer: the group received a copy, and the
    // template was not moved.
    EXPECT_EQ(ghostTemplates, GhostList{preset});
    // The index stays at 1 while the insert shifts the ghosts, so index 1 now holds A, where it
    // held B before.
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(current()[1], ghosts[0]);
}

TEST_F(GhostEditingTest, DropsOfReleasedGhostsAndWrongPayloadsChangeNothing)
{
    // A, dragged, leaves the group (as by an undo) and is released.
    draw();
    const Grid g = grid();
    // Watches A's lifetime without keeping it alive.
    std::weak_ptr<Ghost> released = ghosts[0];
    dragTile(0, g.before(0), [&] {
        setGroup({ghosts[1], ghosts[2]});
        // Dropping A from the group and from ghosts releases its last owners mid-drag, so the drop
        // refers to a ghost that no longer exists.
        ghosts.erase(ghosts.begin());
    });
    EXPECT_TRUE(released.expired());
    EXPECT_EQ(current(), (GhostList{ghosts[0], ghosts[1]}));
    // The drop found nothing to move, so nothing is recorded.
    EXPECT_TRUE(undoStack.empty());

    // A preset whose list is reloaded during its drag.
    ghostTemplates = {std::make_shared<Ghost>("Old Preset")};
    // Messages are counted from here, so only those raised by the two payload drops below are
    // compared.
    const size_t first = getMessages().size();
    struct Source {
        std::vector<char> bytes;
        const char* what;
    };
    // The id of "Old Preset", marked as coming from the templates. The templates are replaced
    // during the drag, so the id no longer matches any preset when it is dropped.
    GhostPayload payload{ghostTemplates[0]->getId(), GhostFromTemplates};
    const char* raw = reinterpret_cast<const char*>(&payload);
    const Source sources[] = {
        {std::vector<char>(raw, raw + sizeof(payload)), "a preset reloaded during the drag"},
        {std::vector<char>(raw, raw + 8), "eight bytes"},
    };
    for (const Source& source : sources) {
        ImRect button;
        auto frame = [&] {
            ui.frameInWindow([&] {
                drawGhostsOverview();
                // In the room the overview leaves below itself.
                ImGui::Button("Source", ImVec2(80.0f, 40.0f));
                button = uitest::lastItemRect();
                if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
                    // ImGuiCond_Always sets the payload again on every frame of the drag.
                    ImGui::SetDragDropPayload(ghostPayloadType, source.bytes.data(), source.bytes.size(),
                        ImGuiCond_Always);
                    ImGui::EndDragDropSource();
                }
            });
        };
        frame();
        drag(button.GetCenter(), grid().before(0), frame,
            [&] { ghostTemplates = {std::make_shared<Ghost>("New Preset")}; });
        EXPECT_EQ(current(), (GhostList{ghosts[0], ghosts[1]})) << source.what;
    }
    // Exactly one error under that title, for the short payload; the drop of the reloaded preset
    // changes nothing and adds no message with this title.
    EXPECT_EQ(apptest::messagesTitled(first, "Ghost drag and drop"),
        (std::vector<apptest::Sent>{{Error, "Ghost drag and drop", "Invalid payload size"}}));
    EXPECT_TRUE(undoStack.empty());
}

TEST_F(GhostEditingTest, SelectionBeyondTheEndIsPulledBackWithoutARecord)
{
    // Indices 3 and 7 lie past the end of three ghosts; drawing clamps both to the last index, 2,
    // without recording.
    for (int outside : {3, 7}) {
        general().currentlySelectedGhost->setValueUnrecorded(outside);
        draw();
        EXPECT_EQ(selected(), 2);
        EXPECT_TRUE(undoStack.empty());
    }
    general().currentlySelectedGhost->setValueUnrecorded(-1);
    draw();
    // -1 is left as it is, and the overview shows its no-selection text; drawnText leaves out
    // blanks, hence "NoGhostselected!".
    EXPECT_EQ(selected(), -1);
    const ImGuiWindow* child = uitest::childWindowDrawnLastFrame("Ghosts Overview Selection");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(shows(uitest::drawnText(*child->DrawList), "NoGhostselected!"));
}

TEST_F(GhostEditingTest, DeleteRemovesTheSelectedGhostWhereverTheKeyboardIs)
{
    for (const char* name : {"D", "E"})
        ghosts.push_back(std::make_shared<Ghost>(name));
    setGroup(ghosts);
    general().currentlySelectedGhost->setValueUnrecorded(1);
    draw(2);
    // The keyboard in the selected ghost's name field ("B").
    const ImGuiWindow* window = uitest::windowDrawnLastFrame(uitest::InterfaceHarness::testWindowName);
    ASSERT_NE(window, nullptr);
    const ImRect name = uitest::drawnTextBounds(*window->DrawList, "B");
    ASSERT_GT(name.GetWidth(), 0.0f);
    // Clicking one text width to the right of the drawn "B" lands in the name field, and a
    // non-zero active id shows that a widget has the keyboard.
    ui.click(name.GetCenter() + ImVec2(name.GetWidth(), 0.0f), [&] { draw(); });
    EXPECT_NE(GImGui->ActiveId, 0u);

    // Held: one ghost per key repeat, each time the one at the selection.
    ui.keyDown(SDL_SCANCODE_DELETE);
    std::vector<size_t> sizes;
    // Starting from five ghosts with index 1 selected, B, C and D go in turn while Delete is held.
    // The loop ends at two ghosts, or after 120 frames if deletion stalls.
    while (current().size() > 2 && sizes.size() < 120) {
        draw();
        sizes.push_back(current().size());
    }
    ui.keyUp(SDL_SCANCODE_DELETE);
    draw();
    EXPECT_EQ(current(), (GhostList{ghosts[0], ghosts[4]}));
    for (size_t i = 1; i < sizes.size(); ++i)
        EXPECT_LE(sizes[i - 1] - sizes[i], 1u) << "frame " << i;
    // More than three frames for three deletions: key repeat spaces them out, rather than one per
    // frame.
    EXPECT_GT(sizes.size(), 3u);
    // The three deletions are stored one after another: one record.
    ASSERT_EQ(undoStack.size(), 1u);
    undo();
    EXPECT_EQ(current(), ghosts);
}

TEST_F(GhostEditingTest, DeletingTheSelectedLastAndTheOnlyGhost)
{
    general().currentlySelectedGhost->setValueUnrecorded(2);
    draw();
    ui.pressKey(SDL_SCANCODE_DELETE, 0, [&] { draw(); });
    EXPECT_EQ(current(), (GhostList{ghosts[0], ghosts[1]}));
    // Deleting the last ghost moves the selection back to the new last index, 1.
    EXPECT_EQ(selected(), 1);
    // The selection, then the group.
    ASSERT_EQ(undoStack.size(), 2u);
    // Unlike the duplication above, the group change is the newer entry here: the first undo
    // restores the ghosts, and the second the selection.
    undo();
    EXPECT_EQ(current(), ghosts);
    undo();
    EXPECT_EQ(selected(), 2);

    setGroup({ghosts[0]});
    general().currentlySelectedGhost->setValueUnrecorded(0);
    // A ghost marked for deletion is removed during the next draw, which also clears the mark.
    getAppState().ghostToDelete = ghosts[0];
    draw();
    EXPECT_TRUE(current().empty());
    // With the group empty, the selection is left at 0.
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(getAppState().ghostToDelete, nullptr);
    draw();
    const ImGuiWindow* child = uitest::childWindowDrawnLastFrame("Ghosts Overview Selection");
    ASSERT_NE(child, nullptr);
    const std::string text = uitest::drawnText(*child->DrawList);
    EXPECT_TRUE(shows(text, "NoGhosts,addapreset!")) << text;
    // The empty overview's button opens the presets panel; its label is found with the blanks left
    // out.
    const ImRect button = uitest::drawnTextBounds(*child->DrawList, "OpenGhostPresets");
    ui.click(button.GetCenter(), [&] { draw(); });
    EXPECT_TRUE(getAppState().openPanels[PanelGhostPresets]);
    // Delete on an empty group does nothing.
    ui.pressKey(SDL_SCANCODE_DELETE, 0, [&] { draw(); });
    EXPECT_TRUE(current().empty());
}

TEST_F(GhostEditingTest, SetOutputAndStopButtonsOnTheSelectedTile)
{
    general().currentlySelectedGhost->setValueUnrecorded(1);
    draw(2);
    const InterfaceElements& icons = getInterfaceElements();
    const char* child = "Ghosts Overview Selection";
    // Only the selected tile has the set-output button.
    EXPECT_LT(iconCentre(child, icons.setOutputIcon, 1).x, 0.0f);
    EXPECT_GT(iconCentre(child, icons.visibleIcon, 2).x, 0.0f);
    ui.click(iconCentre(child, icons.setOutputIcon), [&] { draw(); });
    EXPECT_EQ(pipelineParameterManager->outputSelection->value, OutputSelectedGhost);
    draw();
    // No eyes now, and the stop button on the selected tile only.
    EXPECT_LT(iconCentre(child, icons.visibleIcon).x, 0.0f);
    EXPECT_LT(iconCentre(child, icons.statusErrorIcon, 1).x, 0.0f);
    const Grid g = grid();
    const ImVec2 stop = iconCentre(child, icons.statusErrorIcon);
    // The stop icon lies between the left corners of tiles 1 and 2, that is, on the selected tile.
    EXPECT_GT(stop.x, g.corner(1).x);
    EXPECT_LT(stop.x, g.corner(2).x);
    ui.click(stop, [&] { draw(); });
    EXPECT_EQ(pipelineParameterManager->outputSelection->value, OutputComposite);
    draw();
    // The eye of the first tile hides its ghost.
    ui.click(iconCentre(child, icons.visibleIcon), [&] { draw(); });
    EXPECT_FALSE(ghosts[0]->visibility->value);
}

TEST_F(GhostEditingTest, TabsFollowTheGhostsValues)
{
    const std::shared_ptr<Ghost> ghost = ghosts[0];
    EXPECT_EQ(availableGhostSettingsTabs(*ghost), (std::vector<GhostSettingsTab>{TabGeneral, TabAppearance, TabTransform}));
    draw();
    const InterfaceElements& icons = getInterfaceElements();
    // Counts the drawings of an icon in a child, or in the harness window when that child was not
    // drawn last frame.
    auto iconsDrawn = [](const char* child, const std::shared_ptr<TextureVK>& icon) {
        const ImGuiWindow* window = uitest::childWindowDrawnLastFrame(child);
        const ImGuiWindow* main = uitest::windowDrawnLastFrame(uitest::InterfaceHarness::testWindowName);
        const ImDrawList& list = window ? *window->DrawList : *main->DrawList;
        size_t n = 0;
        for (const uitest::DrawnShape& shape : uitest::drawnShapes(list))
            n += shape.texture == icon->getImGuiTextureId() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(iconsDrawn("GhostSettingsTabs", icons.ghostGeneralIcon), 1u);
    EXPECT_EQ(iconsDrawn("GhostSettingsTabs", icons.appearanceIcon), 1u);
    EXPECT_EQ(iconsDrawn("GhostSettingsTabs", icons.outsideMaskOnIcon), 0u);

    // Multiple brings the Multi tab and hides the Dynamic Mask switch; a
    // Dynamic Mask tab already there stays.
    EXPECT_EQ(iconsDrawn(uitest::InterfaceHarness::testWindowName, icons.dynamicMaskOffIcon), 1u);
    // Both are set unrecorded, so only the drawn icons and the tab list show the effect.
    ghost->dynamicMask->setValueUnrecorded(true);
    ghost->multiplicityType->setValueUnrecorded(Multiple);
    draw();
    EXPECT_EQ(iconsDrawn(uitest::InterfaceHarness::testWindowName, icons.dynamicMaskOffIcon)
            + iconsDrawn(uitest::InterfaceHarness::testWindowName, icons.dynamicMaskOnIcon),
        0u);
    EXPECT_EQ(availableGhostSettingsTabs(*ghost),
        (std::vector<GhostSettingsTab>{TabGeneral, TabMulti, TabDynamicMask, TabAppearance, TabTransform}));

    // The chosen tab's modifier switched off by an undo: General, recorded.
    ghost->outsideMask->setValue(true);
    // The tab is chosen while its modifier is on, so the tab is valid and is kept on the next
    // draw.
    ghost->selectedTab->setValueUnrecorded(TabOutsideMask);
    draw();
    EXPECT_EQ(ghost->selectedTab->value, TabOutsideMask);
    undoStack.clear();
    // A recorded switch-off; the next draw finds the tab unavailable and moves to General.
    ghost->outsideMask->setValue(false);
    draw();
    EXPECT_EQ(ghost->selectedTab->value, TabGeneral);
    ASSERT_EQ(undoStack.size(), 2u);
    // The tab reset is its own recorded entry, placed after the switch.
    EXPECT_EQ(undoStack.back()->getParameter(), ParameterVariant(ghost->selectedTab));

    // A click on a tab is a recorded change too, and each ghost keeps its own.
    undoStack.clear();
    draw();
    const ImGuiWindow* strip = uitest::childWindowDrawnLastFrame("GhostSettingsTabs");
    ASSERT_NE(strip, nullptr);
    // Clicks the first drawing of the appearance icon in the tab strip.
    for (const uitest::DrawnShape& shape : uitest::drawnShapes(*strip->DrawList)) {
        if (shape.texture == icons.appearanceIcon->getImGuiTextureId()) {
            ui.click(shape.bounds.GetCenter(), [&] { draw(); });
            break;
        }
    }
    EXPECT_EQ(ghost->selectedTab->value, TabAppearance);
    EXPECT_EQ(undoStack.size(), 1u);
    // The tab is a parameter of each ghost, so B stays on General.
    EXPECT_EQ(ghosts[1]->selectedTab->value, TabGeneral);

    // Every modifier on: every tab.
    for (auto* on : {&ghost->outsideMask, &ghost->insideMask, &ghost->applyBlackHoleDistortion, &ghost->centerLines,
             &ghost->polar, &ghost->applyGradient, &ghost->dispersion})
        (*on)->setValueUnrecorded(true);
    // With these seven switches on as well as the Multiple type and Dynamic Mask set earlier,
    // twelve tabs are offered.
    EXPECT_EQ(availableGhostSettingsTabs(*ghost).size(), 12u);
}

// Opens the presets panel and draws it alone in top-level frames, without the harness window.
class GhostPresetsTest : public GhostEditingTest {
protected:
    void SetUp() override
    {
        GhostEditingTest::SetUp();
        getAppState().openPanels[PanelGhostPresets] = true;
    }
    void drawPanel(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            ui.frame([] { drawGhostPresetsPanel(); });
    }
};

TEST_F(GhostPresetsTest, PresetAddedTwiceGivesTwoGhostsAndSelectsTheSecond)
{
    auto preset = std::make_shared<Ghost>("Preset");
    preset->brightness->setValueUnrecorded(0.25f);
    ghostTemplates = {preset};
    guiParameterManager->presetBrowserMode->setValueUnrecorded(SingleGhosts);
    drawPanel(2);
    const std::shared_ptr<TextureVK>& add = getInterfaceElements().addIcon;
    ui.click(iconCentre("Ghost Presets Child", add), [&] { drawPanel(); });
    ui.click(iconCentre("Ghost Presets Child", add), [&] { drawPanel(); });
    // Two clicks on one preset append two copies after the three ghosts, each with its own id and
    // the template's brightness.
    ASSERT_EQ(current().size(), 5u);
    EXPECT_NE(current()[3]->getId(), current()[4]->getId());
    EXPECT_NE(current()[3]->getId(), preset->getId());
    for (int i : {3, 4})
        EXPECT_EQ(current()[static_cast<size_t>(i)]->brightness->value, 0.25f);
    // The selection follows the last ghost added.
    EXPECT_EQ(selected(), 4);

    EXPECT_EQ(getSelectedPresetTexture(), getGhostTextureMap().getGhostTexture(preset->getId()));
    for (int outside : {1, -1}) {
        // One template means index 0 alone is valid; 1 and -1 give no texture, and ScopedParameter
        // puts the index back.
        ScopedParameter<int> index(general().currentlySelectedGhostTemplate, outside);
        EXPECT_EQ(getSelectedPresetTexture(), nullptr) << outside;
    }
}

TEST_F(GhostPresetsTest, GroupPresetsAreUsedOrAppended)
{
    GhostGroup two("Two");
    two.addGhost(std::make_shared<Ghost>("P"));
    two.addGhost(std::make_shared<Ghost>("Q"));
    saveGhostGroupToFile(two, "Two");
    saveGhostGroupToFile(GhostGroup("Empty"), "Empty");
    loadTemplates();
    ASSERT_EQ(ghostGroupTemplates.size(), 2u);
    const bool emptyFirst = ghostGroupTemplates[0]->getName() == "Empty";
    // The load order of the two groups is not assumed, so the index of "Two" is looked up by name.
    const int twoIndex = emptyFirst ? 1 : 0;
    guiParameterManager->presetBrowserMode->setValueUnrecorded(GhostGroups);
    drawPanel(2);
    const InterfaceElements& icons = getInterfaceElements();
    // n = 0 picks the j-th send icon, which uses the group; any other n picks the j-th add icon,
    // which appends it.
    auto button = [&](int j, int n) {
        return iconCentre("Ghost Group Presets Child", n == 0 ? icons.sendIcon : icons.addIcon, j);
    };

    // Used with the selection at 5: the last of its two ghosts.
    general().currentlySelectedGhost->setValueUnrecorded(5);
    ui.click(button(twoIndex, 0), [&] { drawPanel(); });
    EXPECT_EQ(current(), ghostGroupTemplates[static_cast<size_t>(twoIndex)]->ghosts);
    EXPECT_EQ(general().ghostsList->value.getName(), "Two");
    // Using a group shares the template's ghost pointers and its name, but the group in use gets
    // an id of its own.
    EXPECT_NE(general().ghostsList->value.getId(), ghostGroupTemplates[static_cast<size_t>(twoIndex)]->getId());
    // Selection 5 is clamped to the last of the two ghosts.
    EXPECT_EQ(selected(), 1);

    // The ghosts are shared: an edit reaches the template until a reload.
    current()[0]->brightness->setValue(0.75f);
    EXPECT_EQ(ghostGroupTemplates[static_cast<size_t>(twoIndex)]->ghosts[0]->brightness->value, 0.75f);
    drawPanel();
    ui.click(iconCentre("Ghost Presets", icons.reloadIcon), [&] { drawPanel(); });
    const auto reloaded = std::find_if(ghostGroupTemplates.begin(), ghostGroupTemplates.end(),
        [](const auto& group) { return group->getName() == "Two"; });
    ASSERT_NE(reloaded, ghostGroupTemplates.end());
    // The reload rebuilds the templates from the saved files, so the shared edit is gone from
    // them.
    EXPECT_NE((*reloaded)->ghosts[0]->brightness->value, 0.75f);

    // Appended: copies, one record, the selection kept.
    drawPanel(2);
    undoStack.clear();
    const GhostList used = current();
    ui.click(button(twoIndex, 1), [&] { drawPanel(); });
    ASSERT_EQ(current().size(), 4u);
    // The two ghosts in use stay first, and the appended ones are copies, not the template's
    // objects.
    EXPECT_EQ(GhostList(current().begin(), current().begin() + 2), used);
    EXPECT_NE(current()[2], ghostGroupTemplates[static_cast<size_t>(twoIndex)]->ghosts[0]);
    EXPECT_EQ(current()[3]->getName(), "Q");
    EXPECT_EQ(undoStack.size(), 1u);
    EXPECT_EQ(selected(), 1);

    // An empty preset: nothing selected but 0.
    ui.click(button(1 - twoIndex, 0), [&] { drawPanel(); });
    EXPECT_TRUE(current().empty());
    EXPECT_EQ(selected(), 0);
}

TEST_F(GhostEditingTest, SaveOrOverwriteByTheFilesPresent)
{
    struct Case {
        const char* name;
        std::vector<const char*> files;
        bool overwrite;
    };
    // A file named exactly the preset name, or that name with .json or .jpg, means overwrite. A
    // longer or shorter stem does not count, and neither does a different letter case.
    const Case cases[] = {
        {"Halo", {}, false},
        {"Halo", {"Halo.jpg"}, true},
        {"Halo", {"Halo.json"}, true},
        {"Halo", {"Halo Wide.json", "Hal.jpg"}, false},
        {"Hal", {"Hal"}, true},
        {"Halo", {"halo.json"}, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(ghostsPresetsDirectory);
        fs::create_directories(ghostsPresetsDirectory);
        for (const char* file : c.files)
            std::ofstream(ghostsPresetsDirectory / file) << "{}";
        EXPECT_EQ(presetExists(ghostsPresetsDirectory, c.name), c.overwrite) << c.name << " " << c.files.size();
    }
    // A folder that does not exist holds no preset.
    EXPECT_FALSE(presetExists(root / "no such folder", "Halo"));

    // A preset that cannot be read or looked at may still be there to be
    // replaced, so it counts; asked every frame, the check says nothing.
    fs::remove_all(ghostsPresetsDirectory);
    fs::create_directories(ghostsPresetsDirectory);
    // A link that points to itself cannot be resolved, and a 300-character name cannot be looked
    // up, yet both count as present. The message count shows that the checks stay silent.
    fs::create_symlink("Looped.json", ghostsPresetsDirectory / "Looped.json");
    const size_t quiet = getMessages().size();
    EXPECT_TRUE(presetExists(ghostsPresetsDirectory, "Looped"));
    EXPECT_TRUE(presetExists(ghostsPresetsDirectory, std::string(300, 'n')));
    EXPECT_EQ(getMessages().size(), quiet);

    // The panel shows the answer and saves both files.
    fs::remove_all(ghostsPresetsDirectory);
    fs::create_directories(ghostsPresetsDirectory);
    ghosts[0]->name->setValueUnrecorded("Halo");
    // The preview is written from this ghost's texture.
    getGhostTextureMap().getGhostTexture(ghosts[0]->getId()) = makePatternTexture(160, 90);
    AppState& state = getAppState();
    state.ghostToSave = ghosts[0];
    state.openPanels[PanelSaveGhostAsPreset] = true;
    auto frame = [] { drawSaveGhostPresetPanel(); };
    // An auto-resized window takes a few frames to fit its content.
    ui.mouseMove(ImVec2(100.0f, 100.0f));
    for (int i = 0; i < 6; ++i)
        ui.frame(frame);
    std::string text = textOf("Save Ghost as Preset");
    // No file yet, so the last button reads Save and no Overwrite appears.
    EXPECT_TRUE(endsWith(text, "Save") && !shows(text, "Overwrite")) << text;
    // Created while the panel is open; the very next frame shows Overwrite, so the check runs on
    // each frame.
    std::ofstream(ghostsPresetsDirectory / "Halo.json") << "{}";
    ui.frame(frame);
    text = textOf("Save Ghost as Preset");
    EXPECT_TRUE(endsWith(text, "Overwrite")) << text;
    // The last nine glyphs are the Overwrite button; a save closes the panel and clears the ghost
    // to save.
    ui.click(lastGlyphs("Save Ghost as Preset", 9), [&] { ui.frame(frame); });
    EXPECT_FALSE(state.openPanels[PanelSaveGhostAsPreset]);
    EXPECT_EQ(state.ghostToSave, nullptr);
    Ghost loaded("Loaded");
    Json json;
    ASSERT_TRUE(readJsonFile(ghostsPresetsDirectory, "Halo.json", json));
    EXPECT_EQ(json["Asset Type"], "Ghost");
    const std::shared_ptr<TextureVK> preview = makeTextureFromFile(ghostsPresetsDirectory / "Halo.jpg", false,
        VK_FORMAT_R8G8B8A8_UNORM);
    ASSERT_TRUE(preview);
    const double pixels = static_cast<double>(preview->getWidth()) * preview->getHeight();
    // About 250 000 pixels, within 2 500, from a 160 by 90 source, so the preview is scaled and
    // not copied at its own size.
    EXPECT_NEAR(pixels, 250000.0, 2500.0);
}

TEST_F(GhostEditingTest, PresetNamesThatAreNotPlainFileNamesWriteNothing)
{
    getGhostTextureMap().getGhostTexture(ghosts[0]->getId()) = makePatternTexture(64, 36);
    getStageOutputTextures().composite = makePatternTexture(64, 36);
    // Empty and dot names, path separators, an absolute path, a tab and a backslash. Each must
    // fail for both the ghost and the group, with each error naming the rejected text.
    const char* refused[] = {"", ".", "..", "../Escape", "a/b", "/tmp/Absolute", "Tab\tName", "Back\\slash"};
    for (const char* name : refused) {
        const size_t first = getMessages().size();
        ghosts[0]->name->setValueUnrecorded(name);
        saveGhostPreset(ghosts[0]);
        saveGhostGroupPreset(general().ghostsList->value, name);
        const auto sent = apptest::messagesSince(first);
        auto has = [&](const std::string& text) {
            return std::any_of(sent.begin(), sent.end(), [&](const auto& s) { return s.text == text; });
        };
        EXPECT_TRUE(has(std::string("Could not save ghost to file: ") + name)) << name;
        EXPECT_TRUE(has(std::string("Could not save ghost group to file: ") + name)) << name;
    }
    EXPECT_TRUE(fs::is_empty(ghostsPresetsDirectory));
    EXPECT_TRUE(fs::is_empty(ghostGroupsPresetsDirectory));
    // Nothing is written one level up, where "../Escape" would lead.
    EXPECT_FALSE(fs::exists(root / "own-presets" / "Escape.jpg"));
    EXPECT_FALSE(fs::exists(root / "own-presets" / "Escape.json"));

    // Two dots inside a name are part of it.
    ghosts[0]->name->setValueUnrecorded("Wide..Arc");
    saveGhostPreset(ghosts[0]);
    saveGhostGroupPreset(general().ghostsList->value, "Wide..Arc");
    for (const fs::path& folder : {ghostsPresetsDirectory, ghostGroupsPresetsDirectory}) {
        EXPECT_TRUE(fs::exists(folder / "Wide..Arc.json")) << folder;
        EXPECT_TRUE(fs::exists(folder / "Wide..Arc.jpg")) << folder;
    }
}

TEST_F(GhostEditingTest, GroupSavedUnderAnEmptyNameIsTheUntitledGhostGroup)
{
    getStageOutputTextures().composite = makePatternTexture(64, 36);
    AppState& state = getAppState();
    state.openPanels[PanelSaveGhostGroupAsPreset] = true;
    auto frame = [] { drawSaveGhostGroupPresetPanel(); };
    ui.mouseMove(ImVec2(100.0f, 100.0f));
    for (int i = 0; i < 6; ++i)
        ui.frame(frame);
    const ImGuiWindow* window = uitest::windowDrawnLastFrame("Save GhostGroup as Preset");
    ASSERT_NE(window, nullptr);
    // The field keeps "Preset Name" until it is emptied.
    const ImRect field = uitest::drawnTextBounds(*window->DrawList, "PresetName");
    ASSERT_GT(field.GetWidth(), 0.0f);
    ui.click(field.GetCenter(), [&] { ui.frame(frame); });
    // Ctrl+A selects the whole field and Backspace empties it.
    ui.pressKey(SDL_SCANCODE_A, ImGuiKeyModFlags_Ctrl, [&] { ui.frame(frame); });
    ui.pressKey(SDL_SCANCODE_BACKSPACE, 0, [&] { ui.frame(frame); });
    ui.frame(frame);
    EXPECT_TRUE(endsWith(textOf("Save GhostGroup as Preset"), "Save")) << textOf("Save GhostGroup as Preset");
    undoStack.clear();
    // The last four glyphs are the Save button.
    ui.click(lastGlyphs("Save GhostGroup as Preset", 4), [&] { ui.frame(frame); });
    EXPECT_FALSE(state.openPanels[PanelSaveGhostGroupAsPreset]);
    EXPECT_EQ(general().ghostsList->value.getName(), "Untitled Ghost Group");
    EXPECT_EQ(current(), ghosts);
    // The group is renamed under the untitled name with its ghosts kept, as one recorded change,
    // and both files are written.
    EXPECT_EQ(undoStack.size(), 1u);
    EXPECT_TRUE(fs::exists(ghostGroupsPresetsDirectory / "Untitled Ghost Group.json"));
    EXPECT_TRUE(fs::exists(ghostGroupsPresetsDirectory / "Untitled Ghost Group.jpg"));
}

} // namespace
