// The menu bar on the real window: its menus and developer items, the
// greyed "Undo", the status icon with its tooltips, the buttons and the
// preferences icon, the shortcut table; the panel pass with its order, its
// closed panels and a close button; the undo/redo toast and the
// file-operation notice on the test clock.

#include "AppTestSupport.h"

#include "app/MenuBar.h"
#include "app/PanelDispatcher.h"
#include "app/Panels.h"
#include "app/ProjectFiles.h"
#include "core/AppState.h"
#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "interface/FileDialog.h"
#include "interface/InterfaceElements.h"
#include "parameters/ParameterChange.h"
#include "parameters/ParameterManagers.h"

#include "support/InterfaceHarness.h"

#include <imgui_internal.h>

#include <cmath>
#include <string>

namespace {

using uitest::InterfaceHarness;

// Tests drive the menu bar and the panel pass one ImGui frame at a time through the interface
// harness, then check what was drawn: text bounds, textured shapes, window sizes and begin order.
// SetUp saves the app state's open panels, project folder and project name, then clears them along
// with both undo stacks and the message list. TearDown puts the saved fields back, so each test
// starts from an untitled project with no panels open. Positions are read only after two frames
// have been drawn, because a size or layout set during one frame takes effect in the next.
// PanelPassTest keeps this setup but draws the panels instead of the bar, and moves the test clock
// on to time the toast and the file notice.
class MenuBarTest : public uitest::InterfaceTest {
protected:
    // The base SetUp runs first so the harness exists. The saved copies are taken before the
    // clears below, because TearDown restores from them.
    void SetUp() override
    {
        InterfaceTest::SetUp();
        root = apptest::makeTestRoot();
        apptest::useRoot(root);
        uitest::drainEvents();
        AppState& state = getAppState();
        saved.openPanels = state.openPanels;
        saved.projectDirectory = state.projectDirectory;
        saved.projectName = state.projectName;
        state.openPanels.clear();
        // Developer items stay hidden until a test sets this flag; the flag stands in for holding
        // Ctrl and Alt.
        state.developerOptions = false;
        state.projectDirectory.clear();
        // No project folder is set, so a plain save has nowhere to write and asks through the file
        // dialog, as the layout test expects.
        state.projectName = "Untitled.json";
        undoStack.clear();
        redoStack.clear();
        lastUndoRedoChange.reset();
        clearMessages();
        // Info shows the OK status icon, so every test starts from that icon.
        setHighestMessageLevel(Info);
    }
    // Besides restoring the saved fields, this clears the flags tests set along the way: observer
    // mode from Ctrl+Shift+U and the darkening from an open menu.
    void TearDown() override
    {
        AppState& state = getAppState();
        state.openPanels = saved.openPanels;
        state.projectDirectory = saved.projectDirectory;
        state.projectName = saved.projectName;
        state.developerOptions = false;
        state.observerMode = false;
        state.darkenMainWindow = false;
        apptest::clearOverrideNames();
        undoStack.clear();
        redoStack.clear();
        lastUndoRedoChange.reset();
        clearMessages();
        setHighestMessageLevel(Info);
        InterfaceTest::TearDown();
    }

    // One frame of the menu bar in the harness window, the darkening cleared
    // first as the main window does.
    void bar()
    {
        ui.frameInWindow(
            [] {
                // The flag is cleared before each draw, so after a frame it is true only if a menu
                // was open during that frame; the first test relies on this to see it go false
                // after Escape.
                getAppState().darkenMainWindow = false;
                drawMenuBar();
            },
            ImGuiWindowFlags_MenuBar);
    }

    // This is the harness's own window, which carries the menu bar; it is null if that window was
    // not drawn in the last frame.
    static ImGuiWindow* barWindow() { return uitest::windowDrawnLastFrame(InterfaceHarness::testWindowName); }

    // The harness's drawn text has no blanks, so callers pass names such as "RenderingDevices". If
    // the window is null or the text is not drawn, the rectangle is empty: the expectation fails
    // without stopping the test, and the click lands at the empty rectangle's centre.
    static ImVec2 textCentre(ImGuiWindow* window, const std::string& text)
    {
        const ImRect bounds = window ? uitest::drawnTextBounds(*window->DrawList, text) : ImRect();
        EXPECT_GT(bounds.GetWidth(), 0.0f) << "\"" << text << "\" is not shown";
        return bounds.GetCenter();
    }

    // Where the bar shows the icon; an empty rectangle when it does not.
    static ImRect iconRect(const std::shared_ptr<TextureVK>& icon)
    {
        // This returns the first drawn shape that uses the icon's texture. It dereferences
        // barWindow() without a null check, so the bar must have been drawn in the last frame.
        for (const uitest::DrawnShape& shape : uitest::drawnShapes(*barWindow()->DrawList)) {
            if (shape.texture == icon->getImGuiTextureId())
                return shape.bounds;
        }
        // A zero-width result means "not shown"; tests assert on the width before clicking the
        // centre.
        return ImRect();
    }

