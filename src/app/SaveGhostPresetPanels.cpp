// The two panels that save presets: one ghost chosen in the ghosts overview,
// or the current ghost group under a typed name.

#include "app/Panels.h"
#include "core/AppState.h"
#include "core/Paths.h"
#include "gpu/TextureVK.h"
#include "interface/GhostPresetFiles.h"
#include "interface/ParameterWidget.h"
#include "interface/StyledDrawing.h"
#include "interface/TextureView.h"
#include "parameters/Ghost.h"
#include "parameters/GhostGroup.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/TextureRegistries.h"

#include <imgui.h>

#include <string>

namespace {

constexpr int previewFlags = TextureViewNoSaveIcon | TextureViewNoCaption | TextureViewWhiteFrame
    | TextureViewImageClickArea | TextureViewPlaceFlare;

// "Overwrite" in red when a preset of the name is there, else "Save" in green.
bool saveButton(const std::filesystem::path& directory, const std::string& name)
{
    const bool exists = presetExists(directory, name);
    const float red = exists ? 1.0f : 0.0f;
    const float green = exists ? 0.0f : 1.0f;
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(red, green, 0.0f, 0.5f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(red, green, 0.0f, 0.7f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(red, green, 0.0f, 0.9f));
    const bool pressed = ImGui::Button(exists ? "Overwrite" : "Save");
    ImGui::PopStyleColor(3);
    if (exists && ImGui::IsItemHovered() && beginStyledTooltip()) {
        ImGui::TextUnformatted("This will overwrite the existing preset with the same name!");
        ImGui::EndTooltip();
    }
    return pressed;
}

void beginAtPointer(const char* title, bool* open)
{
    // Without a pointer (keyboard only) the window goes where Dear ImGui puts it.
    if (ImGui::IsMousePosValid())
        ImGui::SetNextWindowPos(ImGui::GetMousePos(), ImGuiCond_Appearing, ImVec2(0.0f, 0.0f));
    beginStyledWindow(title, open, ImGuiWindowFlags_AlwaysAutoResize);
}

} // namespace

void drawSaveGhostPresetPanel()
{
    AppState& state = getAppState();
    bool& open = state.openPanels[PanelSaveGhostAsPreset];
    if (!open)
        return;
    beginAtPointer("Save Ghost as Preset", &open);
    // Held for the frame: the save below clears AppState's reference.
    const std::shared_ptr<Ghost> ghost = state.ghostToSave;
    if (!ghost) {
        grayText("No ghost selected To Save!");
    } else {
        ImGui::TextUnformatted("This will be the Ghosts Preview:");
        displayTexture(getGhostTextureMap().getGhostTexture(ghost->getId()).get(), 0.0f, previewFlags);
        drawParameter(ghost->name, true, 0);
        if (saveButton(ghostsPresetsDirectory, ghost->getName())) {
            saveGhostPreset(ghost);
            open = false;
            state.ghostToSave.reset();
        }
    }
    ImGui::End();
}

void drawSaveGhostGroupPresetPanel()
{
    AppState& state = getAppState();
    bool& open = state.openPanels[PanelSaveGhostGroupAsPreset];
    if (!open)
        return;
    // Keeps what was typed for the whole run.
    static char nameBuffer[256] = "Preset Name";
    beginAtPointer("Save GhostGroup as Preset", &open);
    ImGui::TextUnformatted("This will be the Ghostgroups Preview:");
    displayTexture(getStageOutputTextures().composite.get(), 0.0f, previewFlags);
    ImGui::InputText("Enter Preset Name", nameBuffer, sizeof(nameBuffer));
    const std::string name = nameBuffer[0] ? std::string(nameBuffer) : std::string("Untitled Ghost Group");
    if (saveButton(ghostGroupsPresetsDirectory, name)) {
        auto& ghostsList = pipelineParameterManager->ghosts->general->ghostsList;
        GhostGroup renamed(ghostsList->value);
        renamed.setName(name);
        ghostsList->setValue(renamed);
        saveGhostGroupPreset(ghostsList->value, name);
        open = false;
        state.ghostToSave.reset();
    }
    ImGui::End();
}
