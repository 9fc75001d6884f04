/*
 * Draws the settings of the ghost selected in the ghosts list. availableGhostSettingsTabs works
 * out from the ghost's switches which tabs exist. drawTabStrip draws one icon button for each of
 * those tabs and writes a click into the ghost's own selectedTab parameter, and drawTabContent
 * draws the parameters of the chosen tab. drawSelectedGhostSettings runs these steps in order: the
 * strip first, then it moves a chosen tab that is no longer available to the first available one,
 * then it draws the content. The selection and the tab choice live in parameters, so nothing is
 * kept here between frames.
 */
#include "interface/SelectedGhostSettings.h"

#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterWidget.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "persistence/EnumerationJson.h"

#include <imgui.h>

#include <algorithm>
#include <initializer_list>

namespace {

// A tab value not listed here yields nullptr, which drawTabStrip reports as an error and then
// skips.
std::shared_ptr<TextureVK> tabIcon(GhostSettingsTab tab)
{
    const InterfaceElements& icons = getInterfaceElements();
    switch (tab) {
    case TabGeneral: return icons.ghostGeneralIcon;
    case TabMulti: return icons.multiGhostIcon;
    case TabOutsideMask: return icons.outsideMaskOnIcon;
    case TabDynamicMask: return icons.dynamicMaskOnIcon;
    case TabInsideMask: return icons.insideMaskOnIcon;
    case TabBlackHole: return icons.blackHoleOnIcon;
    case TabCenterLines: return icons.centerLinesOnIcon;
    case TabPolar: return icons.polarOnIcon;
    case TabGradient: return icons.gradientOnIcon;
    case TabAppearance: return icons.appearanceIcon;
    case TabTransform: return icons.transformIcon;
    case TabDispersion: return icons.dispersionOnIcon;
    }
    return nullptr;
}

// Each parameter is drawn with its name as label and the default draw flags, in list order.
void drawAll(std::initializer_list<ParameterVariant> parameters)
{
    for (const ParameterVariant& parameter : parameters)
        drawParameter(parameter, true, 0);
}

void drawGeneralTab(const Ghost& ghost)
{
    drawAll({ghost.name, ghost.multiplicityType});
    ImGui::Spacing();
    ImGui::SeparatorText("Modifiers");
    // The dynamic mask switch is offered only while the ghost is single.
    std::vector<ParameterVariant> switches{ghost.outsideMask};
    if (ghost.multiplicityType->value == Single)
        switches.push_back(ghost.dynamicMask);
    for (const ParameterVariant& parameter : {ParameterVariant(ghost.insideMask),
             ParameterVariant(ghost.applyBlackHoleDistortion), ParameterVariant(ghost.centerLines),
             ParameterVariant(ghost.dispersion), ParameterVariant(ghost.polar), ParameterVariant(ghost.applyGradient)})
        switches.push_back(parameter);
    // SameLine with the default spacing keeps each switch after the previous one on one row; the
    // last switch leaves the cursor on a new line.
    for (size_t i = 0; i < switches.size(); ++i) {
        drawParameter(switches[i], false, 0);
        if (i + 1 < switches.size())
            ImGui::SameLine(0.0f, -1.0f);
    }
}

void drawTabContent(const Ghost& ghost, GhostSettingsTab tab)
{
    switch (tab) {
    case TabGeneral: drawGeneralTab(ghost); break;
    case TabMulti:
        drawAll({ghost.multiCount, ghost.multiMirrorAxis, ghost.multiBrightnessVariation, ghost.multiColorVariation,
            ghost.multiSpread, ghost.multiSeed});
        break;
    case TabOutsideMask: drawAll({ghost.outsideMaskSize, ghost.outsideMaskSmoothness}); break;
    case TabDynamicMask: drawAll({ghost.dynamicMaskSize, ghost.dynamicMaskDistance}); break;
    case TabInsideMask: drawAll({ghost.insideMaskSize, ghost.insideMaskSmoothness}); break;
    case TabBlackHole: drawAll({ghost.blackHoleMaskStrength}); break;
    case TabCenterLines:
        drawAll({ghost.centerLinesScale, ghost.centerLinesDistance, ghost.centerLinesThreshold,
            ghost.centerLinesBrightness, ghost.centerLinesDarkness, ghost.centerLinesDarknessGamma});
        break;
    case TabPolar: drawAll({ghost.polarStretching}); break;
    case TabGradient:
        drawAll({ghost.gradientType, ghost.gradientCenter, ghost.gradientLength, ghost.gradientRotation,
            ghost.gradientStrength, ghost.invertGradient});
        break;
    case TabAppearance:
        drawAll({ghost.dimensions, ghost.brightness, ghost.brightnessExponent, ghost.color, ghost.distance,
            ghost.distortion});
        break;
    case TabTransform: drawAll({ghost.mirrorMode, ghost.bending, ghost.offset, ghost.size}); break;
    case TabDispersion:
        // The dispersion type is forced into a combo box whatever its number of names; the other
        // dispersion parameters keep the default flags.
        drawParameter(ghost.dispersionType, true, ParameterDrawFlags_Combo);
        drawAll({ghost.dispersionAmount, ghost.dispersionIterations, ghost.dispersionSaturation});
        break;
    }
}

void drawTabStrip(const Ghost& ghost, const std::vector<GhostSettingsTab>& tabs)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float h = ImGui::GetFrameHeight();
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
    // The child is one frame high plus the window padding above and below, so it holds exactly one
    // row of icon buttons.
    ImGui::StyledBeginChild("GhostSettingsTabs", ImVec2(ImGui::GetContentRegionAvail().x, h + 2.0f * style.WindowPadding.y),
        true, 0);
    ImGui::PopStyleColor();
    const float k = static_cast<float>(tabs.size());
    // Offsets the row by half the width left after k icon squares and three item spacings, the
    // extra gaps after General and before Appearance and Dispersion. With 5 tabs, h 20, spacing 8
    // and 300 available: (300 - (24 + 100)) / 2 = 88.
    ImGui::SetCursorPosX((ImGui::GetContentRegionAvail().x - (3.0f * style.ItemSpacing.x + k * h)) / 2.0f);
    for (size_t j = 0; j < tabs.size(); ++j) {
        const GhostSettingsTab tab = tabs[j];
        const std::shared_ptr<TextureVK> icon = tabIcon(tab);
        const std::string name = enumerationToName(tab);
        // A tab without an icon gets no button, so it cannot be chosen from the strip.
        if (!icon) {
            sendMessage(Error, "Ghost Settings", "No icon assigned to tab " + name);
            continue;
        }
        if (tab == TabAppearance || tab == TabDispersion) {
            ImGui::SameLine(0.0f, -1.0f);
            ImGui::Spacing();
        }
        const bool lit = tab == ghost.selectedTab->value;
        if (lit)
            ImGui::PushStyleColor(ImGuiCol_Button, style.Colors[ImGuiCol_ButtonHovered]);
        if (j > 0)
            ImGui::SameLine(0.0f, -1.0f);
        // Every button has an empty label, so the tab value scopes its id; without this all
        // buttons would share one id.
        ImGui::PushID(static_cast<int>(tab));
        // The setter records the tab change like any edit, and the content drawn after the strip
        // already shows the new tab in this frame.
        if (iconButton(icon, "", IconButtonPlain))
            ghost.selectedTab->setValue(tab);
        ImGui::PopID();
        if (lit)
            ImGui::PopStyleColor();
        // The tooltip attaches to the last item, the button, and names the tab.
        styledItemTooltip(name.c_str());
        if (tab == TabGeneral) {
            ImGui::SameLine(0.0f, -1.0f);
            ImGui::Spacing();
        }
        if (j + 1 < tabs.size())
            ImGui::SameLine(0.0f, -1.0f);
    }
    ImGui::EndChild();
    ImGui::Spacing();
}

} // namespace

