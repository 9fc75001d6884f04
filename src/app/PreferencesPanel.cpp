// The "Preferences" panel: the interface parameters in sections, with the
// log files, the device list, reset and save beside them.

#include "app/Panels.h"

#include "app/HoverTooltip.h"
#include "app/LogFiles.h"
#include "core/AppState.h"
#include "core/FileExplorer.h"
#include "core/Paths.h"
#include "interface/ImGuiLayer.h"
#include "interface/ImageWidgets.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterWidget.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "interface/TextureBoxes.h"
#include "parameters/ParameterManagers.h"
#include "persistence/Preferences.h"
#include "pipeline/TextureFolder.h"

#include <imgui.h>

namespace {

// Draws the sections in a fixed order inside the scrolling child. The developer section appears
// only while developerOptions is set.
void drawSections()
{
    AppState& app = getAppState();
    GuiParameterManager& gui = *guiParameterManager;
    InterfaceElements& icons = getInterfaceElements();

    ImGui::SeparatorText("Rendering Device");
    drawParameter(gui.preferredGpu, true, 0);
    const float rowWidth = ImGui::FrameWidgetSize().x;
    // Only sets the open flag; the "Rendering Devices" panel then draws itself through its own
    // flag.
    if (ImGui::StyledButton("View Rendering Devices", ImVec2(rowWidth, 0)))
        app.openPanels[PanelRenderingDevices] = true;

    ImGui::SeparatorText("Letters");
    drawParameter(gui.showLetters, true, 0);
    // Read after the toggle is drawn, so switching letters off greys out the countdown in the same
    // frame. The const flag also keeps BeginDisabled and EndDisabled paired.
    const bool lettersOff = !gui.showLetters->value;
    if (lettersOff)
        ImGui::BeginDisabled();
    drawParameter(gui.letterCountdownDuration, true, 0);
    if (lettersOff)
        ImGui::EndDisabled();

    ImGui::SeparatorText("Automated Logging");
    // The button is narrowed by one frame height plus spacing, so it and the folder icon together
    // fill the row width.
    if (ImGui::StyledButton("Delete All Logging Files", ImVec2(rowWidth - ImGui::GetFrameHeightWithSpacing(), 0)))
        deleteLogFiles(logDirectory, app.logFilePrefix);
    ImGui::SameLine();
    if (iconButton(icons.folderIcon, "", IconButtonPlain))
        openFileExplorer(logDirectory);

    ImGui::SeparatorText("Color Depth");
    drawParameter(gui.highBitDepth, true, 0);

    ImGui::SeparatorText("Image Magnifier");
    drawParameter(gui.showImageMagnifier, true, 0);
    drawParameter(gui.imageMagnifierSize, true, 0);
    drawParameter(gui.imageMagnifierZoom, true, 0);

    ImGui::SeparatorText("Interface Appearance");
    drawParameter(gui.interfaceColor, true, 0);
    drawParameter(gui.favoriteColor, true, 0);
    drawParameter(gui.interfaceScale, true, 0);
    drawParameter(gui.ghostSelectionColumns, true, 0);
    drawParameter(gui.darkTitleBar, true, 0);

    ImGui::SeparatorText("Preview Display");
    drawParameter(gui.displayImageAspectRatio, true, 0);

    if (app.developerOptions) {
        ImGui::SeparatorText("Developer Options");
        // These two toggles write AppState fields directly rather than interface parameters.
        iconToggle(icons.checkOnIcon, icons.checkOffIcon, &app.renderContinuously, "Produce Frames continously");
        drawParameter(gui.displayTextureDebugInfo, true, 0);
        iconToggle(icons.checkOnIcon, icons.checkOffIcon, &app.observerMode, "Observer Mode");
        drawParameter(gui.enableValidationLayers, true, 0);
        drawParameter(gui.verticalMode, true, 0);
    }

    ImGui::SeparatorText("Preview Background");
    // Works on a local copy because the selection box writes through an int pointer. setValue is
    // called only when the box reports a change.
    int background = gui.selectedBackgroundId->value;
    if (drawTextureSelectionBox(getGuiBackgrounds(), &background, guiBackgroundTexturesDirectory))
        gui.selectedBackgroundId->setValue(background);
}

} // namespace

void drawPreferencesPanel()
{
    bool& open = getAppState().openPanels[PanelPreferences];
    if (!open)
        return;

    centerNextWindow(0.5f, true);
    // End is called whether or not the window began, as ImGui requires.
    if (beginStyledWindow("Preferences", &open, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse)) {
        const ImVec2 available = ImGui::GetContentRegionAvail();
        // The child's height leaves one frame row with spacing at the bottom for the reset and
        // save buttons.
        ImGui::StyledBeginChild("Preferences Child",
            ImVec2(available.x, available.y - ImGui::GetFrameHeightWithSpacing()), true,
            ImGuiWindowFlags_NoScrollbar);
        drawSections();
        ImGui::EndChild();

        // Two square buttons at the right edge, when the row has room for them.
        const float frame = ImGui::GetFrameHeight();
        const float width = ImGui::GetContentRegionAvail().x;
        // With a frame height of 20, a row 30 wide skips the buttons, while a row 200 wide starts
        // them at x = 160.
        if (2.0f * frame < width) {
            ImGui::SetCursorPosX(width - 2.0f * frame);
            InterfaceElements& icons = getInterfaceElements();
            if (iconButton(icons.resetIcon, "", IconButtonPlain))
                guiParameterManager->resetToDefault();
            hoverTooltip("Reset Preferences to default");
            ImGui::SameLine();
            // Writes the current preferences for later sessions; reset and save are separate, so a
            // reset alone is not stored.
            if (iconButton(icons.savePreferencesIcon, "", IconButtonGreen))
                savePreferences();
            hoverTooltip("Save Preferences for future sessions");
        }
    }
    ImGui::End();
}