    static std::string textOf(const char* window)
    {
        ImGuiWindow* drawn = uitest::windowDrawnLastFrame(window);
        // A window that was not drawn gives a readable marker string instead of a null
        // dereference, so a failed comparison shows what went wrong.
        return drawn ? uitest::drawnText(*drawn->DrawList) : "<not drawn>";
    }

    // The expected texts are passed through this so they match the harness's drawn text, which has
    // no blanks.
    static std::string withoutBlanks(std::string text)
    {
        std::erase(text, ' ');
        return text;
    }

    // Opens a menu of the bar and returns the text of its window.
    std::string openMenu(const char* menu)
    {
        // The first two frames settle the layout, so the click aims at the menu title where it
        // really is. The frame after the click draws the popup, whose window ImGui names
        // "##Menu_00" for the first menu level.
        bar();
        bar();
        ui.click(textCentre(barWindow(), menu), [this] { bar(); });
        bar();
        return textOf("##Menu_00");
    }

    void closeMenus()
    {
        // Escape closes the open popup; the extra frame lets the bar draw without it.
        ui.pressKey(SDL_SCANCODE_ESCAPE, 0, [this] { bar(); });
        bar();
    }

    // Three recorded changes of three project switches.
    static void threeChanges()
    {
        // Each setter gets the negation of the current value, so each call is a real change and
        // pushes one entry: three on the undo stack. After two undo() calls, that leaves 1 to undo
        // and 2 to redo.
        PipelineParameterManager& project = *pipelineParameterManager;
        project.advancedDeflicker->setValue(!project.advancedDeflicker->value);
        project.preventTiling->setValue(!project.preventTiling->value);
        project.composite->combineWithBackground->setValue(!project.composite->combineWithBackground->value);
    }

    // This is the temporary folder made in SetUp; the save test writes its project under root /
    // "output".
    std::filesystem::path root;
    // These are the values SetUp overwrites and TearDown puts back, so a test cannot leave its
    // panels or project name behind.
    struct {
        std::unordered_map<int, bool> openPanels;
        std::filesystem::path projectDirectory;
        std::string projectName;
    } saved;
};

TEST_F(MenuBarTest, MenusListTheirItemsAndDeveloperItemsNeedCtrlAlt)
{
    const std::string info = openMenu("Info");
    // Opening a menu darkens the main window; bar() clears the flag before each draw, so it is
    // true only while the menu is drawn.
    EXPECT_TRUE(getAppState().darkenMainWindow) << "an open menu darkens the main window";
    for (const char* item : {"About", "RenderingDevices", "Messages"})
        EXPECT_NE(info.find(item), std::string::npos) << item;
    for (const char* item : {"FullStatistics", "TextureInspector", "Profiler"})
        EXPECT_EQ(info.find(item), std::string::npos) << item;

    // Holding Ctrl and Alt while the menu is open makes them appear.
    getAppState().developerOptions = true;
    // Two frames pass before reading the popup, so the newly shown developer items are laid out.
    bar();
    bar();
    const std::string developer = textOf("##Menu_00");
    for (const char* item : {"About", "RenderingDevices", "Messages", "FullStatistics", "TextureInspector", "Profiler"})
        EXPECT_NE(developer.find(item), std::string::npos) << item;

    // A panel item flips its panel's flag and shows its check mark.
    ui.click(textCentre(uitest::windowDrawnLastFrame("##Menu_00"), "TextureInspector"), [this] { bar(); });
    EXPECT_TRUE(getAppState().openPanels[PanelTextureInspector]);
    closeMenus();
    EXPECT_FALSE(getAppState().darkenMainWindow);

    getAppState().developerOptions = false;
    const std::string edit = openMenu("Edit");
    // Without developer options, the Edit menu leaves out the Parameter Changes item.
    EXPECT_EQ(withoutBlanks(edit).find("ParameterChanges"), std::string::npos);
    for (const char* item : {"Undo", "CTRL+Z", "Redo", "CTRL+SHIFT+Z", "Preferences"})
        EXPECT_NE(edit.find(item), std::string::npos) << item;
    closeMenus();
    const std::string project = openMenu("Project");
    for (const char* item : {"Save", "CTRL+S", "SaveAs", "CTRL+Alt+S", "Open", "CTRL+O"})
        EXPECT_NE(project.find(item), std::string::npos) << item;
}

TEST_F(MenuBarTest, UndoIsGreyedWhileItsStackIsEmpty)
{
    // A disabled item is drawn at the style's disabled alpha.
    auto undoColoured = [](float alpha) {
        ImGuiWindow* menu = uitest::windowDrawnLastFrame("##Menu_00");
        const ImRect undo = uitest::drawnTextBounds(*menu->DrawList, "Undo");
        const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text, alpha);
        for (const uitest::DrawnShape& shape : uitest::shapesOfColour(*menu->DrawList, colour)) {
            if (undo.Contains(shape.bounds.GetCenter()))
                return true;
        }
        return false;
    };
    openMenu("Edit");
    EXPECT_TRUE(undoColoured(ImGui::GetStyle().DisabledAlpha));
    // Clicking the greyed item does nothing.
    ui.click(textCentre(uitest::windowDrawnLastFrame("##Menu_00"), "Undo"), [this] { bar(); });
    // With nothing to undo, the click moves nothing to the redo stack.
    EXPECT_TRUE(redoStack.empty());
    closeMenus();

