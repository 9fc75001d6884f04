// ImVec2 arithmetic from imgui_internal.h.
#define IMGUI_DEFINE_MATH_OPERATORS

#include "interface/GhostsOverview.h"

#include "core/AppState.h"
#include "core/Color.h"
#include "gpu/TextureVK.h"
#include "interface/GhostGroupEdits.h"
#include "interface/GhostPayload.h"
#include "interface/ImGuiLayer.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterWidget.h"
#include "interface/StyledDrawing.h"
#include "interface/StyledImGui.h"
#include "interface/TextureView.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/TextureRegistries.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace {

// Flags for grid tiles. Each tile's displayTexture result is used as its click, which selects the
// ghost.
constexpr int tileFlags = TextureViewNoSaveIcon | TextureViewNoCaption | TextureViewLitClickArea | TextureViewNoMagnifier;
// Drop strips keep their natural size and are drawn t/4 wide at the tile's edges.
constexpr int dropStripFlags = TextureViewNoSaveIcon | TextureViewNoCaption | TextureViewNaturalSize;

TextureVK* ghostTexture(const Ghost& ghost) { return getGhostTextureMap().getGhostTexture(ghost.getId()).get(); }

// The dragged ghost under the pointer, in a window of the tile's size that
// takes no input.
void drawDragPreview(const Ghost& dragged, float w, float t)
{
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    // Centred on the pointer: a 200x100 tile's window starts 100 to the left of it and 50 above
    // it.
    ImGui::SetNextWindowPos(ImGui::GetMousePos() - ImVec2(w / 2.0f, t / 2.0f));
    ImGui::SetNextWindowSize(ImVec2(w, t));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove
        | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs;
    if (ImGui::StyledBegin("GhostDragDrop", nullptr, flags)) {
        // A window made in an earlier drag would stay behind the panel the
        // drag started in.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        displayTexture(ghostTexture(dragged), w, TextureViewNoSaveIcon | TextureViewNoCaption);
    }
    // End and PopStyleVar run whatever StyledBegin returned, so the window and style stacks stay
    // balanced.
    ImGui::End();
    ImGui::PopStyleVar();
}

// When a ghost payload is released on this strip, that ghost moves to index. A ghost from the
// templates enters as a copy, through moveGhostInGroup.
void dropZone(const std::shared_ptr<TextureVK>& strip, float t, int index)
{
    displayTexture(strip.get(), t / 4.0f, dropStripFlags);
    if (ImGui::BeginDragDropTarget()) {
        if (std::shared_ptr<Ghost> dropped = acceptGhostPayload())
            moveGhostInGroup(dropped, index);
        ImGui::EndDragDropTarget();
    }
}

void contextMenu(int i, const std::shared_ptr<Ghost>& ghost)
{
    // The popup name includes the index so that each tile has its own context menu.
    const std::string popup = "Ghost_" + std::to_string(i) + "_PopupContext";
    if (!beginStyledPopupContextItem(popup.c_str()))
        return;
    const InterfaceElements& icons = getInterfaceElements();
    auto& general = *pipelineParameterManager->ghosts->general;
    AppState& state = getAppState();
    if (iconButton(icons.duplicateIcon, "", IconButtonPlain))
        appendGhostAndSelect(std::make_shared<Ghost>(*ghost));
    styledItemTooltip("Duplicate this ghost");
    ImGui::SameLine(0.0f, -1.0f);
    if (iconButton(icons.saveIcon, "", IconButtonPlain)) {
        // Only opens the save panel and stores the ghost in AppState; nothing is written here.
        state.openPanels[PanelSaveGhostAsPreset] = true;
        state.ghostToSave = ghost;
    }
    styledItemTooltip("Save ghost as preset");
    ImGui::SameLine(0.0f, -1.0f);
    if (iconButton(icons.setOutputIcon, "", IconButtonPlain)) {
        // Selects first, so that switching the output to the selected ghost shows this ghost.
        general.currentlySelectedGhost->setValue(i);
        pipelineParameterManager->outputSelection->setValue(OutputSelectedGhost);
    }
    styledItemTooltip("Set this ghost to output");
    ImGui::SameLine(0.0f, -1.0f);
    if (iconButton(icons.deleteIcon, "", IconButtonRed))
        state.ghostToDelete = ghost;
    styledItemTooltip("Delete this ghost");
    ImGui::EndPopup();
}

void overlay(int i, const Ghost& ghost, bool dragging, OutputSelection output)
{
    const InterfaceElements& icons = getInterfaceElements();
    const int selected = pipelineParameterManager->ghosts->general->currentlySelectedGhost->value;
    // While one ghost is sent to the output, only that ghost's tile gets a button to go back to
    // composite. Every other tile gets nothing.
    if (output == OutputSelectedGhost) {
        if (i == selected) {
            if (iconButton(icons.statusErrorIcon, "", IconButtonPlain))
                pipelineParameterManager->outputSelection->setValue(OutputComposite);
            styledItemTooltip("Stop editing this ghost and return to composite output");
        }
        return;
    }
    // During a drag no controls are drawn over the tiles.
    if (dragging)
        return;
    drawParameter(ghost.visibility, false, 0);
    if (i == selected) {
        ImGui::SameLine(0.0f, -1.0f);
        if (iconButton(icons.setOutputIcon, "", IconButtonPlain))
            pipelineParameterManager->outputSelection->setValue(OutputSelectedGhost);
        styledItemTooltip("Set this ghost to output");
    }
}

} // namespace

