// ImVec2 arithmetic from imgui_internal.h.
#define IMGUI_DEFINE_MATH_OPERATORS

#include "app/GhostPresetsPanel.h"

#include "app/Panels.h"
#include "core/AppState.h"
#include "core/Color.h"
#include "core/Messages.h"
#include "gpu/TextureVK.h"
#include "interface/GhostGroupEdits.h"
#include "interface/GhostPayload.h"
#include "interface/GhostPreviews.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterWidget.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "interface/TextureView.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "persistence/Templates.h"
#include "pipeline/TextureRegistries.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace {

// Shared by the single and group preset tiles; drawGhostPresetList adds TextureViewWhiteFrame to
// the tile of the selected template.
constexpr int presetTileFlags =
    TextureViewNoSaveIcon | TextureViewNoCaption | TextureViewLitClickArea | TextureViewNoMagnifier;

// Tiles are square in width and divided by this in height, so a tile f wide is f / r tall and
// matches the output image's shape.
float displayAspect() { return aspectRatioToFloat(guiParameterManager->displayImageAspectRatio->value); }

// The live preview of a preset is only produced when the ghosts stage is among the stages the
// current output selection runs.
bool ghostsStageRuns()
{
    const std::vector<int32_t>& stages = getAppState().executedStages;
    return std::find(stages.begin(), stages.end(), StageGhosts) != stages.end();
}

// After the swap the selected ghost index is clamped into the new list: selected 5 with a
// three-ghost preset gives min(2, 5) = 2; an empty preset gives max(min(-1, 5), 0) = 0. setValue
// is only called when the index actually changes.
void useGroupPreset(const GhostGroup& preset)
{
    auto& general = *pipelineParameterManager->ghosts->general;
    // The preset's own ghosts, shared: later edits reach the template too.
    general.ghostsList->setValue(GhostGroup(preset));
    const int selected = general.currentlySelectedGhost->value;
    const int k = std::max(std::min(static_cast<int>(general.ghostsList->value.size()) - 1, selected), 0);
    if (k != selected)
        general.currentlySelectedGhost->setValue(k);
}

// Each preset ghost is copied into a new Ghost before it is added, so edits to the appended ghosts
// leave the template alone; all additions happen inside one editGhostGroup call.
void appendGroupPreset(const GhostGroup& preset)
{
    editGhostGroup([&](GhostGroup& group) {
        for (const std::shared_ptr<Ghost>& ghost : preset.ghosts)
            group.addGhost(std::make_shared<Ghost>(*ghost));
    });
}

} // namespace

// The selection index is checked against the template list first because it can point past its
// end, for instance after a reload shrinks the list.
std::shared_ptr<TextureVK> getSelectedPresetTexture()
{
    const int k = pipelineParameterManager->ghosts->general->currentlySelectedGhostTemplate->value;
    if (k >= 0 && k < static_cast<int>(ghostTemplates.size()))
        return getGhostTextureMap().getGhostTexture(ghostTemplates[static_cast<size_t>(k)]->getId());
    sendMessage(Debug, "Get Output Texture", "Selected Ghost preset does not exist. Returning nullptr.");
    return nullptr;
}