    // One recorded change enables Undo, which is drawn at full alpha. Clicking it moves that
    // change: the undo stack goes from 1 entry to 0 and the redo stack from 0 to 1.
    pipelineParameterManager->advancedDeflicker->setValue(!pipelineParameterManager->advancedDeflicker->value);
    openMenu("Edit");
    EXPECT_TRUE(undoColoured(1.0f));
    ui.click(textCentre(uitest::windowDrawnLastFrame("##Menu_00"), "Undo"), [this] { bar(); });
    EXPECT_TRUE(undoStack.empty());
    EXPECT_EQ(redoStack.size(), 1u);
}

TEST_F(MenuBarTest, StatusIconFollowsTheHighestLevelWithItsTooltip)
{
    const InterfaceElements& icons = getInterfaceElements();
    struct Case {
        int level;
        std::shared_ptr<TextureVK> icon;
        const char* tooltip;
    };
    // Levels pair up, from a plain level to its popup form: both Info and Success give the OK
    // icon, both warnings give the warning icon, and both errors give the error icon.
    const Case cases[] = {
        {Info, icons.statusOkIcon, "The program appears to work fine."},
        {Success, icons.statusOkIcon, "The program appears to work fine."},
        {Warning, icons.statusWarningIcon, "There might be a problem with the program, click to see the messages!"},
        {WarningPopup, icons.statusWarningIcon, "There might be a problem with the program, click to see the messages!"},
        {Error, icons.statusErrorIcon, "An error happened, click to see the messages!"},
        {ErrorPopup, icons.statusErrorIcon, "An error happened, click to see the messages!"},
    };
    bar();
    bar();
    for (const Case& c : cases) {
        // Setting the level directly skips sending a message, so each case shows only that level's
        // icon.
        setHighestMessageLevel(c.level);
        bar();
        const ImRect icon = iconRect(c.icon);
        ASSERT_GT(icon.GetWidth(), 0.0f) << "level " << c.level;
        ui.mouseMove(icon.GetCenter());
        // Two frames after the mouse moves let the tooltip window "##Tooltip_00" appear before its
        // text is read.
        bar();
        bar();
        EXPECT_EQ(textOf("##Tooltip_00"), withoutBlanks(c.tooltip)) << "level " << c.level;
    }

    // A stored warning turns the icon; a later Info does not turn it back,
    // and Ctrl+Shift+M empties the list but leaves the icon.
    setHighestMessageLevel(Info);
    // A text of its own: a popup's box opens once per text and process, and
    // the Messages panel's test counts the boxes of the dummy reports.
    sendMessage(WarningPopup, "Stored Warning", "A warning kept in the list.");
    sendMessage(Info, "Test", "Test message");
    ui.pressKey(SDL_SCANCODE_M, ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Shift, [this] { bar(); });
    EXPECT_EQ(messageCount(), 0u);
    // The highest level is kept: a later Info does not lower WarningPopup, and Ctrl+Shift+M
    // empties the list without resetting the level, so the warning icon is still drawn.
    EXPECT_EQ(getHighestMessageLevel(), WarningPopup);
    EXPECT_GT(iconRect(icons.statusWarningIcon).GetWidth(), 0.0f);

    // A click on the icon opens the Messages panel.
    ui.click(iconRect(icons.statusWarningIcon).GetCenter(), [this] { bar(); });
    EXPECT_TRUE(getAppState().openPanels[PanelMessages]);
}