void drawGhostsOverview()
{
    if (!pipelineParameterManager || !guiParameterManager)
        return;
    auto& general = *pipelineParameterManager->ghosts->general;
    const GhostGroup& group = general.ghostsList->value;
    AppState& state = getAppState();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float h = ImGui::GetFrameHeight();
    const ImVec2 P = style.WindowPadding;
    const ImVec2 S = style.ItemSpacing;

    ImGui::Spacing();
    // room is the height kept below the grid. With h=20, P.y=8 and S.y=4, room = 140 + 32 + 20 =
    // 192.
    const float room = 7.0f * h + 4.0f * P.y + 5.0f * S.y;
    const float available = ImGui::GetContentRegionAvail().y;
    // With 400 available and room 192, the grid is 208 high. With 200 available, which is below 2h
    // + room = 232, it falls back to 2h = 40.
    const ImVec2 childSize(ImGui::GetContentRegionAvail().x, available > 2.0f * h + room ? available - room : 2.0f * h);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, style.Colors[ImGuiCol_Button]);
    if (state.developerOptions && ImGui::StyledButton("Add Unmodified Ghost"))
        appendGhostAndSelect(std::make_shared<Ghost>("Untitled Ghost"));
    ImGui::StyledBeginChild("Ghosts Overview Selection", childSize, true, ImGuiWindowFlags_NoScrollbar);

    const int c = guiParameterManager->ghostSelectionColumns->value;
    const float A = ImGui::GetContentRegionAvail().x;
    // Width minus c-1 gaps, split over c columns. A=420, c=3 and S.x=10 give (420 - 20) / 3 =
    // 133.3. The height then follows from the display aspect ratio.
    const float w = (A - static_cast<float>(c - 1) * S.x) / static_cast<float>(c);
    const float t = w / aspectRatioToFloat(guiParameterManager->displayImageAspectRatio->value);
    // Clamped before any tile reads the selection, so an index past the end of a shorter stored
    // group points at the last ghost.
    clampGhostSelection();
    const OutputSelection output = pipelineParameterManager->outputSelection->value;
    const InterfaceElements& icons = getInterfaceElements();

    // An empty group takes no drops here: no preview, no strips.
    const bool dragging = group.size() > 0 && isGhostPayloadDragged();
    // When the dragged ghost can no longer be found, dragging still draws strips. A drop then
    // moves nothing, because acceptGhostPayload finds no ghost either.
    const std::shared_ptr<Ghost> dragged = dragging ? draggedGhost() : nullptr;
    if (dragged)
        drawDragPreview(*dragged, w, t);

    // size() is read on every pass because an edit inside the loop may store a group of another
    // length.
    for (int i = 0; i < static_cast<int>(general.ghostsList->value.size()); ++i) {
        // Held here: an edit below may store a group without this ghost.
        const std::shared_ptr<Ghost> ghost = general.ghostsList->value.ghosts[static_cast<size_t>(i)];
        // The dragged ghost's tile is skipped and its cell stays empty. The other tiles keep their
        // cells, since placement follows i.
        if (dragged && ghost == dragged)
            continue;
        ImGui::PushID(i);
        // Cell from index: with c=3, i=4 lands in column 1 (4 % 3) and row 1 (4 / 3).
        ImGui::SetCursorPos(ImVec2((w + S.x) * static_cast<float>(i % c) + P.x,
            (t + S.y) * static_cast<float>(i / c) + P.y));
        const ImVec2 T = ImGui::GetCursorScreenPos();
        // Read per tile, because a click on an earlier tile may have changed the selection in this
        // frame.
        const int s = general.currentlySelectedGhost->value;
        int flags = tileFlags;
        if (i == s)
            flags |= TextureViewWhiteFrame;
        else if (output == OutputSelectedGhost)
            flags |= TextureViewRedFrame;
        if (displayTexture(ghostTexture(*ghost), w, flags))
            general.currentlySelectedGhost->setValue(i);
        ghostDragSource(*ghost, GhostFromGroup);
        contextMenu(i, ghost);

        // Two strips per tile. The left one drops before this ghost (index i); the right one, at
        // the tile's right edge, drops after it (index i+1).
        if (dragging) {
            ImGui::SetCursorScreenPos(T);
            dropZone(icons.dropBeforeIcon, t, i);
            ImGui::SetCursorScreenPos(ImVec2(T.x + w - t / 4.0f, T.y));
            dropZone(icons.dropAfterIcon, t, i + 1);
        }
        // The overlay is drawn only when the tile is taller than a frame plus four spacings, so
        // its controls fit inside the tile.
        if (t > h + 4.0f * S.y) {
            ImGui::SetCursorScreenPos(T + ImVec2(2.0f * S.x, 2.0f * S.y));
            overlay(i, *ghost, dragging, output);
        }
        ImGui::PopID();
    }

    const int s = general.currentlySelectedGhost->value;
    // The Delete key marks the selected ghost, repeating while it is held. The removal happens in
    // deleteMarkedGhost, together with a mark made from a context menu.
    if (general.ghostsList->value.size() > 0 && ImGui::IsScancodePressed(SDL_SCANCODE_DELETE, true))
        state.ghostToDelete = general.ghostsList->value.getGhost(s);
    deleteMarkedGhost();

    // Read again after the deletion, so the hints describe this frame's group.
    const int size = static_cast<int>(general.ghostsList->value.size());
    const int selected = general.currentlySelectedGhost->value;
    if (size == 0) {
        grayText("No Ghosts, add a preset!");
        if (ImGui::StyledButton("Open Ghost Presets"))
            state.openPanels[PanelGhostPresets] = true;
    } else if (selected < 0 || selected >= size) {
        grayText("No Ghost selected!");
    }

    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::Spacing();
}