void drawGhostPresetList()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 S = style.ItemSpacing;
    const float h = ImGui::GetFrameHeight();
    auto& general = *pipelineParameterManager->ghosts->general;
    const InterfaceElements& icons = getInterfaceElements();

    ImGui::SeparatorText("Realtime Preview");
    // Without the ghosts stage there is nothing to preview: the panel explains why, offers the
    // output selection in place and shows the placeholder ghost figure instead.
    if (!ghostsStageRuns()) {
        ImGui::TextWrapped("In order to generate a preview of this ghost, the 'Ghosts' stage must be part of the "
                           "selected pipeline. Change the Output Selection!");
        drawParameter(pipelineParameterManager->outputSelection, true, 0);
        displayTexture(icons.noGhostImage.get(), 0.0f,
            TextureViewNoSaveIcon | TextureViewNoCaption | TextureViewNoMagnifier);
    } else if (const std::shared_ptr<TextureVK> preview = getSelectedPresetTexture()) {
        displayTexture(preview.get(), 0.0f, TextureViewNoSaveIcon | TextureViewImageClickArea | TextureViewPlaceFlare);
    }

    ImGui::SeparatorText("Presets");
    const ImVec2 region = ImGui::GetContentRegionAvail();
    // The child leaves one framed row below it for the render and reload buttons, but never
    // shrinks below 10 pixels.
    ImGui::StyledBeginChild("Ghost Presets Child",
        ImVec2(region.x, std::max(region.y - ImGui::GetFrameHeightWithSpacing(), 10.0f)), true,
        ImGuiWindowFlags_NoScrollbar);
    // Three tiles per row: with 320 pixels available and an item spacing of 8, f = floor((320 -
    // 16) / 3) = 101.
    const float f = std::floor((ImGui::GetContentRegionAvail().x - 2.0f * S.x) / 3.0f);
    const float r = displayAspect();
    // Held for the frame: a reload below replaces the list.
    const std::vector<std::shared_ptr<Ghost>> templates = ghostTemplates;
    for (int i = 0; i < static_cast<int>(templates.size()); ++i) {
        const std::shared_ptr<Ghost>& preset = templates[static_cast<size_t>(i)];
        ImGui::PushID(i);
        // Tile i sits in column i % 3 and row i / 3, offset by two spacings from the child's
        // corner; with f = 101 and spacing 8, tile 4 starts at x = 1 * 109 + 16 = 125.
        ImGui::SetCursorPos(ImVec2(static_cast<float>(i % 3) * (S.x + f) + 2.0f * S.x,
            (S.y + f / r) * static_cast<float>(i / 3) + 2.0f * S.y));
        const ImVec2 P = ImGui::GetCursorScreenPos();
        const int selected = general.currentlySelectedGhostTemplate->value;
        TextureVK* texture = getGhostTextureMap().getGhostTexture(preset->getId()).get();
        // displayTexture reports a click on the tile; the selection is only written when the
        // clicked tile differs from the selected one.
        if (displayTexture(texture, f, presetTileFlags | (i == selected ? TextureViewWhiteFrame : 0))
            && i != general.currentlySelectedGhostTemplate->value)
            general.currentlySelectedGhostTemplate->setValue(i);
        if (ImGui::IsItemHovered() && beginStyledTooltip()) {
            ImGui::Text("Name: '%s'", preset->getName().c_str());
            ImGui::EndTooltip();
        }
        // Lets the tile be dragged as a template ghost, for example into the ghosts overview.
        ghostDragSource(*preset, GhostFromTemplates);
        bool add = false;
        // The add button is drawn over the tile's corner only when the tile is taller than a frame
        // plus four spacings; on smaller tiles it moves into the tile's right-click menu.
        if (f / r > h + 4.0f * S.y) {
            ImGui::SetCursorScreenPos(P + ImVec2(2.0f * S.x, 2.0f * S.y));
            add = iconButton(icons.addIcon, "", IconButtonPlain);
        } else if (beginStyledPopupContextItem("Ghost_Context")) {
            add = iconButton(icons.addIcon, "", IconButtonPlain);
            ImGui::EndPopup();
        }
        // The project gets a copy of the preset, never the template object itself.
        if (add)
            appendGhostAndSelect(std::make_shared<Ghost>(*preset));
        ImGui::PopID();
    }
    ImGui::EndChild();

    // Pushes the two icon buttons to the right edge of the panel.
    ImGui::SetCursorPosX(ImGui::GetContentRegionAvail().x - 2.0f * h + S.x);
    if (iconButton(icons.renderPreviewsIcon, "", IconButtonPlain)) {
        // Asks the pipeline for one run that renders every preset preview.
        getAppState().renderGhostPresetsOnce = true;
        getAppState().renderRequested = true;
    }
    styledItemTooltip("Render all presets once");
    ImGui::SameLine();
    ImGui::PushID("ReloadAllGhostPreviews");
    if (iconButton(icons.resetIcon, "", IconButtonPlain))
        loadGhostPreviews(getGhostTextureMap());
    styledItemTooltip("Reload all ghost preset previews");
    ImGui::PopID();
}