TEST_F(MenuBarTest, ButtonsOpenTheirPanelsAndTheDeflickerButtonIsRecorded)
{
    AppState& state = getAppState();
    bar();
    bar();
    // This is cleared first, so the check below sees a request made by the GhostPresets click
    // alone.
    state.renderRequested = false;
    ui.click(textCentre(barWindow(), "GhostPresets"), [this] { bar(); });
    EXPECT_TRUE(state.openPanels[PanelGhostPresets]);
    EXPECT_TRUE(state.renderRequested) << "a render is requested although no parameter changed";

    // This is set beforehand so the test can see that opening Feedback resets it.
    state.feedbackSent = true;
    ui.click(textCentre(barWindow(), "Feedback"), [this] { bar(); });
    EXPECT_TRUE(state.openPanels[PanelFeedback]);
    EXPECT_FALSE(state.feedbackSent);

    ui.click(iconRect(getInterfaceElements().magnifierOnIcon).GetCenter(), [this] { bar(); });
    EXPECT_TRUE(state.openPanels[PanelSearchParameters]);
    ui.click(iconRect(getInterfaceElements().preferencesIcon).GetCenter(), [this] { bar(); });
    EXPECT_TRUE(state.openPanels[PanelPreferences]);

    const bool deflicker = pipelineParameterManager->advancedDeflicker->value;
    // The deflicker button goes through the recorded setter: the value flips and exactly one entry
    // is pushed onto the empty undo stack.
    ui.click(textCentre(barWindow(), "AdvancedDeflicker"), [this] { bar(); });
    EXPECT_NE(pipelineParameterManager->advancedDeflicker->value, deflicker);
    EXPECT_EQ(undoStack.size(), 1u);

    // The resolution icon opens the popup with "Project Resolution".
    ui.click(iconRect(getInterfaceElements().resolutionIcon).GetCenter(), [this] { bar(); });
    bar();
    std::string popups;
    // The popup has no fixed name here, so the text of every popup window active in the last frame
    // is gathered and searched for the heading.
    for (ImGuiWindow* window : GImGui->Windows) {
        if ((window->Flags & ImGuiWindowFlags_Popup) && window->WasActive)
            popups += uitest::drawnText(*window->DrawList);
    }
    EXPECT_NE(popups.find("ProjectResolution"), std::string::npos) << popups;
}

TEST_F(MenuBarTest, PreferencesIconSitsAtTheRightEndAndLeavesAFullRow)
{
    bar();
    bar();
    const ImRect wide = iconRect(getInterfaceElements().preferencesIcon);
    ASSERT_GT(wide.GetWidth(), 0.0f);
    // The icon's right edge may sit at most the window padding plus 2 pixels inside the bar
    // window's right edge.
    EXPECT_NEAR(wide.Max.x, barWindow()->Pos.x + barWindow()->Size.x, ImGui::GetStyle().WindowPadding.x + 2.0f);
    // The centred group stays left of it.
    const ImRect deflicker = uitest::drawnTextBounds(*barWindow()->DrawList, "AdvancedDeflicker");
    EXPECT_LT(deflicker.Max.x, wide.Min.x);

    // At 560 pixels wide, the centred group fills the row, so the preferences icon is left out and
    // its textured shape cannot be found.
    ui.resizeWindow(560, 400);
    bar();
    bar();
    EXPECT_EQ(iconRect(getInterfaceElements().preferencesIcon).GetWidth(), 0.0f)
        << "a full row has no room for the icon";
}

TEST_F(MenuBarTest, ShortcutTableUndoesAndRedoesOnce)
{
    struct Case {
        const char* keys;
        SDL_Scancode key;
        int modifiers;
        size_t undo;
        size_t redo;
    };
    // Each starts from one change to undo and two to redo.
    const Case cases[] = {
        {"Ctrl+Z", SDL_SCANCODE_Z, ImGuiKeyModFlags_Ctrl, 0, 3},
        {"Ctrl+Shift+Z", SDL_SCANCODE_Z, ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Shift, 2, 1},
        {"Ctrl+Y", SDL_SCANCODE_Y, ImGuiKeyModFlags_Ctrl, 2, 1},
        {"Ctrl+Shift+Y", SDL_SCANCODE_Y, ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Shift, 1, 2},
        {"Z alone", SDL_SCANCODE_Z, 0, 1, 2},
        {"Alt+Y", SDL_SCANCODE_Y, ImGuiKeyModFlags_Alt, 1, 2},
    };
    bar();
    for (const Case& c : cases) {
        // The stacks are rebuilt for every case, so a case cannot see the result of the one before
        // it.
        undoStack.clear();
        redoStack.clear();
        threeChanges();
        undo();
        undo();
        ui.pressKey(c.key, c.modifiers, [this] { bar(); });
        EXPECT_EQ(undoStack.size(), c.undo) << c.keys;
        EXPECT_EQ(redoStack.size(), c.redo) << c.keys;
    }
}

