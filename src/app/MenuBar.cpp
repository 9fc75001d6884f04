/*
 * Draws the main window's menu bar: the Project, Edit and Info menus, a status icon for the
 * highest message level, and the preset, feedback, tour and search buttons. A group of render
 * settings is centred on the bar, and a preferences icon sits at its right end. Most items act
 * only by setting a flag in AppState::openPanels for the panel code to read, while saving,
 * opening, undo and redo are called directly. Keyboard shortcuts are checked only on frames where
 * the menu bar begins, right after it ends.
 */
#include "app/MenuBar.h"

#include "app/InterfaceTour.h"
#include "app/ProjectFiles.h"
#include "core/AppState.h"
#include "core/Color.h"
#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterWidget.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "parameters/ParameterChange.h"
#include "parameters/ParameterManagers.h"

#include <imgui.h>

#include <algorithm>
#include <memory>

namespace {

// A panel item: checked while the panel is open, choosing it flips the flag.
void panelItem(const char* label, PanelId panel)
{
    // A reference into openPanels, so flipping it here opens or closes the panel itself.
    bool& open = getAppState().openPanels[panel];
    if (ImGui::MenuItem(label, nullptr, open))
        open = !open;
}

void drawMenus()
{
    AppState& state = getAppState();
    if (ImGui::BeginMenu("Project")) {
        // Set on every frame the menu stays open. drawMainWindow clears it first, so the darkening
        // ends with the menu.
        state.darkenMainWindow = true;
        if (ImGui::MenuItem("Save", "CTRL+S"))
            saveProjectFiles();
        // The dialog runs only when the item is chosen, and saving follows only when the dialog
        // returns true.
        if (ImGui::MenuItem("Save As", "CTRL+Alt+S") && saveProjectAsDialog())
            saveProjectFiles();
        if (ImGui::MenuItem("Open", "CTRL+O"))
            openProject();
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Edit")) {
        state.darkenMainWindow = true;
        // Greyed out while there is nothing to undo; Redo below works the same way.
        if (ImGui::MenuItem("Undo", "CTRL+Z", false, !undoStack.empty()))
            undo();
        if (ImGui::MenuItem("Redo", "CTRL+SHIFT+Z", false, !redoStack.empty()))
            redo();
        if (state.developerOptions)
            panelItem("Parameter Changes", PanelParameterChanges);
        panelItem("Preferences", PanelPreferences);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Info")) {
        state.darkenMainWindow = true;
        panelItem("About", PanelAbout);
        panelItem("Rendering Devices", PanelRenderingDevices);
        panelItem("Messages", PanelMessages);
        if (state.developerOptions) {
            panelItem("Full Statistics", PanelFullStatistics);
            panelItem("Texture Inspector", PanelTextureInspector);
            panelItem("Profiler", PanelProfiler);
        }
        ImGui::EndMenu();
    }
}

const std::shared_ptr<TextureVK>& statusIcon(int level)
{
    const InterfaceElements& icons = getInterfaceElements();
    // Each level shares an icon with its popup variant; every other value, unknown ones included,
    // gets the OK icon.
    if (level == Warning || level == WarningPopup)
        return icons.statusWarningIcon;
    if (level == Error || level == ErrorPopup)
        return icons.statusErrorIcon;
    return icons.statusOkIcon;
}

void hoveredTooltip(const char* text)
{
    if (ImGui::IsItemHovered() && beginStyledTooltip()) {
        ImGui::TextUnformatted(text);
        ImGui::EndTooltip();
    }
}

void itemTooltip(const char* text)
{
    if (beginStyledItemTooltip()) {
        ImGui::TextUnformatted(text);
        ImGui::EndTooltip();
    }
}

void toggleAdvancedDeflicker()
{
    const ParameterPtr<bool>& deflicker = pipelineParameterManager->advancedDeflicker;
    deflicker->setValue(!deflicker->value);
}

void drawCentredGroup()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float sx = style.ItemSpacing.x;
    const float deflickerTextWidth = ImGui::CalcTextSize("Advanced Deflicker").x;
    // Room for two frame-height items with spacing, the deflicker label, and the 4 * sx that
    // widens its button.
    const float groupWidth =
        static_cast<float>(static_cast<int>(2.0f * ImGui::GetFrameHeightWithSpacing() + 4.0f * sx + deflickerTextWidth));
    const float x = (ImGui::GetWindowWidth() - groupWidth) * 0.5f;
    // Centred on the whole window but never left of where the previous items end, so on a narrow
    // bar the group follows them instead of overlapping.
    ImGui::SetCursorPos(ImVec2(std::max(x, ImGui::GetCursorPosX()), ImGui::GetCursorPosY()));

    if (iconButton(getInterfaceElements().resolutionIcon, "", IconButtonPlain))
        ImGui::OpenPopup("resolutionPopup");
    if (ImGui::BeginPopup("resolutionPopup")) {
        drawParameter(pipelineParameterManager->projectResolution, true, 0);
        ImGui::EndPopup();
    }

    const bool deflicker = pipelineParameterManager->advancedDeflicker->value;
    // Green while on, the darkest shade of red while off.
    const Color colour = deflicker ? Color{0.0f, 1.0f, 0.0f, 1.0f} : Color{1.0f, 0.0f, 0.0f, 1.0f}.darkestShade();
    if (coloredButton("Advanced Deflicker", colour, ImVec2(deflickerTextWidth + 4.0f * sx, 0.0f)))
        toggleAdvancedDeflicker();
    itemTooltip("Small light sources require additional deflickering");