void drawGhostGroupPresetList()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 S = style.ItemSpacing;
    const float h = ImGui::GetFrameHeight();
    const InterfaceElements& icons = getInterfaceElements();

    ImGui::SeparatorText("Group Presets");
    // Group tiles are rounded up and subtract six spacings, unlike the single tiles, which are
    // rounded down and subtract two.
    const float d = std::ceil((ImGui::GetContentRegionAvail().x - 6.0f * S.x) / 3.0f);
    const float r = displayAspect();
    // A zero size lets the child fill the rest of the window.
    ImGui::StyledBeginChild("Ghost Group Presets Child", ImVec2(0.0f, 0.0f), true, ImGuiWindowFlags_NoScrollbar);
    // A copy, so the loop keeps its groups even if the template list is replaced while it runs.
    const std::vector<std::shared_ptr<GhostGroup>> templates = ghostGroupTemplates;
    for (int j = 0; j < static_cast<int>(templates.size()); ++j) {
        const GhostGroup& preset = *templates[static_cast<size_t>(j)];
        ImGui::PushID(j);
        ImGui::SetCursorPos(ImVec2(static_cast<float>(j % 3) * (S.x + d) + 2.0f * S.x,
            (d / r + S.y) * static_cast<float>(j / 3) + 2.0f * S.y));
        const ImVec2 P = ImGui::GetCursorScreenPos();
        displayTexture(getGhostTextureMap().getGhostTexture(preset.getId()).get(), d, presetTileFlags);
        if (ImGui::IsItemHovered() && beginStyledTooltip()) {
            ImGui::Text("Name: '%s'", preset.getName().c_str());
            ImGui::Text("Number of Ghosts: %d", static_cast<int>(preset.size()));
            ImGui::EndTooltip();
        }
        // The replace and append buttons only appear when the tile is wide enough for two buttons
        // and tall enough for one; otherwise the group tile has no actions.
        if (d > 2.0f * h + 5.0f * S.y && d / r > h + 4.0f * S.y) {
            ImGui::SetCursorScreenPos(P + ImVec2(2.0f * S.x, 2.0f * S.y));
            if (iconButton(icons.sendIcon, "", IconButtonPlain))
                useGroupPreset(preset);
            ImGui::SameLine();
            if (iconButton(icons.addIcon, "", IconButtonPlain))
                appendGroupPreset(preset);
        }
        ImGui::PopID();
    }
    ImGui::EndChild();
}

void drawGhostPresetsPanel()
{
    bool& open = getAppState().openPanels[PanelGhostPresets];
    if (!open)
        return;
    // The window is centred and scaled before it begins.
    centerNextWindowWithAspect(0.8f, 0.65f, true);
    beginStyledWindow("Ghost Presets", &open, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse);
    drawParameter(pipelineParameterManager->ghosts->generateGhosts, false, 0);
    if (ImGui::IsItemHovered() && beginStyledTooltip()) {
        ImGui::TextUnformatted("Disable Ghost Generation to improve performance!");
        ImGui::EndTooltip();
    }
    ImGui::SameLine();
    // Templates are reloaded before their previews so that the previews are looked up for the new
    // template list.
    if (iconButton(getInterfaceElements().reloadIcon, "", IconButtonPlain)) {
        loadTemplates();
        loadGhostPreviews(getGhostTextureMap());
    }
    styledItemTooltip("Reload All Presets");
    ImGui::SameLine();
    drawParameter(guiParameterManager->presetBrowserMode, false, 0);
    // The browser mode parameter chooses which list fills the rest of the panel.
    switch (guiParameterManager->presetBrowserMode->value) {
    case SingleGhosts: drawGhostPresetList(); break;
    case GhostGroups: drawGhostGroupPresetList(); break;
    }
    ImGui::End();
}