// The shortcuts follow the letters the keyboard prints, wherever its layout
// puts them: the German layout swaps Y and Z; the French one has A and Q
// swapped, Z where a US keyboard has W, W where it has Z and M where it has
// the semicolon.
TEST_F(MenuBarTest, ShortcutsFollowTheLettersTheLayoutPrints)
{
    struct Case {
        const char* keys;
        SDL_Scancode place;
        SDL_Keycode printed;
        int modifiers;
        size_t undo;
        size_t redo;
        bool deflickerSwitched;
        bool messagesCleared;
    };
    constexpr int ctrl = ImGuiKeyModFlags_Ctrl;
    constexpr int ctrlShift = ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Shift;
    // Each starts from one change to undo, two to redo (none of them of
    // "Advanced Deflicker") and one message.
    const Case cases[] = {
        {"German Ctrl+Z", SDL_SCANCODE_Y, SDLK_z, ctrl, 0, 3, false, false},
        {"German Ctrl+Y", SDL_SCANCODE_Z, SDLK_y, ctrl, 2, 1, false, false},
        {"German Ctrl+Shift+Z", SDL_SCANCODE_Y, SDLK_z, ctrlShift, 2, 1, false, false},
        {"German Ctrl+Shift+Y", SDL_SCANCODE_Z, SDLK_y, ctrlShift, 1, 2, false, false},
        {"French Ctrl+Z", SDL_SCANCODE_W, SDLK_z, ctrl, 0, 3, false, false},
        {"French Ctrl+W", SDL_SCANCODE_Z, SDLK_w, ctrl, 1, 2, false, false},
        {"French Ctrl+Y", SDL_SCANCODE_Y, SDLK_y, ctrl, 2, 1, false, false},
        {"French Ctrl+Shift+A", SDL_SCANCODE_Q, SDLK_a, ctrlShift, 2, 0, true, false},
        {"French Ctrl+Shift+Q", SDL_SCANCODE_A, SDLK_q, ctrlShift, 1, 2, false, false},
        {"French Ctrl+Shift+M", SDL_SCANCODE_SEMICOLON, SDLK_m, ctrlShift, 1, 2, false, true},
        {"French Ctrl+Shift+comma", SDL_SCANCODE_M, SDLK_COMMA, ctrlShift, 1, 2, false, false},
    };
    bar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        undoStack.clear();
        redoStack.clear();
        PipelineParameterManager& project = *pipelineParameterManager;
        // These three changes replace threeChanges(), which includes the deflicker switch, so only
        // a Ctrl+Shift+A press can change deflicker.
        project.preventTiling->setValue(!project.preventTiling->value);
        project.composite->combineWithBackground->setValue(!project.composite->combineWithBackground->value);
        project.flareGeneration->overrideFlare->setValue(!project.flareGeneration->overrideFlare->value);
        undo();
        undo();
        // Each case starts with exactly one message, so a clear shows up as a count of zero.
        clearMessages();
        sendMessage(Info, "Test", "Test message");
        const bool deflicker = pipelineParameterManager->advancedDeflicker->value;
        // This overload of pressKey passes both the place and the printed keycode.
        ui.pressKey(c.place, c.printed, c.modifiers, [this] { bar(); });
        EXPECT_EQ(undoStack.size(), c.undo);
        EXPECT_EQ(redoStack.size(), c.redo);
        EXPECT_EQ(pipelineParameterManager->advancedDeflicker->value != deflicker, c.deflickerSwitched);
        EXPECT_EQ(messageCount() == 0, c.messagesCleared);
    }
}