std::vector<GhostSettingsTab> availableGhostSettingsTabs(const Ghost& ghost)
{
    // Entries follow the tab order from TabGeneral to TabDispersion and are read by the tab's
    // value, so a new tab needs an entry at its position. General, Appearance and Transform are
    // always true, so the result is never empty.
    const bool available[] = {true, ghost.multiplicityType->value == Multiple, ghost.outsideMask->value,
        ghost.dynamicMask->value, ghost.insideMask->value, ghost.applyBlackHoleDistortion->value,
        ghost.centerLines->value, ghost.polar->value, ghost.applyGradient->value, true, true, ghost.dispersion->value};
    std::vector<GhostSettingsTab> tabs;
    for (int tab = TabGeneral; tab <= TabDispersion; ++tab) {
        if (available[tab])
            tabs.push_back(static_cast<GhostSettingsTab>(tab));
    }
    return tabs;
}

void drawSelectedGhostSettings()
{
    if (!pipelineParameterManager)
        return;
    const auto& general = *pipelineParameterManager->ghosts->general;
    const GhostGroup& group = general.ghostsList->value;
    const int selected = general.currentlySelectedGhost->value;
    if (group.size() == 0) {
        grayText("No Settings available.");
        return;
    }
    // An index outside the list, such as -1 for no selection, shows a hint instead of reading out
    // of range.
    if (selected < 0 || selected >= static_cast<int>(group.size())) {
        grayText("No Ghost selected!");
        return;
    }
    // Held for the frame: an undo below must not free the ghost being drawn.
    const std::shared_ptr<Ghost> ghost = group.ghosts[static_cast<size_t>(selected)];
    const std::vector<GhostSettingsTab> tabs = availableGhostSettingsTabs(*ghost);
    drawTabStrip(*ghost, tabs);
    // A switch turned off can remove the chosen tab; the choice then moves to General, always the
    // first entry, through the recorded setter.
    if (std::find(tabs.begin(), tabs.end(), ghost->selectedTab->value) == tabs.end())
        ghost->selectedTab->setValue(tabs.front());
    drawTabContent(*ghost, ghost->selectedTab->value);
}