    drawParameter(pipelineParameterManager->preventTiling, false, 0);
}

// The icon sits at the row's right end; a row already full leaves it out
// rather than drawing it over the group.
void drawPreferencesIcon()
{
    const float frameHeight = ImGui::GetFrameHeight();
    const float available = ImGui::GetContentRegionAvail().x;
    if (available <= frameHeight)
        return;
    // Places the icon so that its square ends one item spacing past the right end of the available
    // region.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + available - frameHeight + ImGui::GetStyle().ItemSpacing.x);
    if (iconButton(getInterfaceElements().preferencesIcon, "", IconButtonPlain))
        getAppState().openPanels[PanelPreferences] = true;
    registerTourElement(GuiElementPreferences, ImGui::GetItemRectMin(), ImVec2(frameHeight, frameHeight));
    hoveredTooltip("Preferences");
}

} // namespace

const char* statusTooltip(int highestLevel)
{
    // Levels are grouped the same way as in statusIcon, so the tooltip matches the icon shown.
    if (highestLevel == Warning || highestLevel == WarningPopup)
        return "There might be a problem with the program, click to see the messages!";
    if (highestLevel == Error || highestLevel == ErrorPopup)
        return "An error happened, click to see the messages!";
    return "The program appears to work fine.";
}

void drawMenuBar()
{
    AppState& state = getAppState();
    ImGui::PushStyleColor(ImGuiCol_Border, styledBorderColour);
    if (ImGui::BeginMenuBar()) {
        const ImVec2 start = ImGui::GetCursorScreenPos();
        drawMenus();

        const int level = getHighestMessageLevel();
        if (iconButton(statusIcon(level), "", IconButtonPlain))
            state.openPanels[PanelMessages] = true;
        hoveredTooltip(statusTooltip(level));
        // The menu bar's tour rectangle runs from the bar's start to just after the status icon,
        // so it covers only the menus and that icon.
        registerTourElement(GuiElementMenuBar, start,
            ImVec2(ImGui::GetCursorScreenPos().x - start.x, ImGui::GetFrameHeight()));

        if (ImGui::StyledButton("Ghost Presets")) {
            state.openPanels[PanelGhostPresets] = true;
            // Opening the presets also asks for a render.
            state.renderRequested = true;
        }
        registerTourElement(GuiElementGhostPresets, ImGui::GetItemRectMin(), ImGui::GetItemRectSize());
        if (ImGui::StyledButton("Feedback")) {
            // feedbackSent is cleared each time the panel is opened from here.
            state.feedbackSent = false;
            state.openPanels[PanelFeedback] = true;
        }
        registerTourElement(GuiElementFeedback, ImGui::GetItemRectMin(), ImGui::GetItemRectSize());
        itemTooltip("Did you encounter a problem? Do you have a suggestion? Let us know!");

        if (iconButton(getInterfaceElements().tourIcon, "", IconButtonPlain))
            startTour();
        hoveredTooltip("Take a tour through the interface and get to know the program");
        if (iconButton(getInterfaceElements().magnifierOnIcon, "", IconButtonPlain))
            state.openPanels[PanelSearchParameters] = true;
        hoveredTooltip("find parameters by name or description");

        drawCentredGroup();
        drawPreferencesIcon();
        ImGui::EndMenuBar();
        // Called only when the menu bar began, so shortcuts do nothing on frames where it does
        // not.
        handleShortcuts();
    }
    ImGui::PopStyleColor();
}

void handleShortcuts()
{
    const ImGuiIO& io = ImGui::GetIO();
    const bool ctrl = io.KeyCtrl;
    const bool shift = io.KeyShift;
    const bool alt = io.KeyAlt;
    // Repeat is off, so a key held down acts once rather than on every repeat.
    auto pressed = [](SDL_Keycode key) { return ImGui::IsKeycodePressed(key, false); };

    if (ctrl && pressed(SDLK_g))
        sendMessage(Info, "Test", "Test message");
    if (ctrl && shift && pressed(SDLK_m))
        clearMessages();
    const bool savePressed = ctrl && pressed(SDLK_s);
    // Ctrl+Alt+S goes to Save As alone and plain Ctrl+S to Save, so one press never does both.
    if (savePressed && alt) {
        sendMessage(Info, "Save As", "Save As shortcut pressed");
        if (saveProjectAsDialog())
            saveProjectFiles();
    } else if (savePressed) {
        sendMessage(Info, "Save", "Save shortcut pressed");
        saveProjectFiles();
    }
    if (ctrl && pressed(SDLK_o))
        openProject();
    // Shift decides between undo and redo on Ctrl+Z, and Ctrl+Y also redoes, so one press never
    // does both.
    if (ctrl && !shift && pressed(SDLK_z))
        undo();
    if ((ctrl && shift && pressed(SDLK_z)) || (ctrl && !shift && pressed(SDLK_y)))
        redo();
    // This shortcut only switches observer mode on.
    if (ctrl && shift && pressed(SDLK_u))
        getAppState().observerMode = true;
    if (ctrl && shift && pressed(SDLK_a))
        toggleAdvancedDeflicker();
}