// On a layout without Latin letters the shortcuts take the keys where a US
// keyboard has their letters, also right after a switch from a layout that
// has them elsewhere.
TEST_F(MenuBarTest, ShortcutsWithoutLatinLettersTakeTheUsPlaces)
{
    using uitest::germanLayout;
    using uitest::greekLayout;
    using uitest::russianLayout;
    struct Case {
        const char* keys;
        std::vector<const uitest::KeyboardLayout*> layouts;
        SDL_Scancode place;
        size_t undo;
        size_t redo;
        bool saved;
    };
    // Each starts from one change to undo and two to redo, and no project
    // folder: a save asks where to save.
    const Case cases[] = {
        {"Russian Ctrl+S", {&russianLayout}, SDL_SCANCODE_S, 1, 2, true},
        {"Russian Ctrl+Z", {&russianLayout}, SDL_SCANCODE_Z, 0, 3, false},
        {"Russian Ctrl+Y", {&russianLayout}, SDL_SCANCODE_Y, 2, 1, false},
        {"Greek Ctrl+S", {&greekLayout}, SDL_SCANCODE_S, 1, 2, true},
        {"Greek Ctrl+Z", {&greekLayout}, SDL_SCANCODE_Z, 0, 3, false},
        {"German Ctrl+Z", {&germanLayout}, SDL_SCANCODE_Y, 0, 3, false},
        {"German, then Russian Ctrl+Z", {&germanLayout, &russianLayout}, SDL_SCANCODE_Z, 0, 3, false},
        {"German, then Russian Ctrl+Y", {&germanLayout, &russianLayout}, SDL_SCANCODE_Y, 2, 1, false},
    };
    ScriptedFileDialog dialog;
    bar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Requests are cleared on each pass, so the count checks only the dialog this case asked
        // for.
        dialog.requests.clear();
        undoStack.clear();
        redoStack.clear();
        threeChanges();
        undo();
        undo();
        for (const uitest::KeyboardLayout* layout : c.layouts) {
            // One frame is drawn after each layout switch, so the bar sees every layout in turn
            // before the press.
            ui.input().keymap().use(*layout);
            bar();
        }
        ui.pressKey(c.place, ImGuiKeyModFlags_Ctrl, [this] { bar(); });
        EXPECT_EQ(undoStack.size(), c.undo);
        EXPECT_EQ(redoStack.size(), c.redo);
        EXPECT_EQ(dialog.requests.size(), c.saved ? 1u : 0u);
        // The mode is read only when a request exists, so a missing request fails only on the
        // count above and does not index an empty list.
        if (c.saved && !dialog.requests.empty()) {
            EXPECT_EQ(dialog.requests[0].mode, FileDialogMode::Save);
        }
    }
}

TEST_F(MenuBarTest, ShortcutsSendTheirLinesAndRunTheirActions)
{
    AppState& state = getAppState();
    bar();
    size_t first = messageCount();
    // Ctrl+G sends exactly one Info line: "Test" with the text "Test message".
    ui.pressKey(SDL_SCANCODE_G, ImGuiKeyModFlags_Ctrl, [this] { bar(); });
    EXPECT_EQ(apptest::messagesSince(first), (std::vector<apptest::Sent>{{Info, "Test", "Test message"}}));

    // Save with a project folder saves at once; Save As asks, and a cancel
    // saves nothing.
    ScriptedFileDialog dialog;
    // Two cancels are queued for the two dialogs this test opens: Save As and Open.
    dialog.cancel();
    dialog.cancel();
    state.projectDirectory = root / "output";
    state.projectName = "Shortcut.json";
    first = messageCount();
    ui.pressKey(SDL_SCANCODE_S, ImGuiKeyModFlags_Ctrl, [this] { bar(); });
    // With a project folder set, Ctrl+S sends its own "Save" line and saves at once, and the save
    // reports "Project saved." without asking through the dialog.
    EXPECT_EQ(apptest::messagesTitled(first, "Save"),
        (std::vector<apptest::Sent>{{Info, "Save", "Save shortcut pressed"}}));
    EXPECT_EQ(apptest::messagesTitled(first, "Saving Project"),
        (std::vector<apptest::Sent>{{Info, "Saving Project", "Project saved."}}));
    EXPECT_TRUE(dialog.requests.empty());

    // The file written by the save is removed first, so its absence afterwards shows that the
    // cancelled Save As wrote nothing.
    std::filesystem::remove(root / "output" / "Shortcut.json");
    first = messageCount();
    ui.pressKey(SDL_SCANCODE_S, ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Alt, [this] { bar(); });
    EXPECT_EQ(apptest::messagesSince(first),
        (std::vector<apptest::Sent>{{Info, "Save As", "Save As shortcut pressed"}}));
    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].mode, FileDialogMode::Save);
    EXPECT_FALSE(std::filesystem::exists(root / "output" / "Shortcut.json"));

    // The Open request is the second one queued, after Save As, and it takes the second cancel.
    ui.pressKey(SDL_SCANCODE_O, ImGuiKeyModFlags_Ctrl, [this] { bar(); });
    ASSERT_EQ(dialog.requests.size(), 2u);
    EXPECT_EQ(dialog.requests[1].mode, FileDialogMode::Open);

    ui.pressKey(SDL_SCANCODE_U, ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Shift, [this] { bar(); });
    EXPECT_TRUE(state.observerMode);
    // Reset here so the Ctrl+Shift+A press below runs outside observer mode.
    state.observerMode = false;

    const bool deflicker = pipelineParameterManager->advancedDeflicker->value;
    const size_t changes = undoStack.size();
    ui.pressKey(SDL_SCANCODE_A, ImGuiKeyModFlags_Ctrl | ImGuiKeyModFlags_Shift, [this] { bar(); });
    EXPECT_NE(pipelineParameterManager->advancedDeflicker->value, deflicker);
    // The switch adds one entry on top of whatever the save and open steps left on the stack.
    EXPECT_EQ(undoStack.size(), changes + 1) << "the switch goes through the recorded setter";
}

