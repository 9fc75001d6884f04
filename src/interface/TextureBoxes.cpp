/*
 * Draws the override box of a replaceable input texture and a horizontally scrolling row of
 * texture tiles. Both push a ChildBg colour, begin a styled child and then end the child and pop
 * the colour whether or not the child began, since Dear ImGui wants EndChild after every
 * BeginChild. The override box takes the input texture slot and its switch from the pipeline
 * parameters and hands the slot to the image dialog. The selection row draws each tile through
 * displayTexture and adds a folder tile that opens the file explorer.
 */
#include "interface/TextureBoxes.h"

#include "core/AppState.h"
#include "core/Color.h"
#include "core/FileExplorer.h"
#include "gpu/TextureVK.h"
#include "interface/ImageDialogs.h"
#include "interface/InterfaceElements.h"
#include "interface/ParameterWidget.h"
#include "interface/StyledImGui.h"
#include "interface/TextureView.h"
#include "parameters/ParameterManagers.h"
#include "pipeline/TextureRegistries.h"

#include <imgui.h>

#include <cmath>

namespace {

const ImVec4 overrideOnColour(0.0f, 0.3f, 0.0f, 1.0f);
const ImVec4 selectionBoxColour(0.0f, 0.0f, 0.0f, 1.0f);
constexpr float selectionTileWidth = 200.0f;
constexpr int tileFlags =
    TextureViewNoSaveIcon | TextureViewNoCaption | TextureViewLitClickArea | TextureViewNoMagnifier;
constexpr int selectedTileFlags = tileFlags | TextureViewWhiteFrame;

const char* const overrideButtonTexts[] = {"Set Override Image", "Set Image", "Set"};

} // namespace

bool drawOverridableTextureBox(OverridableTextures which, std::string label)
{
    const AppState& state = getAppState();
    // The ID scope keeps the widgets of several override boxes in one window apart.
    ImGui::PushID(static_cast<int>(which));
    if (state.isPluginEdition)
        ImGui::BeginDisabled();

    std::shared_ptr<TextureVK>& slot = getInputTextures().texture(which);
    // May be null, as for the background; every use below checks it first.
    const ParameterPtr<bool> overrideSwitch = pipelineParameterManager->overridableTextureToParameter(which);

    const ImGuiStyle& style = ImGui::GetStyle();
    const bool on = overrideSwitch && overrideSwitch->value;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, on ? overrideOnColour : style.Colors[ImGuiCol_WindowBg]);
    // The box fits one frame row plus four item spacings, rounded up and then cut to a whole
    // pixel: a frame height of 19.5 with a spacing of 4 gives 35.5, so 36.
    const float height = std::ceil(ImGui::GetFrameHeight() + 4.0f * style.ItemSpacing.y);
    bool loaded = false;
    if (ImGui::StyledBeginChild("Override", ImVec2(0.0f, static_cast<float>(static_cast<int>(height))), true)) {
        if (overrideSwitch) {
            drawParameter(overrideSwitch, true, ParameterDrawFlags_None);
            ImGui::SameLine();
        }
        const float available = ImGui::GetContentRegionAvail().x;
        auto buttonWidth = [&](const std::string& text) {
            return 2.0f * style.FramePadding.x + ImGui::CalcTextSize(text.c_str()).x;
        };
        std::string text = label;
        // With no label, the texts are tried longest first and the first that fits is kept. If
        // none fits, text ends as "Set" and the width test below leaves the button out.
        if (text.empty()) {
            for (const char* candidate : overrideButtonTexts) {
                text = candidate;
                if (available >= buttonWidth(text))
                    break;
            }
        }
        const float width = buttonWidth(text);
        if (width < available) {
            // Pushes the button to the right edge of the row.
            ImGui::SetCursorPosX(ImGui::GetCursorPosX() + available - width);
            // The dialog runs only after a click, and loaded is set only when it reports an image
            // loaded into slot.
            if (ImGui::StyledButton(text.c_str()) && openOverrideImageDialog(slot)) {
                if (overrideSwitch)
                    overrideSwitch->setValue(true);
                loaded = true;
            }
        }
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
    if (state.isPluginEdition)
        ImGui::EndDisabled();
    ImGui::Spacing();
    ImGui::PopID();
    return loaded;
}

bool drawTextureSelectionBox(std::vector<std::shared_ptr<TextureVK>> textures, int* index,
    std::filesystem::path folder)
{
    const GuiParameterManager& gui = *guiParameterManager;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, selectionBoxColour);
    // The tile width follows the interface scale, so a scale of 1.5 gives 300 pixels.
    const int tile = static_cast<int>(gui.interfaceScale->value * selectionTileWidth);
    const float aspect = aspectRatioToFloat(gui.displayImageAspectRatio->value);
    // The height holds one tile of the display aspect plus spacing for the frame and the
    // scrollbar: a 200-pixel tile at 16:9 with a spacing of 4 gives 112.5 + 28 = 140.5.
    const float height = 7.0f * ImGui::GetStyle().ItemSpacing.y + static_cast<float>(tile) / aspect;
    bool clicked = false;
    if (ImGui::StyledBeginChild("TextureSelectionBox", ImVec2(0.0f, height), true,
            ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_HorizontalScrollbar |
                ImGuiWindowFlags_AlwaysHorizontalScrollbar)) {
        // Tiles sit on one line and the box scrolls horizontally; mouse-wheel scrolling is turned
        // off in its flags.
        for (size_t i = 0; i < textures.size(); ++i) {
            if (i > 0)
                ImGui::SameLine();
            const int position = static_cast<int>(i);
            // Tiles may show the same texture, so the position gives each its own ID.
            ImGui::PushID(position);
            if (displayTexture(textures[i].get(), static_cast<float>(tile),
                    position == *index ? selectedTileFlags : tileFlags)) {
                *index = position;
                clicked = true;
            }
            ImGui::PopID();
        }
        // An empty folder path shows no folder tile.
        if (!folder.string().empty()) {
            if (!textures.empty())
                ImGui::SameLine();
            if (displayTexture(getInterfaceElements().folderIcon.get(), static_cast<float>(tile), tileFlags))
                openFileExplorer(folder);
        }
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
    return clicked;
}