class PanelPassTest : public MenuBarTest {
protected:
    // A plain frame with no menu bar flag, in which drawPanels submits every panel window and
    // overlay.
    void panels() { ui.frame([] { drawPanels(); }); }
};

TEST_F(PanelPassTest, PanelsStartClosedInsertingTheirFlagAndACloseButtonClearsIt)
{
    AppState& state = getAppState();
    panels();
    panels();
    EXPECT_EQ(uitest::windowDrawnLastFrame("Feedback"), nullptr);
    // Looking up a closed panel inserts its flag as false into the map, so after the pass the key
    // exists.
    ASSERT_EQ(state.openPanels.count(PanelFeedback), 1u) << "the lookup inserts the flag";
    EXPECT_FALSE(state.openPanels[PanelFeedback]);

    state.openPanels[PanelFeedback] = true;
    panels();
    panels();
    ImGuiWindow* feedback = uitest::windowDrawnLastFrame("Feedback");
    ASSERT_NE(feedback, nullptr);
    // The close button sits at the right end of the title bar.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float side = ImGui::GetFontSize();
    const ImRect title = feedback->TitleBarRect();
    // The close button is a square with sides of the font size, at the right end of the title bar,
    // inset by the frame padding. This is the square's centre, half a side in from the button's
    // left edge and down from the top plus padding.
    const ImVec2 close(title.Max.x - 2.0f * style.FramePadding.x - side + 0.5f * side + style.FramePadding.x,
        title.Min.y + 0.5f * side + style.FramePadding.y);
    ui.click(close, [this] { panels(); });
    EXPECT_FALSE(state.openPanels[PanelFeedback]);
    // One more frame without the flag, to show the window is no longer submitted.
    panels();
    EXPECT_EQ(uitest::windowDrawnLastFrame("Feedback"), nullptr);
}

TEST_F(PanelPassTest, OverlaysAreSubmittedBeforeTheFeedbackPanel)
{
    AppState& state = getAppState();
    threeChanges();
    undo();
    // A file operation stamped with the current time keeps the notice drawn during both frames.
    state.lastFileOperation = FileSaved;
    state.lastFileOperationTime = ui.now();
    state.openPanels[PanelFeedback] = true;
    panels();
    panels();
    ImGuiWindow* toast = uitest::windowDrawnLastFrame("Last Undo/Redo Change");
    ImGuiWindow* notice = uitest::windowDrawnLastFrame("Serialization Info");
    ImGuiWindow* feedback = uitest::windowDrawnLastFrame("Feedback");
    ASSERT_TRUE(toast && notice && feedback);
    // The ImGui begin order shows that drawPanels submits the undo/redo toast, then the file
    // notice, then the Feedback panel.
    EXPECT_LT(toast->BeginOrderWithinContext, notice->BeginOrderWithinContext);
    EXPECT_LT(notice->BeginOrderWithinContext, feedback->BeginOrderWithinContext);
}

TEST_F(PanelPassTest, ToastShowsTheLastUndoOrRedoForFourSeconds)
{
    threeChanges();
    // This is the change that the undo below takes off the stack and the redo later puts back.
    const std::shared_ptr<ParameterChange> top = undoStack.back();
    panels();
    EXPECT_EQ(uitest::windowDrawnLastFrame("Last Undo/Redo Change"), nullptr) << "no undo or redo yet";

    undo();
    panels();
    ImGuiWindow* toast = uitest::windowDrawnLastFrame("Last Undo/Redo Change");
    ASSERT_NE(toast, nullptr);
    // Centred, 50 pixels above the bottom, 8 frame-and-spacing heights wide.
    const ImGuiIO& io = ImGui::GetIO();
    // As an example, with a display 1280 wide and a height of 50, the width is min(1180, 400) =
    // 400, and the toast is centred 50 pixels above the bottom edge.
    const float height = ImGui::GetFrameHeight() + 8.0f * ImGui::GetStyle().ItemSpacing.y;
    EXPECT_FLOAT_EQ(toast->Size.y, height);
    EXPECT_FLOAT_EQ(toast->Size.x, std::min(io.DisplaySize.x - 100.0f, 8.0f * height));
    EXPECT_FLOAT_EQ(toast->Pos.x, 0.5f * (io.DisplaySize.x - toast->Size.x));
    EXPECT_FLOAT_EQ(toast->Pos.y, io.DisplaySize.y - height - 50.0f);

    // A redo 3 s later restarts the 4 s.
    ui.advance(3.0);
    redo();
    EXPECT_EQ(lastUndoRedoChange, top);
    EXPECT_TRUE(lastUndoRedoWasRedo);
    ui.advance(3.8);
    panels();
    EXPECT_NE(uitest::windowDrawnLastFrame("Last Undo/Redo Change"), nullptr) << "6.8 s after the undo, 3.8 after the redo";
    ui.advance(0.3);
    panels();
    EXPECT_EQ(uitest::windowDrawnLastFrame("Last Undo/Redo Change"), nullptr);
    // The toast drops its own reference when it times out, but the redo stack keeps its shared
    // pointer to the same change.
    EXPECT_EQ(lastUndoRedoChange, nullptr) << "the toast lets go of the record";
    EXPECT_EQ(undoStack.back(), top) << "the stack keeps its own";
}

TEST_F(PanelPassTest, ToastOnANarrowDisplayIsAHundredPixelsNarrower)
{
    // At 600 wide, 8 heights are wider than the 500 pixels left after the 100-pixel margin, so the
    // width is DisplaySize.x - 100.
    ui.resizeWindow(600, 400);
    threeChanges();
    undo();
    // The size set inside the window takes effect from the next frame.
    panels();
    panels();
    ImGuiWindow* toast = uitest::windowDrawnLastFrame("Last Undo/Redo Change");
    ASSERT_NE(toast, nullptr);
    EXPECT_FLOAT_EQ(toast->Size.x, ImGui::GetIO().DisplaySize.x - 100.0f);
}

TEST_F(PanelPassTest, NoticeFadesWithTheIconOfTheLastFileOperation)
{
    const InterfaceElements& icons = getInterfaceElements();
    struct Case {
        int32_t status;
        double age;
        std::shared_ptr<TextureVK> icon; // null: no notice
        float alpha;
    };
    // Alpha is 0.99 × sqrt(cos(age)). At age 0 that is 0.99, which reads back as round(252.45) =
    // 252. At age 3, cos is negative and the alpha is 0, though the window is still drawn. At age
    // 4.2 no notice is drawn. Statuses outside the known ones, here 7 and -1, show the missing
    // icon.
    const Case cases[] = {
        {FileSaved, 0.0, icons.savedIcon, 0.99f},
        {FileSaveFailed, 0.5, icons.saveFailedIcon, 0.99f * std::sqrt(std::cos(0.5f))},
        {FileLoaded, 1.0, icons.loadedIcon, 0.99f * std::sqrt(std::cos(1.0f))},
        {FileLoadFailed, 1.5, icons.loadFailedIcon, 0.99f * std::sqrt(std::cos(1.5f))},
        // Faded out, but still in its square.
        {FileSaved, 3.0, icons.savedIcon, 0.0f},
        {7, 0.0, icons.missingIcon, 0.99f},
        {-1, 0.0, icons.missingIcon, 0.99f},
        {FileSaved, 4.2, nullptr, 0.0f},
    };
    AppState& state = getAppState();
    for (const Case& c : cases) {
        state.lastFileOperation = c.status;
        // The frame moves the clock on before it draws.
        state.lastFileOperationTime = ui.now() + secondsToTicks(ui.frameSeconds) - secondsToTicks(c.age);
        panels();
        ImGuiWindow* notice = uitest::windowDrawnLastFrame("Serialization Info");
        if (!c.icon) {
            EXPECT_EQ(notice, nullptr) << "age " << c.age;
            continue;
        }
        ASSERT_NE(notice, nullptr) << "age " << c.age;
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        // As an example, a 1280×720 viewport gives a side of floor(0.2 × 720) = 144. The notice
        // sits that side plus three window paddings in from the right edge.
        const float side = std::floor(0.2f * std::min(viewport->Size.x, viewport->Size.y));
        EXPECT_FLOAT_EQ(notice->Size.x, side);
        EXPECT_FLOAT_EQ(notice->Pos.x, viewport->Size.x - side - 3.0f * ImGui::GetStyle().WindowPadding.x);
        bool found = false;
        for (const uitest::DrawnShape& shape : uitest::drawnShapes(*notice->DrawList)) {
            if (shape.texture != c.icon->getImGuiTextureId())
                continue;
            found = true;
            // The alpha byte of the first vertex's packed colour is checked against round(255 ×
            // alpha), allowing one step either way for rounding.
            EXPECT_NEAR((shape.vertices[0].col >> IM_COL32_A_SHIFT) & 0xFF, std::round(255.0f * c.alpha), 1.0)
                << "status " << c.status << ", age " << c.age;
        }
        // A fully faded icon may be left out of the draw list, so it passes without being found.
        EXPECT_TRUE(found || c.alpha == 0.0f) << "status " << c.status << " shows its icon";
    }
}

} // namespace
